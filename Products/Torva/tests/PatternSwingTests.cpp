// The pattern toolbar's swing controls on the real pattern page: the depth
// knob with its undo, reset and typed entry, the template menu built from
// real files in the user's and the factory's folders, choosing a template,
// grooves extracted from patterns, imports of MIDI files made by mido and of
// older text templates, the four requests, and the factory set.

#include "PatternSlotsTestBench.h"

#include "CToolTipProviderRequest.h"
#include "ConversionFunctions.h"
#include "CtrlButton.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlRoot.h"
#include "Defines.h"
#include "FactorySwingTemplates.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PatternEditMessages.h"
#include "PatternEditorToolBar.h"
#include "PatternPanel.h"
#include "Paths.h"
#include "ScriptedDialogs.h"
#include "SwingTemplate.h"
#include "Torva2_EditBox.h"
#include "VObjectWrapper.h"

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using VCtrl::CtrlEvent;
using VCtrl::ScriptedDialogs;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
namespace fs = std::filesystem;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

namespace {

// Includes the dot, as it is appended straight to a file name. The dialog filters checked below
// carry the extension without it.
constexpr const char kExt[] = ".swingtemplate";

// Fixture for the swing controls of the page's own toolbar. Tests start with empty template
// folders and a cleared recorder, so menu positions and message counts depend only on what the
// test itself writes and does.
class PatternSwing : public PatternSlotsTestBench
{
protected:
    void SetUp() override
    {
        PatternSlotsTestBench::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so this check keeps
        // the lines below from using a page or an instrument that was never made.
        if (HasFatalFailure()) return;
        // The base bench has laid its own slot strip at the top of the page, where it could cover
        // the toolbar and take its clicks. It is only detached here; m_strip still holds it, and
        // TearDown copes with a strip that has no parent.
        if (m_strip && m_strip->GetParent()) m_strip->GetParent()->RemoveChild(m_strip.get());
        auto* page = dynamic_cast<PatternPanel*>(Page());
        ASSERT_NE(page, nullptr);
        m_bar = page->GetToolBar();
        ASSERT_NE(m_bar, nullptr);
        ASSERT_NE(m_bar->GetSwingKnob(), nullptr);
        ASSERT_NE(m_bar->GetSwingDrop(), nullptr);
        // Each test starts with both folders empty.
        for (const std::string& folder : {User(), Factory()})
        {
            // With an error code these calls report problems instead of throwing. The code is not
            // looked at, so a folder that could not be emptied shows up later as unexpected menu
            // rows.
            std::error_code error;
            fs::remove_all(folder, error);
            fs::create_directories(folder, error);
        }
        m_bar->DoUpdate();
        Settle();
        // Comes last, so messages caused by the setup itself do not count in tests that expect an
        // exact number of posts.
        m_recorder.seen.clear();
    }

    PatternEditorToolBar& Bar() const { return *m_bar; }
    int Current() const { return SlotIndex(); }
    VCtrl::CtrlKnob& Knob() const { return *m_bar->GetSwingKnob(); }
    Engine& CurrentEngine() const { return *m_torva->GetEngine(EngineIndex()); }
    static std::string User() { return Paths::GetSwingTemplatePath(false).StdString(); }
    static std::string Factory() { return Paths::GetSwingTemplatePath(true).StdString(); }
    static std::string Documents() { return Paths::GetDefaultUserDocumentsFolder().StdString(); }

    // A template file saved by the template class itself.
    static std::string WriteTemplate(const std::string& folder, const std::string& name, unsigned steps,
                                     const std::vector<double>& offsets = {})
    {
        SwingTemplate swing;
        swing.SetName(VFoundation::VFixedString<64>(name.c_str()));
        swing.SetNumberOfSteps(steps);
        // The offsets may be fewer than the steps. Sixteen steps with {0.0, 0.3} sets steps 0 and
        // 1, and the others keep the value of a fresh template.
        for (unsigned i = 0; i < offsets.size(); ++i) swing.SetStepValue(i, offsets[i]);
        const std::string path = folder + "/" + name + kExt;
        EXPECT_TRUE(swing.SaveToFile(SString(path)));
        return path;
    }
    // A failed load is reported but does not stop the test; the caller then gets the template in
    // whatever state the load left it, and further checks may fail as a result.
    static SwingTemplate Load(const std::string& path)
    {
        SwingTemplate swing;
        EXPECT_TRUE(swing.LoadFromFile(SString(path))) << path;
        return swing;
    }
    std::string EngineTemplateName() const { return CurrentEngine().GetSwingTemplate().GetName().CString(); }

    // Reads the title of a divider from a throwaway menu, so the expected lists follow the menu
    // class instead of spelling out its divider text.
    static std::string Divider()
    {
        auto menu = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>(nullptr, nullptr);
        menu->AddDivider();
        return Titles(*menu).at(0);
    }
    // A right click on the knob and a plain click on the drop button open menus that differ at the
    // end: the knob's adds a divider, Reset and Edit.
    void OpenFromKnob() { Drive().RightClick(RootDriver::CentreOf(Knob())); }
    void OpenFromDrop()
    {
        Drive().Click(RootDriver::CentreOf(*Bar().GetSwingDrop()));
    }
    // Keeps only the alerts, in the order they were raised, so a test can compare the full list
    // and notice one too many.
    static std::vector<std::string> AlertTexts(const ScriptedDialogs& dialogs)
    {
        std::vector<std::string> texts;
        for (const auto& call : dialogs.Calls(ScriptedDialogs::Kind::Alert)) texts.push_back(call.text);
        return texts;
    }
    static std::vector<std::string> QuestionTexts(const ScriptedDialogs& dialogs)
    {
        std::vector<std::string> texts;
        for (const auto& call : dialogs.Calls(ScriptedDialogs::Kind::Question)) texts.push_back(call.text);
        return texts;
    }
    // Calls the knob's tooltip function directly with a made-up request, so no hovering or waiting
    // is involved.
    std::string ToolTip() const
    {
        VString text;
        VCtrl::TRect<int> rect;
        unsigned position = 0;
        const VCtrl::CToolTipProviderRequest request(VObjectRef<VCtrl::Ctrl>(&Knob()), {}, 0, 0);
        Knob().GetToolTipFunction()(&request, text, rect, position);
        return text.StdString();
    }
    // The field belongs to the root's shared editor and not to the knob, so one reference serves
    // to check whether an entry box is open anywhere. The static cast relies on the platform field
    // being this type.
    VCtrl::Torva2_TextField& Field() const
    {
        return *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    }
    // Every eighth note of a bar, the off-beats `late` ticks (of 120 a
    // sixteenth) behind, and a note on the next bar line that closes the bar.
    static void WriteMIDI(const std::string& path, int late)
    {
        // Needs python3 with the mido module. At 480 ticks a quarter, an eighth is 240 and a
        // sixteenth 120, so late = 40 puts the first off-beat at 280 instead of 240. MIDI stores
        // the time since the previous event, hence the sort and the subtraction of now. The last
        // note starts at 1920, which is four quarters.
        ASSERT_EQ(TestTools::Run({"/usr/bin/python3", "-c", R"(
import sys, mido
late = int(sys.argv[2])
f = mido.MidiFile(type=0, ticks_per_beat=480)
t = mido.MidiTrack()
events = []
for i in range(8):
    start = i * 240 + (late if i % 2 else 0)
    events.append((start, mido.Message('note_on', note=36, velocity=100)))
    events.append((start + 100, mido.Message('note_off', note=36, velocity=0)))
events.append((1920, mido.Message('note_on', note=40, velocity=100)))
events.append((1930, mido.Message('note_off', note=40, velocity=0)))
now = 0
for at, m in sorted(events, key=lambda e: e[0]):
    t.append(m.copy(time=at - now)); now = at
f.tracks.append(t)
f.save(sys.argv[1])
)",
                                  path, std::to_string(late)}),
                  0);
    }
    void Request(uint32_t type, std::initializer_list<int32_t> indices, const SValue& value = SValue())
    {
        // A failed assertion here leaves only this helper, not the test that called it, so the
        // calling test goes on to its own checks.
        ASSERT_TRUE(PatternEditMessages::SendToEditor(m_torva, type, indices, value));
        Settle();
        Settle();
    }

    PatternEditorToolBar* m_bar = nullptr;
};

} // namespace

// --- the knob

TEST_F(PatternSwing, APressAndDragIsOneUndoStepAndTheDoubleClickAlwaysResets)
{
    const float before = CurrentEngine().GetSwingTemplateDepth();
    // The count is taken before the drag because the test is about the difference: a drag of eight
    // moves must add one entry, however many the setup left.
    const int entries = UndoCount();
    const VCtrl::TPoint<int> centre = RootDriver::CentreOf(Knob());
    Drive().Drag(centre, {centre.x, centre.y - 60}, 8);
    Settle();
    const float after = Knob().FloatValue();
    // Fatal, since with a knob that never moved the comparison with the engine would hold without
    // proving anything.
    ASSERT_GT(after, before + 0.05f) << "the drag moved the knob";
    EXPECT_FLOAT_EQ(CurrentEngine().GetSwingTemplateDepth(), after);
    EXPECT_EQ(UndoCount(), entries + 1) << "one entry for the press, none per move";
    EXPECT_EQ(UndoTop(), "Changed Swing on E " + std::to_string(EngineIndex() + 1));
    EXPECT_GT(m_recorder.Of(MT::e_setEngineSwingTemplateDepth).size(), 1u) << "every move posts the depth";
    EXPECT_EQ(ToolTip(), ConversionFunctions::PercentConversion(SString("Swing Depth")).GetString(after, true).StdString());
    Undo();
    Settle();
    EXPECT_FLOAT_EQ(CurrentEngine().GetSwingTemplateDepth(), before);

    // The double click resets with the preference off and opens no entry box.
    Knob().SetValue(0.6f);
    // The value alone is not enough: notifying the listeners stands in for what a user's move
    // does, and the engine's depth is checked afterwards.
    Knob().NotifyListeners(CtrlEvent::eValueChanged);
    Settle();
    ASSERT_FLOAT_EQ(CurrentEngine().GetSwingTemplateDepth(), 0.6f);
    // With this preference off, a knob that obeyed it would not reset on a double click. The swing
    // knob must do so all the same.
    ASSERT_TRUE(Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), false));
    const int beforeClick = UndoCount();
    // Cleared after the 0.6 was sent, so the list below holds only what the double click posts.
    m_recorder.seen.clear();
    Drive().DoubleClick(centre);
    Settle();
    EXPECT_EQ(Knob().FloatValue(), 0.0f);
    EXPECT_EQ(CurrentEngine().GetSwingTemplateDepth(), 0.0f);
    EXPECT_TRUE(Field().IsHidden());
    EXPECT_EQ(UndoCount(), beforeClick + 1) << "only the press before the double click records";
    const auto posted = m_recorder.Of(MT::e_setEngineSwingTemplateDepth);
    ASSERT_EQ(posted.size(), 1u) << "the reset posts once and fires no value change";
    EXPECT_EQ(posted[0].values.at(0).ValueAsFloat(), 0.0f);
}

TEST_F(PatternSwing, SeveralSelectedEnginesRecordNoEntryForThePress)
{
    auto wrapper = SelectionWrapper::NewTyped();
    // The pair is the current engine and a bit mask. 0x3 has two bits set, so two engines are
    // selected at once.
    wrapper->value = {EngineIndex(), 0x3ul};
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setEngineSelections, {-1, -1, -1, -1, -1, -1},
                                           {VFoundation::VValue(wrapper.get())}));
    Settle();
    const int entries = UndoCount();
    const VCtrl::TPoint<int> centre = RootDriver::CentreOf(Knob());
    Drive().Drag(centre, {centre.x, centre.y - 30});
    Settle();
    EXPECT_EQ(UndoCount(), entries);
    // Only the undo entry is left out; the drag itself still reaches the current engine.
    EXPECT_FLOAT_EQ(CurrentEngine().GetSwingTemplateDepth(), Knob().FloatValue());
}

TEST_F(PatternSwing, TheKnobsMenuResetsAndEditsTheDepth)
{
    Knob().SetValue(0.7f);
    Knob().NotifyListeners(CtrlEvent::eValueChanged);
    Settle();
    OpenFromKnob();
    ASSERT_TRUE(OpenMenu());
    // Checks the reset through the menu, which must change the engine as well as the knob. The
    // value was set to 0.7 beforehand so that zero is a real change.
    Choose(ItemNamed(*OpenMenu(), "Reset"));
    Settle();
    EXPECT_EQ(Knob().FloatValue(), 0.0f);
    EXPECT_EQ(CurrentEngine().GetSwingTemplateDepth(), 0.0f) << "Reset fires the knob";

    // Taken before the edit opens: fetching the shared box drops its listeners.
    VCtrl::Torva2_TextField& field = Field();
    OpenFromKnob();
    ChooseByText("Edit");
    ASSERT_FALSE(field.IsHidden()) << "the typed entry opens over the knob";
    VCtrl::TestSupport::FieldDriver keys(field);
    // Selects the text already in the box, so the typed digits replace it instead of being added
    // to it.
    keys.Tap(XK_a, CtrlEvent::kCommand, "a");
    // The box works in percent: 35 becomes a depth of 0.35. The checks allow a small error for the
    // conversion from text.
    keys.Type("35");
    keys.Tap(XK_Return, 0, "\r");
    Settle();
    EXPECT_TRUE(field.IsHidden());
    EXPECT_NEAR(Knob().FloatValue(), 0.35f, 1e-4f);
    EXPECT_NEAR(CurrentEngine().GetSwingTemplateDepth(), 0.35f, 1e-4f);
}

// --- the menu

TEST_F(PatternSwing, TheMenuListsUserThenFactoryTemplatesAndTicksTheEnginesByName)
{
    const std::string d = Divider();
    // These four rows open both menus, so the first template sits at row 4. Other tests index rows
    // by that number.
    const std::vector<std::string> head = {PatternEditorToolBar::kExtractItem, PatternEditorToolBar::kImportMIDIItem,
                                           PatternEditorToolBar::kImportVexoItem, d};
    const std::vector<std::string> tail = {d, "Reset", "Edit"};
    // No template files at all.
    OpenFromKnob();
    ASSERT_TRUE(OpenMenu());
    // With no template between them, the divider ending the head and the one starting the tail
    // stand next to each other, and the test expects both rows to be there.
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(Titles(*OpenMenu()), expected);
    OpenMenu()->Disappear();
    OpenFromDrop();
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(Titles(*OpenMenu()), head) << "the drop button's menu has no Reset and Edit";
    OpenMenu()->Disappear();

    // One name in both folders: the user's first, both ticked; a name
    // differing only in case is not.
    WriteTemplate(User(), "Shuffle", 16, {0.0, 0.3});
    // Written after Shuffle but expected before it, so the order within a folder must come from
    // the name and not from when the file was made.
    WriteTemplate(User(), "Alpha", 8);
    WriteTemplate(Factory(), "Shuffle", 16);
    WriteTemplate(Factory(), "shuffle light", 16);
    // Loaded from the user's file and sent straight to the engine, so the tick is tested apart
    // from choosing in the menu. The reference is held here while the message is on its way.
    auto chosen = VFoundation::MakeRef<SwingTemplate>(Load(User() + "/Shuffle" + kExt));
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineSwingTemplate, EngineIndex(), -1, -1, -1, -1, -1,
                                            SValue(chosen.get()), SValue(0), SValue(0)));
    Settle();
    ASSERT_EQ(EngineTemplateName(), "Shuffle");
    OpenFromDrop();
    ASSERT_TRUE(OpenMenu());
    const std::vector<MenuRow> rows = Rows(*OpenMenu());
    // Fatal because the loop below indexes four rows past the head.
    ASSERT_EQ(rows.size(), head.size() + 4);
    // The tick goes by name alone, so the user's and the factory's Shuffle are both checked
    // although the engine took only one. "shuffle light" also shows that factory entries follow
    // the user's, whatever their names.
    const std::vector<std::pair<std::string, bool>> listed = {
        {"Alpha", false}, {"Shuffle", true}, {"Shuffle", true}, {"shuffle light", false}};
    for (size_t i = 0; i < listed.size(); ++i)
    {
        EXPECT_EQ(rows[head.size() + i].title, listed[i].first) << i;
        EXPECT_EQ(rows[head.size() + i].checked, listed[i].second) << i;
        EXPECT_TRUE(rows[head.size() + i].enabled) << i;
    }
    OpenMenu()->Disappear();
    OpenFromKnob();
    // Four head rows, four templates and three tail rows: eleven in all.
    EXPECT_EQ(Titles(*OpenMenu()).size(), head.size() + listed.size() + tail.size());
    EXPECT_EQ(Titles(*OpenMenu()).back(), "Edit");
    OpenMenu()->Disappear();
}

// --- choosing

TEST_F(PatternSwing, ChoosingMakesTheTemplateTheEnginesOrSaysWhyNot)
{
    // Records the dialogs that the toolbar raises and supplies queued answers. It has to exist
    // before the first action that could open one.
    ScriptedDialogs dialogs;
    WriteTemplate(User(), "Late Eighths", 4, {0.0, 0.0, 0.5, 0.0});
    const std::string damaged = User() + "/Zebra" + kExt;
    // The text breaks off inside a tag. The file still appears in the menu, as its name ends with
    // the right extension, and the fault shows only when it is chosen and loaded.
    TestTools::WriteText(damaged, "<root><SwingTemplate NumberOfSteps=\"4\"");
    WriteTemplate(Factory(), "Straight", 16);
    const int entries = UndoCount();

    OpenFromKnob();
    Choose(ItemNamed(*OpenMenu(), "Late Eighths"));
    Settle();
    EXPECT_EQ(EngineTemplateName(), "Late Eighths");
    EXPECT_EQ(CurrentEngine().GetSwingTemplate().GetNumberOfSteps(), 4u);
    EXPECT_DOUBLE_EQ(CurrentEngine().GetSwingTemplate().GetStepValue(2), 0.5);
    EXPECT_EQ(UndoCount(), entries) << "a template change records no entry";
    EXPECT_TRUE(dialogs.Calls().empty());
    OpenFromKnob();
    // Row 4 is the first one after the head, and Late Eighths sorts before Zebra.
    EXPECT_TRUE(Rows(*OpenMenu())[4].checked) << "the chosen one is ticked next time";
    OpenMenu()->Disappear();

    // A damaged file: the alert with its path; the engine keeps its template.
    m_recorder.seen.clear();
    OpenFromKnob();
    Choose(ItemNamed(*OpenMenu(), "Zebra"));
    Settle();
    EXPECT_EQ(AlertTexts(dialogs), std::vector<std::string>{"Failed to load swing template on path\n" + damaged +
                                                            "\nHas something else deleted the file?"});
    EXPECT_EQ(EngineTemplateName(), "Late Eighths");
    // The failure must be found on the editor side: no message with a half-read template may go to
    // the engine.
    EXPECT_TRUE(m_recorder.Of(MT::e_setEngineSwingTemplate).empty());

    // A file removed while the menu is open: the last position is gone.
    dialogs.ClearCalls();
    OpenFromKnob();
    ASSERT_NE(ItemNamed(*OpenMenu(), "Straight"), nullptr);
    // The open menu still shows three templates, but the list read on choosing has two, so
    // position 2 no longer exists. That gives the missing-template alert, not the failed-load one.
    fs::remove(Factory() + "/Straight" + kExt);
    Choose(ItemNamed(*OpenMenu(), "Straight"));
    Settle();
    EXPECT_EQ(AlertTexts(dialogs), std::vector<std::string>{PatternEditorToolBar::kTemplateMissingText});
    EXPECT_STREQ(PatternEditorToolBar::kTemplateMissingText,
                 "Failed to find swing template in the collection. Refreshing the template list now - has something "
                 "else deleted the file?");
    EXPECT_EQ(EngineTemplateName(), "Late Eighths");
    EXPECT_TRUE(m_recorder.Of(MT::e_setEngineSwingTemplate).empty());

    // Out of range either way, by the request.
    dialogs.ClearCalls();
    // Two templates remain, at positions 0 and 1, so -1 and 2 are the nearest values outside the
    // range. Each must raise its own alert.
    for (int k : {-1, 2}) Bar().SetSwingTemplate(k, EngineIndex());
    EXPECT_EQ(AlertTexts(dialogs).size(), 2u);
}

TEST_F(PatternSwing, TheChosenTemplatePlaysThroughTheSequencer)
{
    // Pad 0 has no layers: each note it plays goes out as MIDI at its sample.
    WriteTemplate(User(), "Late Thirds", 4, {0.0, 0.0, 0.5, 0.0});
    // Notes on steps 0, 2, 4 and 6. The template has four steps and delays index 2 by half a step,
    // so steps 2 and 6 play late (6 modulo 4 is 2) while 0 and 4 stay on time.
    PutPattern(Current(), 16, "x.x.x.x.");
    OpenFromKnob();
    Choose(ItemNamed(*OpenMenu(), "Late Thirds"));
    // At full depth the template's offset applies unscaled, which keeps the expected onsets
    // simple.
    Knob().SetValue(1.0f);
    Knob().NotifyListeners(CtrlEvent::eValueChanged);
    Settle();
    ASSERT_EQ(EngineTemplateName(), "Late Thirds");
    ASSERT_EQ(CurrentEngine().GetSwingTemplateDepth(), 1.0f);

    CurrentEngine().GetEngineState().SetPatternPower(true);
    VstTimeInfo& time = m_host.TimeInfo();
    time.tempo = 120.0;
    time.sampleRate = 44100.0;
    time.flags |= kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
    // 44100 samples a second at half a second per beat gives 22050 a quarter and 5512.5 a
    // sixteenth.
    const double perStep = 44100.0 * 60.0 / 120.0 / 4.0; // a sixteenth
    std::vector<double> onsets;
    // 120 blocks of 512 are 61440 samples, a little over 11 sixteenths. That is enough to reach
    // the last expected onset at 6.5 steps, or 35831.25 samples.
    for (int block = 0; block < 120; ++block)
    {
        time.samplePos = block * 512.0;
        // Position in quarters: the samples played divided by the 22050 of a quarter. It must
        // advance in step with samplePos, or the sequencer would be given two different times.
        time.ppqPos = block * 512.0 / (perStep * 4.0);
        // Emptied before each block, so an event sent earlier is not counted again with a later
        // block's start.
        m_host.ClearSent();
        m_host.ProcessReplacing(512);
        for (int i = 0; i < m_host.SentEventCount(); ++i)
        {
            const VstMidiEvent& e = m_host.SentEvent(i);
            // The mask drops the channel, leaving 0x90 for a note-on. In MIDI a note-on with
            // velocity 0 means the note ends, so it is left out. The event's offset within the
            // block is added to the block's start to get an absolute sample.
            if ((static_cast<unsigned char>(e.midiData[0]) & 0xF0) == 0x90 && e.midiData[2] != 0)
                onsets.push_back(block * 512.0 + e.deltaFrames);
        }
    }
    time.flags &= ~kVstTransportPlaying;
    ASSERT_GE(onsets.size(), 4u) << ::testing::PrintToString(onsets);
    EXPECT_NEAR(onsets[0], 0.0, 1.0);
    EXPECT_NEAR(onsets[1], 2.5 * perStep, 1.0) << "step 2 half a step late";
    EXPECT_NEAR(onsets[2], 4.0 * perStep, 1.0);
    EXPECT_NEAR(onsets[3], 6.5 * perStep, 1.0) << "the template repeats every 4 steps";
}

// The audio thread takes each chosen template while the editor builds the
// menu, which reads the engine's template name to tick it.
TEST_F(PatternSwing, TheMenuReadsTheNameWhileTheAudioThreadTakesTemplates)
{
    // The names differ in length as well as in content, so a name read halfway through a change
    // would be a mixture and not one of the two.
    const std::string a = "Alpha Groove With A Long Name", b = "B";
    WriteTemplate(User(), a, 4, {0.0, 0.1});
    WriteTemplate(User(), b, 8, {0.0, 0.2});
    StartAudio();
    for (int i = 0; i < 100; ++i)
    {
        // Alternates between position 0, the long name, and position 1, the short one, so the
        // audio thread keeps replacing the name while the menu below is being built.
        Bar().SetSwingTemplate(i % 2, EngineIndex());
        Bar().DoShowSwingMenu({2, 2}, false);
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu);
        const std::vector<MenuRow> rows = Rows(*menu);
        // Four head rows and the two templates, as in the drop button's menu without Reset and
        // Edit.
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_LE(static_cast<int>(rows[4].checked) + static_cast<int>(rows[5].checked), 1) << "never both";
        menu->Disappear();
    }
    Settle();
    StopAudio();
    // The last pass has i = 99, which is odd, so B is the final choice. Settling while the audio
    // still runs gives that choice time to arrive.
    EXPECT_EQ(EngineTemplateName(), b);
}

TEST_F(PatternSwing, WithNoFreeMessageTheChoiceIsDroppedQuietly)
{
    ScriptedDialogs dialogs;
    WriteTemplate(User(), "Late", 2, {0.0, 0.5});
    const std::string before = EngineTemplateName();
    // Holds the message pool so that the choice finds no message to travel in. It is released
    // before settling, so ordinary traffic can run again.
    HoldPool(Message::TheClass());
    Bar().SetSwingTemplate(0, EngineIndex());
    ReleasePools();
    Settle();
    EXPECT_EQ(EngineTemplateName(), before);
    // The template itself loads well, so nothing is told to the user; the engine simply keeps the
    // one it had.
    EXPECT_TRUE(dialogs.Calls(ScriptedDialogs::Kind::Alert).empty());
}

// --- extract

TEST_F(PatternSwing, ExtractingSavesTheGrooveOfPatternsShortAndLong)
{
    ScriptedDialogs dialogs;
    // 16 steps: the odd steps on two tracks, one shifted late, one on time.
    StepPattern& p = PutPattern(Current(), 16, "xxxxxxxxxxxxxxxx", "Groove A");
    // A shift of 0.8 is expected to give an offset of 0.6, and the 1.0 used further down gives
    // 1.0, which fits twice the value minus one. Track 1 has the same steps on without a shift and
    // adds 0.0, so the mean for an odd step is 0.3.
    for (int i = 1; i < 16; i += 2)
    {
        p.GetTrackPtr(0)->GetStep(i)->SetGraphStatus(Step::Shift, 0.8f);
        p.GetTrackPtr(1)->GetStep(i)->SetStepOn();
    }
    const std::string first = User() + "/Groove A" + kExt;
    // Queued before the menu opens, as the save dialog takes its answer at the moment it is shown.
    dialogs.QueuePath(first);
    OpenFromKnob();
    Choose(ItemNamed(*OpenMenu(), PatternEditorToolBar::kExtractItem));
    Settle();
    const auto saves = dialogs.Calls(ScriptedDialogs::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].title, "Please select the location to save to");
    EXPECT_EQ(saves[0].startFolder, User());
    // The name offered comes from the pattern's own name with the extension added.
    EXPECT_EQ(saves[0].proposedName, std::string("Groove A") + kExt);
    ASSERT_EQ(saves[0].filters.size(), 2u);
    EXPECT_EQ(saves[0].filters[0].label.StdString(), "Torva swing template files");
    EXPECT_EQ(saves[0].filters[0].extension.StdString(), "swingtemplate");
    EXPECT_TRUE(saves[0].filters[1].IsAllFilesFilter());
    SwingTemplate made = Load(first);
    EXPECT_STREQ(made.GetName().CString(), "Groove A");
    EXPECT_EQ(made.GetNumberOfSteps(), 16u);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_NEAR(made.GetStepValue(i), i % 2 ? (0.6 + 0.0) / 2.0 : 0.0, 1e-6) << "the mean over the steps on, " << i;

    // 300 steps: 128 values from every second position.
    StepPattern& longer = PutPattern(Current(), 300, "", "Long");
    // Every fourth step is on and fully shifted. Value i is taken from step 2 * i, so even values
    // hit a step that is on (i = 2 reads step 4) and give 1.0, while odd ones hit a silent step (i
    // = 1 reads step 2) and give 0. Step 254 is the last one read.
    for (int i = 0; i < 300; i += 4)
    {
        longer.GetTrackPtr(0)->GetStep(i)->SetStepOn();
        longer.GetTrackPtr(0)->GetStep(i)->SetGraphStatus(Step::Shift, 1.0f);
    }
    const std::string second = User() + "/Long" + kExt;
    dialogs.QueuePath(second);
    // Called directly, without the menu, since the menu path was covered by the first extraction.
    Bar().DoCreateGrooveForPattern(EngineIndex(), Current());
    made = Load(second);
    EXPECT_EQ(made.GetNumberOfSteps(), 128u);
    for (unsigned i = 0; i < 128; ++i) EXPECT_NEAR(made.GetStepValue(i), i % 2 ? 0.0 : 1.0, 1e-6) << i;

    // A typed name without the extension gets it.
    dialogs.QueuePath(User() + "/Typed");
    Bar().DoCreateGrooveForPattern(EngineIndex(), Current());
    EXPECT_TRUE(fs::exists(User() + "/Typed" + kExt));
    EXPECT_TRUE(AlertTexts(dialogs).empty());
}

TEST_F(PatternSwing, ExtractingCancelledWritesNothingAndAFailedSaveAlerts)
{
    ScriptedDialogs dialogs;
    PutPattern(Current(), 16, "x.x.", "Groove");
    dialogs.QueuePath("");
    Bar().DoCreateGrooveForPattern(EngineIndex(), Current());
    // The dialog did appear once, so the empty folder below is the result of the cancel and not of
    // an extraction that never started.
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::SaveFile).size(), 1u);
    EXPECT_TRUE(fs::is_empty(User()));
    EXPECT_TRUE(AlertTexts(dialogs).empty());

    // Under a plain file no folder can be made, whoever runs the test.
    const std::string blocker = TestTools::TempPath("not-a-folder");
    TestTools::WriteText(blocker, "x");
    dialogs.QueuePath(blocker + "/Groove" + kExt);
    Bar().DoCreateGrooveForPattern(EngineIndex(), Current());
    // A failed save is told apart from a cancelled one: cancelling is silent, failing gives this
    // one text.
    EXPECT_EQ(AlertTexts(dialogs), std::vector<std::string>{PatternEditorToolBar::kGrooveSaveFailedText});
    EXPECT_STREQ(PatternEditorToolBar::kGrooveSaveFailedText,
                 "Failed to save swing template due to an internal error. Please consult the run time log for more "
                 "information");

    // An empty slot: no dialog at all.
    dialogs.ClearCalls();
    // Without a pattern there is no groove to take, so the operation has to end before it asks for
    // a path. The calls were cleared above to make that visible.
    RemovePattern(Current());
    Bar().DoCreateGrooveForPattern(EngineIndex(), Current());
    EXPECT_TRUE(dialogs.Calls().empty());
}

// --- imports

TEST_F(PatternSwing, AMIDIImportBecomesAUserTemplateAndAsksBeforeOverwriting)
{
    ScriptedDialogs dialogs;
    // The import dialog is expected to start in this folder, and the MIDI file is written there,
    // so it has to exist first.
    fs::create_directories(Documents());
    const std::string groove = Documents() + "/Groove.mid";
    WriteMIDI(groove, 40);
    dialogs.QueuePaths({groove});
    OpenFromKnob();
    Choose(ItemNamed(*OpenMenu(), PatternEditorToolBar::kImportMIDIItem));
    Settle();
    const auto opens = dialogs.Calls(ScriptedDialogs::Kind::OpenFiles);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].title, "Please choose the file(s) you wish to import");
    EXPECT_EQ(opens[0].startFolder, Documents());
    ASSERT_EQ(opens[0].filters.size(), 1u);
    EXPECT_EQ(opens[0].filters[0].label.StdString(), "MIDI files");
    EXPECT_EQ(opens[0].filters[0].extension.StdString(), "mid");
    const std::string target = User() + "/Groove" + kExt;
    SwingTemplate made = Load(target);
    EXPECT_EQ(made.GetNumberOfSteps(), 16u);
    // Sixteen steps are one bar of sixteenths, so the off-beat eighths are steps 2, 6, 10 and 14.
    // They were written 40 of 120 ticks late, which makes an offset of one third.
    for (unsigned i : {2u, 6u, 10u, 14u}) EXPECT_NEAR(made.GetStepValue(i), 1.0 / 3.0, 1e-3) << "late off-beat " << i;
    for (unsigned i : {0u, 4u, 8u, 12u}) EXPECT_NEAR(made.GetStepValue(i), 0.0, 1e-3) << "on the beat " << i;
    EXPECT_TRUE(dialogs.Calls(ScriptedDialogs::Kind::Question).empty());
    // Unlike choosing from the menu, importing only adds a file; the engine's template must stay
    // as it was.
    const std::string selected = EngineTemplateName();
    EXPECT_NE(selected, "Groove") << "an import selects nothing";

    // Again: No keeps the first file.
    WriteMIDI(groove, 50);
    // The source was rewritten with a different delay just before, so an overwrite despite the No
    // would change this text.
    const std::string kept = TestTools::ReadText(target);
    dialogs.QueuePaths({groove});
    dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    Bar().ImportMIDITemplate();
    EXPECT_EQ(QuestionTexts(dialogs),
              std::vector<std::string>{"A file named Groove.swingtemplate already exists in your swing template "
                                       "folder. Do you want to overwrite it?"});
    EXPECT_EQ(TestTools::ReadText(target), kept);
    // Yes replaces it.
    dialogs.QueuePaths({groove});
    dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    Bar().ImportMIDITemplate();
    // Now 50 of 120 ticks, about 0.417 instead of 0.333, so the value proves that the new file
    // took the place of the old one.
    EXPECT_NEAR(Load(target).GetStepValue(2), 50.0 / 120.0, 1e-3);
    // Cancelled: nothing asked, nothing written.
    dialogs.ClearCalls();
    Bar().ImportMIDITemplate();
    // The single call is the open dialog itself; no question and no alert follow when no file
    // comes back.
    EXPECT_EQ(dialogs.Calls().size(), 1u);
}

TEST_F(PatternSwing, AFailingFileAsksWhetherToGoOnUnlessItWasTheLast)
{
    fs::create_directories(Documents());
    // The bad file sits between two good ones, so the answer to the question decides whether C is
    // ever reached.
    const std::string a = Documents() + "/A.mid", bad = Documents() + "/B.mid", c = Documents() + "/C.mid";
    WriteMIDI(a, 40);
    WriteMIDI(c, 40);
    // Starts with the MIDI header tag but has no valid header after it, so the file opens and then
    // fails while being read.
    TestTools::WriteText(bad, "MThd truncated");
    const std::string question = PatternEditorToolBar::kContinueQuestion;
    EXPECT_EQ(question, "Do you want to continue trying to import the other files?");
    {
        SCOPED_TRACE("No stops the import");
        ScriptedDialogs dialogs;
        dialogs.QueuePaths({a, bad, c});
        dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
        Bar().ImportMIDITemplate();
        EXPECT_EQ(QuestionTexts(dialogs), std::vector<std::string>{question});
        EXPECT_EQ(AlertTexts(dialogs), std::vector<std::string>{"Failed to load VScore from MIDI File on path " + bad + "\n"});
        // What was imported before the failure is kept; stopping does not undo it.
        EXPECT_TRUE(fs::exists(User() + "/A" + kExt));
        EXPECT_FALSE(fs::exists(User() + "/B" + kExt)) << "a bad file writes nothing";
        EXPECT_FALSE(fs::exists(User() + "/C" + kExt));
    }
    // Without this, importing A again would raise the overwrite question and use up the queued
    // answer. C was never written in the first round.
    fs::remove(User() + "/A" + kExt);
    {
        SCOPED_TRACE("Yes goes on");
        ScriptedDialogs dialogs;
        dialogs.QueuePaths({a, bad, c});
        dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
        Bar().ImportMIDITemplate();
        EXPECT_EQ(QuestionTexts(dialogs), std::vector<std::string>{question});
        EXPECT_TRUE(fs::exists(User() + "/C" + kExt));
    }
    {
        SCOPED_TRACE("a failing last file asks nothing");
        ScriptedDialogs dialogs;
        fs::remove(User() + "/A" + kExt);
        fs::remove(User() + "/C" + kExt);
        // The bad file comes last, so there is nothing left to continue with; the alert alone is
        // expected and no answer is queued.
        dialogs.QueuePaths({a, bad});
        Bar().ImportMIDITemplate();
        EXPECT_TRUE(QuestionTexts(dialogs).empty());
        EXPECT_EQ(AlertTexts(dialogs).size(), 1u);
        EXPECT_TRUE(fs::exists(User() + "/A" + kExt));
    }
}

TEST_F(PatternSwing, OlderTextTemplatesImportWithTheirOutcomes)
{
    fs::create_directories(Documents());
    // For a case that makes a file, offsets lists the leading values to check and may be shorter
    // than steps. For a failing case only the alert and the absence of a file are checked.
    struct Case
    {
        const char* what;
        const char* file;
        const char* text; // null: no such file
        bool made;
        unsigned steps;
        std::vector<double> offsets;
        std::string alert;
    };
    std::string twenty = "VERSION=1\nMAX=16\n";
    for (int i = 1; i <= 20; ++i) twenty += "STEP=" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + " 0." +
                                            (i < 10 ? "0" : "") + std::to_string(i) + "00\n";
    std::vector<double> firstSixteen;
    // File steps count from one and template steps from zero, so element 0 is the 0.01 of
    // STEP=001.
    for (int i = 1; i <= 16; ++i) firstSixteen.push_back(i / 100.0);
    const std::string missing = Documents() + "/Gone.txt";
    const Case cases[] = {
        {"a count line and more offsets than it", "Twenty.txt", twenty.c_str(), true, 16, firstSixteen, ""},
        {"no count line gives 32 steps", "NoMax.txt", "VERSION\nSTEP=001 0.2500\nSTEP=002 -0.250\n", true, 32,
         {0.25, -0.25, 0.0}, ""},
        {"no version line", "NoVersion.txt", "MAX=4\nSTEP=001 0.2500\n", false, 0, {},
         "This doesnt appear to be a valid Vexo swing template"},
        {"unreadable", "Gone.txt", nullptr, false, 0, {}, "Failed to open the Vexo file on path " + missing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScriptedDialogs dialogs;
        const std::string source = Documents() + "/" + c.file;
        // With no text the file is never written, which makes the case about a path that cannot be
        // opened.
        if (c.text) TestTools::WriteText(source, c.text);
        dialogs.QueuePaths({source});
        Bar().ImportVEXOTemplate();
        const auto opens = dialogs.Calls(ScriptedDialogs::Kind::OpenFiles);
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].filters.at(0).label.StdString(), "VEXO swing template files");
        EXPECT_EQ(opens[0].filters.at(0).extension.StdString(), "txt");
        std::string stem = c.file;
        // Drops the four characters of ".txt" to get the name that the template and its file
        // should carry.
        stem.resize(stem.size() - 4);
        const std::string target = User() + "/" + stem + kExt;
        EXPECT_EQ(fs::exists(target), c.made);
        EXPECT_EQ(AlertTexts(dialogs), c.alert.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert});
        if (!c.made) continue;
        const SwingTemplate made = Load(target);
        EXPECT_STREQ(made.GetName().CString(), stem.c_str());
        EXPECT_EQ(made.GetNumberOfSteps(), c.steps);
        for (size_t i = 0; i < c.offsets.size(); ++i) EXPECT_NEAR(made.GetStepValue(i), c.offsets[i], 1e-9) << i;
        // Had step 17 of the first case been kept, this would read 0.17. In the 32-step case index
        // 16 is an ordinary step that the file does not mention.
        EXPECT_EQ(made.GetStepValue(16), 0.0) << "offsets past the count are not kept";
    }
}

// --- the four requests

TEST_F(PatternSwing, TheFourRequestsRunTheirOperationsOnTheEditorSide)
{
    ScriptedDialogs dialogs;
    WriteTemplate(User(), "First", 2);
    WriteTemplate(User(), "Second", 2, {0.0, 0.25});
    // The value is the position in the menu's list: First is 0 and Second is 1.
    Request(MT::e_selectSwingTemplate, {EngineIndex()}, SValue(1));
    EXPECT_EQ(EngineTemplateName(), "Second");

    PutPattern(Current(), 16, "x", "Slot groove");
    // The slot travels as the fourth index, after the engine and two unused ones, as in the
    // strip's own messages. No path is queued, so the request ends at the save dialog, and that
    // dialog is what gets checked.
    Request(MT::e_extractGrooveFromPattern, {EngineIndex(), -1, -1, static_cast<int32_t>(Current())});
    ASSERT_EQ(dialogs.Calls(ScriptedDialogs::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::SaveFile)[0].proposedName, std::string("Slot groove") + kExt);

    Request(MT::e_importMIDITemplate, {});
    Request(MT::e_importVexoTemplate, {});
    const auto opens = dialogs.Calls(ScriptedDialogs::Kind::OpenFiles);
    // Both imports are told apart by their filter, in the order the requests were sent: MIDI
    // first, then text.
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].filters.at(0).extension.StdString(), "mid");
    EXPECT_EQ(opens[1].filters.at(0).extension.StdString(), "txt");
    EXPECT_TRUE(m_recorder.Of(MT::e_selectSwingTemplate).empty()) << "requests never reach the audio side";
}

// --- the factory set

TEST_F(PatternSwing, EveryFactoryTemplateLoadsAndANewEngineTakesDefault)
{
    const std::vector<FactorySwingTemplates::Template> set = FactorySwingTemplates::All();
    ASSERT_FALSE(set.empty());
    bool hasDefault = false;
    for (const FactorySwingTemplates::Template& t : set)
    {
        SCOPED_TRACE(t.name);
        // Read from the bundle's own folder, while the copy made at the end of the loop goes into
        // the factory folder that a new instrument looks in.
        const std::string path = std::string(TORVA_SWING_TEMPLATE_FOLDER) + "/" + t.name + kExt;
        const SwingTemplate loaded = Load(path);
        EXPECT_STREQ(loaded.GetName().CString(), t.name.c_str());
        EXPECT_EQ(loaded.GetNumberOfSteps(), t.steps);
        for (unsigned i = 0; i < t.offsets.size(); ++i) EXPECT_NEAR(loaded.GetStepValue(i), t.offsets[i], 1e-9) << i;
        if (t.name == "Default")
        {
            hasDefault = true;
            EXPECT_EQ(t.steps, 16u);
            for (double v : t.offsets) EXPECT_EQ(v, 0.0);
        }
        fs::copy_file(path, Factory() + "/" + t.name + kExt);
    }
    // The engine check at the end relies on this entry; if the set lost it, this line says so
    // directly.
    EXPECT_TRUE(hasDefault);
    size_t files = 0;
    // Adds one for each regular file and nothing for a folder. Each listed template has been
    // looked for above, so equal totals leave no room for an extra file.
    for (const auto& entry : fs::directory_iterator(TORVA_SWING_TEMPLATE_FOLDER)) files += entry.is_regular_file();
    EXPECT_EQ(files, set.size()) << "nothing else lingers in the bundle";

    // With the factory set in the bundle a new instrument's engines play
    // "Default", which sorts after the swings. The strip is registered with
    // the old instrument's port, so it goes before that instrument does.
    if (m_strip && m_strip->GetParent()) m_strip->GetParent()->RemoveChild(m_strip.get());
    m_strip = nullptr;
    // Replaces the instrument, so the toolbar pointer from SetUp must not be used after this. The
    // remaining checks go through m_torva alone.
    Restart();
    EXPECT_STREQ(m_torva->GetEngine(0)->GetSwingTemplate().GetName().CString(), "Default");
    EXPECT_EQ(m_torva->GetEngine(0)->GetSwingTemplate().GetNumberOfSteps(), 16u);
}

// --- picture

TEST_F(PatternSwing, GoldenSwingMenu)
{
    // Gives the picture a user entry above the factory set, so both groups are visible in it.
    WriteTemplate(User(), "My Groove", 16, {0.0, 0.2});
    for (const FactorySwingTemplates::Template& t : FactorySwingTemplates::All())
        fs::copy_file(std::string(TORVA_SWING_TEMPLATE_FOLDER) + "/" + t.name + kExt, Factory() + "/" + t.name + kExt);
    const std::vector<SString> paths = SwingTemplate::GetSwingTemplatePaths();
    const auto medium = std::find_if(paths.begin(), paths.end(), [](const SString& p) {
        return fs::path(p.StdString()).stem() == "16th Swing Medium";
    });
    ASSERT_NE(medium, paths.end());
    // The index in the path list is the position the toolbar expects, which ties the two to the
    // same order. The name check below would catch a difference.
    Bar().SetSwingTemplate(static_cast<int>(medium - paths.begin()), EngineIndex());
    Settle();
    ASSERT_EQ(EngineTemplateName(), "16th Swing Medium");
    OpenFromKnob();
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    Tick(2);
    const VCtrl::TRect<int> at = menu->AbsRect();
    // Leaves a border of 8 pixels around the menu on each side; the copy below starts 8 pixels up
    // and to the left to match.
    const int w = at.width + 16, h = at.height + 16;
    // The whole root is drawn first and the menu cut out of it afterwards, so the border shows the
    // real page behind the menu.
    const VObjectRef<VCtrl::VImage> whole = DrawRoot(Root(), Root().Width(), Root().Height());
    ASSERT_TRUE(whole);
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), 1.0f, 0, 0));
    offscreen.GetGraphicsContext()->DrawImage(*whole, {0, 0}, {w, h}, {at.x - 8, at.y - 8}, {w, h});
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(
        VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR "/pattern-editor", "swing-menu.png"));
    menu->Disappear();
}
