#pragma once
// What X input means to the toolkit, free of any X call: key codes from
// keysyms, modifier bits from X state masks, wheel steps from buttons 4 to 7,
// click counts synthesised from press times, points scaled into toolkit
// units, and the quiet time that ends a live resize. The X view feeds these
// with what its events carry; tests feed them directly. Editor thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace VFoundation {

namespace Platform {

namespace X11 {

// The toolkit's key codes (the Windows virtual-key numbering).
namespace ToolkitKey {
constexpr int kNone = -1;
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kReturn = 13;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kDelete = 46;
constexpr int kEquals = 61;
constexpr int kNumpad0 = 96; // to kNumpad0 + 9
constexpr int kNumpadAdd = 107;
constexpr int kNumpadSubtract = 109;
constexpr int kF1 = 112; // to kF1 + 11
constexpr int kNumpadDecimal = 190;
constexpr int kNumpadDivide = 191;
} // namespace ToolkitKey

// Toolkit modifier bits.
namespace Modifier {
constexpr int kShift = 1;
constexpr int kControl = 2; // Super on X
constexpr int kOption = 4;  // Alt
constexpr int kCommand = 8; // Ctrl
constexpr int kButton1 = 0x10;
constexpr int kButton2 = 0x20; // the right button
constexpr int kButton3 = 0x40; // the middle button
} // namespace Modifier

// One key as X reports it: its keysym, the keysym of the same key with
// NumLock on when it is a keypad key (0 otherwise), and the Latin-1 text
// XLookupString gave with only Shift kept in the state.
struct KeyInput
{
    uint32_t keysym = 0;
    uint32_t keypadKeysym = 0;
    std::string_view characters;
};

// The toolkit's key code of a key, kNone for keys it has no code for and
// for lookups that give no or more than one character.
int ToolkitKeyCode(const KeyInput& key);

// The keysym that stands for a keypad key whatever NumLock says: of the
// key's two first levels, the one that is a digit or the decimal point, else
// the first when it is a keypad keysym; 0 for keys off the keypad.
uint32_t KeypadKeysymOfLevels(uint32_t level0, uint32_t level1);

// Shift, Super, Alt and Ctrl of an X state mask as toolkit bits.
int ToolkitModifiers(unsigned int xState);
// The pressed buttons of an X state mask as 0x10 (left), 0x20 (right) and
// 0x40 (middle).
int ToolkitButtons(unsigned int xState);
// The toolkit bit a modifier key stands for, 0 for other keys.
int ModifierBitOfKeysym(uint32_t keysym);
// X reports the state before the event, so a modifier key's own press or
// release changes its bit here: the modifiers after the key.
int ModifiersAfterKey(int before, uint32_t keysym, bool pressed);

// One wheel step per X button event: 4 and 5 vertical +1 and -1, 6 and 7
// horizontal +1 and -1.
struct WheelStep
{
    float step = 0.0f;
    bool horizontal = false;
};
std::optional<WheelStep> WheelStepOfButton(unsigned int button);

// A host pixel position in toolkit units: trunc(x·k), trunc(y·k) with
// k = 1/scale in single precision. X positions already grow downwards.
struct ToolkitPoint
{
    int x = 0;
    int y = 0;
    bool operator==(const ToolkitPoint&) const = default;
};
ToolkitPoint ScaleHostPoint(int x, int y, float scale);

// The toolkit's view of a mouse button event.
enum class MouseAction
{
    kNone,
    kLeftDown,
    kLeftUp,
    kLeftDoubleClick,
    kRightDown,
    kRightUp,
};

// X has no click count: a press of the same button within the double-click
// time and 4 pixels of the last press counts one more. A double click is
// down, up, double click and nothing for the second release; Super with
// button 1 acts as the right button, down and up, even when Super is
// released first.
class ClickSynthesizer
{
public:
    static constexpr double kDefaultDoubleClickMs = 400.0;
    static constexpr int kSlopPixels = 4;

    void SetDoubleClickMs(double ms) { m_doubleClickMs = ms; }
    double DoubleClickMs() const { return m_doubleClickMs; }

    // modifiers are toolkit bits; timeMs any steady clock in milliseconds.
    MouseAction Press(unsigned int button, int x, int y, int modifiers, double timeMs);
    MouseAction Release(unsigned int button, int modifiers);
    int ClickCount() const { return m_count; }

private:
    double m_doubleClickMs = kDefaultDoubleClickMs;
    unsigned int m_lastButton = 0;
    double m_lastTimeMs = 0.0;
    int m_lastX = 0;
    int m_lastY = 0;
    int m_count = 0;
    bool m_lastDownWasRight = false;
};

// A host's resize drags send a burst of sizes: a new size turns live
// resizing on, 200 ms without one turns it off.
class LiveResizeTracker
{
public:
    static constexpr double kQuietMs = 200.0;

    // True when this size turned live resizing on.
    bool NoteSize(int width, int height, double nowMs);
    // True when the quiet time has just turned it off.
    bool Poll(double nowMs);
    bool IsLive() const { return m_live; }

private:
    int m_width = -1;
    int m_height = -1;
    double m_lastMs = 0.0;
    bool m_live = false;
};

// The integer setting of that name in an _XSETTINGS_SETTINGS property.
std::optional<int> XSettingsInteger(std::string_view property, std::string_view name);

} // namespace X11

} // namespace Platform

} // namespace VFoundation
