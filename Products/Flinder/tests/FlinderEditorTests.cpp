// The sender's editor off-screen: a sender made in the test process (sharing
// the exchange library with an instrument's consumer client made here too),
// its editor opened in a headless host view, driven by scripted mouse and
// keys and read back as control state and pixels.

#include "ConduvelConsumerUser.h"
#include "ConduvelInstall.h"
#include "ConduvelProducerUser.h"
#include "CStaticTimer.h"
#include "CtrlLabel.h"
#include "CtrlLabeller.h"
#include "CtrlTextBox.h"
#include "Editor.h"
#include "EditorSkin.h"
#include "FieldDriver.h"
#include "Flinder.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "RootDriver.h"
#include "SkinLint.h"
#include "StderrCapture.h"
#include "SynthInfo.h"
#include "Application.h"
#include "CtrlStyle.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using VCtrl::CtrlLabel;
using VCtrl::CtrlTextBox;
using VFoundation::SString;
using VFoundation::VObjectRef;

const char* const kSkinFile = "Products/Flinder/Resources/Editor.skin";

// An instrument's side of the exchange that keeps the callback codes it gets, in order, until a
// test clears them.
class Instrument : public ConduvelConsumerUser
{
public:
    void Callback(int code) override { codes.push_back(code); }
    std::vector<std::string> Names()
    {
        // The list is refreshed on each call, so a name's position in the answer can serve as the
        // index for ConnectToProducerByIndex.
        UpdateProducerList();
        std::vector<std::string> names;
        for (const SString& name : GetProducerNames()) names.emplace_back(name.CString());
        return names;
    }
    std::vector<int> codes;
};

// A missing control reads as a marker text, so a comparison fails with a readable message instead
// of crashing on a null pointer.
std::string Text(const CtrlLabel* label)
{
    return label ? label->StringValue().StdString() : "<no label>";
}

std::string Text(const CtrlTextBox* box)
{
    return box ? box->StringValue().StdString() : "<no box>";
}

// Starts the toolkit and installs the exchange library for each test, and keeps every sender alive
// until TearDown. Tests get plain references: the vector holds counted references, so its growth
// does not move the senders themselves.
class SenderEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
    }
    void TearDown() override
    {
        // The order matters: the driver refers to a root control that belongs to a sender's
        // editor, and the senders with their controls must be gone before the toolkit shuts down.
        m_driver.reset();
        for (auto& sender : m_senders) sender.reset();
        VCtrl::UninitializeLibrary();
    }

    // A sender of the test process; without the library when asked.
    Flinder& MakeSender(bool library = true)
    {
        // The sender attaches in its constructor, so the install root must point to the folder
        // without a library before the sender is made. TORVA_TEST_ROOT must be set by then, as a
        // null pointer cannot make a std::string.
        if (!library)
            setenv("VENDRASIL_INSTALL_ROOT", (std::string(std::getenv("TORVA_TEST_ROOT")) + "/no-library").c_str(), 1);
        // A sender that finds no library reports it on standard error; the capture keeps that out
        // of the test's output.
        TorvaTest::StderrCapture quiet;
        m_senders.emplace_back(new Flinder(nullptr));
        quiet.Finish();
        if (!library) TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
        return *m_senders.back();
    }

    Editor& EditorOf(Flinder& sender) { return *sender.GetFlinderEditor(); }

    // Opens in the headless view and drives its root.
    VCtrl::TestSupport::RootDriver& Open(Editor& editor)
    {
        // A reference is returned, so a failed open is recorded without leaving the method. Each
        // call replaces the driver, which makes a reference from an earlier Open invalid.
        EXPECT_TRUE(editor.open(&m_parent));
        m_driver = std::make_unique<VCtrl::TestSupport::RootDriver>(*editor.GetRootControl());
        return *m_driver;
    }

    // Plays a block so that a queued connect or disconnect takes effect.
    static void Block(Flinder& sender)
    {
        // The input is silence. The output arrays may start unset, because the sender copies its
        // input over all 64 frames.
        float left[64] = {}, right[64] = {}, outLeft[64], outRight[64];
        float* inputs[2] = {left, right};
        float* outputs[2] = {outLeft, outRight};
        sender.processReplacing(inputs, outputs, 64);
    }

    // Declared first, so it is destroyed last, after the driver and the senders that may have been
    // shown in it.
    VCtrl::TestSupport::HeadlessHostView m_host;
    // Its address serves as the parent window handle; the value is not used.
    int m_parent = 0;
    std::vector<VObjectRef<Flinder>> m_senders;
    std::unique_ptr<VCtrl::TestSupport::RootDriver> m_driver;
};

// Runs outside the fixture, so it starts and ends the toolkit itself.
TEST(SenderEditorSkin, TheBuiltInTextIsTheSkinFileAndItsControlsAreThereWithTheirClasses)
{
    VCtrl::InitializeLibrary();
    std::ifstream file(std::string(TORVA_SOURCE_ROOT) + "/" + kSkinFile, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(source.empty());
    // The text is built with its explicit length, so a zero byte inside it would show as a
    // difference instead of cutting the comparison short. The next check looks at the one byte
    // behind that length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kEditorSkinText), kEditorSkinTextLength), source);
    EXPECT_EQ(kEditorSkinText[kEditorSkinTextLength], 0) << "ends as a C string";

    const SkinLint::Entry entry{kSkinFile,
                                {{Editor::kNameBoxName, "CtrlTextBox"},
                                 {Editor::kStatusLabelName, "CtrlLabel"},
                                 {Editor::kVersionLabelName, "CtrlLabel"},
                                 {"Labeller", "CtrlLabeller"}}};
    // Each problem becomes a failure of its own, so one run shows them all.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    VCtrl::UninitializeLibrary();
}

// Follows one editor through its whole life: unbuilt and paused, built by the first open, closed
// and reopened with the same controls, and finally emptied by ShutdownEditor.
TEST_F(SenderEditor, TheFirstOpenBuildsThePanelFromTheSkinAndCloseAndReopenKeepIt)
{
    Flinder& sender = MakeSender();
    Editor& editor = EditorOf(sender);
    EXPECT_FALSE(editor.IsInitialized());
    EXPECT_FALSE(editor.IsTicking()) << "paused until the first open";
    EXPECT_TRUE(editor.GetRootControl()->Children().empty());

    ERect* rect = nullptr;
    // The size must be known before the open, since a host asks for it to make its window.
    ASSERT_TRUE(editor.getRect(&rect));
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 100);
    EXPECT_EQ(rect->right, 300);

    Open(editor);
    ASSERT_TRUE(editor.IsInitialized());
    EXPECT_TRUE(editor.IsTicking());
    EXPECT_EQ(::Application::ms_hAppWindow, &m_parent);
    CtrlTextBox* name = editor.GetNameBox();
    CtrlLabel* status = editor.GetStatusLabel();
    CtrlLabel* version = editor.GetVersionLabel();
    ASSERT_NE(name, nullptr);
    ASSERT_NE(status, nullptr);
    ASSERT_NE(version, nullptr);

    // The layout and the looks the skin gives.
    struct Placed
    {
        // The rectangle reads left, top, width and height: the name box at 77, 12 is 211 wide and
        // 20 high, so it ends at 288 of the panel's 300.
        VCtrl::Ctrl* control;
        VCtrl::TRect<int> absolute;
        int fill[3];  // -1: not looked at
        int text[3];
        const char* font;
        int size;
    } placed[] = {
        {name, {77, 12, 211, 20}, {163, 165, 166}, {0x24, 0x28, 0x2B}, "Tahoma", 12},
        {status, {77, 37, 211, 20}, {-1, -1, -1}, {103, 110, 114}, "Tahoma", 10},
        {version, {7, 82, 295, 15}, {-1, -1, -1}, {103, 110, 114}, "Tahoma", 8},
    };
    for (const Placed& p : placed)
    {
        SCOPED_TRACE(p.control->GetName().StdString());
        EXPECT_EQ(p.control->AbsoluteRect(), p.absolute);
        EXPECT_EQ(p.control->ID(), Editor::kControlID);
        const VObjectRef<VCtrl::CtrlStyle> style = p.control->GetEffectiveStyle();
        // A negative first component skips the fill check, as for the two labels, whose own fill
        // is not compared.
        if (p.fill[0] >= 0)
        {
            const VCtrl::SColour fill = style->GetColourAttribute(VCtrl::CtrlStyle::colFill);
            EXPECT_EQ((std::vector<int>{fill.iRed(), fill.iGreen(), fill.iBlue()}),
                      (std::vector<int>{p.fill[0], p.fill[1], p.fill[2]}));
        }
        const VCtrl::SColour text = style->GetColourAttribute(VCtrl::CtrlStyle::colText);
        EXPECT_EQ((std::vector<int>{text.iRed(), text.iGreen(), text.iBlue()}),
                  (std::vector<int>{p.text[0], p.text[1], p.text[2]}));
        const VObjectRef<VCtrl::VFont> font = style->GetFontAttribute(VCtrl::CtrlStyle::font);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetFontName().StdString(), p.font);
        EXPECT_EQ(font->GetSize(), p.size);
    }
    EXPECT_FLOAT_EQ(name->GetEffectiveStyle()->GetFloatAttribute(VCtrl::CtrlStyle::realCornerRounding), 3.0f);
    // The cast gives null both when the name is missing and when the control has another class, so
    // the next check covers both.
    auto* labeller = dynamic_cast<VCtrl::CtrlLabeller*>(editor.GetRootControl()->GetChildWithName(SString("Labeller"), true));
    ASSERT_NE(labeller, nullptr);
    EXPECT_EQ(labeller->GetTextPosition(), VCtrl::CtrlLabeller::Left);
    EXPECT_EQ(name->GetDisplayName().StdString(), "Name: ");
    EXPECT_EQ(status->GetDisplayName().StdString(), "Connections: ");

    // What they show: the producer's name and the version with both options.
    char held[ConduvelUser::kNameBufferSize] = {};
    // The expected text comes from the sender itself, because default names count up within the
    // process and no fixed text would hold for every test order.
    ASSERT_TRUE(sender.GetName(held));
    EXPECT_EQ(Text(name), held);
    EXPECT_EQ(Text(version), sender.GetVersionString(true, true).StdString());
    EXPECT_NE(Text(version).find(" 64 bit"), std::string::npos) << Text(version);

    // Close and reopen: the same controls, the same name, no second build.
    editor.close();
    EXPECT_FALSE(editor.IsTicking());
    EXPECT_EQ(editor.GetRootControl()->GetHostView(), nullptr);
    EXPECT_EQ(::Application::ms_hAppWindow, nullptr);
    Open(editor);
    // Equal pointers show that the controls were kept. The root's single child shows that the skin
    // was not built a second time beside the first.
    EXPECT_EQ(editor.GetNameBox(), name);
    EXPECT_EQ(editor.GetStatusLabel(), status);
    EXPECT_EQ(Text(name), held);
    EXPECT_EQ(editor.GetRootControl()->Children().size(), 1u);

    editor.ShutdownEditor();
    EXPECT_TRUE(editor.GetRootControl()->Children().empty());
    EXPECT_EQ(editor.GetNameBox(), nullptr);
}

// Uses a marker text to tell a label that was rewritten with the same words from one that was left
// alone.
TEST_F(SenderEditor, TheStatusFollowsTheConnectionCountAndIsWrittenOnlyWhenItChanges)
{
    Flinder& sender = MakeSender();
    Editor& editor = EditorOf(sender);
    VCtrl::TestSupport::RootDriver& drive = Open(editor);
    CtrlLabel* status = editor.GetStatusLabel();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(Text(status), "") << "nothing before the first tick";
    drive.Pump();
    EXPECT_EQ(Text(status), "No connections");

    // Unchanged counts leave the label alone.
    status->SetValue(VFoundation::VString("mark"));
    // Three ticks pass with the count still at zero; a write by any of them would replace the
    // marker with "No connections".
    drive.Pump(3);
    EXPECT_EQ(Text(status), "mark");

    Instrument instruments[2];
    // The first round expects "1 connections" and the second "2 connections", since the first
    // instrument stays connected.
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_TRUE(instruments[i].ConnectToCDVL(ConduvelUser::GetConduvelLibraryPath()));
        instruments[i].UpdateProducerList();
        ASSERT_EQ(instruments[i].ConnectToProducerByIndex(0), 0);
        // The connect is queued until the sender plays a block, so the block must come before the
        // tick that reads the count.
        Block(sender);
        drive.Pump();
        EXPECT_EQ(Text(status), std::to_string(i + 1) + " connections");
    }
    instruments[0].DisconnectFromCDVL();
    instruments[1].DisconnectFromCDVL();
    // One block applies both queued disconnects, taking the count from two to none.
    Block(sender);
    drive.Pump();
    EXPECT_EQ(Text(status), "No connections");

    // A closed editor does not tick.
    editor.close();
    status->SetValue(VFoundation::VString("mark"));
    // The timer's list is run directly here; if the closed editor were still on it, its tick could
    // replace the marker.
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_EQ(Text(status), "mark");
}

// Covers a sender that never attached: the status text stands through ticks and a reopen, and the
// name box stays disabled.
TEST_F(SenderEditor, WithoutTheLibraryTheStatusSaysSoAndTheNameBoxTakesNoName)
{
    Flinder& sender = MakeSender(false);
    ASSERT_FALSE(sender.IsConnectedToCDVL());
    Editor& editor = EditorOf(sender);
    VCtrl::TestSupport::RootDriver& drive = Open(editor);
    drive.Pump(3);
    EXPECT_EQ(Text(editor.GetNameBox()), "");
    EXPECT_EQ(Text(editor.GetStatusLabel()), Editor::kNoLibraryText) << "the tick leaves it standing";
    EXPECT_EQ(Text(editor.GetVersionLabel()), sender.GetVersionString(true, true).StdString());
    // A name typed here would never be saved: the box takes no edit at all.
    EXPECT_FALSE(editor.GetNameBox()->IsEnabled());
    drive.ClickOn(*editor.GetNameBox());
    // The click reaches a disabled box, so no text field may have opened over it in the host view.
    EXPECT_EQ(VCtrl::Torva2_TextField::EditingIn(editor.GetRootControl()->GetHostView()), nullptr);
    EXPECT_FALSE(editor.GetNameBox()->IsEditing());
    // Kept across a close and an open.
    editor.close();
    // This open replaces the driver, so the earlier reference is dead and the ticks go through the
    // one returned here.
    Open(editor).Pump(3);
    EXPECT_FALSE(editor.GetNameBox()->IsEnabled());
    EXPECT_EQ(Text(editor.GetStatusLabel()), Editor::kNoLibraryText);
}

// Checks each rename in several places: the box, the sender's held name, the list an instrument
// sees, and at the end the saved state.
TEST_F(SenderEditor, ACommittedNameRenamesTheProducerAndANameAnotherSenderHasGivesWayToTheHeldOne)
{
    Flinder& sender = MakeSender();
    ConduvelProducerUser other;
    ASSERT_TRUE(other.ConnectToCDVL(ConduvelUser::GetConduvelLibraryPath()));
    ASSERT_TRUE(other.SetName("Bass DI", false));
    Instrument instrument;
    ASSERT_TRUE(instrument.ConnectToCDVL(ConduvelUser::GetConduvelLibraryPath()));

    Editor& editor = EditorOf(sender);
    VCtrl::TestSupport::RootDriver& drive = Open(editor);
    CtrlTextBox* name = editor.GetNameBox();
    ASSERT_NE(name, nullptr);
    // Acts as a user does: the click opens a text field, selecting all makes the typing replace
    // the old name, and Return commits. A failed assertion in here leaves the lambda alone; the
    // test body goes on.
    auto commit = [&](const char* typed) {
        drive.ClickOn(*name);
        VCtrl::Torva2_TextField* field = VCtrl::Torva2_TextField::EditingIn(editor.GetRootControl()->GetHostView());
        ASSERT_NE(field, nullptr);
        field->SelectAll();
        VCtrl::TestSupport::FieldDriver keys(*field);
        keys.Type(typed);
        keys.Press(XK_Return, 0, "\r");
        ASSERT_FALSE(name->IsEditing());
    };

    // Codes recorded so far are dropped, so an earlier 0 cannot satisfy the search below.
    instrument.codes.clear();
    commit("Snare top");
    EXPECT_EQ(Text(name), "Snare top");
    char held[ConduvelUser::kNameBufferSize] = {};
    ASSERT_TRUE(sender.GetName(held));
    EXPECT_STREQ(held, "Snare top");
    // Pending callbacks are delivered by hand on this thread, which has to happen before the codes
    // are read.
    instrument.TakePendingCallbacks();
    EXPECT_NE(std::find(instrument.codes.begin(), instrument.codes.end(), 0), instrument.codes.end())
        << "the instruments hear of the new name";
    const std::vector<std::string> names = instrument.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "Snare top"), names.end());

    // Another sender's name: refused, and the box shows the held name again.
    commit("Bass DI");
    ASSERT_TRUE(sender.GetName(held));
    EXPECT_STREQ(held, "Snare top");
    EXPECT_EQ(Text(name), "Snare top");
    const std::vector<std::string> after = instrument.Names();
    // The single entry is the other sender's own; a count of two would mean that the refused name
    // had reached the exchange after all.
    EXPECT_EQ(std::count(after.begin(), after.end(), "Bass DI"), 1);

    // The saved state carries the same name the box shows.
    void* chunk = nullptr;
    // The bytes belong to the sender until its next chunk call, and the answered length bounds
    // them, so the check copies exactly that many.
    const int32_t length = sender.getChunk(&chunk, false);
    ASSERT_GT(length, 0);
    EXPECT_NE(std::string(static_cast<const char*>(chunk), static_cast<size_t>(length)).find("cdvlName=\"Snare top\""),
              std::string::npos);
    instrument.DisconnectFromCDVL();
    other.DisconnectFromCDVL();
}

// The cases share one host view, so each closes its editor and drops its sender before the next
// begins.
TEST_F(SenderEditor, GoldenPanelsWithoutAConnectionWithOneAndWithoutTheLibrary)
{
    struct Case
    {
        const char* file;
        bool library;
        bool connected;
    } cases[] = {
        {"sender-editor-no-connection.png", true, false},
        {"sender-editor-one-connection.png", true, true},
        {"sender-editor-no-library.png", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Flinder& sender = MakeSender(c.library);
        // Every sender of the process counts up; the pictures show one name.
        if (c.library)
        {
            ASSERT_TRUE(sender.SetName("Snare top", true));
        }
        Instrument instrument;
        if (c.connected)
        {
            ASSERT_TRUE(instrument.ConnectToCDVL(ConduvelUser::GetConduvelLibraryPath()));
            const std::vector<std::string> names = instrument.Names();
            // The index is looked up by name and not assumed: the distance from the start of the
            // list is what the connect call takes, so a first entry gives 0.
            const auto at = std::find(names.begin(), names.end(), "Snare top");
            ASSERT_NE(at, names.end());
            ASSERT_EQ(instrument.ConnectToProducerByIndex(static_cast<int>(at - names.begin())), 0);
            Block(sender);
        }
        Editor& editor = EditorOf(sender);
        // The version stays out of the picture: it moves with every release.
        VCtrl::TestSupport::RootDriver& drive = Open(editor);
        // Must follow the open, which writes the real version into the label, and precede the
        // drawing.
        editor.GetVersionLabel()->SetValue(VFoundation::VString("2.0.0.1 64 bit VST"));
        // One tick writes the connection status, which is empty until then; the picture is drawn
        // afterwards.
        drive.Pump();
        m_host.DisplayAll();
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_host.GetImage(), FLINDER_GOLDEN_DIR, c.file));
        editor.close();
        // The driver goes while the root control it refers to still exists; releasing the sender
        // comes last, and the local references to it and its editor are dead from then on.
        m_driver.reset();
        if (c.connected) instrument.DisconnectFromCDVL();
        m_senders.back().reset();
        m_senders.pop_back();
    }
}

TEST(SenderDescription, AnswersItsQueriesAndStartsAndStopsTheEditorClass)
{
    SynthInfo info;
    EXPECT_EQ(info.GetNumInputs(), 2);
    EXPECT_EQ(info.GetNumOutputs(), 2);
    EXPECT_EQ(info.GetInputChannelLayout()[0], 2);
    EXPECT_EQ(info.GetOutputChannelLayout()[0], 2);
    EXPECT_EQ(info.GetSynthType(), 1);
    EXPECT_FALSE(info.GetWantsMidi());
    EXPECT_STREQ(info.GetProductCategory(), "");
    EXPECT_STREQ(info.GetRegistryKeyRoot(), "com.Vendrasil.Flinder");

    TorvaTest::StderrCapture capture;
    // A getter that answers null forces the failure path without touching the real editor class.
    EXPECT_FALSE(SynthInfo::Start([]() -> VFoundation::VClass* { return nullptr; }));
    EXPECT_EQ(capture.Finish(), "Editor failed to startup\n");

    ASSERT_TRUE(SynthInfo::Start());
    VFoundation::VClass* record = VFoundation::VClass::ClassForClassName("Editor");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsSubClassOfClass(SynthEditorBase::TheClass()));
    // No editor exists at this point, so Stop deletes the record. The pointer above is then dead,
    // which is why the checks that follow look the class up by name.
    SynthInfo::Stop();
    EXPECT_EQ(VFoundation::VClass::ClassForClassName("Editor"), nullptr) << "unregistered";
    ASSERT_TRUE(SynthInfo::Start());
    EXPECT_NE(VFoundation::VClass::ClassForClassName("Editor"), nullptr) << "registered again";

    // The sender attaches as it is made, so the library has to be in place before the factory is
    // called.
    TestTools::InstallConduvelBundle(CONDUVEL2_BUNDLE);
    TorvaTest::StderrCapture quiet;
    AudioEffectX* synth = info.NewSynth(nullptr);
    quiet.Finish();
    ASSERT_NE(synth, nullptr);
    auto* sender = dynamic_cast<Flinder*>(synth);
    ASSERT_NE(sender, nullptr);
    EXPECT_EQ(sender->RetainCount(), 1);
    // The factory's reference is held by a raw pointer, so it is given back by hand; it was the
    // last one, and the sender goes with it.
    sender->Release();
}

} // namespace
