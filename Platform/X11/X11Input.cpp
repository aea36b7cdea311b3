/*
 * Translates X keys, buttons, modifiers, sizes and settings into the toolkit's terms. Most
 * functions are pure mappings that can be called in any order. ClickSynthesizer and
 * LiveResizeTracker carry state from call to call: a release is judged by the press before it, and
 * the end of a resize by the last size change noted. Nothing here talks to the X server.
 */
#include "X11Input.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace VFoundation {

namespace Platform {

namespace X11 {

namespace {

// Keys with a fixed code whatever they type.
int KeyCodeOfNamedKeysym(uint32_t keysym)
{
    if (keysym >= XK_F1 && keysym <= XK_F12) return ToolkitKey::kF1 + static_cast<int>(keysym - XK_F1);
    switch (keysym)
    {
    case XK_BackSpace:
    case XK_Clear:
        return ToolkitKey::kBackspace;
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_KP_Tab:
        return ToolkitKey::kTab;
    case XK_Return:
        return ToolkitKey::kReturn;
    case XK_Escape:
        return ToolkitKey::kEscape;
    case XK_space:
        return ToolkitKey::kSpace;
    case XK_Up:
        return ToolkitKey::kUp;
    case XK_Down:
        return ToolkitKey::kDown;
    case XK_Left:
        return ToolkitKey::kLeft;
    case XK_Right:
        return ToolkitKey::kRight;
    case XK_Delete:
        return ToolkitKey::kDelete;
    case XK_Home:
        return ToolkitKey::kHome;
    case XK_End:
        return ToolkitKey::kEnd;
    case XK_Prior:
        return ToolkitKey::kPageUp;
    case XK_Next:
        return ToolkitKey::kPageDown;
    case XK_Insert:
    case XK_Pause:
    case XK_Print:
    case XK_Select:
    case XK_Help:
        return ToolkitKey::kNone;
    default:
        // 0 means not in this table and sends ToolkitKeyCode on to the keypad table, then to the
        // typed character.
        return 0;
    }
}

// The keypad by position.
int KeyCodeOfKeypadKeysym(uint32_t keysym)
{
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return ToolkitKey::kNumpad0 + static_cast<int>(keysym - XK_KP_0);
    switch (keysym)
    {
    case XK_KP_Decimal:
    case XK_KP_Separator:
        return ToolkitKey::kNumpadDecimal;
    case XK_KP_Multiply:
        return ToolkitKey::kNone;
    case XK_KP_Add:
        return ToolkitKey::kNumpadAdd;
    case XK_KP_Divide:
        return ToolkitKey::kNumpadDivide;
    case XK_KP_Enter:
        return ToolkitKey::kReturn;
    case XK_KP_Subtract:
        return ToolkitKey::kNumpadSubtract;
    case XK_KP_Equal:
        return ToolkitKey::kEquals;
    default:
        return 0;
    }
}

bool IsKeypadDigitOrPoint(uint32_t keysym)
{
    return (keysym >= XK_KP_0 && keysym <= XK_KP_9) || keysym == XK_KP_Decimal || keysym == XK_KP_Separator;
}

bool IsKeypadKeysym(uint32_t keysym)
{
    return keysym >= XK_KP_Space && keysym <= XK_KP_Equal;
}

} // namespace

// The keypad keysym wins over the plain one, so a keypad key is known by its position whatever it
// types. Other keys fall back to their single typed byte, with letters in upper case: 'a' is 97 -
// 97 + 65 = 65. Text of several bytes, or none, has no code.
int ToolkitKeyCode(const KeyInput& key)
{
    const uint32_t keysym = key.keypadKeysym ? key.keypadKeysym : key.keysym;
    if (const int code = KeyCodeOfNamedKeysym(keysym)) return code;
    if (const int code = KeyCodeOfKeypadKeysym(keysym)) return code;
    if (key.characters.size() != 1) return ToolkitKey::kNone;
    const int c = static_cast<unsigned char>(key.characters[0]) & 0x7F;
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// A keypad key often has its navigation keysym on level 0 and its digit on level 1. The digit is
// preferred, so XK_KP_Home with XK_KP_7 gives XK_KP_7 whether or not Num Lock is on. Keys without
// a digit, such as XK_KP_Add, answer with level 0, and keys off the keypad with 0.
uint32_t KeypadKeysymOfLevels(uint32_t level0, uint32_t level1)
{
    if (IsKeypadDigitOrPoint(level1)) return level1;
    if (IsKeypadDigitOrPoint(level0) || IsKeypadKeysym(level0)) return level0;
    return 0;
}

// The Control key acts as the toolkit's command and Super (Mod4) as its control.
// ModifierBitOfKeysym must keep the same pairs, because ModifiersAfterKey combines bits from both.
int ToolkitModifiers(unsigned int xState)
{
    int bits = 0;
    if (xState & ShiftMask) bits |= Modifier::kShift;
    if (xState & Mod4Mask) bits |= Modifier::kControl;
    if (xState & Mod1Mask) bits |= Modifier::kOption;
    if (xState & ControlMask) bits |= Modifier::kCommand;
    return bits;
}

int ToolkitButtons(unsigned int xState)
{
    int bits = 0;
    if (xState & Button1Mask) bits |= Modifier::kButton1;
    // X counts the middle button as 2 and the right one as 3; the toolkit's numbers are the other
    // way round.
    if (xState & Button3Mask) bits |= Modifier::kButton2;
    if (xState & Button2Mask) bits |= Modifier::kButton3;
    return bits;
}

int ModifierBitOfKeysym(uint32_t keysym)
{
    switch (keysym)
    {
    case XK_Shift_L:
    case XK_Shift_R:
        return Modifier::kShift;
    case XK_Super_L:
    case XK_Super_R:
        return Modifier::kControl;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        return Modifier::kOption;
    case XK_Control_L:
    case XK_Control_R:
        return Modifier::kCommand;
    default:
        return 0;
    }
}

// X reports the state from before the key event, so the key's own bit has to be added or removed
// here. Pressing Shift alone arrives with 0 and leaves kShift. For a key that is no modifier the
// bit is 0 and nothing changes.
int ModifiersAfterKey(int before, uint32_t keysym, bool pressed)
{
    const int bit = ModifierBitOfKeysym(keysym);
    return pressed ? (before | bit) : (before & ~bit);
}

// X delivers wheel steps as presses of buttons 4 to 7: the first pair is vertical, the second
// horizontal and marked true.
std::optional<WheelStep> WheelStepOfButton(unsigned int button)
{
    switch (button)
    {
    case 4:
        return WheelStep{1.0f, false};
    case 5:
        return WheelStep{-1.0f, false};
    case 6:
        return WheelStep{1.0f, true};
    case 7:
        return WheelStep{-1.0f, true};
    default:
        return std::nullopt;
    }
}

// Truncates toward zero, so at scale 2 the point (7, -3) becomes (3, -1). The scale must not be
// zero.
ToolkitPoint ScaleHostPoint(int x, int y, float scale)
{
    const float k = 1.0f / scale;
    return {static_cast<int>(std::trunc(static_cast<float>(x) * k)),
            static_cast<int>(std::trunc(static_cast<float>(y) * k))};
}

// Counts presses of one button that follow each other closely in time and place. Each is compared
// with the press just before it, not with the first of the series. Only a count of exactly 2 is a
// double click: three quick left presses give down, double click, down.
MouseAction ClickSynthesizer::Press(unsigned int button, int x, int y, int modifiers, double timeMs)
{
    const bool again = m_count > 0 && button == m_lastButton && timeMs - m_lastTimeMs <= m_doubleClickMs &&
                       std::abs(x - m_lastX) <= kSlopPixels && std::abs(y - m_lastY) <= kSlopPixels;
    // The count and position are updated for every button, so a press of another button in between
    // breaks a double click.
    m_count = again ? m_count + 1 : 1;
    m_lastButton = button;
    m_lastTimeMs = timeMs;
    m_lastX = x;
    m_lastY = y;
    if (button == Button3) return MouseAction::kRightDown;
    if (button != Button1) return MouseAction::kNone;
    if (m_count == 2) return MouseAction::kLeftDoubleClick;
    // Remembered for Release, as Control may be let go before the button.
    m_lastDownWasRight = (modifiers & Modifier::kControl) != 0;
    return m_lastDownWasRight ? MouseAction::kRightDown : MouseAction::kLeftDown;
}

// The answer has to pair with what Press reported: a left press turned into a right one ends as a
// right release, and the second press of a double click gets no release of its own.
MouseAction ClickSynthesizer::Release(unsigned int button, int modifiers)
{
    if (button == Button3) return MouseAction::kRightUp;
    if (button != Button1) return MouseAction::kNone;
    if (m_lastDownWasRight || (modifiers & Modifier::kControl)) return MouseAction::kRightUp;
    if (m_count == 2 && m_lastButton == Button1) return MouseAction::kNone;
    return MouseAction::kLeftUp;
}

// True only for the change that starts a live resize. The first size ever noted is just the
// baseline, and a repeat of the same size neither starts a resize nor prolongs one.
bool LiveResizeTracker::NoteSize(int width, int height, double nowMs)
{
    const bool first = m_width < 0;
    const bool changed = width != m_width || height != m_height;
    m_width = width;
    m_height = height;
    if (first || !changed) return false;
    // Set before the live test, so each further change pushes the end back.
    m_lastMs = nowMs;
    if (m_live) return false;
    m_live = true;
    return true;
}

// True once per resize, when kQuietMs have passed without a change; it needs to be called
// repeatedly, as nothing else ends the resize.
bool LiveResizeTracker::Poll(double nowMs)
{
    if (!m_live || nowMs - m_lastMs < kQuietMs) return false;
    m_live = false;
    return true;
}

// Walks the settings in order, since each one's length depends on its type and name. A setting of
// the right name but another type is passed over, and data that ends early gives nothing.
std::optional<int> XSettingsInteger(std::string_view property, std::string_view name)
{
    // Byte order, 3 unused, serial, count; then each setting: type, unused,
    // name length (16 bits), name padded to 4, last-change serial, value.
    if (property.size() < 12) return std::nullopt;
    const bool bigEndian = property[0] == 'B';
    auto read = [&](size_t at, size_t bytes) -> std::optional<uint32_t> {
        // Every number is read through this bound, so a count larger than the data ends the walk
        // at the first read past the end.
        if (at + bytes > property.size()) return std::nullopt;
        uint32_t value = 0;
        for (size_t i = 0; i < bytes; ++i)
        {
            const uint32_t byte = static_cast<unsigned char>(property[at + i]);
            value |= bigEndian ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
        }
        return value;
    };
    auto padded = [](size_t n) { return (n + 3) & ~size_t(3); };
    const std::optional<uint32_t> count = read(8, 4);
    if (!count) return std::nullopt;
    size_t at = 12;
    for (uint32_t i = 0; i < *count; ++i)
    {
        const std::optional<uint32_t> type = read(at, 1);
        const std::optional<uint32_t> nameLength = read(at + 2, 2);
        if (!type || !nameLength) return std::nullopt;
        const size_t nameAt = at + 4;
        if (nameAt + *nameLength > property.size()) return std::nullopt;
        const std::string_view settingName = property.substr(nameAt, *nameLength);
        // A name of 5 bytes takes 8, so with the 4 bytes of serial the value starts 16 bytes after
        // the setting does.
        const size_t valueAt = nameAt + padded(*nameLength) + 4;
        switch (*type)
        {
        case 0: // integer
        {
            const std::optional<uint32_t> value = read(valueAt, 4);
            if (!value) return std::nullopt;
            // The cast brings back the sign: 0xFFFFFFFF is -1.
            if (settingName == name) return static_cast<int32_t>(*value);
            at = valueAt + 4;
            break;
        }
        case 1: // string
        {
            const std::optional<uint32_t> length = read(valueAt, 4);
            // Checked before padding, so a huge length cannot wrap the offset round.
            if (!length || *length > property.size()) return std::nullopt;
            at = valueAt + 4 + padded(*length);
            break;
        }
        case 2: // colour: four 16-bit values
            at = valueAt + 8;
            break;
        default:
            // The size of an unknown type is unknown too, so the next setting cannot be found.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace X11

} // namespace Platform

} // namespace VFoundation
