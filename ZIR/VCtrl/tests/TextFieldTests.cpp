// Our one-line text fields: the command table and the key steps for both
// boxes, key by key, with the events in order; the end-of-editing rules;
// undo and redo; multi-byte text; placement and style; the password box
// keeping its text in; and under Xvfb typing, ending, and the clipboard
// with a second X client.
#include <gtest/gtest.h>

#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "CtrlTextBox.h"
#include "FieldClipboardX11.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "SColour.h"
#include "Torva2_EditBox.h"
#include "Torva2_RootView.h"
#include "VCtrlLibrary.h"
#include "VFont.h"
#include "VImage.h"
#include "X11Display.h"
#include "X11Selection.h"
// Last: the X headers define None.
#include "XToolkitTest.h"
#include "SelectionPeer.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <cairo.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using VCtrl::CtrlEvent;
using VCtrl::CtrlPopupEditBox;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::Torva2_TextField;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::FieldDriver;
using VCtrl::TestSupport::FieldLog;
using VCtrl::TestSupport::MemoryClipboard;
using VFoundation::VObjectRef;
using Lines = std::vector<std::string>;
using Command = Torva2_TextField::Command;

namespace {

// The key tests speak of Alt and Ctrl, but the events carry the option and command flags, so a
// ctrl chord in the tables below reaches the field as kCommand.
constexpr int kShift = CtrlEvent::kShift;
constexpr int kAlt = CtrlEvent::kOption;
constexpr int kCtrl = CtrlEvent::kCommand;

// Supplies the root with its scale. The notification can stay empty because both fixtures set the
// factor before they make a root and never change it while one lives.
class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    void ScalingFactorChanged() override {}
};

// The listener's lines only, without the popup box's.
Lines ListenerLines(const Lines& lines)
{
    Lines out;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "box value ab" is dropped and "value ab" kept, and a listener line with "box " further
    // in would stay.
    for (const std::string& line : lines)
        if (line.rfind("box ", 0) != 0) out.push_back(line);
    return out;
}

// Runs the field without an X server. A test calls Open(), drives the returned field, and compares
// what m_log and m_clipboard recorded. Open() makes a root at scale 1 when there is none; a test
// that needs another scale or a fresh root calls MakeRoot() first.
class TextField : public ::testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override
    {
        // Members are destroyed only after TearDown() returns, so without this line the root would
        // outlive the library it was made under.
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }

    // Width and height in root units.
    void MakeRoot(float scale, int width = 200, int height = 100)
    {
        // The old root goes before the scale changes, so it never sees the new factor. m_box is
        // not reset here: use it only after the next Open().
        m_root = nullptr;
        m_scaling.SetScalingFactor(scale);
        // Root units become pixels, with any fraction cut off: 200 x 100 at scale 2 gives a root
        // of 400 x 200.
        const int w = static_cast<int>(static_cast<float>(width) * scale);
        const int h = static_cast<int>(static_cast<float>(height) * scale);
        // The rectangle given here is only a placeholder; the two calls that follow give the root
        // its parent and its real size.
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        m_root->InitializeWithNSView(&m_parent, TRect<int>(0, 0, w, h));
        m_root->SetRectAndResizeParent(0, 0, w, h);
    }

    // The root's box shown over (20, 30, 120, 22) with the text, all selected.
    Torva2_TextField& Open(bool password, const char* text, const CtrlStyle* style = nullptr)
    {
        // An existing root is reused, so a second Open() of the same kind shows new text in the
        // same box, whatever state the previous edit left it in.
        if (!m_root) MakeRoot(1.0f);
        m_box = m_root->GetPopupEditBox(password);
        // The handlers go on before the box is shown, so anything sent while it opens would be
        // logged too. They write the lines that begin with "box "; the listener passed to
        // ShowEditBox() writes the plain ones.
        m_log.HandleOn(*m_box);
        m_box->ShowEditBox({20, 30, 120, 22}, style, VFoundation::SString(text), &m_log);
        auto* field = static_cast<Torva2_TextField*>(m_box->GetPlatformField());
        // An ASSERT cannot be used in a function that returns a value, so a missing field is
        // reported with EXPECT.
        EXPECT_NE(field, nullptr);
        return *field;
    }

    VCtrl::TestSupport::HeadlessHostView m_host;
    Scaling m_scaling;
    // Only its address is used, as the parent view's handle; the number itself is never read.
    int m_parent = 0;
    VObjectRef<CtrlRoot> m_root;
    // The box from the latest Open(). It is a plain pointer and does not keep the box or its root
    // alive.
    CtrlPopupEditBox* m_box = nullptr;
    FieldLog m_log;
    MemoryClipboard m_clipboard;
};

// Calls the command handler directly, without any key, so that its answer and its events are
// checked apart from the editing that the key steps do. Each of the 13 commands runs on both
// boxes, every time with a new root and the text "ab".
TEST_F(TextField, TheCommandTableAnswersAndSendsAsEachBoxShould)
{
    struct Case
    {
        Command command;
        // What DoCommandBySelector() must return. The two boxes differ only for kMoveLeft and
        // kMoveForward, where the password box answers true.
        bool editAnswer;
        bool passwordAnswer;
        // These are compared with the whole log, so the lines of the box's own handler count here
        // as well.
        Lines editLines;
        Lines passwordLines;
    };
    const Lines confirm = {"box value ab", "value ab"};
    // A tab sends two events, the value and then the tab, and each one passes the box's handler
    // before it reaches the listener. Backtab expects the very same lines.
    const Lines tab = {"box value ab", "value ab", "box tab ab", "tab ab"};
    const Lines cancel = {"box focus ab", "focus ab"};
    // Only the password box's commit carries its text.
    const Lines passwordTab = {"box value ab", "value ab", "box tab ", "tab "};
    const Lines passwordCancel = {"box focus ", "focus "};
    const Case cases[] = {
        {Command::kMoveUp, true, true, {}, {}},
        {Command::kMoveToEndOfParagraph, true, true, {}, {}},
        {Command::kSelectWord, true, true, {}, {}},
        {Command::kDeleteForward, true, true, {}, {}},
        {Command::kDeleteToBeginningOfLine, true, true, {}, {}},
        {Command::kMoveLeft, false, true, {}, {}},
        {Command::kMoveForward, false, true, {}, {}},
        {Command::kDeleteBackward, false, false, {}, {}},
        {Command::kInsertNewline, false, false, confirm, confirm},
        {Command::kInsertTab, false, false, tab, passwordTab},
        {Command::kInsertBacktab, false, false, tab, passwordTab},
        {Command::kCancelOperation, true, true, cancel, passwordCancel},
        {Command::kOther, false, false, {}, {}},
    };
    for (const Case& c : cases)
        for (bool password : {false, true})
        {
            SCOPED_TRACE(testing::Message() << int(c.command) << (password ? " password" : " edit"));
            // The log is emptied before the old root goes and the new box opens, not after. The
            // comparison below therefore also proves that closing and opening a box log nothing.
            m_log.lines.clear();
            // A new root for every run keeps an ended edit or a set block flag from leaking into
            // the next command.
            MakeRoot(1.0f);
            Torva2_TextField& field = Open(password, "ab");
            EXPECT_EQ(field.DoCommandBySelector(c.command), password ? c.passwordAnswer : c.editAnswer);
            EXPECT_EQ(m_log.lines, password ? c.passwordLines : c.editLines) << "the box's handler before the listener";
            // The four commands that end an edit. For the password box they must leave the text
            // empty; for the edit box the text stays "ab".
            const bool ended = c.command == Command::kInsertNewline || c.command == Command::kInsertTab ||
                               c.command == Command::kInsertBacktab || c.command == Command::kCancelOperation;
            // The table itself edits nothing; a password goes when its edit ends.
            EXPECT_EQ(field.Text(), password && ended ? "" : "ab");
            if (!password)
            {
                // Cancel is missing on purpose: it ends the edit as the other three do, yet must
                // not set the flag that swallows the next end of editing.
                const bool blocks = c.command == Command::kInsertNewline || c.command == Command::kInsertTab ||
                                    c.command == Command::kInsertBacktab;
                // The cast holds only for the edit box, so it must stay inside the check for the
                // password box.
                EXPECT_EQ(static_cast<VCtrl::Torva2_EditBox&>(field).BlocksNextEndEdit(), blocks);
            }
        }
}

// Sends whole key taps, press and release, and checks four things after each: the text, the two
// ends of the selection, the listener's lines in order, and the clipboard. One root serves all
// rows, so this also shows that a box can be opened again after an edit that ended.
TEST_F(TextField, EachKeyGivesItsEditTheCaretAndTheEventsInOrder)
{
    struct Case
    {
        const char* name;
        uint32_t keysym;
        int modifiers;
        const char* text;     // what the key types
        // The anchor is the fixed end of the selection and the caret the moving one, so the anchor
        // may be the larger: shift left from 5 gives anchor 5 and caret 4. Equal values mean
        // nothing is selected.
        size_t anchor, caret; // before, in "ab cd"
        const char* after;
        size_t anchorAfter, caretAfter;
        Lines edit;     // listener lines
        Lines password; // when they differ; "same" otherwise
    };
    // A marker for "the password box sends what the edit box sends". An empty list could not
    // serve, as it would mean that no line is expected.
    const Lines same = {"same"};
    // Lines that appear twice are meant: one tap of delete forward, up, or an unused ctrl chord
    // reports its character twice. Cut and paste do so in the edit box but only once in the
    // password box. For the word steps in "ab cd", alt left from 5 stops at 3, the start of "cd",
    // and alt shift right from 0 stops at 2, the end of "ab".
    const Case cases[] = {
        {"left", XK_Left, 0, "", 5, 5, "ab cd", 4, 4, {"char 63234"}, same},
        {"left collapses", XK_Left, 0, "", 1, 4, "ab cd", 1, 1, {"char 63234"}, same},
        {"shift left", XK_Left, kShift, "", 5, 5, "ab cd", 5, 4, {"char 63234"}, same},
        {"alt left by word", XK_Left, kAlt, "", 5, 5, "ab cd", 3, 3, {"char 63234"}, same},
        {"alt shift right", XK_Right, kAlt | kShift, "", 0, 0, "ab cd", 0, 2, {"char 63235"}, same},
        {"ctrl left to start", XK_Left, kCtrl, "", 4, 4, "ab cd", 0, 0, {"char 63234"}, same},
        {"ctrl shift right", XK_Right, kCtrl | kShift, "", 1, 1, "ab cd", 1, 5, {"char 63235"}, same},
        {"home", XK_Home, 0, "", 4, 4, "ab cd", 0, 0, {"char 63273"}, same},
        {"end collapses the selection", XK_End, 0, "", 1, 3, "ab cd", 5, 5, {"char 63275"}, same},
        {"shift home selects to the start", XK_Home, kShift, "", 3, 3, "ab cd", 3, 0, {"char 63273"}, same},
        {"shift keypad end selects to the end", XK_KP_End, kShift, "", 1, 1, "ab cd", 1, 5, {"char 63275"}, same},
        {"backspace", XK_BackSpace, 0, "\b", 5, 5, "ab c", 4, 4, {"char 127"}, same},
        {"backspace selection", XK_BackSpace, 0, "\b", 1, 4, "ad", 1, 1, {"char 127"}, same},
        {"delete forward", XK_Delete, 0, "", 0, 0, "b cd", 0, 0, {"char 63272", "char 63272"}, same},
        {"typing replaces the selection", XK_x, 0, "x", 0, 5, "x", 1, 1, {"char 120"}, same},
        {"typing inserts", XK_x, 0, "x", 2, 2, "abx cd", 3, 3, {"char 120"}, same},
        {"up does nothing", XK_Up, 0, "", 2, 2, "ab cd", 2, 2, {"char 63232", "char 63232"}, same},
        {"return", XK_Return, 0, "\r", 5, 5, "ab cd", 5, 5, {"value ab cd", "char 13"},
         {"value ab cd", "focus ", "char 13"}},
        {"tab", XK_Tab, 0, "\t", 5, 5, "ab cd", 5, 5, {"value ab cd", "tab ab cd", "char 9"},
         {"value ab cd", "tab ", "focus ", "char 9"}},
        {"escape", XK_Escape, 0, "\x1b", 5, 5, "ab cd", 5, 5, {"focus ab cd", "char 27"}, {"focus ", "char 27"}},
        {"select all", XK_a, kCtrl, "\x01", 2, 2, "ab cd", 0, 5, {"char 97"}, same},
        {"copy", XK_c, kCtrl, "\x03", 0, 2, "ab cd", 0, 2, {"char 99"}, same},
        {"cut", XK_x, kCtrl, "\x18", 0, 3, "cd", 0, 0, {"char 120", "char 120"}, {"char 120"}},
        {"paste", XK_v, kCtrl, "\x16", 5, 5, "ab cdZ", 6, 6, {"char 118", "char 118"}, {"char 118"}},
        {"another ctrl chord types nothing", XK_k, kCtrl, "\x0b", 5, 5, "ab cd", 5, 5, {"char 107", "char 107"}, same},
        {"line feed confirms on release", XK_Linefeed, 0, "\n", 5, 5, "ab cd", 5, 5, {"value ab cd"}, same},
    };
    for (const Case& c : cases)
        for (bool password : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << (password ? " password" : " edit"));
            Torva2_TextField& field = Open(password, "ab cd");
            // Open() leaves all the text selected, so each row has to set its own starting range.
            field.SetSelectedRange(c.anchor, c.caret);
            // Each row starts from a known clipboard. Paste at the end then gives "ab cdZ", and a
            // "Z" still there after a copy or cut shows that the password box wrote nothing.
            m_clipboard.clipboard.emplace("Z");
            // Emptied after opening and selecting, so that the lines below come from the tap
            // alone.
            m_log.lines.clear();
            FieldDriver(field).Tap(c.keysym, c.modifiers, c.text);
            // The password box cuts nothing, and keeps nothing once its edit ends.
            const bool passwordCut = password && std::string(c.name) == "cut";
            const bool passwordEnded = password && (std::string(c.name) == "return" || std::string(c.name) == "tab" ||
                                                    std::string(c.name) == "escape" ||
                                                    std::string(c.name) == "line feed confirms on release");
            // EXPECT_TRUE reports only the expression when it fails, where EXPECT_EQ would print
            // the field's text as well.
            EXPECT_TRUE(field.Text() == (passwordCut ? "ab cd" : passwordEnded ? "" : c.after));
            // The table's positions describe the edit box's result. They do not apply where the
            // password box kept its text on a cut or lost it at the end of the edit.
            if (!passwordCut && !passwordEnded)
            {
                EXPECT_EQ(field.Anchor(), c.anchorAfter);
                EXPECT_EQ(field.Caret(), c.caretAfter);
            }
            const Lines& expected = password && c.password != same ? c.password : c.edit;
            EXPECT_EQ(ListenerLines(m_log.lines), expected);
            const bool copies = std::string(c.name) == "copy" || std::string(c.name) == "cut";
            if (copies)
            {
                // The copy row selects 0 to 2 and the cut row 0 to 3, so the cut also takes the
                // space and leaves "cd".
                const char* selected = std::string(c.name) == "copy" ? "ab" : "ab ";
                EXPECT_EQ(m_clipboard.clipboard, password ? "Z" : selected);
            }
        }
}

// Only releases are sent here. A release that carries the backspace character deletes as a key
// step would, while any other release reports its character and leaves the text alone.
TEST_F(TextField, TheReleaseOfBackspaceRunsTheKeyStepsAndOtherReleasesSendTheCharacter)
{
    for (bool password : {false, true})
    {
        SCOPED_TRACE(password);
        Torva2_TextField& field = Open(password, "abc");
        field.SetSelectedRange(3, 3);
        m_log.lines.clear();
        // Built by hand, since a driver tap would send the press as well and that would delete
        // too.
        VCtrl::FieldKey backspace;
        // With the caret at 3 in "abc" this release removes the "c", and the listener hears the
        // character as 8, not as the 127 that a full tap reports.
        backspace.character = backspace.unmodified = 0x08;
        field.KeyUp(backspace);
        EXPECT_TRUE(field.Text() == "ab");
        EXPECT_EQ(ListenerLines(m_log.lines), Lines{"char 8"});
        VCtrl::FieldKey other;
        other.character = other.unmodified = 'q';
        field.KeyUp(other);
        EXPECT_TRUE(field.Text() == "ab") << "a release types nothing";
        // The log was not emptied in between, so both releases are listed; 'q' is 113.
        EXPECT_EQ(ListenerLines(m_log.lines), (Lines{"char 8", "char 113"}));
    }
}

TEST_F(TextField, TheBoxHandlerRunsBeforeTheListenerAndTheSenderIsTheBox)
{
    Torva2_TextField& field = Open(false, "abc");
    const VCtrl::Ctrl* sender = nullptr;
    // This takes the place of the logging handler for this one event: the list below has "handler
    // value abc" where "box value abc" would be, while the character event still shows its "box "
    // line. Writing to the same log is what makes the order of handler and listener visible.
    m_box->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent& event) {
        sender = event.GetSender();
        m_log.lines.push_back("handler " + FieldLog::Line(event, ""));
    });
    FieldDriver(field).Tap(XK_Return, 0, "\r");
    EXPECT_EQ(m_log.lines, (Lines{"handler value abc", "value abc", "box char 13", "char 13"}));
    EXPECT_EQ(sender, m_box);
}

// Confirming sets a flag that swallows the next end of editing, so that one Return is not heard as
// a confirm and then again as a lost focus. The flag must be used up by that one end. The loop
// repeats it for both settings of the box, which choose whether an end is reported as a value or
// as a focus event.
TEST_F(TextField, TheBlockFlagSwallowsExactlyOneEndOfEditingAndTheBoxSettingChoosesTheEvent)
{
    for (bool valueOnFocusLost : {false, true})
    {
        SCOPED_TRACE(valueOnFocusLost);
        Torva2_TextField& field = Open(false, "abc");
        m_box->SetSendValueChangeMessageWhenFocusLost(valueOnFocusLost);
        const std::string ending = valueOnFocusLost ? "value abc" : "focus abc";
        // Called directly, the command sends its value event and sets the flag but leaves the
        // field editing, so the ends that follow can be counted.
        field.DoCommandBySelector(Command::kInsertNewline);
        // Drops the "value abc" that the confirm itself sent; with the setting on, an end of
        // editing produces the same line and the two could not be told apart.
        m_log.lines.clear();
        field.ControlTextDidEndEditing();
        EXPECT_TRUE(ListenerLines(m_log.lines).empty()) << "swallowed once";
        field.ControlTextDidEndEditing();
        EXPECT_EQ(ListenerLines(m_log.lines), Lines{ending}) << "the next one is heard";
        // The host's own end leaves the field no longer editing: keys go on
        // to the root then.
        m_log.lines.clear();
        // Unlike the direct calls above, this also takes the field out of editing, so the later
        // end finds nothing to report.
        field.EndEditingFromHost();
        EXPECT_EQ(ListenerLines(m_log.lines), Lines{ending});
        EXPECT_FALSE(field.IsFirstResponder());
        field.ControlTextDidEndEditing();
        EXPECT_EQ(ListenerLines(m_log.lines), Lines{ending}) << "nothing once the field editor resigned";

        // No block flag in the password box: every end while editing is heard.
        Torva2_TextField& password = Open(true, "abc");
        m_box->SetSendValueChangeMessageWhenFocusLost(valueOnFocusLost);
        password.DoCommandBySelector(Command::kInsertNewline);
        m_log.lines.clear();
        password.ControlTextDidEndEditing();
        password.ControlTextDidEndEditing();
        // The commit took the password; nothing of it is left to end with.
        const std::string emptied = valueOnFocusLost ? "value " : "focus ";
        EXPECT_EQ(ListenerLines(m_log.lines), (Lines{emptied, emptied}));
        // Leaves the log empty for the second round of the loop.
        m_log.lines.clear();
    }
    // An edit box without its popup box hears no end at all.
    VCtrl::Torva2_EditBox loose(m_root.get(), nullptr, nullptr);
    loose.setListener(&m_log);
    loose.Show();
    m_log.lines.clear();
    loose.ControlTextDidEndEditing();
    EXPECT_TRUE(m_log.lines.empty());
}

// The history here has three states: "", "abc" and "ab". Undo walks back through them and redo
// forward again. Undo at the oldest state changes nothing.
TEST_F(TextField, UndoAndRedoStepThroughTypingRunsAndDeletions)
{
    Torva2_TextField& field = Open(false, "");
    FieldDriver drive(field);
    drive.Type("abc");
    drive.Tap(XK_BackSpace, 0, "\b");
    EXPECT_EQ(field.Text(), "ab");
    drive.Tap(XK_z, kCtrl);
    EXPECT_EQ(field.Text(), "abc");
    drive.Tap(XK_z, kCtrl);
    EXPECT_EQ(field.Text(), "") << "one typing run is one step";
    drive.Tap(XK_z, kCtrl);
    EXPECT_EQ(field.Text(), "") << "nothing more to undo";
    // Redo is undo with shift held, and shift turns the keysym into the capital letter, so the
    // field has to know both XK_z and XK_Z.
    drive.Tap(XK_Z, kCtrl | kShift);
    EXPECT_EQ(field.Text(), "abc");
    // Redoing a typing run also puts the caret behind it. The next redo gives "ab", and the "x"
    // typed after that lands at its end.
    EXPECT_EQ(field.Caret(), 3u);
    drive.Tap(XK_Z, kCtrl | kShift);
    EXPECT_EQ(field.Text(), "ab");
    drive.Type("x");
    // Had the "x" not cleared the redo steps, this would bring an older text back over "abx".
    drive.Tap(XK_Z, kCtrl | kShift);
    EXPECT_EQ(field.Text(), "abx") << "a new edit drops what could be redone";

    // The password box keeps no copies of its text to undo to.
    Torva2_TextField& password = Open(true, "");
    FieldDriver(password).Type("pw");
    FieldDriver(password).Tap(XK_z, kCtrl);
    EXPECT_TRUE(password.Text() == "pw");
}

// Positions are byte offsets into UTF-8 text, so every move, selection and deletion has to step
// over whole sequences. A step of a single byte would leave a broken character behind.
TEST_F(TextField, MultiByteTextIsEditedByWholeCharacters)
{
    // a, e acute (2 bytes), euro (3), a face (4), b.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";
    Torva2_TextField& field = Open(false, text.c_str());
    FieldDriver drive(field);
    field.SetSelectedRange(text.size(), text.size());
    // The text is 11 bytes long, with characters starting at 0, 1, 3, 6 and 10. Left from 11
    // visits those starts backwards, and the second 0 shows that Left at the beginning stays
    // there.
    const size_t stops[] = {10, 6, 3, 1, 0, 0};
    for (size_t stop : stops)
    {
        drive.Tap(XK_Left);
        EXPECT_EQ(field.Caret(), stop);
    }
    // Offset 7 lies inside the face, which takes bytes 6 to 9, so the caret goes back to the
    // face's start.
    field.SetSelectedRange(7, 7);
    EXPECT_EQ(field.Caret(), 6u) << "never inside a sequence";
    drive.Tap(XK_Right, kShift);
    drive.Tap(XK_c, kCtrl);
    EXPECT_EQ(m_clipboard.clipboard, "\xF0\x9F\x98\x80");
    // The face is still selected from the shift right, so this first backspace removes the
    // selection; the next one has none and takes the three bytes of the euro before the caret.
    drive.Tap(XK_BackSpace, 0, "\b");
    EXPECT_EQ(field.Text(), "a\xC3\xA9\xE2\x82\xAC" "b");
    drive.Tap(XK_BackSpace, 0, "\b");
    EXPECT_EQ(field.Text(), "a\xC3\xA9" "b");
    drive.Tap(XK_Delete);
    EXPECT_EQ(field.Text(), "a\xC3\xA9");
    drive.Type("\xC3\xBC");
    EXPECT_EQ(field.Text(), "a\xC3\xA9\xC3\xBC");
    // Invalid bytes and control characters never reach the text.
    m_clipboard.clipboard.emplace("x\xFFy\nz");
    drive.Tap(XK_v, kCtrl);
    EXPECT_EQ(field.Text(), "a\xC3\xA9\xC3\xBCxy z");
}

// Rectangles count y downwards from the root's top in root units, while frames count upwards from
// its bottom in pixels. A rectangle lower than 22 gets a field of 22, centred on it as far as
// whole numbers allow.
TEST_F(TextField, PlacementFollowsTheRectangleHeightAndScale)
{
    struct Case
    {
        TRect<int> rect;
        float scale;
        TRect<int> frame;
    };
    // Root 200 x 100 units.
    const Case cases[] = {
        {{20, 30, 120, 30}, 1.0f, {20, 40, 120, 30}},
        {{20, 30, 120, 16}, 1.0f, {20, 51, 120, 22}}, // 3 up: (22 - 16) / 2
        {{20, 30, 120, 15}, 1.0f, {20, 51, 120, 22}}, // (22 - 15) / 2 is 3
        {{20, 30, 120, 30}, 2.0f, {40, 80, 240, 60}},
        {{20, 30, 120, 16}, 2.0f, {40, 102, 240, 44}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rect.height << " at " << c.scale);
        MakeRoot(c.scale);
        Torva2_TextField& field = Open(false, "");
        // For {20, 30, 120, 16} the top goes up by 3 to 27 and the bottom is at 27 + 22 = 49,
        // which gives a frame y of 100 - 49 = 51. At scale 2 both double: 200 - 98 = 102, with
        // height 44.
        field.setRect(&c.rect);
        EXPECT_EQ(field.GetFrame(), c.frame);
        // The same rectangle given through the box has to end in the same frame as when given to
        // the field itself.
        m_box->SetEditBoxRect(c.rect);
        EXPECT_EQ(field.GetFrame(), c.frame);
        m_root = nullptr;
    }
    // Without a root nothing is placed.
    VCtrl::Torva2_EditBox loose(nullptr, nullptr, nullptr);
    const TRect<int> rect(1, 2, 3, 4);
    loose.setRect(&rect);
    EXPECT_EQ(loose.GetFrame(), TRect<int>(500, 500, 100, 22));
}

// Walks one style object through several changes. The field is handed the style again after each
// change, and the checks follow that call.
TEST_F(TextField, StyleGivesFontColoursAndAlignment)
{
    VObjectRef<CtrlStyle> style = VFoundation::MakeRef<CtrlStyle>();
    style->SetAttribute(CtrlStyle::colFill, SColour(10, 20, 30, 255));
    style->SetAttribute(CtrlStyle::colText, SColour(200, 210, 220, 255));
    style->SetAttribute(CtrlStyle::font, VFoundation::MakeRef<VCtrl::VFont>(VFoundation::SString("Tahoma"), 17));
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(2));
    Torva2_TextField& field = Open(false, "x", style.get());
    EXPECT_EQ(field.GetFillColour(), SColour(10, 20, 30, 255));
    EXPECT_EQ(field.GetTextColour(), SColour(200, 210, 220, 255));
    EXPECT_EQ(field.GetFontSize(), 17);
    EXPECT_EQ(field.GetAlignment(), 2);
    // A value past the three leaves the alignment.
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(7));
    // 2 was set before, so an answer of 2 means that the 7 was passed over and did not fall back
    // to a default.
    field.setStyle(style.get());
    EXPECT_EQ(field.GetAlignment(), 2);
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
    field.setStyle(style.get());
    EXPECT_EQ(field.GetAlignment(), 0);
    // A transparent fill, and no style at all, give black on white.
    style->SetAttribute(CtrlStyle::colFill, SColour(10, 20, 30, 0));
    // The style still holds its light text colour here, yet the text turns black as well: a
    // transparent fill discards both colours together, so light text never ends up on the white
    // ground.
    field.setStyle(style.get());
    EXPECT_EQ(field.GetFillColour(), SColour(255, 255, 255, 255));
    EXPECT_EQ(field.GetTextColour(), SColour(0, 0, 0, 255));
    // Passing no style also puts the font size back from 17 to 12.
    field.setStyle(nullptr);
    EXPECT_EQ(field.GetFillColour(), SColour(255, 255, 255, 255));
    EXPECT_EQ(field.GetTextColour(), SColour(0, 0, 0, 255));
    EXPECT_EQ(field.GetFontSize(), 12);
}

// The field drawn alone into a surface of the root's size in pixels.
std::vector<uint32_t> DrawnPixels(Torva2_TextField& field, int width, int height, cairo_surface_t** keep = nullptr)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.25);
    cairo_paint(cr);
    field.Draw(cr, height);
    cairo_destroy(cr);
    // Cairo may still hold drawing back; the surface has to be flushed before its bytes are read
    // directly.
    cairo_surface_flush(surface);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Copied row by row because the stride may be larger than the width times four. The result is
    // packed, so two pictures compare without any padding bytes.
    for (int y = 0; y < height; ++y) std::memcpy(&pixels[size_t(y) * size_t(width)], data + y * stride, size_t(width) * 4);
    // When the caller asks for the surface it becomes the owner and has to destroy it.
    if (keep)
        *keep = surface;
    else
        cairo_surface_destroy(surface);
    return pixels;
}

// Text may go into the password box but must not come out: not by copy or cut, not through
// PRIMARY, and not by its picture. The edit box at the end goes through the same steps as a
// counter-check.
TEST_F(TextField, ThePasswordBoxKeepsItsTextIn)
{
    Torva2_TextField& field = Open(true, "secret");
    FieldDriver drive(field);
    m_clipboard.clipboard.emplace("old");
    drive.Tap(XK_a, kCtrl);
    drive.Tap(XK_c, kCtrl);
    drive.Tap(XK_x, kCtrl);
    EXPECT_EQ(m_clipboard.clipboard, "old");
    EXPECT_EQ(m_clipboard.clipboardSets, 0);
    EXPECT_EQ(m_clipboard.primarySets, 0) << "a selection in it owns no PRIMARY";
    EXPECT_TRUE(field.Text() == "secret");
    // Drawn as bullets only: another text of as many characters looks the same.
    field.SetSelectedRange(6, 6);
    const std::vector<uint32_t> secret = DrawnPixels(field, 200, 100);
    // Both texts have six characters, as the number of bullets does show in the picture.
    field.setText(VFoundation::SString("abcdef"));
    const std::vector<uint32_t> other = DrawnPixels(field, 200, 100);
    EXPECT_TRUE(secret == other);
    // Paste into it is allowed; the edit box selection does own PRIMARY.
    m_clipboard.clipboard.emplace("pw");
    drive.Tap(XK_v, kCtrl);
    EXPECT_TRUE(field.Text() == "abcdefpw");
    // Opening selects all the text, so the edit box owns PRIMARY before any key is pressed.
    Torva2_TextField& edit = Open(false, "visible");
    EXPECT_EQ(m_clipboard.primary, "visible");
    FieldDriver(edit).Tap(XK_c, kCtrl);
    EXPECT_EQ(m_clipboard.clipboard, "visible");
}

TEST_F(TextField, TheHiddenFlagAndAListenerThatRemovesTheFieldFromItsEvent)
{
    MakeRoot(1.0f);
    CtrlPopupEditBox* box = m_root->GetPopupEditBox(false);
    // The answer follows the field's hidden flag: true before it is first shown, false while it is
    // shown, and true again after HideEditBox(). Code that calls this has to expect that sense.
    EXPECT_TRUE(box->IsEditBoxVisible()) << "made hidden: the flag answers true";
    EXPECT_TRUE(m_root->IsPopupEditBoxVisible(false));
    Torva2_TextField& field = Open(false, "abc");
    EXPECT_FALSE(box->IsEditBoxVisible());
    EXPECT_EQ(Torva2_TextField::EditingIn(m_root->GetHostView()), &field);
    box->HideEditBox();
    EXPECT_TRUE(box->IsEditBoxVisible());
    EXPECT_EQ(Torva2_TextField::EditingIn(m_root->GetHostView()), nullptr);
    EXPECT_FALSE(VCtrl::CocoaConvert::IsNSTextFieldVisible(nullptr));

    // The box's handler removes the field from inside the field's own
    // event: the field goes once its call is over, and the box's later
    // removal finds it gone.
    Open(false, "abc");
    // Kept so that IsLive() can be asked about it later. After the handler has run, the pointer
    // may be compared but no longer used as a field.
    void* fieldPointer = box->GetPlatformField();
    box->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent&) {
        VCtrl::CocoaConvert::RemoveNSTextFieldFromParent(fieldPointer, m_root.get());
    });
    // A press alone, not a tap: by the time of the release the field would be gone and the driver
    // would still call it.
    FieldDriver(*static_cast<Torva2_TextField*>(fieldPointer)).Press(XK_Return, 0, "\r");
    EXPECT_FALSE(Torva2_TextField::IsLive(fieldPointer));
    EXPECT_EQ(ListenerLines(m_log.lines).back(), "value abc") << "the listener still heard it";
    EXPECT_FALSE(box->IsEditBoxVisible()) << "no field: neither hidden nor shown";
    // The handler refers to fieldPointer, a local of this test. Releasing the root here, and not
    // in TearDown(), ends the box's use of it while it still exists.
    m_root = nullptr;
}

TEST_F(TextField, PressesAndDragsPlaceTheCaretAndSelect)
{
    VObjectRef<CtrlStyle> style = VFoundation::MakeRef<CtrlStyle>();
    // Aligned to 0 the text starts at the field's left edge, so a press at x 21 comes before the
    // first character and one at x 139 is past the last.
    style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
    Torva2_TextField& field = Open(false, "abcdef", style.get());
    // The field spans x 20..140 of the root, y 30..52.
    EXPECT_FALSE(field.MouseDown({10, 40}, 0));
    EXPECT_TRUE(field.MouseDown({21, 40}, 0));
    EXPECT_EQ(field.Caret(), 0u);
    EXPECT_FALSE(field.HasSelection());
    // The anchor stays at the 0 set by the press and only the caret follows the drag, up to the
    // text's end.
    field.MouseDragged({139, 40});
    field.MouseUp();
    EXPECT_EQ(field.Anchor(), 0u);
    EXPECT_EQ(field.Caret(), 6u);
    EXPECT_EQ(m_clipboard.primary, "abcdef");
    // A press part way in lands between characters.
    ASSERT_TRUE(field.MouseDown({30, 40}, 0));
    // The exact character depends on the font's widths, so only a place strictly inside the text
    // is asked for.
    EXPECT_GT(field.Caret(), 0u);
    EXPECT_LT(field.Caret(), 6u);
    const size_t mid = field.Caret();
    EXPECT_TRUE(field.MouseDown({139, 40}, kShift));
    EXPECT_EQ(field.Anchor(), mid) << "shift extends";
}

// Draws three fields into one picture of 160 x 86 units and compares it with a stored one for each
// scale: an edit box with "Kick" selected, a password box, and an edit box whose caret stands
// inside its text.
TEST_F(TextField, GoldenPictureOfAnEditBoxWithSelectionAndCaretAndAPasswordBox)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        MakeRoot(scale, 160, 86);
        const int w = static_cast<int>(160 * scale), h = static_cast<int>(86 * scale);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0.16, 0.17, 0.2);
        cairo_paint(cr);
        CtrlPopupEditBox* edit = m_root->GetPopupEditBox(false);
        edit->ShowEditBox({10, 6, 140, 22}, nullptr, VFoundation::SString("Kick 808"), &m_log);
        auto* editField = static_cast<Torva2_TextField*>(edit->GetPlatformField());
        editField->SetSelectedRange(0, 4);
        editField->Draw(cr, h);
        CtrlPopupEditBox* password = m_root->GetPopupEditBox(true);
        // This rectangle is only 16 high, so the picture also shows the centring of a field taller
        // than its rectangle.
        password->ShowEditBox({10, 34, 140, 16}, nullptr, VFoundation::SString("hunter2"), &m_log);
        auto* passwordField = static_cast<Torva2_TextField*>(password->GetPlatformField());
        passwordField->SetSelectedRange(7, 7);
        passwordField->Draw(cr, h);
        // A second edit box, its caret inside the text.
        VCtrl::Torva2_EditBox caret(m_root.get(), nullptr, nullptr);
        const TRect<int> below(10, 58, 140, 22);
        caret.setRect(&below);
        caret.setText(VFoundation::SString("Snare"));
        caret.Show();
        caret.SetSelectedRange(3, 3);
        caret.Draw(cr, h);
        // The context goes first, so that drawing is finished before the image is given the
        // surface.
        cairo_destroy(cr);
        VObjectRef<VCtrl::VImage> image = VFoundation::MakeRef<VCtrl::VImage>();
        image->SetPlatformHandle(surface);
        const std::string name = scale == 1.0f ? "text-field.png" : "text-field@2x.png";
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_VCTRL_GOLDEN_DIR, name));
        m_root = nullptr;
    }
}

} // namespace

namespace {

// --- Under Xvfb: the root's box on a real editor window, typed into
// through XTest, and a second X client on the clipboard.

constexpr int kRootWidth = 200;
constexpr int kRootHeight = 100;

// Runs the same fields in a real X window. m_client sends the pointer and key input, and the
// editor hears of it only while events are pumped, so a test sends input, pumps until the result
// shows, and then checks.
class XServerTextField : public TorvaTest::XToolkitTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XToolkitTest::SetUp();
        // A skip or a fatal failure returns only from the base SetUp(), not from this one. Without
        // this check the lines below would use a client that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        // The clipboard is set for the whole class, not for one field, which is why TearDown() has
        // to take it back.
        Torva2_TextField::SetClipboard(&VCtrl::FieldClipboardX11::Shared());
        m_parent = m_client->MakeWindow(0, 0, kRootWidth, kRootHeight);
        m_scaling.SetScalingFactor(1.0f);
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        // Here the window's id itself is passed as the handle, unlike the headless fixture, which
        // passes the address of a number.
        m_root->InitializeWithNSView(reinterpret_cast<void*>(m_parent), TRect<int>(0, 0, kRootWidth, kRootHeight));
        m_root->SetRectAndResizeParent(0, 0, kRootWidth, kRootHeight);
        m_root->EnabledKeyboardSupport(true);
        m_view = VCtrl::CocoaConvertX11::Shared().Find(m_root->GetHostView());
        ASSERT_NE(m_view, nullptr);
        Paint();
        // A press in the editor takes the keyboard, as the user's would.
        m_client->MoveTo(5, 90);
        m_client->Click(1);
        Pump([] { return false; }, 0.2);
    }
    void TearDown() override
    {
        // The root goes while the clipboard and the X connection are still there for its fields to
        // let go of. After a skipped SetUp() it is null already and this does nothing.
        m_root = nullptr;
        Torva2_TextField::SetClipboard(nullptr);
        TorvaTest::XToolkitTest::TearDown();
    }

    void Paint()
    {
        // The order matters: the tick brings the root up to date, draining takes in what the
        // server has sent, and only then is everything painted and the server waited for.
        m_root->ATC_Tick();
        VFoundation::Platform::X11::DrainEvents();
        VCtrl::CocoaConvertX11::Shared().PaintAll();
        m_client->Sync();
    }

    // Runs the editor's events until done() is true or the time is up, and returns whether it
    // became true. A test that passes a condition that is never true just lets the editor run for
    // that long.
    bool Pump(const std::function<bool()>& done, double seconds = 3.0)
    {
        return TorvaTest::PumpUntil(done, seconds, [this] {
            m_client->Sync();
            VCtrl::CocoaConvertX11::Shared().PaintAll();
        });
    }

    CtrlPopupEditBox& OpenBox(bool password, const char* text = "")
    {
        CtrlPopupEditBox* box = m_root->GetPopupEditBox(password);
        box->ShowEditBox({20, 30, 120, 22}, nullptr, VFoundation::SString(text), &m_log);
        Paint();
        return *box;
    }

    // A click on the box's middle, apart from the last click so that it is
    // no double click; true once the box edits.
    bool ClickToEdit(VCtrl::CtrlTextBox& box)
    {
        Paint();
        Pump([] { return false; }, 0.6);
        // At scale 1 the root's units are window pixels, so the rectangle's middle can be used as
        // the pointer position without conversion.
        const TRect<int> r = box.AbsRect();
        m_client->MoveTo(r.x + r.width / 2, r.y + r.height / 2);
        m_client->Click(1);
        return Pump([&] { return box.IsEditing(); });
    }

    // The modifier is held around the tap and released afterwards; left down, it would turn the
    // keys typed next into chords.
    void Chord(KeySym modifier, KeySym key)
    {
        m_client->Key(modifier, true);
        m_client->Tap(key);
        m_client->Key(modifier, false);
        m_client->Sync();
    }

    // Waits for one whole line from the listener, wherever it stands in the log. It says nothing
    // about order, so tests compare the full list afterwards.
    bool Heard(const std::string& line)
    {
        return Pump([&] {
            const Lines lines = ListenerLines(m_log.lines);
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        });
    }

    // The field's pixels on screen.
    std::vector<uint32_t> FieldPixels()
    {
        Paint();
        Pump([] { return false; }, 0.1);
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_view->GetWindow()->WindowId(),
                                                      kRootWidth, kRootHeight);
        cairo_surface_flush(shot);
        std::vector<uint32_t> pixels;
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        // The same rectangle that OpenBox() shows its field in, so 120 x 22 = 2640 pixels. The two
        // have to be changed together.
        for (int y = 30; y < 52; ++y)
            for (int x = 20; x < 140; ++x)
            {
                uint32_t p;
                std::memcpy(&p, data + y * stride + 4 * x, 4);
                // Only the colour is compared; the top byte is masked off.
                pixels.push_back(p & 0xFFFFFFu);
            }
        cairo_surface_destroy(shot);
        return pixels;
    }

    unsigned long m_parent = 0;
    Scaling m_scaling;
    VObjectRef<CtrlRoot> m_root;
    VCtrl::Torva2_RootView* m_view = nullptr;
    FieldLog m_log;
};

// Four ways to end an edit, one after another on the same box: Return, Tab, a press elsewhere, and
// loss of the keyboard. The log is emptied before each opening so that every list belongs to one
// edit.
TEST_F(XServerTextField, TypingAndReturnConfirmTabSendsValueThenTabAndAPressElsewhereEnds)
{
    OpenBox(false);
    m_client->Tap(XK_a);
    m_client->Tap(XK_b);
    m_client->Tap(XK_c);
    m_client->Tap(XK_Return);
    m_client->Sync();
    ASSERT_TRUE(Heard("value abc")) << testing::PrintToString(m_log.lines);
    EXPECT_EQ(ListenerLines(m_log.lines), (Lines{"char 97", "char 98", "char 99", "value abc", "char 13"}));

    // Home and End move the caret: what is typed lands at either end.
    m_log.lines.clear();
    // The box opens with everything selected, so "x" would replace the text if Home had not first
    // put the caret at 0. Then come "xabc" and, after End, "xabcy".
    OpenBox(false, "abc");
    m_client->Tap(XK_Home);
    m_client->Tap(XK_x);
    m_client->Tap(XK_End);
    m_client->Tap(XK_y);
    m_client->Tap(XK_Return);
    m_client->Sync();
    ASSERT_TRUE(Heard("value xabcy")) << testing::PrintToString(m_log.lines);

    m_log.lines.clear();
    OpenBox(false, "abc");
    m_client->Tap(XK_Tab);
    m_client->Sync();
    ASSERT_TRUE(Heard("tab abc"));
    EXPECT_EQ(ListenerLines(m_log.lines), (Lines{"value abc", "tab abc", "char 9"}));

    m_log.lines.clear();
    OpenBox(false, "xyz");
    // Right of the field and below it, so the press lands on the root.
    m_client->MoveTo(180, 90);
    m_client->Click(1);
    ASSERT_TRUE(Heard("focus xyz"));
    EXPECT_EQ(ListenerLines(m_log.lines), (Lines{"focus xyz"}));
    EXPECT_EQ(Torva2_TextField::EditingIn(m_root->GetHostView()), nullptr) << "keys go to the root again";

    // The window losing the keyboard while the field has it ends editing too.
    m_log.lines.clear();
    OpenBox(false, "kept");
    XSetInputFocus(m_client->GetDisplay(), m_parent, RevertToParent, CurrentTime);
    m_client->Sync();
    ASSERT_TRUE(Heard("focus kept"));
    EXPECT_EQ(ListenerLines(m_log.lines), (Lines{"focus kept"}));
}

// An X selection is handed over by its owner only when someone asks. The editor must therefore
// keep running while the second client reads, which is why the read is split into a start, a pump
// and a finish.
TEST_F(XServerTextField, CopyReachesASecondClientAndPasteBringsItsText)
{
    OpenBox(false, "copied text");
    Chord(XK_Control_L, XK_c);
    // Gives the editor time to handle the chord and become the owner before the peer asks.
    Pump([] { return false; }, 0.2);
    TorvaTest::SelectionPeer reader;
    reader.StartRead();
    Pump([&] { return reader.ReadDone(); });
    EXPECT_EQ(reader.FinishRead(), "copied text");

    TorvaTest::SelectionPeer owner;
    owner.Own("from the peer");
    Pump([] { return false; }, 0.1);
    // Once the peer owns the clipboard the editor has to have noticed its loss; otherwise the
    // paste below could bring back its own "copied text".
    EXPECT_FALSE(VFoundation::Platform::X11::OwnsSelection(VFoundation::Platform::X11::Selection::kClipboard));
    CtrlPopupEditBox& box = OpenBox(false, "x");
    Chord(XK_Control_L, XK_v);
    auto* field = static_cast<Torva2_TextField*>(box.GetPlatformField());
    EXPECT_TRUE(Pump([&] { return field->Text() == "from the peer"; })) << field->Text();
    owner.Stop();
}

TEST_F(XServerTextField, ThePasswordBoxLeavesTheClipboardToItsOwnerAndDrawsBulletsOnly)
{
    namespace X = VFoundation::Platform::X11;
    // The selection belongs to the process, not to a box, so it is given up first. The later check
    // then speaks only of what the password box did.
    X::DisownSelection(X::Selection::kPrimary);
    TorvaTest::SelectionPeer owner;
    owner.Own("theirs");
    CtrlPopupEditBox& box = OpenBox(true, "abc");
    Chord(XK_Control_L, XK_c);
    Chord(XK_Control_L, XK_x);
    Pump([] { return false; }, 0.2);
    // Asks the server itself, so it also holds if the editor's own record of ownership were
    // behind.
    EXPECT_EQ(XGetSelectionOwner(m_client->GetDisplay(), XInternAtom(m_client->GetDisplay(), "CLIPBOARD", False)),
              owner.GetWindow());
    EXPECT_FALSE(X::OwnsSelection(X::Selection::kPrimary)) << "all selected, yet no PRIMARY";
    owner.Stop();
    auto* field = static_cast<Torva2_TextField*>(box.GetPlatformField());
    field->SetSelectedRange(3, 3);
    const std::vector<uint32_t> abc = FieldPixels();
    field->setText(VFoundation::SString("xyz"));
    const std::vector<uint32_t> xyz = FieldPixels();
    EXPECT_TRUE(abc == xyz) << "three bullets either way";
    // The field is on screen: not the tree's own fill all over.
    EXPECT_NE(std::count(abc.begin(), abc.end(), abc.front()), static_cast<long>(abc.size()));
}

// A text box on the editor window, clicked and typed into through XTest.
TEST_F(XServerTextField, ATextBoxCommitsCancelsAndEndsByItsFlagOnTheRealField)
{
    VObjectRef<VCtrl::CtrlTextBox> box = VCtrl::CtrlTextBox::NewTyped();
    box->Init(0, {20, 30, 120, 22}, m_root.get());
    Lines heard;
    box->SetListener(CtrlEvent::eValueChanged, [&](const CtrlEvent&) { heard.push_back("value"); });
    // Every edit starts from a known value and a real click. The first key typed replaces the
    // whole value, so the click must leave everything selected.
    const auto open = [&](const char* text) {
        box->SetValue(VFoundation::VString(text));
        return ClickToEdit(*box);
    };
    ASSERT_TRUE(open("kit"));
    for (KeySym key : {XK_a, XK_b, XK_c, XK_Return}) m_client->Tap(key);
    m_client->Sync();
    // Waits on the value because the keys arrive in the editor only while events are pumped.
    EXPECT_TRUE(Pump([&] { return box->StringValue().StdString() == "abc"; })) << box->StringValue().StdString();
    EXPECT_EQ(heard, Lines{"value"});

    ASSERT_TRUE(open("kit"));
    m_client->Tap(XK_x);
    m_client->Tap(XK_Escape);
    m_client->Sync();
    EXPECT_TRUE(Pump([&] { return !box->IsEditing(); }));
    EXPECT_EQ(box->StringValue().StdString(), "kit");
    EXPECT_EQ(heard, Lines{"value"}) << "a cancel sends nothing";

    // Another X window takes the keyboard: the flag decides.
    for (bool send : {true, false})
    {
        SCOPED_TRACE(send);
        box->SetSendOnFocusLost(send);
        ASSERT_TRUE(open("kit"));
        m_client->Tap(XK_z);
        m_client->Sync();
        // The "z" has to be in the field before the keyboard is taken away; otherwise the focus
        // change could overtake it and the edit would end without the new text. EditingIn() may
        // give null, so it is checked first.
        ASSERT_TRUE(Pump([&] {
            auto* field = Torva2_TextField::EditingIn(m_root->GetHostView());
            return field && field->Text() == "z";
        }));
        XSetInputFocus(m_client->GetDisplay(), m_parent, RevertToParent, CurrentTime);
        m_client->Sync();
        EXPECT_TRUE(Pump([&] { return !box->IsEditing(); }));
        // With the flag on, the lost focus commits the "z"; with it off, the edit is dropped and
        // "kit" stays.
        EXPECT_EQ(box->StringValue().StdString(), send ? "z" : "kit");
        // The window gets the keyboard back for the next edit.
        m_client->MoveTo(5, 90);
        m_client->Click(1);
        Pump([] { return false; }, 0.2);
    }
    // Takes the box off the root before the fixture releases the root in TearDown().
    box->SetParent(nullptr);
}

TEST_F(XServerTextField, ATextBoxCopiesThroughTheClipboardAndItsPasswordBoxNothing)
{
    namespace X = VFoundation::Platform::X11;
    VObjectRef<VCtrl::CtrlTextBox> box = VCtrl::CtrlTextBox::NewTyped();
    box->Init(0, {20, 30, 120, 22}, m_root.get());
    box->SetValue(VFoundation::VString("kick drum"));
    ASSERT_TRUE(ClickToEdit(*box));
    Chord(XK_Control_L, XK_c);
    Pump([] { return false; }, 0.2);
    TorvaTest::SelectionPeer reader;
    reader.StartRead();
    Pump([&] { return reader.ReadDone(); });
    EXPECT_EQ(reader.FinishRead(), "kick drum");
    TorvaTest::SelectionPeer owner;
    owner.Own("snare");
    Pump([] { return false; }, 0.1);
    // The copy left the text selected, so the paste replaces "kick drum" instead of adding to it.
    Chord(XK_Control_L, XK_v);
    m_client->Tap(XK_Return);
    m_client->Sync();
    EXPECT_TRUE(Pump([&] { return box->StringValue().StdString() == "snare"; })) << box->StringValue().StdString();

    // The same box turns into a password box between two edits, and the next click has to open a
    // field that follows the new setting.
    box->SetIsPassword(true);
    box->SetValue(VFoundation::VString("secret"));
    ASSERT_TRUE(ClickToEdit(*box));
    Chord(XK_Control_L, XK_c);
    Chord(XK_Control_L, XK_x);
    Pump([] { return false; }, 0.2);
    EXPECT_EQ(XGetSelectionOwner(m_client->GetDisplay(), XInternAtom(m_client->GetDisplay(), "CLIPBOARD", False)),
              owner.GetWindow());
    // The peer took the clipboard before the paste and must still own it after the copy and the
    // cut.
    EXPECT_FALSE(X::OwnsSelection(X::Selection::kClipboard));
    owner.Stop();
    // Ends the edit and waits for that before the box is taken off its root.
    m_client->Tap(XK_Escape);
    m_client->Sync();
    Pump([&] { return !box->IsEditing(); });
    box->SetParent(nullptr);
}

TEST_F(XServerTextField, TextsLargerThanOneRequestGoInIncrPiecesBothWays)
{
    namespace X = VFoundation::Platform::X11;
    std::string big;
    // The numbers make each stretch of the text different, so a lost, repeated or swapped piece
    // shows. At more than five pieces' length it takes at least six.
    for (size_t i = 0; big.size() < 5 * X::SelectionPieceBytes() + 123; ++i) big += "pad " + std::to_string(i) + " ";
    ASSERT_TRUE(X::OwnSelection(X::Selection::kClipboard, big));
    TorvaTest::SelectionPeer reader;
    reader.StartRead();
    Pump([&] { return reader.ReadDone(); }, 10.0);
    const std::optional<std::string> read = reader.FinishRead();
    ASSERT_TRUE(read.has_value());
    // The size is compared first, since a wrong length says more in a failure than the plain true
    // or false of the whole text.
    EXPECT_EQ(read->size(), big.size());
    EXPECT_TRUE(*read == big);

    TorvaTest::SelectionPeer owner;
    // The ending marks the last bytes, so a transfer that stops before its final piece cannot
    // pass.
    const std::string theirs = big.substr(0, 200000) + "end";
    owner.Own(theirs);
    Pump([] { return false; }, 0.1);
    const std::optional<std::string> pasted = X::ReadSelection(X::Selection::kClipboard, 5000.0);
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(pasted->size(), theirs.size());
    EXPECT_TRUE(*pasted == theirs);
    owner.Stop();
    // Nobody answering in time gives nothing, not a stale text.
    TorvaTest::SelectionPeer silent;
    XSetSelectionOwner(m_client->GetDisplay(), XInternAtom(m_client->GetDisplay(), "CLIPBOARD", False),
                       silent.GetWindow(), CurrentTime);
    m_client->Sync();
    EXPECT_FALSE(X::ReadSelection(X::Selection::kClipboard, 200.0).has_value());
}

} // namespace
