// What X input and drops mean to the toolkit, without a display: the key
// table, the keypad by position, modifier bits, wheel steps, synthesised
// clicks, point scaling, live resizing, desktop settings and the safe form
// of dropped URIs.
#include <gtest/gtest.h>
// After gtest, whose own None the X headers' macro would replace.
#include "X11DropData.h"
#include "X11Input.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

using namespace VFoundation::Platform::X11;

struct KeyRow
{
    uint32_t keysym;
    uint32_t keypadKeysym;
    std::string characters;
    int expected;
};

TEST(X11Input, KeysymTableGivesTheToolkitsKeyCodes)
{
    const std::vector<KeyRow> rows = {
        {XK_BackSpace, 0, "\b", 8},
        {XK_Clear, 0, "", 8},
        {XK_Tab, 0, "\t", 9},
        {XK_ISO_Left_Tab, 0, "", 9},
        {XK_Return, 0, "\r", 13},
        {XK_Escape, 0, "\x1b", 27},
        {XK_space, 0, " ", 32},
        {XK_Up, 0, "", 38},
        {XK_Down, 0, "", 40},
        {XK_Left, 0, "", 37},
        {XK_Right, 0, "", 39},
        {XK_F1, 0, "", 112},
        {XK_F5, 0, "", 116},
        {XK_F12, 0, "", 123},
        {XK_Delete, 0, "\x7f", 46},
        {XK_Home, 0, "", 36},
        {XK_End, 0, "", 35},
        {XK_Prior, 0, "", 33},
        {XK_Next, 0, "", 34},
        {XK_Insert, 0, "", -1},
        {XK_Pause, 0, "", -1},
        {XK_Print, 0, "", -1},
        {XK_Select, 0, "", -1},
        {XK_Help, 0, "", -1},
        {XK_a, 0, "a", 65},
        {XK_A, 0, "A", 65}, // Shift kept: the capital gives the same code
        {XK_1, 0, "1", '1'},
        {XK_exclam, 0, "!", '!'},
        {XK_bracketleft, 0, "[", '['},
        {XK_eacute, 0, "\xe9", 'I'}, // above 0x7F only the low seven bits count
        {XK_F13, 0, "", -1},         // an empty lookup
        {XK_dead_acute, 0, "", -1},
        {XK_a, 0, "ab", -1}, // more than one character
    };
    for (const KeyRow& row : rows)
        EXPECT_EQ(ToolkitKeyCode({row.keysym, row.keypadKeysym, row.characters}), row.expected)
            << "keysym 0x" << std::hex << row.keysym;
}

TEST(X11Input, KeypadKeysMapByPositionWhateverNumLockSays)
{
    struct Row
    {
        uint32_t numLockOff; // level 0 of the key
        uint32_t numLockOn;  // level 1
        std::string characters;
        int expected;
    };
    const std::vector<Row> rows = {
        {XK_KP_Insert, XK_KP_0, "", 96},   {XK_KP_End, XK_KP_1, "", 97},    {XK_KP_Down, XK_KP_2, "", 98},
        {XK_KP_Next, XK_KP_3, "", 99},     {XK_KP_Left, XK_KP_4, "", 100},  {XK_KP_Begin, XK_KP_5, "", 101},
        {XK_KP_Right, XK_KP_6, "", 102},   {XK_KP_Home, XK_KP_7, "", 103},  {XK_KP_Up, XK_KP_8, "", 104},
        {XK_KP_Prior, XK_KP_9, "", 105},   {XK_KP_Delete, XK_KP_Decimal, "", 190},
        {XK_KP_Enter, NoSymbol, "\r", 13}, {XK_KP_Multiply, NoSymbol, "*", -1},
        {XK_KP_Add, NoSymbol, "+", 107},   {XK_KP_Subtract, NoSymbol, "-", 109},
        {XK_KP_Divide, NoSymbol, "/", 191}, {XK_KP_Equal, NoSymbol, "=", 61},
    };
    for (const Row& row : rows)
    {
        const uint32_t keypad = KeypadKeysymOfLevels(row.numLockOff, row.numLockOn);
        // With NumLock off X reports the movement keysym, with it on the
        // digit: the code is the same.
        EXPECT_EQ(ToolkitKeyCode({row.numLockOff, keypad, row.characters}), row.expected)
            << "off, keysym 0x" << std::hex << row.numLockOff;
        const uint32_t reported = row.numLockOn != NoSymbol ? row.numLockOn : row.numLockOff;
        EXPECT_EQ(ToolkitKeyCode({reported, keypad, row.characters}), row.expected)
            << "on, keysym 0x" << std::hex << row.numLockOff;
    }
    EXPECT_EQ(KeypadKeysymOfLevels(XK_a, XK_A), 0u);
    EXPECT_EQ(KeypadKeysymOfLevels(XK_Home, NoSymbol), 0u);
}

TEST(X11Input, ModifierBitsAndTheirOwnKeysToggleThem)
{
    EXPECT_EQ(ToolkitModifiers(0), 0);
    EXPECT_EQ(ToolkitModifiers(ShiftMask), 1);
    EXPECT_EQ(ToolkitModifiers(Mod4Mask), 2);
    EXPECT_EQ(ToolkitModifiers(Mod1Mask), 4);
    EXPECT_EQ(ToolkitModifiers(ControlMask), 8);
    // NumLock (Mod2) and Caps Lock are no toolkit modifiers.
    EXPECT_EQ(ToolkitModifiers(ShiftMask | ControlMask | Mod2Mask | LockMask), 9);
    EXPECT_EQ(ToolkitButtons(Button1Mask), 0x10);
    EXPECT_EQ(ToolkitButtons(Button3Mask), 0x20);
    EXPECT_EQ(ToolkitButtons(Button2Mask), 0x40);
    EXPECT_EQ(ToolkitButtons(Mod4Mask | Button1Mask), 0x10);

    // X gives the state before the event.
    EXPECT_EQ(ModifiersAfterKey(0, XK_Shift_L, true), 1);
    EXPECT_EQ(ModifiersAfterKey(1, XK_Shift_R, false), 0);
    EXPECT_EQ(ModifiersAfterKey(1, XK_Super_L, true), 3);
    EXPECT_EQ(ModifiersAfterKey(3, XK_Super_R, false), 1);
    EXPECT_EQ(ModifiersAfterKey(0, XK_Alt_L, true), 4);
    EXPECT_EQ(ModifiersAfterKey(4, XK_Control_R, true), 12);
    EXPECT_EQ(ModifiersAfterKey(12, XK_Control_L, false), 4);
    EXPECT_EQ(ModifiersAfterKey(5, XK_a, true), 5);
    EXPECT_EQ(ModifierBitOfKeysym(XK_Caps_Lock), 0);
}

TEST(X11Input, WheelButtonsGiveOneStepEach)
{
    struct Row
    {
        unsigned int button;
        float step;
        bool horizontal;
    };
    for (const Row& row : {Row{4, 1.0f, false}, Row{5, -1.0f, false}, Row{6, 1.0f, true}, Row{7, -1.0f, true}})
    {
        const std::optional<WheelStep> wheel = WheelStepOfButton(row.button);
        ASSERT_TRUE(wheel) << row.button;
        EXPECT_EQ(wheel->step, row.step);
        EXPECT_EQ(wheel->horizontal, row.horizontal);
    }
    for (unsigned int button : {1u, 2u, 3u, 8u, 9u}) EXPECT_FALSE(WheelStepOfButton(button)) << button;
}

TEST(X11Input, ClicksAreCountedFromTimeAndPlace)
{
    ClickSynthesizer clicks;
    // A double click: down, up, double click, and nothing for the second
    // release; the third press is a plain press.
    EXPECT_EQ(clicks.Press(Button1, 10, 10, 0, 1000.0), MouseAction::kLeftDown);
    EXPECT_EQ(clicks.Release(Button1, 0), MouseAction::kLeftUp);
    EXPECT_EQ(clicks.Press(Button1, 12, 13, 0, 1200.0), MouseAction::kLeftDoubleClick);
    EXPECT_EQ(clicks.Release(Button1, 0), MouseAction::kNone);
    EXPECT_EQ(clicks.Press(Button1, 12, 13, 0, 1350.0), MouseAction::kLeftDown);
    EXPECT_EQ(clicks.ClickCount(), 3);
    EXPECT_EQ(clicks.Release(Button1, 0), MouseAction::kLeftUp);

    // Too late, too far, or another button in between: a single click.
    ClickSynthesizer late;
    late.Press(Button1, 0, 0, 0, 0.0);
    late.Release(Button1, 0);
    EXPECT_EQ(late.Press(Button1, 0, 0, 0, 401.0), MouseAction::kLeftDown);
    ClickSynthesizer far;
    far.Press(Button1, 0, 0, 0, 0.0);
    far.Release(Button1, 0);
    EXPECT_EQ(far.Press(Button1, 5, 0, 0, 100.0), MouseAction::kLeftDown);
    ClickSynthesizer other;
    other.Press(Button1, 0, 0, 0, 0.0);
    other.Release(Button1, 0);
    EXPECT_EQ(other.Press(Button3, 0, 0, 0, 50.0), MouseAction::kRightDown);
    EXPECT_EQ(other.Release(Button3, 0), MouseAction::kRightUp);
    EXPECT_EQ(other.Press(Button1, 0, 0, 0, 100.0), MouseAction::kLeftDown);

    // The desktop's own double-click time.
    ClickSynthesizer slow;
    slow.SetDoubleClickMs(800.0);
    slow.Press(Button1, 0, 0, 0, 0.0);
    slow.Release(Button1, 0);
    EXPECT_EQ(slow.Press(Button1, 0, 0, 0, 700.0), MouseAction::kLeftDoubleClick);

    // The middle button means nothing to the toolkit.
    ClickSynthesizer middle;
    EXPECT_EQ(middle.Press(Button2, 0, 0, 0, 0.0), MouseAction::kNone);
    EXPECT_EQ(middle.Release(Button2, 0), MouseAction::kNone);
}

TEST(X11Input, SuperClickIsTheRightButtonEvenWhenSuperGoesFirst)
{
    ClickSynthesizer clicks;
    EXPECT_EQ(clicks.Press(Button1, 0, 0, Modifier::kControl, 0.0), MouseAction::kRightDown);
    EXPECT_EQ(clicks.Release(Button1, 0), MouseAction::kRightUp); // Super already released
    // Later, without Super, the left button is the left button again.
    EXPECT_EQ(clicks.Press(Button1, 100, 100, 0, 5000.0), MouseAction::kLeftDown);
    EXPECT_EQ(clicks.Release(Button1, 0), MouseAction::kLeftUp);

    // A double click with Super held stays a double click.
    ClickSynthesizer doubled;
    doubled.Press(Button1, 0, 0, 0, 0.0);
    doubled.Release(Button1, 0);
    EXPECT_EQ(doubled.Press(Button1, 0, 0, Modifier::kControl, 100.0), MouseAction::kLeftDoubleClick);
}

TEST(X11Input, HostPixelsScaleIntoToolkitUnitsTruncated)
{
    struct Row
    {
        int x;
        int y;
        float scale;
        ToolkitPoint expected;
    };
    const std::vector<Row> rows = {
        {101, 50, 1.0f, {101, 50}}, {101, 50, 2.0f, {50, 25}},   {0, 0, 2.0f, {0, 0}},
        {3, 5, 1.5f, {2, 3}},       {299, 1, 1.5f, {199, 0}},    {100, 100, 1.25f, {80, 80}},
        {-3, -1, 2.0f, {-1, 0}}, // towards zero, not downwards
    };
    for (const Row& row : rows)
        EXPECT_EQ(ScaleHostPoint(row.x, row.y, row.scale), row.expected) << row.x << "," << row.y << " at " << row.scale;
}

TEST(X11Input, LiveResizeStartsWithANewSizeAndEndsAfterQuiet)
{
    LiveResizeTracker tracker;
    EXPECT_FALSE(tracker.NoteSize(800, 600, 0.0)); // the first size is no resize
    EXPECT_FALSE(tracker.IsLive());
    EXPECT_FALSE(tracker.NoteSize(800, 600, 10.0));
    EXPECT_TRUE(tracker.NoteSize(810, 600, 20.0));
    EXPECT_TRUE(tracker.IsLive());
    EXPECT_FALSE(tracker.NoteSize(820, 605, 150.0));
    EXPECT_FALSE(tracker.Poll(349.0));
    EXPECT_TRUE(tracker.Poll(350.0));
    EXPECT_FALSE(tracker.IsLive());
    EXPECT_FALSE(tracker.Poll(1000.0));
}

// An _XSETTINGS_SETTINGS property as a settings daemon writes it.
std::string SettingsProperty(bool bigEndian)
{
    std::string bytes;
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
        {
            const int shift = bigEndian ? 8 * (size - 1 - i) : 8 * i;
            bytes += char((value >> shift) & 0xFF);
        }
    };
    auto name = [&](const std::string& text) {
        put(uint32_t(text.size()), 2);
        bytes += text;
        while (bytes.size() % 4) bytes += '\0';
    };
    bytes += bigEndian ? 'B' : 'l';
    bytes += std::string(3, '\0');
    put(7, 4); // serial
    put(3, 4); // settings
    bytes += char(1); bytes += '\0'; name("Net/ThemeName"); put(0, 4); put(5, 4); bytes += "Adwai"; bytes += std::string(3, '\0');
    bytes += char(2); bytes += '\0'; name("Gtk/Colour"); put(0, 4); put(1, 2); put(2, 2); put(3, 2); put(4, 2);
    bytes += char(0); bytes += '\0'; name("Net/DoubleClickTime"); put(0, 4); put(250, 4);
    return bytes;
}

TEST(X11Input, DesktopSettingsGiveTheDoubleClickTime)
{
    EXPECT_EQ(XSettingsInteger(SettingsProperty(false), "Net/DoubleClickTime"), 250);
    EXPECT_EQ(XSettingsInteger(SettingsProperty(true), "Net/DoubleClickTime"), 250);
    EXPECT_FALSE(XSettingsInteger(SettingsProperty(false), "Net/CursorBlinkTime"));
    // A property cut short anywhere gives nothing and reads nothing beyond.
    const std::string whole = SettingsProperty(false);
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_FALSE(XSettingsInteger(std::string_view(whole).substr(0, length), "Net/DoubleClickTime")) << length;
}

TEST(X11Drop, OnlyLocalFileUrisBecomePaths)
{
    struct Row
    {
        std::string uri;
        std::optional<std::string> path;
    };
    const std::vector<Row> rows = {
        {"file:///home/me/Kick%20One.wav", "/home/me/Kick One.wav"},
        {"file://localhost/tmp/snare.wav", "/tmp/snare.wav"},
        {"FILE://LocalHost/tmp/a", "/tmp/a"},
        {"file:/tmp/short-form.wav", "/tmp/short-form.wav"},
        {"file:///tmp/caf%C3%A9.wav", "/tmp/caf\xC3\xA9.wav"},
        {"file://otherhost/tmp/x.wav", std::nullopt},
        {"file://localhost.evil/tmp/x.wav", std::nullopt},
        {"http://example.com/a.wav", std::nullopt},
        {"file:///tmp/nul%00.wav", std::nullopt},
        {"file:///tmp/bad%2", std::nullopt},
        {"file:///tmp/bad%zz", std::nullopt},
        {"file://localhost", std::nullopt},
        {"file:relative/path", std::nullopt},
        {"file:///tmp/a.wav?x=1", std::nullopt},
        {"file:%2Fetc%2Fpasswd", "/etc/passwd"}, // decoded, still absolute: an ordinary local path
    };
    for (const Row& row : rows) EXPECT_EQ(LocalPathOfFileUri(row.uri), row.path) << row.uri;
}

TEST(X11Drop, UriListsGiveFilesFirstAndOtherUrisAsTexts)
{
    DroppedStrings strings;
    AddUriList("# a comment\r\nfile:///tmp/a%20b.wav\r\nhttp://example.com/x.wav\r\n\r\nfile://far/tmp/c.wav\r\n"
               "file:///tmp/d.wav",
               strings);
    AddText("a text", "", strings);
    EXPECT_EQ(strings.InOrder(), (std::vector<std::string>{"/tmp/a b.wav", "/tmp/d.wav", "http://example.com/x.wav",
                                                           "file://far/tmp/c.wav", "a text"}));

    // A file manager's text form of the same files adds nothing.
    const std::string list = "file:///tmp/a.wav\r\nfile:///tmp/b.wav\r\n";
    DroppedStrings repeated;
    AddUriList(list, repeated);
    AddText("/tmp/a.wav\n/tmp/b.wav", list, repeated);
    AddText("file:///tmp/a.wav", list, repeated);
    EXPECT_EQ(repeated.InOrder(), (std::vector<std::string>{"/tmp/a.wav", "/tmp/b.wav"}));
    AddText("/tmp/a.wav\nsomething else", list, repeated);
    EXPECT_EQ(repeated.texts.size(), 1u);

    // What we drag out reads back as the same paths.
    const std::vector<std::string> paths = {"/tmp/My Kit/kick #1.wav", "/tmp/100%.wav", "/tmp/caf\xC3\xA9"};
    EXPECT_EQ(UriListOfPaths(paths),
              "file:///tmp/My%20Kit/kick%20%231.wav\r\nfile:///tmp/100%25.wav\r\nfile:///tmp/caf%C3%A9\r\n");
    DroppedStrings back;
    AddUriList(UriListOfPaths(paths), back);
    EXPECT_EQ(back.paths, paths);
    EXPECT_EQ(UriListOfPaths({"relative.wav", ""}), "");
}

} // namespace
