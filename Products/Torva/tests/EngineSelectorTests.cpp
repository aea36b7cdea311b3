// The header's eight engine buttons on the real instrument, opened headless
// as the shell opens it: selecting, the mute, solo and pattern-power
// switches with and without option and their undo and redo, the refresh
// notices, the level glow over real audio blocks, the context menu, the
// learn prototypes, engine and kit drops with the hover timer, the slicer
// page's lock, and the strip's end while notices are queued.

#include "EditorPageBench.h"

#include "Binding.h"
#include "BrowserDragList.h"
#include "Clipboard.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "EditorEngineSelector.h"
#include "EditorEngineSelectors.h"
#include "Engine.h"
#include "EngineState.h"
#include "CStaticTimer.h"
#include "GuiCallback.h"
#include "IStepSequencerDelegate.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "ScriptedDialogs.h"
#include "VFixedString.h"
#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "CtrlPopupEditBox.h"
#include "ColourContrast.h"
#include "CtrlStyle.h"
#include "FieldDriver.h"
#include "Layer.h"
#include "OffscreenGraphicsContext.h"
#include "Pad.h"
#include "RootPicture.h"
#include "Styles.h"
#include "ToolRunner.h"
#include "Torva2_EditBox.h"
#include "VJob.h"
#include "WaveTestFiles.h"

#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;

// Tests act on the strip either through the driven mouse or by posted messages, and read results
// back from the buttons, the instrument or both. The helpers settle the queues themselves where a
// test reads the outcome straight away. Engine indices here run from 0 to 7, while names and
// messages shown to the user count from 1.
class EngineSelectorTest : public EditorPageBench
{
protected:
    void SetUp() override
    {
        // The base opens the instrument and its editor, so it has to run before the root can be
        // searched.
        EditorPageBench::SetUp();
        // A fatal assertion inside the base's SetUp returns from that function alone. Without this
        // check the search below would run on an editor that did not open.
        if (HasFatalFailure()) return;
        // The lookup is by control name and the cast checks the type. Either one failing gives
        // null, which the next line turns into a fatal failure before a test can reach Button().
        m_strip = dynamic_cast<EditorEngineSelectors*>(Drive().Find("EngineSelectors"));
        ASSERT_NE(m_strip, nullptr);
        // Drops whatever was recorded while the editor opened, so that a test which looks for
        // messages starts from an empty list.
        m_recorder.seen.clear();
    }
    // Dereferences without a check, so e must be below 8 and the strip must have been found in
    // SetUp.
    EditorEngineSelector& Button(unsigned e) const { return *m_strip->GetSelector(e); }
    TPoint<int> Centre(const VCtrl::Ctrl& c) const { return RootDriver::CentreOf(c); }
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values = {})
    {
        // A failed post leaves this helper but not the test that called it, which runs on to its
        // own checks. Settling here lets callers read the engine or the buttons on the very next
        // line.
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }
    std::vector<bool> Selected() const
    {
        // Reads the buttons and not the instrument, so a button left lit by mistake shows up. As
        // one vector, a single comparison covers the engine that should be lit and the seven that
        // should not.
        std::vector<bool> out;
        for (unsigned e = 0; e < 8; ++e) out.push_back(Button(e).GetSelectionButton()->BoolValue());
        return out;
    }
    bool Muted(int e) const { return m_torva->GetEngine(e)->IsMuted(); }
    bool Soloed(int e) const { return m_torva->GetEngine(e)->IsSoloed(); }
    bool Powered(int e) const { return m_torva->GetEngineState(e)->IsPatternPowerOn(); }
    // Builds the object a browser drag carries. The folder flag comes from the argument and not
    // from the disk, and it applies to each path in the list, so paths that do not exist will do
    // for tests that never load them.
    static VObjectRef<BrowserDragList> List(const std::vector<std::string>& paths, bool folder = false)
    {
        auto items = VFoundation::MakeRef<BrowserDragList::Items>();
        for (const std::string& path : paths)
        {
            auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
            info->filename = SString(path.c_str());
            info->isDirectory = folder;
            items->AddObjectTyped(info);
        }
        VObjectRef<BrowserDragList> list = BrowserDragList::NewTyped();
        list->SetList(items);
        return list;
    }
    // A point of button e in the strip's coordinates.
    TPoint<int> InStrip(unsigned e) const
    {
        // GetRect is relative to the strip, unlike AbsRect, because these points are handed
        // straight to the strip's own drag methods and do not go through the mouse driver.
        const VCtrl::TRect<int> r = Button(e).GetRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    // A sound file on layer 0 of a pad, through the audio side.
    void PutSound(int engine, int pad, const std::string& path)
    {
        // The file is loaded first, put on a new layer, and the layer is then sent as a message in
        // place of the engine's own. The local reference keeps the layer alive across the send and
        // the settle.
        VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(SString(path.c_str()));
        ASSERT_TRUE(file && file->HasAudioBuffer()) << path;
        VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(engine, pad, 0, m_torva, nullptr);
        layer->SetAudioFile(file, true);
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setLayer, engine, pad, 0, -1, -1, -1, SValue(layer.get()), {}, {}));
        Settle();
    }
    long Frames(int engine, int pad) const
    {
        // Gives -1 both for a missing layer and for a layer without a file, so an empty pad can be
        // told from a sound of zero frames.
        const Layer* layer = m_torva->GetLayerPtr(engine, pad, 0);
        const AudioFile* file = layer ? layer->GetAudioFilePtr() : nullptr;
        return file ? static_cast<long>(file->GetNumberOfFrames()) : -1;
    }
    std::string Name(int e) const { return m_torva->GetEngine(e)->GetName().CString(); }
    void OpenMenuOn(unsigned e)
    {
        // Opens the menu the way a user does and leaves it open. The caller has to choose an item
        // or dismiss it before going on.
        const TPoint<int> at = Centre(*Button(e).GetSelectionButton());
        Drive().RightPress(at);
        Drive().RightRelease(at);
        ASSERT_TRUE(OpenMenu()) << "menu of engine " << e + 1;
    }
    // One pass of the toolkit's timer: every button's glow ticks once.
    void PumpTick() { Drive().Pump(1); }
    // Whether the root sent its view a rectangle over the control since the
    // last take (the root sends them on its tick).
    bool Redrawn(const VCtrl::Ctrl& control)
    {
        // The tick comes first because the root hands over its rectangles there. Taking them
        // empties the list for every control, so a second call reports only what was redrawn after
        // this one.
        Tick();
        const VCtrl::TRect<int> r = control.AbsRect();
        // Edges that merely touch do not overlap: for a control spanning 10 to 20, a rectangle
        // starting at 20 fails the test 20 < 20. A neighbour's redraw along the shared edge is
        // therefore not counted.
        for (const VCtrl::TRect<int>& sent : TakeRootRects())
            if (sent.x < r.Right() && r.x < sent.Right() && sent.y < r.Bottom() && r.y < sent.Bottom()) return true;
        return false;
    }

    // Not owned. It points at the strip inside the editor that the bench opened.
    EditorEngineSelectors* m_strip = nullptr;
    // Stands in for real dialogs: tests queue the answers beforehand and read the recorded calls
    // afterwards. As a member it exists before SetUp opens the editor.
    VCtrl::ScriptedDialogs m_dialogs;
};

TEST_F(EngineSelectorTest, EightButtonsOneApartAClickSelectsAndTheSelectedStaysSelected)
{
    // Compares seven neighbouring pairs. The one-pixel gap matters to the drop test, which aims a
    // drop between two buttons.
    for (unsigned e = 0; e + 1 < 8; ++e)
        EXPECT_EQ(Button(e + 1).GetRect().x, Button(e).GetRect().Right() + 1) << e;
    // An engine without a name of its own shows its number counted from 1, so index 4 reads "5".
    EXPECT_EQ(Button(4).GetNameLabel()->StringValue().StdString(), "5");
    EXPECT_EQ(Selected(), (std::vector<bool>{true, false, false, false, false, false, false, false}));
    // Index 3 comes twice on purpose: the second click lands on a button already lit and must not
    // toggle it off. Index 6 then shows that the former selection goes out.
    for (unsigned e : {3u, 3u, 6u})
    {
        Drive().ClickOn(*Button(e).GetSelectionButton());
        Settle();
        EXPECT_EQ(m_torva->GetCurrentEngineIndex(), static_cast<int>(e));
        std::vector<bool> expected(8, false);
        expected[e] = true;
        EXPECT_EQ(Selected(), expected) << e;
        EXPECT_TRUE(Button(e).GetStateIndicator()->BoolValue());
    }
}

TEST_F(EngineSelectorTest, SwitchesWithAndWithoutOptionRecordEachEnginesStateAndUndoRedoFollow)
{
    // Makes the engines differ before the first row. "Mute all" then takes them from only index 5
    // muted to all muted, and its undo must bring back exactly that pattern. An undo that merely
    // set or flipped all eight alike would fail.
    Post(MT::e_muteEngine, {5, -1, -1, -1}, {VValue(true), VValue(false), VValue(0)});
    const struct
    {
        const char* what;
        int type;
        int modifiers;
        const char* undo;
        // How many messages the undo entry must hold: one for the clicked engine, or eight with
        // option, one per engine.
        int messages;
    } rows[] = {
        {"mute", MT::e_muteEngine, 0, "Engine 3 mute", 1},
        {"mute all", MT::e_muteEngine, CtrlEvent::kOption, "Multiple engine mute", 8},
        {"solo", MT::e_soloEngine, 0, "Engine 3 solo", 1},
        {"solo all", MT::e_soloEngine, CtrlEvent::kOption, "Multiple engine solo", 8},
        {"power", MT::e_setPatternPowerState, 0, "Engine 3 pattern power", 1},
        {"power all", MT::e_setPatternPowerState, CtrlEvent::kOption, "Multiple engine pattern power", 8},
    };
    // Reads the instrument and not the buttons, so the rows check what the click did to the
    // engines. Any type other than mute and solo is read as pattern power.
    const auto state = [this](int type) {
        std::vector<bool> out;
        for (int e = 0; e < 8; ++e)
            out.push_back(type == MT::e_muteEngine ? Muted(e) : type == MT::e_soloEngine ? Soloed(e) : Powered(e));
        return out;
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        VCtrl::CtrlButton* button = row.type == MT::e_muteEngine   ? Button(2).GetMuteButton()
                                    : row.type == MT::e_soloEngine ? Button(2).GetSoloButton()
                                                                   : Button(2).GetPatternPowerButton();
        const std::vector<bool> before = state(row.type);
        // The modifier is down for the click alone. If it stayed down, the next plain row would
        // switch all eight engines.
        Hold(row.modifiers);
        Drive().ClickOn(*button);
        Hold(0);
        Settle();
        const std::vector<bool> after = state(row.type);
        EXPECT_EQ(after[2], !before[2]);
        for (int e = 0; e < 8; ++e)
        {
            if (e == 2) continue;
            // With option the others take the clicked engine's new value and are not flipped one
            // by one: in the "mute all" row index 5 was muted already and stays muted. Without
            // option they keep what they had.
            EXPECT_EQ(after[static_cast<size_t>(e)], row.modifiers ? after[2] : before[static_cast<size_t>(e)]) << e;
        }
        EXPECT_EQ(UndoTop(), row.undo);
        // Peek leaves the entry on the stack, since the Undo further down has to reverse this same
        // entry.
        VObjectRef<UndoObject> top;
        m_torva->GetUndoManager()->Peek(top);
        auto* multi = dynamic_cast<MultiMessageUndoObject*>(top.get());
        ASSERT_NE(multi, nullptr);
        EXPECT_EQ(multi->GetNumberOfMessages(), row.messages);
        Undo();
        EXPECT_EQ(state(row.type), before);
        Redo();
        EXPECT_EQ(state(row.type), after);
        // Puts the engines back after the redo, so the next row starts from the state its own
        // comparison expects.
        Undo();
    }
}

TEST_F(EngineSelectorTest, RefreshNoticesChangeOnlyTheirEnginesButtonAndNamesShowAsNumbersOrNames)
{
    Post(MT::e_setEngineName, {4}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Breaks").get())});
    Post(MT::e_muteEngine, {4, -1, -1, -1}, {VValue(true), VValue(false), VValue(0)});
    ASSERT_TRUE(m_port->PostMessageToEditor(MT::e_updateEngineMixer, {4}, {}));
    // This notice and the pattern power one carry the states to show, while the mixer notice above
    // carries just an index. They go to the editor alone, so the engines are not told of the
    // change.
    ASSERT_TRUE(m_port->PostMessageToEditor(MT::e_updateEngineMuteSoloState, {1}, {VValue(true), VValue(false)}));
    ASSERT_TRUE(m_port->PostMessageToEditor(MT::e_updateEnginePatternPowerChanged, {6}, {VValue(false)}));
    Settle();
    EXPECT_EQ(Button(4).GetNameLabel()->StringValue().StdString(), "Breaks");
    EXPECT_TRUE(Button(4).GetMuteButton()->BoolValue());
    EXPECT_EQ(Button(3).GetNameLabel()->StringValue().StdString(), "4");
    EXPECT_FALSE(Button(3).GetMuteButton()->BoolValue());
    EXPECT_TRUE(Button(1).GetMutedIcon()->BoolValue());
    EXPECT_FALSE(Button(1).GetSoloedIcon()->BoolValue());
    EXPECT_FALSE(Button(2).GetMutedIcon()->BoolValue());
    EXPECT_FALSE(Button(6).GetPatternPowerButton()->BoolValue());
    // The instrument's own power state is the reference for a button that got no notice, so the
    // check does not depend on the default.
    EXPECT_EQ(Button(5).GetPatternPowerButton()->BoolValue(), Powered(5));
}

// A short square on pad 1 of engine 1, struck by notes through the host: the
// glow of engine 1 over the timer's passes, each pass checked against the
// ballistics on the level the audio blocks left.
TEST_F(EngineSelectorTest, TheGlowOfRealAudioRisesAtOnceFallsByTheReleaseAndAHeldLevelStopsRedrawing)
{
    PutSound(0, 0, WaveTestFiles::Square("glow-hit.wav", 400, 96));
    EditorEngineSelector& b = Button(0);
    VCtrl::CtrlButton& indicator = *b.GetLevelIndicator();
    // What a pass must show: a rise arrives in one pass, a fall follows the release, and the held
    // and settled kinds must neither change the level nor redraw.
    enum Kind
    {
        kRise,
        kFall,
        kHeld,
        kSettled,
    };
    const struct
    {
        const char* what;
        bool hit;     // a note before the first block
        bool blocks;  // a block (and the editor's clearing of the peaks) before each pass
        int passes;
        Kind kind;
    } phases[] = {
        {"silence at the first pass", false, true, 1, kRise},
        {"a hit shows at once", true, true, 1, kRise},
        {"the held peak: no change, no redraw", false, false, 3, kHeld},
        {"silence: the glow decays by the release", false, true, 12, kFall},
        {"a second hit while falling shows at once", true, true, 1, kRise},
        {"the tail decays to below the threshold", false, true, 90, kFall},
        {"settled: no change, no redraw", false, true, 3, kSettled},
    };
    // Called for its side effect: it takes the rectangles gathered so far, which would otherwise
    // be counted as a redraw in the first pass.
    Redrawn(indicator);
    for (const auto& phase : phases)
    {
        SCOPED_TRACE(phase.what);
        for (int pass = 0; pass < phase.passes; ++pass)
        {
            if (phase.blocks)
            {
                if (phase.hit && pass == 0)
                {
                    m_host.ClearEvents();
                    // 0x90 is a MIDI note-on for channel 1, here note 36 at full velocity 127. It
                    // is sent on the first pass of a hit phase only, so later passes hear the
                    // tail.
                    m_host.AddMidiEvent(0, 0x90, 36, 127);
                    m_host.SendEvents();
                }
                m_torva->RunEditorTick(); // asks the next block to clear the peaks
                // The block has to follow the request to clear, since it is the one that drops the
                // old peak and leaves a new level. Phases without blocks skip both, which is how
                // the same peak is still there on the next pass.
                m_host.ProcessReplacing(512);
            }
            float left = 0.0f, right = 0.0f;
            m_torva->GetEngineOutputLevels(0, left, right);
            // The sign is dropped after averaging, not before, so 0.5 and 0.3 give 0.4, while 0.5
            // and -0.5 cancel to 0.
            const float level = std::fabs((left + right) * 0.5f);
            // Has to be read before the timer pass, because the expected value is worked out from
            // the level the pass starts with.
            const float shown = b.GetDisplayedLevel();
            const float coefficient = level > shown ? EditorEngineSelector::kAttack : EditorEngineSelector::kRelease;
            // The coefficient is the share of the distance that remains after one pass. With the
            // release of about 0.815, a shown 0.8 over silence becomes 0.652 and then about 0.531.
            const float model = (shown - level) * coefficient + level;
            // A step smaller than one millionth is dropped altogether: the shown level stays as it
            // was and nothing is redrawn. Without such a limit a decaying glow would go on
            // redrawing for changes no one can see.
            const bool moves = std::fabs(shown - model) >= 1e-6f;
            PumpTick();
            const bool redrawn = Redrawn(indicator);
            EXPECT_FLOAT_EQ(b.GetDisplayedLevel(), moves ? model : shown) << pass;
            EXPECT_EQ(redrawn, moves) << pass;
            if (moves)
            {
                // The fill's opacity is three quarters of the level, capped at 1, so a level of
                // 0.4 gives 0.3. The tolerance is one step of an eight-bit alpha.
                EXPECT_NEAR(indicator.GetStyle()->GetColourAttribute(VCtrl::CtrlStyle::colFill).fAlpha(),
                            std::min(model * 0.75f, 1.0f), 1.0f / 255.0f)
                    << pass;
            }
            switch (phase.kind)
            {
            case kRise:
                // The tolerance is practically equality, so a rise has to arrive in a single pass,
                // also when it starts in the middle of a fall.
                EXPECT_NEAR(b.GetDisplayedLevel(), level, 1e-30f) << "at once";
                if (phase.hit)
                {
                    EXPECT_GT(level, 0.3f) << "the square reached the engine's level";
                }
                break;
            case kFall:
                EXPECT_LE(level, shown);
                if (pass == 0)
                {
                    // The share of the distance left after one release pass. It is taken on the
                    // first pass, where the distance is still large; near the end the dropped
                    // steps would spoil the ratio.
                    EXPECT_NEAR((b.GetDisplayedLevel() - level) / (shown - level), 0.81491274f, 1e-4f);
                }
                break;
            case kHeld:
            case kSettled:
                EXPECT_FALSE(moves);
                EXPECT_FALSE(redrawn) << "a steady level draws nothing";
                break;
            }
        }
    }
    // Over silence a pass removes about 18.5% of the level, so the steps fall under one millionth
    // once the level is near 0.0000054, and the glow stops there and not at zero. The bound leaves
    // room for that remainder. From a full level this takes about 60 passes, well within the 90 of
    // the tail phase.
    EXPECT_LT(b.GetDisplayedLevel(), 1e-5f) << "the tail died away";
}

TEST_F(EngineSelectorTest, TheFourLearnPrototypes)
{
    EditorEngineSelector& b = Button(3);
    // The selector differs from the three switches: it is a trigger without enter-target mode,
    // while they are gated and use it.
    const struct
    {
        VCtrl::Ctrl* control;
        const char* name;
        uint32_t type;
        Binding::BindingType kind;
        bool enter;
    } rows[] = {
        {b.GetSelectionButton(), "Engine 4 selector", MT::e_selectEngine, Binding::kTrigger, false},
        {b.GetMuteButton(), "Engine 4 mute", MT::e_muteEngine, Binding::kGated, true},
        {b.GetSoloButton(), "Engine 4 solo", MT::e_soloEngine, Binding::kGated, true},
        {b.GetPatternPowerButton(), "Engine 4 pattern power", MT::e_setPatternPowerState, Binding::kGated, true},
    };
    for (const auto& row : rows)
    {
        // Declared inside the loop, so a row whose control yields no binding cannot pass on the
        // one before it.
        VObjectRef<Binding> binding;
        b.GetBindingForControl(row.control, binding);
        ASSERT_TRUE(binding);
        EXPECT_STREQ(binding->GetName().CString(), row.name);
        EXPECT_STREQ(binding->GetPath().CString(), "Global");
        EXPECT_EQ(binding->GetBindingType(), row.kind) << row.name;
        EXPECT_EQ(binding->IsEnterTargetMode(), row.enter) << row.name;
        EXPECT_EQ(binding->GetMin(), 0.0f);
        EXPECT_EQ(binding->GetMax(), 1.0f);
        ASSERT_NE(binding->GetMessagePrototype(), nullptr);
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), row.type);
        // The message carries the zero-based index 3, although the binding's name says engine 4.
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageIndex(0), 3);
    }
}

TEST_F(EngineSelectorTest, TheMenuReadsItsItemsAndResetAllRunsOnlyOnAnExplicitYes)
{
    Drive().RightPress(Centre(*Button(2).GetSelectionButton()));
    Drive().RightRelease(Centre(*Button(2).GetSelectionButton()));
    ASSERT_TRUE(OpenMenu());
    const std::vector<MenuRow> rows = Rows(*OpenMenu());
    std::vector<std::string> titles;
    for (const MenuRow& row : rows) titles.push_back(row.title);
    // Fixes the order as well as the wording. The empty titles occupy rows too, so Paste is row 4
    // and the un-mute item row 7; the other menu tests index rows by these positions.
    EXPECT_EQ(titles, (std::vector<std::string>{"Rename engine", "", "Cut", "Copy", "Paste", "", "Pattern Power",
                                                "Un-mute all pads / layers on this engine",
                                                "Un-solo all pads / layers on this engine", "", "Reset engine",
                                                "Reset all engines"}));
    EXPECT_FALSE(rows[4].enabled) << "nothing to paste";
    EXPECT_FALSE(rows[7].enabled) << "nothing muted inside";
    // Closes the menu without choosing, as the rest of the test calls the button's commands
    // directly.
    OpenMenu()->Disappear();

    // Copy engine 3, paste onto engine 6.
    Post(MT::e_setEngineName, {2}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Kit A").get())});
    Button(2).DoCopyEngine(false);
    ASSERT_TRUE(m_torva->GetClipboard()->HasPasteableEngine());
    Button(5).DoPasteEngine();
    Settle();
    EXPECT_EQ(UndoTop(), "Pasting engine");
    // rfind with position 0 is a starts-with test, so the pasted name may carry something after
    // "Kit A".
    EXPECT_EQ(std::string(m_torva->GetEngine(5)->GetName().CString()).rfind("Kit A", 0), 0u);

    // Reset all: No, a failed dialog, then Yes.
    const int undos = UndoCount();
    m_recorder.seen.clear();
    for (int answer : {VCtrl::FileDialog::kNo, -1})
    {
        // For -1 nothing is queued, so the dialog comes back without an answer. That must count as
        // a refusal just like No: no reset message and the same number of undo entries.
        if (answer >= 0) m_dialogs.QueueAnswer(answer);
        Button(0).DoResetAllEngines();
        Settle();
        EXPECT_TRUE(m_recorder.Of(MT::e_resetEngine).empty()) << answer;
        EXPECT_EQ(UndoCount(), undos);
    }
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    Button(0).DoResetAllEngines();
    Settle();
    // One reset message per engine. The paste above had left an undo entry, so the zero that
    // follows shows the history was really emptied.
    EXPECT_EQ(m_recorder.Of(MT::e_resetEngine).size(), 8u);
    EXPECT_EQ(UndoCount(), 0) << "the history is cleared";
}

// Rename typed into the root's field editor, cut through the menu, paste and
// reset, with their undo entries; the paste and copy failures alert.
TEST_F(EngineSelectorTest, RenameCutPasteAndResetThroughTheMenuWithTheirUndoAndAlerts)
{
    // Taken before the rename opens: every fetch drops the box's listeners.
    VCtrl::CtrlPopupEditBox* editor = Root().GetFieldEditor();
    // The cast is unchecked and relies on the platform's field being this type. The reference
    // serves both renames and the key driver below.
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(editor->GetPlatformField());
    OpenMenuOn(3);
    ChooseByText("Rename engine");
    ASSERT_FALSE(field.IsHidden()) << "the field editor opened over the button";
    const VCtrl::TRect<int> body = Button(3).GetSelectionButton()->AbsRect();
    // The box has a fixed size of 150 by 20 and sits on the button's centre, hence the offsets of
    // 75 and 10.
    EXPECT_EQ(editor->GetEditBoxRect(),
              VCtrl::TRect<int>(body.x + body.width / 2 - 75, body.y + body.height / 2 - 10, 150, 20));
    VCtrl::TestSupport::FieldDriver keys(field);
    keys.Type("Live Kit");
    keys.Tap(XK_Return, 0, "\r");
    Settle();
    EXPECT_TRUE(field.IsHidden());
    EXPECT_EQ(Name(3), "Live Kit");
    EXPECT_EQ(Button(3).GetNameLabel()->StringValue().StdString(), "Live Kit");
    EXPECT_EQ(UndoTop(), "Changed engine name");
    Undo();
    EXPECT_TRUE(m_torva->GetEngine(3)->IsNameDefault());
    EXPECT_EQ(Button(3).GetNameLabel()->StringValue().StdString(), "4");

    // A name longer than the engine keeps is cut whole characters short.
    OpenMenuOn(3);
    ChooseByText("Rename engine");
    std::string long_name;
    // 40 characters of two bytes make 80 bytes, more than the 63 allowed below. As each character
    // takes two bytes, an odd length would mean a split one, so the longest name that can pass is
    // 62 bytes.
    for (int i = 0; i < 40; ++i) long_name += "\xc3\xa9"; // 80 bytes of "é"
    keys.Type(long_name);
    keys.Tap(XK_Return, 0, "\r");
    Settle();
    EXPECT_LE(Name(3).size(), 63u);
    EXPECT_EQ(Name(3).size() % 2, 0u) << "no half character";
    EXPECT_EQ(Name(3).substr(0, 4), "\xc3\xa9\xc3\xa9");
    Undo();

    // Paste with nothing in the clipboard: the alert, no entry, no message.
    m_recorder.seen.clear();
    // Nothing has been copied in this test yet, which is what makes the paste fail. The count is
    // taken first to show that the failed paste leaves no undo entry.
    const int undos = UndoCount();
    Button(1).DoPasteEngine();
    Settle();
    ASSERT_EQ(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).size(), 1u);
    EXPECT_EQ(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert)[0].text, EditorEngineSelector::kPasteFailedText);
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_TRUE(m_recorder.Of(MT::e_pasteEngine).empty());

    // Cut engine 3 with a sound and a name; it is reset after the copy.
    PutSound(2, 0, WaveTestFiles::Square("cut-me.wav", 3000, 100));
    Post(MT::e_setEngineName, {2}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Kit A").get())});
    ASSERT_GT(Frames(2, 0), 0);
    OpenMenuOn(2);
    ChooseByText("Cut");
    Settle();
    ASSERT_TRUE(m_torva->GetClipboard()->HasPasteableEngine());
    // The entry on top after a cut is the reset's, since the copy itself changes no engine.
    EXPECT_EQ(UndoTop(), "Resetting engine");
    EXPECT_EQ(Frames(2, 0), -1) << "the cut engine is empty";
    EXPECT_TRUE(m_torva->GetEngine(2)->IsNameDefault());

    // Paste onto engine 7: the copy's name and content; undo takes it back.
    OpenMenuOn(6);
    // The same row that is disabled in the menu test while the clipboard is empty.
    EXPECT_TRUE(Rows(*OpenMenu())[4].enabled) << "Paste is offered";
    ChooseByText("Paste");
    Settle();
    EXPECT_EQ(UndoTop(), "Pasting engine");
    EXPECT_EQ(Name(6).rfind("Kit A", 0), 0u) << Name(6);
    EXPECT_EQ(Button(6).GetNameLabel()->StringValue().StdString(), Name(6));
    EXPECT_GT(Frames(6, 0), 0);
    Undo();
    // The pasted sound must be gone along with the name, so both are checked after the undo.
    EXPECT_EQ(Frames(6, 0), -1);
    EXPECT_TRUE(m_torva->GetEngine(6)->IsNameDefault());

    // Reset through the menu, undone.
    Post(MT::e_setEngineName, {5}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Keep").get())});
    OpenMenuOn(5);
    ChooseByText("Reset engine");
    Settle();
    EXPECT_EQ(UndoTop(), "Resetting engine");
    EXPECT_TRUE(m_torva->GetEngine(5)->IsNameDefault());
    Undo();
    EXPECT_EQ(Name(5), "Keep");

    // A copy that finds no engine alerts and a cut then resets nothing.
    m_dialogs.ClearCalls();
    m_recorder.seen.clear();
    VObjectRef<EditorEngineSelector> lone = EditorEngineSelector::NewTyped();
    // Index 8 is one past the last engine, so the copy finds none. A button outside the strip is
    // used because the strip's own eight have valid indices.
    lone->SetEngineIndex(8);
    lone->SetDelegate(static_cast<IEditorDelegate*>(m_torva));
    lone->DoCopyEngine(true);
    Settle();
    ASSERT_EQ(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).size(), 1u);
    EXPECT_EQ(m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert)[0].text, EditorEngineSelector::kCopyFailedText);
    EXPECT_TRUE(m_recorder.Of(MT::e_resetEngine).empty());
    // The earlier cut had left a pasteable engine in the clipboard. A failed copy empties it, so a
    // later paste cannot bring back the older content unnoticed.
    EXPECT_FALSE(m_torva->GetClipboard()->HasPasteableEngine());
}

// The un-mute and un-solo items follow the content marks and clear the
// engine's pads; the menu's pattern power item records its entry.
TEST_F(EngineSelectorTest, TheContentItemsFollowTheMarksAndPatternPowerFromTheMenuUndoes)
{
    // Mute and solo go to different pads of engine 5, so each menu item has to clear its own mark.
    // They are sent to the audio side, which leaves the button to learn of them by notice.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_mutePad, 4, 3, -1, -1, -1, -1, SValue(true), {}, {}));
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_soloPad, 4, 5, -1, -1, -1, -1, SValue(true), {}, {}));
    Settle();
    EXPECT_TRUE(Button(4).GetMutedIcon()->BoolValue()) << "the audio side's notice lit the mark";
    EXPECT_TRUE(Button(4).GetSoloedIcon()->BoolValue());
    OpenMenuOn(4);
    std::vector<MenuRow> rows = Rows(*OpenMenu());
    EXPECT_TRUE(rows[7].enabled);
    EXPECT_TRUE(rows[8].enabled);
    // The item's tick must agree with the instrument, whichever state the engine starts in.
    EXPECT_EQ(rows[6].checked, Powered(4));
    ChooseByText("Un-mute all pads / layers on this engine");
    Settle();
    EXPECT_FALSE(m_torva->GetPadPtr(4, 3)->IsMuted());
    EXPECT_FALSE(Button(4).GetMutedIcon()->BoolValue());
    OpenMenuOn(4);
    ChooseByText("Un-solo all pads / layers on this engine");
    Settle();
    EXPECT_FALSE(m_torva->GetPadPtr(4, 5)->IsSoloed());
    EXPECT_FALSE(Button(4).GetSoloedIcon()->BoolValue());

    // The starting state is remembered and not assumed, so the checks below hold for either
    // default.
    const bool before = Powered(4);
    OpenMenuOn(4);
    ChooseByText("Pattern Power");
    Settle();
    EXPECT_EQ(Powered(4), !before);
    EXPECT_EQ(Button(4).GetPatternPowerButton()->BoolValue(), !before);
    EXPECT_EQ(UndoTop(), "Engine 5 pattern power");
    Undo();
    EXPECT_EQ(Powered(4), before);
}

// Files the instrument saved, dropped from the browser's list on a button:
// the list names the engine, the list's own drag end loads the file there.
TEST_F(EngineSelectorTest, EngineAndKitFilesTheInstrumentSavedLoadIntoTheEngineTheyWereDroppedOn)
{
    // The browser's own list, answering to the editor's browser controller.
    ASSERT_TRUE(m_editor->GetControls().browserController);
    VObjectRef<BrowserFileList> files = BrowserFileList::NewTyped();
    files->SetBrowserDelegate(m_editor->GetControls().browserController.get());
    std::filesystem::create_directories(TestTools::TempPath("Kits"));
    // The two sounds differ in length, so pads loaded in the wrong order would be noticed. The
    // frame counts are read back from the engine below and compared with each other, not with
    // these figures.
    PutSound(0, 0, WaveTestFiles::Square("engine-hit.wav", 2000, 100));
    PutSound(0, 1, WaveTestFiles::Square("kit-hit.wav", 1500, 100));
    Post(MT::e_setEngineName, {0}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Saved").get())});
    const std::string engine = TestTools::TempPath("Kits/Saved.torvaengine");
    const std::string kit = TestTools::TempPath("Kits/Saved.torvakit");
    // Both calls save the current engine, which is still the first one, the same that received the
    // two sounds.
    ASSERT_TRUE(m_torva->SerializeCurrentEngine(SString(engine.c_str())));
    ASSERT_TRUE(m_torva->SerializeCurrentKit(SString(kit.c_str())));
    const long pad0 = Frames(0, 0), pad1 = Frames(0, 1);
    const struct
    {
        std::string path;
        unsigned target;
    } rows[] = {{engine, 5}, {kit, 2}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.path);
        // The target must be empty beforehand, so that the frames found later can come from this
        // drop alone.
        ASSERT_EQ(Frames(static_cast<int>(row.target), 0), -1);
        VObjectRef<BrowserDragList> list = List({row.path});
        ASSERT_TRUE(m_strip->CanAcceptDraggedObject(nullptr, list.get()));
        ASSERT_TRUE(m_strip->DragEnter(nullptr, list.get(), InStrip(row.target), 0));
        // The drop itself only marks the list with the engine. The loading starts when the
        // browser's list is told that its drag ended, so DragEnded must come after this call and
        // with the same list.
        ASSERT_TRUE(m_strip->OnDroppedObject(InStrip(row.target), 0, list.get(), nullptr));
        EXPECT_EQ(list->GetDropEngineIndex(), static_cast<int>(row.target));
        EXPECT_EQ(list->GetFirstDropIndex(), -1);
        files->DragEnded(list.get());
        m_strip->DragExit(nullptr, list.get());
        EXPECT_EQ(m_strip->GetHighlightedEngine(), -1);
        // Frame counts and the current engine are read only after the load has gone through, hence
        // SettleLoads and not Settle.
        SettleLoads();
        EXPECT_EQ(m_torva->GetCurrentEngineIndex(), static_cast<int>(row.target)) << "the drop selected its engine";
        EXPECT_EQ(Frames(static_cast<int>(row.target), 0), pad0);
        EXPECT_EQ(Frames(static_cast<int>(row.target), 1), pad1);
    }
    EXPECT_EQ(Name(5), "Saved") << "the engine file brings its name";
    EXPECT_EQ(Frames(0, 0), pad0) << "the source engine is untouched";
}

TEST_F(EngineSelectorTest, OneEngineOrKitFileDropsOnAButtonAndAHoverOfOneAndAHalfSecondsSelects)
{
    const struct
    {
        std::vector<std::string> paths;
        bool gap;
        bool folder;
        bool accepted;
    } rows[] = {
        {{"/tmp/A.torvakit"}, false, false, true},
        {{"/tmp/A.TORVAENGINE"}, false, false, true},
        {{"/tmp/A.torvakit", "/tmp/B.torvakit"}, false, false, false},
        {{"/tmp/Kits"}, false, true, false},
        {{"/tmp/Beat.wav"}, false, false, false},
        {{"/tmp/A.torvakit"}, true, false, false},
    };
    for (const auto& row : rows)
    {
        VObjectRef<BrowserDragList> list = List(row.paths, row.folder);
        // Acceptance has two stages. This first one looks at the number of paths and the folder
        // flag, so a single .wav passes here and is refused at the drop, where the extension and
        // the position count. The upper-case extension passes both.
        EXPECT_EQ(m_strip->CanAcceptDraggedObject(nullptr, list.get()), !row.folder && row.paths.size() == 1)
            << row.paths[0];
        TPoint<int> at = InStrip(4);
        // Right() is the first column after the button and lies in the one-pixel gap, so the drop
        // hits no engine although the file is a valid kit.
        if (row.gap) at = {Button(4).GetRect().Right(), at.y};
        EXPECT_EQ(m_strip->OnDroppedObject(at, 0, list.get(), nullptr), row.accepted) << row.paths[0];
        // A refused drop leaves the list's index at 0, its value in a new list.
        EXPECT_EQ(list->GetDropEngineIndex(), row.accepted ? 4 : 0);
        EXPECT_EQ(list->GetFirstDropIndex(), -1);
    }
    Settle();
    EXPECT_EQ(m_torva->GetCurrentEngineIndex(), 4) << "the drop selected its engine";

    // Held over engine 6 for 1.5 s, on the callbacks' test clock.
    static int64_t s_now = 0;
    // The variable is static, so the lambda reads it without a capture. It counts in nanoseconds,
    // and only differences matter, so its starting value is of no importance.
    VCtrl::GuiCallback::SetClock([] { return s_now; });
    VObjectRef<BrowserDragList> list = List({"/tmp/A.torvakit"});
    EXPECT_TRUE(m_strip->DragEnter(nullptr, list.get(), InStrip(5), 0));
    EXPECT_EQ(m_strip->GetHighlightedEngine(), 5);
    Settle();
    EXPECT_EQ(m_torva->GetCurrentEngineIndex(), 4) << "not on the first tick";
    // The callbacks run on the toolkit timer's passes.
    const auto pass = [this] {
        // Two clocks are involved: this one makes the toolkit's timer due, while s_now decides how
        // long the hover has lasted. Advancing just one of them would not select the engine.
        AdvanceClock(40);
        VCtrl::CStaticTimer::PumpIfDue();
        Settle();
    };
    pass();
    // One second in all, still short of the one and a half. The 600 ms added next bring it to 1.6
    // s, past the limit.
    s_now += 1'000'000'000;
    pass();
    EXPECT_EQ(m_torva->GetCurrentEngineIndex(), 4);
    s_now += 600'000'000;
    pass();
    pass();
    EXPECT_EQ(m_torva->GetCurrentEngineIndex(), 5);
    // The setter is static, so the test clock would stay in place for whatever runs next. The
    // checks between setting and clearing are non-fatal in this body, so this line is reached even
    // when one of them fails.
    VCtrl::GuiCallback::SetClock(nullptr);
    m_strip->DragExit(nullptr, list.get());
    EXPECT_EQ(m_strip->GetHighlightedEngine(), -1);
}

TEST_F(EngineSelectorTest, TheSlicerPageLocksTheSelectionButtons)
{
    ASSERT_TRUE(m_port->PostMessageToEditor(MT::e_switchToSlicerPanel, {-1}, {}));
    Settle();
    // All eight are locked, the current engine's button included. The second half shows that
    // closing the page unlocks them again.
    for (unsigned e = 0; e < 8; ++e) EXPECT_FALSE(Button(e).GetSelectionButton()->IsEnabled()) << e;
    ASSERT_TRUE(m_port->PostMessageToEditor(MT::e_closeSlicingPanel, {-1}, {}));
    Settle();
    for (unsigned e = 0; e < 8; ++e) EXPECT_TRUE(Button(e).GetSelectionButton()->IsEnabled()) << e;
}

// The name lies over the selection button: a press on it reaches the button,
// and it reads at 4.5:1 at rest, hovered, held, selected and locked by the
// slicer page.
TEST_F(EngineSelectorTest, TheNamePassesTheMouseToItsButtonAndReadsInEveryState)
{
    // Takes red, green and blue from the low 24 bits and sets alpha to opaque, so 0xFF102030
    // becomes 16, 32, 48.
    const auto pixel = [](const VCtrl::VImage& image, int x, int y) {
        const uint32_t p = image.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
        return VCtrl::SColour(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                              static_cast<int>(p & 0xFF), 255);
    };
    // The best contrast of the name's ink (what the picture loses without
    // its text) on what lies under it.
    const auto legibility = [&](VCtrl::CtrlLabel& label) {
        // The root is drawn with and without the text. Pixels that differ are ink, and the second
        // picture shows what lies beneath them. The best pixel counts, since the smoothed edges of
        // letters blend into the ground and would score low.
        const VObjectRef<VCtrl::VImage> named = DrawRoot(Root(), Root().Width(), Root().Height());
        const VFoundation::VString caption = label.StringValue();
        label.SetValue(VFoundation::VString(""));
        const VObjectRef<VCtrl::VImage> bare = DrawRoot(Root(), Root().Width(), Root().Height());
        // Restored before the pictures are checked, so the early return cannot leave the label
        // blank. A failed drawing or a text that changes no pixel gives 0, which fails the
        // contrast checks.
        label.SetValue(caption);
        double best = 0.0;
        if (!named || !bare) return best;
        const VCtrl::TRect<int> r = label.AbsRect();
        for (int y = r.y; y < r.Bottom(); ++y)
            for (int x = r.x; x < r.Right(); ++x)
                if (pixel(*named, x, y) != pixel(*bare, x, y))
                    best = std::max(best, VCtrl::Contrast(pixel(*named, x, y), pixel(*bare, x, y)));
        return best;
    };
    VCtrl::CtrlLabel& name = *Button(2).GetNameLabel();
    EXPECT_EQ(Drive().Under(Centre(name)), Button(2).GetSelectionButton()) << "the name takes the mouse";
    EXPECT_GE(legibility(name), VCtrl::kLegibleContrast) << "at rest";
    Drive().Move(Centre(name));
    Settle();
    EXPECT_GE(legibility(name), VCtrl::kLegibleContrast) << "hovered";
    // The press and the release are apart so that the held look can be measured between them.
    // Together they form the click that selects engine 3.
    Drive().Press(Centre(name));
    EXPECT_GE(legibility(name), VCtrl::kLegibleContrast) << "held";
    Drive().Release(Centre(name));
    Settle();
    EXPECT_EQ(m_torva->GetCurrentEngineIndex(), 2) << "a click on the name selects";
    EXPECT_GE(legibility(name), VCtrl::kLegibleContrast) << "selected";
    ASSERT_TRUE(m_port->PostMessageToEditor(MT::e_switchToSlicerPanel, {-1}, {}));
    Settle();
    // Makes sure that the button is really locked, as the contrast would otherwise be measured in
    // the selected state again.
    ASSERT_FALSE(Button(2).GetSelectionButton()->IsEnabled());
    EXPECT_GE(legibility(name), VCtrl::kLegibleContrast) << "locked";
    ASSERT_TRUE(m_port->PostMessageToEditor(MT::e_closeSlicingPanel, {-1}, {}));
    Settle();
}

// The strip, counting the notices that reach it.
struct Counted : EditorEngineSelectors
{
    void HandleMessage(VMessaging::Message* message) override
    {
        ++calls;
        EditorEngineSelectors::HandleMessage(message);
    }
    static inline int calls = 0;
};

// A strip that goes while notices for it are queued: a handler that runs
// before it in the same drain destroys it, the rest of the drain passes it
// by (the thread checker and ASan builds see any touch of the freed strip).
TEST_F(EngineSelectorTest, AStripDestroyedDuringTheDrainHearsNoneOfTheQueuedNotices)
{
    // Holds the strip's reference and lets go of it on the first notice, which destroys the strip
    // in the middle of the drain. Later notices find the reference empty, so the reset does
    // nothing and the counter stays at 1.
    struct Killer : VMessaging::IMessageHandler
    {
        void HandleMessage(VMessaging::Message*) override
        {
            // The count has to come before the reset, which empties the reference it looks at.
            if (strip) ++seenWhileAlive;
            strip.reset();
        }
        VObjectRef<Counted> strip;
        int seenWhileAlive = 0;
    };
    Counted::calls = 0;
    Killer killer;
    killer.strip = VFoundation::MakeRef<Counted>();
    killer.strip->SetDelegate(static_cast<IEditorDelegate*>(m_torva));
    // Taken after the delegate is set, so notices that reach the strip during its set-up do not
    // count.
    const int afterSetUp = Counted::calls;
    // Heard after the strip and its buttons, so the strip goes mid-drain.
    m_port->RegisterHandler(Message::TheClass(), &killer, m_port->EditorHandlers());
    for (uint32_t type : {MT::e_updateAll, MT::e_updateEngineMixer, MT::e_switchToSlicerPanel,
                          MT::e_updateEngineMuteSoloState, MT::e_closeSlicingPanel})
        ASSERT_TRUE(m_port->PostMessageToEditor(type, {2}, {VValue(true), VValue(false)}));
    Settle();
    EXPECT_EQ(killer.seenWhileAlive, 1);
    // Five notices are queued. The first reaches the strip and then the killer; for the other four
    // the strip is gone, so the count rises by one and not by five.
    EXPECT_EQ(Counted::calls, afterSetUp + 1) << "only the first notice reached the strip";
    // The port has let go of the strip's places; later notices run cleanly.
    ASSERT_TRUE(m_port->PostMessageToEditor(MT::e_updateAll, {-1}, {}));
    Settle();
    EXPECT_EQ(Counted::calls, afterSetUp + 1);
    // The handler list holds a plain pointer to the killer, which lives on this function's stack.
    // It must be taken out before the function ends.
    if (auto* list = m_port->EditorHandlers().Find(Message::TheClass())) std::erase(*list, &killer);
}

// The strip as the header shows it at the default width and at the
// narrowest editor: engine 3 current, two names, mute, solo and power
// states, both content marks, glows at four levels and a drop held over
// engine 8.
TEST_F(EngineSelectorTest, GoldenTheStripAtTheDefaultAndTheNarrowestWidth)
{
    Post(MT::e_selectEngine, {2}, {});
    Post(MT::e_setEngineName, {1}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Breaks").get())});
    Post(MT::e_setEngineName, {4}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Dusty Tape Kit").get())});
    Post(MT::e_muteEngine, {0, -1, -1, -1}, {VValue(true), VValue(false), VValue(0)});
    Post(MT::e_soloEngine, {3, -1, -1, -1}, {VValue(true), VValue(false), VValue(0)});
    // Sets the opposite of the present state, so this button differs from its neighbours whatever
    // the default is.
    Post(MT::e_setPatternPowerState, {5, -1, -1, -1}, {VValue(!Powered(5)), VValue(false), VValue(0)});
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_mutePad, 1, 3, -1, -1, -1, -1, SValue(true), {}, {}));
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_soloPad, 6, 2, -1, -1, -1, -1, SValue(true), {}, {}));
    Settle();
    VObjectRef<BrowserDragList> list = List({"/tmp/A.torvakit"});
    std::vector<VObjectRef<VCtrl::VImage>> pictures;
    std::vector<VCtrl::TRect<int>> rects;
    for (const auto& [width, height] : {std::pair{1400, 850}, std::pair{1150, 650}})
    {
        // Settling lets the layout follow the new size before rectangles are read and the root is
        // drawn.
        m_torva->sizeWindow(width, height);
        Settle();
        // Glows at four levels on engines 2, 3, 5 and 7, as the blocks leave them.
        auto* sequencer = static_cast<IStepSequencerDelegate*>(m_torva);
        const float levels[] = {0.0f, 1.0f, 0.6f, 0.0f, 0.3f, 0.0f, 0.1f, 0.0f};
        for (unsigned e = 0; e < 8; ++e)
        {
            sequencer->SetEngineOutputLevel(-levels[e], levels[e], -levels[e], levels[e], e);
            // Each button is ticked directly, and one tick is enough since a rise is shown at
            // once.
            Button(e).ATC_Tick();
        }
        // The hover must be in place when the root is drawn and be ended afterwards. Otherwise the
        // picture would lack the highlight, or the next width would begin with a drag still open.
        ASSERT_TRUE(m_strip->DragEnter(nullptr, list.get(), InStrip(7), 0));
        Tick(2);
        VObjectRef<VCtrl::VImage> root = DrawRoot(Root(), Root().Width(), Root().Height());
        ASSERT_TRUE(root);
        m_strip->DragExit(nullptr, list.get());
        const VCtrl::TRect<int> strip = m_strip->AbsRect();
        for (unsigned e = 0; e < 8; ++e)
        {
            // Every control of the button inside it: nothing clips.
            const VCtrl::TRect<int> b = Button(e).GetBounds();
            // The casts give the list's entries one common type. The rectangles are relative to
            // the button, so they are compared with its own size, and the minimum width of 8
            // catches controls squeezed at the narrow size.
            for (const VCtrl::Ctrl* c : {static_cast<const VCtrl::Ctrl*>(Button(e).GetMuteButton()),
                                         static_cast<const VCtrl::Ctrl*>(Button(e).GetSoloButton()),
                                         static_cast<const VCtrl::Ctrl*>(Button(e).GetPatternPowerButton()),
                                         static_cast<const VCtrl::Ctrl*>(Button(e).GetNameLabel())})
            {
                const VCtrl::TRect<int> r = c->GetRect();
                EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.Right() <= b.width && r.Bottom() <= b.height && r.width >= 8)
                    << width << ": " << c->GetName().CString() << " of engine " << e + 1;
            }
        }
        pictures.push_back(root);
        // Crops with 4 pixels left, right and below and 26 above, hence 30 more in height. A strip
        // at 100, 40 of 800 by 60 gives 96, 14, 808 by 90.
        rects.emplace_back(strip.x - 4, strip.y - 26, strip.width + 8, strip.height + 30);
    }
    int width = 0, height = 10;
    for (const VCtrl::TRect<int>& r : rects)
    {
        // The sheet stacks the crops with a margin of 10 around and between them. Two crops 90
        // high need 10 + 100 + 100 = 210.
        width = std::max(width, r.width + 20);
        height += r.height + 10;
    }
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0));
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    g.SetAbsoluteUpdateRect({0, 0, width, height});
    g.SetLocalUpdateRect({0, 0, width, height});
    g.DrawRectSolid(VCtrl::TRect<int>(0, 0, width, height), Styles::GetNamedColour(SString("PanelDark")));
    int y = 10;
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const VCtrl::TRect<int>& r = rects[i];
        // Source and target have the same size, so the crop is copied without scaling. The step in
        // y must match the height summed above, or the last crop would run off the sheet.
        g.DrawImage(*pictures[i], 10, y, r.width, r.height, r.x, r.y, r.width, r.height);
        y += r.height + 10;
    }
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), std::string(TORVA_GOLDEN_DIR) + "/pad-editor",
                                                  "engine-strip.png"));
    // Returns the window to the default width after the narrow pass.
    m_torva->sizeWindow(1400, 850);
}

} // namespace
} // namespace TorvaTest
