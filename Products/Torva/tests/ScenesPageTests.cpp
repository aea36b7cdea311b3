// The scenes page on the real instrument, opened as the shell shows it: its
// slots, paging, edits with their undo entries, the activity marks, the
// details table, MIDI learn, its alerts, its skin, layout and picture. Every
// edit goes through the port to the real scene manager and is read back
// from it after Settle.

#include "EditorPageBench.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlLabel.h"
#include "CtrlMatrix.h"
#include "CtrlTableView.h"
#include "CtrlTextBox.h"
#include "Defines.h"
#include "EditorScene.h"
#include "EditorScenePanel.h"
#include "FlashingButton.h"
#include "MessageType.h"
#include "PatternSelectors.h"
#include "Scene.h"
#include "SceneManager.h"
#include "SceneUpdateMessage.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "StepPattern.h"
#include "VFixedString.h"
#include "VMidiFile.h"

#include <cmath>
#include <string>
#include <vector>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::CtrlStyle;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VString;

// Runs the scenes page inside a full instrument and checks both ends of each edit: what the page
// shows, and what the scene manager holds. A test acts through a click, a page handler or a
// message posted on the port, then calls Settle, then reads the page, m_manager, the recorder or
// the undo list. The order matters, because edits and answers travel as messages and a read before
// Settle could see the old state. Slots are addressed by position, scenes by number; the two agree
// while the base scene is 0.
class ScenesPageTest : public EditorPageBench
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the instrument, port and recorder used here come
        // from it. A fatal assertion ends only the function it stands in, so its failure must be
        // asked for explicitly before going on with a half-built bench.
        EditorPageBench::SetUp();
        if (HasFatalFailure()) return;
        m_page = OpenScenesPage();
        ASSERT_NE(m_page, nullptr);
        // Borrowed from the instrument, not owned. The tests use it to read results back; edits go
        // through the page or the port.
        m_manager = &m_torva->GetSceneManager();
    }
    // What the scene manager would say, on the editor side.
    void Notify(uint32_t type, int value = 0)
    {
        // The value travels as the message's single argument, for instance the scene number of a
        // cued change. Messages that need no argument still carry the default 0.
        m_port->PostGlobalMessageToEditor(type, {SValue(value)});
        Settle();
    }
    void SelectScene(unsigned scene)
    {
        // Calls the page's handler directly instead of clicking, so it can reach a scene that no
        // visible slot shows, such as 95 while the base is 0.
        m_page->OnSceneSelect(scene);
        Settle();
    }
    // Every engine on another pattern, so a snapshot holds something.
    void PlayPatterns()
    {
        // The pattern index is e % 4 + 1, so engines 0 to 7 get 1, 2, 3, 4, 1, 2, 3, 4. None is
        // given index 0, and neighbouring engines differ, so a mixed-up engine would show.
        for (int e = 0; e < 8; ++e)
            m_port->PostMessageToSynth(MT::e_selectPattern, {e, -1, -1, e % 4 + 1, -1, -1}, {});
        Settle();
    }
    // Takes a slot position below EditorScenePanel::kNumSlots, not a scene number. For a scene on
    // a paged view subtract the base first, as the look test does with l.scene - base.
    EditorScene& Slot(unsigned k) { return *m_page->GetSlot(k); }
    void ClickSlotButton(unsigned k, VCtrl::CtrlButton* (EditorScene::*button)() const)
    {
        // The button is passed as a pointer to the slot's getter, so one helper serves the
        // snapshot and clear buttons alike. The getter must return a live button, since the result
        // is dereferenced at once.
        Drive().ClickOn(*(Slot(k).*button)());
        Settle();
    }
    // On the slot's own ground, beside its children.
    static VCtrl::TPoint<int> Ground(const EditorScene& slot)
    {
        // Two pixels in from the left edge, at half height. The point is computed from the
        // absolute offset, so it must be taken again if the slot moves.
        const VCtrl::TPoint<int> o = slot.AbsoluteOffset();
        return {o.x + 2, o.y + slot.Height() / 2};
    }
    // Asks the scene manager and not the slot, so it tells whether an edit arrived, whatever the
    // page draws.
    bool Used(unsigned scene) const { return m_manager->GetScene(scene).IsUsed(); }

    EditorScenePanel* m_page = nullptr;
    SceneManager* m_manager = nullptr;
};

// --- edits, undo and redo ---------------------------------------------------------------

TEST_F(ScenesPageTest, EveryEditRecordsItsUndoEntryBeforeTheSceneManagerApplies)
{
    // One long sequence in which each part builds on the scenes left by the part before: scene 2
    // is filled, named, timed, copied, cut and restored, and later serves as the used scene that
    // makes scene 0 the first free one. Moving a block changes what the following ones expect.
    PlayPatterns();
    // Snapshot into slot 2 (scene 2): the undo entry, the scene, the selection.
    const std::string empty = SceneForm(2);
    ClickSlotButton(2, &EditorScene::GetSnapshotButton);
    Settle();
    ASSERT_TRUE(Used(2));
    EXPECT_EQ(UndoTop(), "Snapshot to Scene");
    EXPECT_EQ(m_page->GetSelectedScene(), 2u) << "the selection follows the manager's answer";
    EXPECT_TRUE(Slot(2).IsSelected());
    EXPECT_TRUE(Slot(2).IsUsed());
    // The whole scene is compared in text form before and after, so undo and redo must restore its
    // full content and not just its used flag.
    const std::string snapped = SceneForm(2);
    Undo();
    EXPECT_EQ(SceneForm(2), empty);
    Redo();
    EXPECT_EQ(SceneForm(2), snapped);

    // Name, start mode (one scene), start mode with Option (all 96).
    m_page->GetNameTextBox()->SetValue(VString("Chorus"));
    // Setting the text box's value from code is followed by a hand-made value-changed event, which
    // stands in for the user finishing the entry and makes the page send the name.
    m_page->HandleControlEvent(VCtrl::CtrlEvent(m_page->GetNameTextBox(), VCtrl::CtrlEvent::eValueChanged));
    Settle();
    EXPECT_EQ(std::string(m_manager->GetScene(2).GetName().CString()), "Chorus");
    EXPECT_EQ(UndoTop(), "Change Scene name");
    EXPECT_EQ(Slot(2).GetSceneName().StdString(), "Chorus");
    Drive().ClickOn(*m_page->GetStartModeButtons()->GetButtons()[2]);
    Settle();
    EXPECT_EQ(m_manager->GetScene(2).GetStart(), Scene::kBar);
    // Scene 3 is the control: a plain click must change the selected scene alone, so its neighbour
    // keeps the immediate start.
    EXPECT_EQ(m_manager->GetScene(3).GetStart(), Scene::kImmediate);
    EXPECT_EQ(UndoTop(), "Change Scene start mode");
    Hold(VCtrl::CtrlEvent::kOption);
    Drive().ClickOn(*m_page->GetStartModeButtons()->GetButtons()[1]);
    // The modifier is released right after the click. Left held, it would also apply to the clicks
    // that follow.
    Hold(0);
    Settle();
    // The first scene, the edited one and the last one are sampled to show that the change spans
    // the whole range.
    for (unsigned s : {0u, 2u, 95u}) EXPECT_EQ(m_manager->GetScene(s).GetStart(), Scene::kBeat) << s;
    EXPECT_EQ(UndoTop(), "Change all Scene start modes");
    Undo();
    // Scene 2 returns to bar and scene 95 to immediate. The single undo entry therefore has to
    // keep each scene's own former mode; one common old value could not give both results.
    EXPECT_EQ(m_manager->GetScene(2).GetStart(), Scene::kBar);
    EXPECT_EQ(m_manager->GetScene(95).GetStart(), Scene::kImmediate);

    // Copy (no entry), paste into 7, cut 2 while 7 is selected, undo the cut.
    const int before = UndoCount();
    m_page->OnCopySceneToClipboard(2);
    Settle();
    EXPECT_EQ(UndoCount(), before) << "a copy records nothing";
    m_page->OnPasteSceneFromClipboard(7);
    Settle();
    EXPECT_EQ(UndoTop(), "Paste Scene");
    EXPECT_TRUE(Used(7));
    // Scene 7 is selected so that the cut below acts on a scene other than the selection. This
    // shows that the undo entry carries its own scene number.
    SelectScene(7);
    const std::string two = SceneForm(2);
    m_page->OnCutSceneToClipboard(2);
    Settle();
    EXPECT_FALSE(Used(2));
    EXPECT_EQ(UndoTop(), "Cut Scene");
    Undo();
    EXPECT_EQ(SceneForm(2), two) << "the cut scene comes back though another is selected";
    EXPECT_EQ(m_page->GetSelectedScene(), 2u) << "undoing a one-scene entry selects that scene";

    // Clear: a used scene records and clears; an unused one does nothing at all.
    m_recorder.seen.clear();
    const int count = UndoCount();
    // Slot 9 was never filled. The undo count and the recorder are both checked, so neither an
    // empty undo entry nor a needless clear message gets through.
    ClickSlotButton(9, &EditorScene::GetClearButton);
    EXPECT_EQ(UndoCount(), count);
    EXPECT_TRUE(m_recorder.Of(MT::e_sceneClear).empty());
    ClickSlotButton(7, &EditorScene::GetClearButton);
    EXPECT_FALSE(Used(7));
    EXPECT_EQ(UndoTop(), "Clear Scene");

    // Snapshot to next and clear all, each one all-scenes entry.
    Drive().ClickOn(*m_page->GetSnapshotToNextButton());
    Settle();
    EXPECT_EQ(UndoTop(), "Snapshot to next Scene");
    // Scene 2 is in use and 7 has just been cleared, but the search starts at the bottom, so the
    // snapshot lands in 0.
    EXPECT_TRUE(Used(0)) << "the first free scene";
    Drive().ClickOn(*m_page->GetClearAllButton());
    Settle();
    EXPECT_EQ(UndoTop(), "Clear all Scenes");
    EXPECT_FALSE(Used(0));
    EXPECT_FALSE(Used(2));
    Undo();
    EXPECT_TRUE(Used(0));
    EXPECT_TRUE(Used(2));
    Redo();
    EXPECT_FALSE(Used(0));
}

// Checks that the limit counts bytes while the cut respects characters. The input is 62 + 3 + 4 =
// 69 bytes; a plain cut at 63 would keep the first byte of the three-byte character and leave
// invalid UTF-8. The result is therefore 62 bytes, one less than the limit. The sent message is
// checked as well as the stored name, which shows that the page does the cutting.
TEST_F(ScenesPageTest, ALongNameIsCutOnACharacterBoundaryBeforeItIsSent)
{
    // 62 ASCII bytes, then a three-byte character across the 63-byte limit.
    const std::string typed = std::string(62, 'a') + "\xE2\x96\xB6" + "tail";
    m_page->GetNameTextBox()->SetValue(VString(SString(typed.c_str())));
    m_page->HandleControlEvent(VCtrl::CtrlEvent(m_page->GetNameTextBox(), VCtrl::CtrlEvent::eValueChanged));
    Settle();
    const auto sent = m_recorder.Of(MT::e_sceneSetName);
    ASSERT_EQ(sent.size(), 1u);
    SString text;
    sent[0].values[1].ValueAsString(text);
    EXPECT_EQ(text.StdString(), std::string(62, 'a')) << "the character is dropped whole";
    EXPECT_EQ(std::string(m_manager->GetScene(0).GetName().CString()), std::string(62, 'a'));
}

TEST_F(ScenesPageTest, TwoAllScenesEntriesInARowBothRecordAndBothUndo)
{
    PlayPatterns();
    // Fills scene 0, so the two clicks on snapshot to next must land in 1 and then 2.
    ClickSlotButton(0, &EditorScene::GetSnapshotButton);
    VCtrl::ScriptedDialogs dialogs;
    Drive().ClickOn(*m_page->GetSnapshotToNextButton());
    Settle();
    Drive().ClickOn(*m_page->GetSnapshotToNextButton());
    Settle();
    EXPECT_TRUE(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).empty()) << "the pool holds both entries";
    ASSERT_GE(UndoDescriptions().size(), 2u);
    EXPECT_EQ(UndoDescriptions()[0], "Snapshot to next Scene");
    EXPECT_EQ(UndoDescriptions()[1], "Snapshot to next Scene");
    EXPECT_TRUE(Used(2));
    Undo();
    // Entries come off in reverse order: the first undo frees scene 2 and leaves 1 alone, the
    // second frees 1. Scene 0 stays, because its own snapshot entry is older than both.
    EXPECT_FALSE(Used(2));
    EXPECT_TRUE(Used(1));
    Undo();
    EXPECT_FALSE(Used(1));
    EXPECT_TRUE(Used(0));
}

TEST_F(ScenesPageTest, AFailedUndoEntryAlertsAndTheEditStillGoes)
{
    PlayPatterns();
    VCtrl::ScriptedDialogs dialogs;
    // While the pool of update messages is held, no undo entry can be built. The scene edits
    // themselves use other messages and still go out.
    HoldPool(SceneUpdateMessage::TheClass());
    ClickSlotButton(4, &EditorScene::GetSnapshotButton);
    EXPECT_TRUE(Used(4)) << "the edit is sent";
    Drive().ClickOn(*m_page->GetClearAllButton());
    Settle();
    EXPECT_FALSE(Used(4));
    const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    // One alert for the snapshot and one for clear all: a failed entry is reported for each edit
    // and not just the first time.
    ASSERT_EQ(alerts.size(), 2u);
    for (const auto& alert : alerts) EXPECT_EQ(alert.text, Defines::kUndoFailureText);
    ReleasePools();

    // Every scene used: the manager answers e_scenesFull.
    for (unsigned s = 0; s < SceneManager::kNumScenes; ++s)
        m_port->PostMessageToSynth(MT::e_sceneSnapshot, {-1, -1, -1, -1, -1, -1}, {SValue(static_cast<int>(s))});
    // A snapshot has been posted into each scene number from 0 up to kNumScenes - 1, so no free
    // scene is left for the next click.
    Settle();
    Drive().ClickOn(*m_page->GetSnapshotToNextButton());
    Settle();
    Settle();
    const auto more = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    // The dialog record is cumulative. The two undo alerts are still in it, so the new one is the
    // third, at index 2.
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[2].text, "Maximum number of scened exceeded.");
}

// --- paging -------------------------------------------------------------------------

TEST_F(ScenesPageTest, SelectionsAndBankButtonsMoveTheBaseTheSceneManagerKeeps)
{
    struct Case
    {
        const char* what;
        int bank;       // -1: a selection
        unsigned scene; // the scene selected
        unsigned base;  // the base afterwards
        int bankShown;
    };
    // The rows run as one chain, each starting from the base left by the row before. The expected
    // values fit a window of 16 scenes that moves in steps of four, and no further than needed.
    // Selecting 40 from base 0 needs a base of at least 40 - 15 = 25, which rounds up to 28;
    // selecting 33 from 16 needs 18, giving 20. Going back, scene 3 rounds down to 0. A scene
    // already in the window leaves the base alone.
    const Case cases[] = {
        {"select 40 from 0", -1, 40, 28, 2},
        {"select 3 from 28", -1, 3, 0, 0},
        {"select 95", -1, 95, 80, 5},
        {"bank 1", 1, 95, 16, 1},
        {"select 30 inside", -1, 30, 16, 1},
        {"select 33 past the end", -1, 33, 20, 2},
        {"bank 5", 5, 33, 80, 5},
        {"select 81 inside", -1, 81, 80, 5},
        {"bank 0", 0, 81, 0, 0},
        {"select 16", -1, 16, 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.bank >= 0)
        {
            Drive().ClickOn(*m_page->GetBankButtons()->GetButtons()[static_cast<size_t>(c.bank)]);
            Settle();
        }
        else
            SelectScene(c.scene);
        // A bank button moves the view without touching the selection, which is why the bank rows
        // repeat the scene number of the row before.
        EXPECT_EQ(m_page->GetSelectedScene(), c.scene);
        EXPECT_EQ(m_manager->GetBaseSceneID(), c.base);
        EXPECT_EQ(m_page->GetBaseScene(), c.base);
        // In these rows the lit bank is the base divided by 16, rounded up: base 28 shows bank 2,
        // base 4 shows bank 1.
        EXPECT_EQ(m_page->GetBankButtons()->IntValue(), c.bankShown);
        for (unsigned k = 0; k < EditorScenePanel::kNumSlots; ++k)
        {
            EXPECT_EQ(Slot(k).GetSceneID(), c.base + k);
            // At most one slot may be selected. After bank 1 with scene 95 selected none is, since
            // the selected scene lies outside the view.
            EXPECT_EQ(Slot(k).IsSelected(), c.base + k == c.scene) << k;
        }
    }
}

// Scenes 0 and 95 are the two ends. Each pass checks the blocked direction at an end and also the
// open one, so a page that simply disabled both buttons would fail. With learn mode on, the end
// button stays enabled too.
TEST_F(ScenesPageTest, TriggerButtonsAreDisabledAtTheEndsExceptInLearnMode)
{
    auto& root = Root();
    for (const bool learning : {false, true})
    {
        root.SetMIDILearnState(learning);
        Settle();
        SelectScene(95);
        EXPECT_EQ(m_page->GetTriggerNextButton()->IsEnabled(), learning);
        EXPECT_TRUE(m_page->GetTriggerPrevButton()->IsEnabled());
        SelectScene(0);
        EXPECT_TRUE(m_page->GetTriggerNextButton()->IsEnabled());
        EXPECT_EQ(m_page->GetTriggerPrevButton()->IsEnabled(), learning);
    }
    // The last pass leaves learn mode on, so it is switched off before the bench is taken down.
    root.SetMIDILearnState(false);
    Settle();
}

// --- slots --------------------------------------------------------------------------

TEST_F(ScenesPageTest, SlotsShowTheNoteOfTheirSceneAndTheLookOfTheirState)
{
    SelectScene(60);
    for (unsigned k = 0; k < EditorScenePanel::kNumSlots; ++k)
    {
        char name[128] = {};
        // The scene number itself is taken as the MIDI note number, so the label must follow the
        // scene when the view pages, and not the slot position.
        VMusic::VMIDIConvert::IntToKeyName(static_cast<int>(Slot(k).GetSceneID()), name, 128);
        EXPECT_EQ(Slot(k).GetSelectButton()->GetText().StdString(), name);
    }
    // 60 selected; snapshot 61 (used); 62 empty.
    PlayPatterns();
    m_port->PostMessageToSynth(MT::e_sceneSnapshot, {-1, -1, -1, -1, -1, -1}, {SValue(61)});
    Settle();
    const unsigned base = m_page->GetBaseScene();
    struct Look
    {
        unsigned scene;
        const char* slot;
        const char* button;
        const char* cache;
        const char* label;
        const char* key;
    };
    // One row for each state a slot can show. The selected look is tested on a scene that holds no
    // snapshot, and the used look on one that is not selected. The two icon buttons share a look,
    // so one is checked by its style and the other by its drawing cache name, which must change
    // along with the style.
    for (const Look& l : {Look{60, "SceneSelectedStyle", "SceneSelectedIconButtonStyle", "ssibs",
                               "SceneSelectedNameLabelStyle", "sel"},
                          Look{61, "SceneUsedStyle", "SceneIconButtonStyle", "flbut", "SceneNameLabelStyle", "used"},
                          Look{62, "SceneButtonStyle", "SceneIconButtonStyle", "flbut", "SceneNameLabelStyle", "nsel"}})
    {
        SCOPED_TRACE(l.scene);
        EditorScene& slot = Slot(l.scene - base);
        slot.FlushStyles();
        EXPECT_EQ(slot.GetStyle(), CtrlStyle::FindStyleWithName(SString(l.slot)));
        EXPECT_EQ(slot.GetSnapshotButton()->GetStyle(), CtrlStyle::FindStyleWithName(SString(l.button)));
        EXPECT_EQ(slot.GetClearButton()->GetDrawingCacheUID().StdString(), l.cache);
        EXPECT_EQ(slot.GetNameLabel()->GetStyle(), CtrlStyle::FindStyleWithName(SString(l.label)));
        const auto layers = slot.GetLayerStateInfo();
        ASSERT_EQ(layers.size(), 2u);
        const std::string key = layers[0].first.StdString();
        // Compares just the end of the layer key, where the state's tag stands. The key must be at
        // least as long as the tag, or the unsigned subtraction wraps and substr throws.
        EXPECT_EQ(key.substr(key.size() - std::string(l.key).size()), l.key);
        EXPECT_TRUE(layers[1].first.IsEmpty());
    }
    // The select button stays on and sends the selection again.
    m_recorder.seen.clear();
    Drive().ClickOn(*Slot(60 - base).GetSelectButton());
    Settle();
    // Clicking the button of the scene already selected must not toggle it off, yet one select
    // message still goes out.
    EXPECT_TRUE(Slot(60 - base).GetSelectButton()->BoolValue());
    ASSERT_EQ(m_recorder.Of(MT::e_sceneSelect).size(), 1u);
    EXPECT_EQ(m_recorder.Of(MT::e_sceneSelect)[0].values[0].ValueAsInt(), 60);
}

// A trigger message carries the scene number and then whether the mouse is down. Both halves are
// needed, as one press gives a true and a later false. The page starts at base 0, so slot 5 stands
// for scene 5.
TEST_F(ScenesPageTest, APressSendsTheTriggerWithThePressAndAgainWithTheRelease)
{
    m_recorder.seen.clear();
    EditorScene& slot = Slot(5);
    const VCtrl::TPoint<int> onGround = Ground(slot);
    Drive().Press(onGround);
    // The release is at the same point as the press, so no drag is involved.
    Drive().Release(onGround);
    Settle();
    const auto triggers = m_recorder.Of(MT::e_sceneTrigger);
    ASSERT_EQ(triggers.size(), 2u);
    EXPECT_EQ(triggers[0].values[0].ValueAsInt(), 5);
    EXPECT_TRUE(triggers[0].values[1].ValueAsBool());
    EXPECT_FALSE(triggers[1].values[1].ValueAsBool());
    EXPECT_EQ(m_page->GetSelectedScene(), 5u) << "the manager's answer to the played scene selects it";
}

TEST_F(ScenesPageTest, TheSlotMenuReachesThePageWithItsSceneAndPasteWaitsForACopy)
{
    PlayPatterns();
    ClickSlotButton(3, &EditorScene::GetSnapshotButton);
    Drive().RightClick(Ground(Slot(3)));
    auto menu = OpenMenu();
    ASSERT_TRUE(menu);
    // Paste is listed but disabled until a scene has been copied; the menu keeps the same rows.
    EXPECT_EQ(Rows(*menu), (std::vector<MenuRow>{{"Cut", true}, {"Copy", true}, {"Paste", false}}));
    EXPECT_EQ(m_page->GetSelectedScene(), 3u);
    ChooseByText("Copy");
    Settle();
    EXPECT_TRUE(m_page->IsSceneCopied());
    Drive().RightClick(Ground(Slot(11)));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    // Opened anew on another slot, because the first menu was built before the copy. The paste
    // must go to scene 11, whose slot was right-clicked, and not to the selected scene 3.
    EXPECT_TRUE(ItemNamed(*menu, "Paste")->IsEnabled());
    EXPECT_EQ(m_page->GetSelectedScene(), 3u) << "a right-click does not select";
    ChooseByText("Paste");
    Settle();
    EXPECT_TRUE(Used(11));
    EXPECT_EQ(UndoTop(), "Paste Scene");
}

// --- activity -----------------------------------------------------------------------

TEST_F(ScenesPageTest, TheCuedMarkBlinksUntilActivatedAndTheActivatedMarkFadesOnce)
{
    // The test calls the tick itself, so it can check the mark step by step. A slot with no mark
    // has to be paused, both before the first message and after the mark ends.
    EditorScene& slot = Slot(4);
    EXPECT_TRUE(slot.ATC_IsPaused()) << "no mark, no tick";
    Notify(MT::e_sceneChangeCued, 4);
    Notify(MT::e_sceneChangeCued, 40); // not visible: nothing
    ASSERT_EQ(slot.GetActivity(), EditorScene::Activity::kCued);
    EXPECT_EQ(slot.GetActivityLabel()->StringValue().StdString(), "...");
    EXPECT_TRUE(slot.GetActivityLabel()->IsVisible());
    // One blink: 0.8 .. 0, then lit again on the seventh tick.
    const float blink[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f, 1.0f, 0.8f};
    for (float alpha : blink)
    {
        slot.ATC_Tick();
        EXPECT_NEAR(slot.GetActivityAlpha(), alpha, 1e-5f);
        // The label's text colour must carry the same alpha as the slot's own value; otherwise the
        // blink would run without being seen.
        EXPECT_NEAR(CtrlStyle::GetColour(slot.GetActivityLabel(), CtrlStyle::colText, VCtrl::SColour()).fAlpha(), alpha, 0.01f);
    }
    // Activation replaces the cued mark. The new mark stays visible for six ticks, and the seventh
    // hides it, resets the activity and pauses the slot, so it does not repeat as the cued one
    // does.
    Notify(MT::e_sceneChangeActivated, 4);
    EXPECT_EQ(slot.GetActivityLabel()->StringValue().StdString(), "\xE2\x96\xB6");
    for (int tick = 0; tick < 6; ++tick)
    {
        slot.ATC_Tick();
        EXPECT_TRUE(slot.GetActivityLabel()->IsVisible()) << tick;
    }
    slot.ATC_Tick();
    EXPECT_FALSE(slot.GetActivityLabel()->IsVisible());
    EXPECT_EQ(slot.GetActivity(), EditorScene::Activity::kNone);
    EXPECT_TRUE(slot.ATC_IsPaused());

    // A paged slot keeps its mark; e_sceneChangesCleared stops every slot.
    Notify(MT::e_sceneChangeCued, 6);
    Drive().ClickOn(*m_page->GetBankButtons()->GetButtons()[2]);
    Settle();
    // The activity belongs to the slot position and not to the scene. After bank 2 the base is 32,
    // so slot 6 now stands for scene 38 and still blinks.
    EXPECT_EQ(Slot(6).GetActivity(), EditorScene::Activity::kCued);
    Notify(MT::e_sceneChangesCleared);
    for (unsigned k = 0; k < EditorScenePanel::kNumSlots; ++k)
    {
        EXPECT_EQ(Slot(k).GetActivity(), EditorScene::Activity::kNone);
        EXPECT_TRUE(Slot(k).ATC_IsPaused());
    }
}

// --- details ------------------------------------------------------------------------

TEST_F(ScenesPageTest, TheDetailsTableShowsTheSelectedScenesPatternsAndPower)
{
    // Column 0 is the engine number counted from 1, column 1 the pattern and column 2 the power
    // state. The first column is filled even for an unused scene; the other two stay empty.
    for (unsigned row = 0; row < 8; ++row)
    {
        EXPECT_EQ(m_page->GetDetailsText(0, row).StdString(), std::to_string(row + 1));
        EXPECT_TRUE(m_page->GetDetailsText(1, row).IsEmpty()) << "an unused scene";
        EXPECT_TRUE(m_page->GetDetailsText(2, row).IsEmpty());
    }
    PlayPatterns();
    ClickSlotButton(1, &EditorScene::GetSnapshotButton);
    ASSERT_TRUE(Used(1));
    const Scene& scene = m_manager->GetScene(1);
    for (unsigned row = 0; row < 8; ++row)
    {
        const SceneEngine& entry = *scene.GetEngine(static_cast<int>(row));
        const StepPattern* pattern = m_torva->GetPattern(static_cast<int>(row), static_cast<int>(entry.GetPattern()));
        ASSERT_NE(pattern, nullptr);
        // Pattern indices start at 0 and are shown from 1, so index 1 appears as "2: " followed by
        // the pattern's name.
        EXPECT_EQ(m_page->GetDetailsText(1, row).StdString(),
                  std::to_string(entry.GetPattern() + 1) + ": " + pattern->GetNameOfPattern().CString());
        EXPECT_EQ(m_page->GetDetailsText(2, row).StdString(), entry.IsPatternPowerOn() ? "On" : "Off");
    }
    // A pattern renamed on the pattern page: its update refreshes the table.
    const int first = static_cast<int>(scene.GetEngine(0)->GetPattern());
    auto renamed = VFoundation::MakeRef<VFoundation::VFixedString<64>>(SString("Break"));
    m_port->PostMessageToSynth(MT::e_setPatternName, {0, -1, -1, first, -1, -1}, {SValue(renamed.get())});
    Settle();
    EXPECT_EQ(m_page->GetDetailsText(1, 0).StdString(), std::to_string(first + 1) + ": Break");
    // A scene whose pattern is missing.
    Scene missing(scene);
    // Index 200 has no pattern behind it. The change is made on a copy, so the manager's scene is
    // altered only when the update message below is handled.
    missing.GetEngine(0)->SetPattern(200);
    VFoundation::VObjectRef<SceneUpdateMessage> replace = VFoundation::VObjectRefCast<SceneUpdateMessage>(
        m_port->GetMessage(SceneUpdateMessage::TheClass()));
    ASSERT_TRUE(replace);
    // The update message carries a scene number with a whole scene, here 1, the selected scene, so
    // the table has to redraw from the new content.
    replace->Init(1, missing);
    VFoundation::VObjectRef<VMessaging::Message> posted = VFoundation::VObjectRefCast<VMessaging::Message>(replace);
    m_port->PostMessageToSynth(posted);
    Settle();
    EXPECT_EQ(m_page->GetDetailsText(1, 0).StdString(), "<missing>");
}

// --- MIDI learn ---------------------------------------------------------------------

TEST_F(ScenesPageTest, TheThreeBindingsAreThePartsAndTheTriggersDriveTheSceneManager)
{
    struct Row
    {
        FlashingButton* control;
        const char* name;
        uint32_t type;
        Binding::BindingType kind;
        bool editorOnly;
    };
    // The expected parts of each binding. The two triggers are momentary, so they follow press and
    // release, and they are not limited to the editor. Snapshot to next is a plain trigger marked
    // as editor only.
    const Row rows[] = {
        {m_page->GetTriggerNextButton(), "Trigger next Scene", MT::e_sceneTriggerNext, Binding::kMomentary, false},
        {m_page->GetTriggerPrevButton(), "Trigger previous Scene", MT::e_sceneTriggerPrev, Binding::kMomentary, false},
        {m_page->GetSnapshotToNextButton(), "Snapshot To Next Scene", MT::e_sceneSnapshotToNext, Binding::kTrigger,
         true},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        VFoundation::VObjectRef<Binding> binding;
        // The binding is handed back through the reference argument, which is why it must be
        // checked before its parts are read.
        m_page->GetBindingForControl(r.control, binding);
        ASSERT_TRUE(binding);
        EXPECT_EQ(std::string(binding->GetPath().CString()), "Scenes");
        EXPECT_EQ(std::string(binding->GetName().CString()), r.name);
        EXPECT_EQ(binding->GetMin(), 0.0f);
        EXPECT_EQ(binding->GetMax(), 1.0f);
        EXPECT_EQ(binding->GetBindingType(), r.kind);
        EXPECT_EQ(binding->IsEditorOnly(), r.editorOnly);
        EXPECT_FALSE(binding->IsEnterTargetMode());
        ASSERT_TRUE(binding->GetMessagePrototype());
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), r.type);
    }
    // The next-scene trigger through the prototype, as the binding map posts it on a note.
    PlayPatterns();
    for (unsigned s : {0u, 1u})
        m_port->PostMessageToSynth(MT::e_sceneSnapshot, {-1, -1, -1, -1, -1, -1}, {SValue(static_cast<int>(s))});
    // Scenes 0 and 1 are filled and 0 is the starting point, so a single step forward must end on
    // 1.
    SelectScene(0);
    VFoundation::VObjectRef<Binding> next;
    m_page->GetBindingForControl(m_page->GetTriggerNextButton(), next);
    VFoundation::VObjectRef<VMessaging::Message> press = m_port->GetMessage(VMessaging::TMessage<6, 3>::TheClass());
    // The type is copied from the prototype onto a fresh message, so the prototype is left
    // unchanged. The value 1.0 is then stored as a true bool, meaning pressed.
    press->SetMessageType(next->GetMessagePrototype()->GetMessageType());
    Binding::StuffToValue0AsBool(1.0f, press.get());
    m_port->PostMessageToSynth(press);
    Settle();
    Settle();
    EXPECT_EQ(m_manager->GetStoredCurrentSceneID(), 1) << "the next scene played";
}

// --- skin, layout, pictures ---------------------------------------------------------

TEST_F(ScenesPageTest, TheSkinsHoldEveryControlThePageAndTheSlotsConnect)
{
    // Pairs each control name in the skin with the class the page expects. A name or class changed
    // on one side has to be changed on the other and here. Problems are added as non-fatal
    // failures, so one run lists them all.
    SkinLint::Entry page{"Products/Torva/Resources/Scene/ScenePanel.skin",
                         {{"Selectors", "PatternSelectors"},
                          {"SnapshotToNextButton", "FlashingButton"},
                          {"ClearAllButton", "FlashingButton"},
                          {"TriggerNextSceneButton", "FlashingButton"},
                          {"TriggerPrevSceneButton", "FlashingButton"},
                          {"StartModeButtonGroup", "CtrlButtonGroup"},
                          {"NameTextBox", "CtrlTextBox"},
                          {"DetailsTable", "CtrlTableView"},
                          {"ScenesPanel", "CtrlMatrix"},
                          {"BankButtons", "CtrlButtonGroup"}}};
    for (const std::string& problem : SkinLint::CheckEntry(page, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    SkinLint::Entry slot{"Products/Torva/Resources/Scene/Scene.skin",
                         {{"SnapshotButton", "CtrlButton"},
                          {"ClearButton", "CtrlButton"},
                          {"SelectButton", "CtrlButton"},
                          {"NameLabel", "CtrlLabel"},
                          {"ActivityLabel", "CtrlLabel"}}};
    for (const std::string& problem : SkinLint::CheckEntry(slot, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    for (const char* style : {"SceneSelectedStyle", "SceneUsedStyle", "SceneButtonStyle", "SceneSelectedIconButtonStyle",
                              "SceneIconButtonStyle", "SceneSelectedNameLabelStyle", "SceneNameLabelStyle",
                              "SceneActivityLabelStyle"})
        EXPECT_TRUE(CtrlStyle::FindStyleWithName(SString(style))) << style << " in the pack's sheet";
    EXPECT_EQ(m_page->GetStartModeButtons()->GetButtons().size(), 3u);
    // Six banks of 16 scenes cover all 96. The three start mode buttons match the three modes,
    // which the edit test picks by button index.
    EXPECT_EQ(m_page->GetBankButtons()->GetButtons().size(), 6u);
    EXPECT_NE(m_page->GetSelectors(), nullptr);
    EXPECT_EQ(m_page->GetSlot(0)->GetParent(), m_page->GetScenesMatrix());
}

TEST_F(ScenesPageTest, LaysOutInsideThePageAtEveryEditorSize)
{
    // The window is resized on the running editor, so each round also checks that the layout
    // follows a change and not just its first size.
    for (const auto& [w, h] : {std::pair{1150, 650}, std::pair{1400, 850}, std::pair{1777, 1001}, std::pair{2800, 1700}})
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        m_torva->sizeWindow(w, h);
        Settle();
        const VCtrl::TPoint<int> p = m_page->AbsoluteOffset();
        // Positions are measured from the page's own corner, since the page does not have to start
        // at the window's origin. The size checks are needed because a control collapsed to zero
        // width would pass the edge checks.
        const auto inside = [&](const VCtrl::Ctrl& c, const std::string& what) {
            const VCtrl::TPoint<int> o = c.AbsoluteOffset();
            EXPECT_GE(o.x - p.x, 0) << what;
            EXPECT_GE(o.y - p.y, 0) << what;
            EXPECT_LE(o.x - p.x + c.Width(), m_page->Width()) << what;
            EXPECT_LE(o.y - p.y + c.Height(), m_page->Height()) << what;
            EXPECT_GT(c.Width(), 0) << what;
            EXPECT_GT(c.Height(), 0) << what;
        };
        for (VCtrl::Ctrl* c : std::initializer_list<VCtrl::Ctrl*>{
                 m_page->GetSelectors(), m_page->GetSnapshotToNextButton(), m_page->GetClearAllButton(),
                 m_page->GetTriggerNextButton(), m_page->GetTriggerPrevButton(), m_page->GetStartModeButtons(),
                 m_page->GetNameTextBox(), m_page->GetDetailsTable(), m_page->GetScenesMatrix(),
                 m_page->GetBankButtons()})
            inside(*c, c->GetName().StdString());
        for (unsigned k = 0; k < EditorScenePanel::kNumSlots; ++k)
        {
            inside(Slot(k), "slot " + std::to_string(k));
            inside(*Slot(k).GetSelectButton(), "select " + std::to_string(k));
            inside(*Slot(k).GetClearButton(), "clear " + std::to_string(k));
        }
        // With whole pixels, less than x + 1 means at most x: the buttons may touch but not
        // overlap.
        EXPECT_LT(m_page->GetTriggerPrevButton()->AbsoluteOffset().x + m_page->GetTriggerPrevButton()->Width(),
                  m_page->GetTriggerNextButton()->AbsoluteOffset().x + 1);
        EXPECT_LE(m_page->GetBankButtons()->AbsoluteOffset().x + m_page->GetBankButtons()->Width(),
                  m_page->GetTriggerPrevButton()->AbsoluteOffset().x)
            << "the banks do not run under the buttons";
        EXPECT_LE(m_page->GetScenesMatrix()->AbsoluteOffset().x + m_page->GetScenesMatrix()->Width(),
                  m_page->GetNameTextBox()->AbsoluteOffset().x)
            << "the slots keep left of the details";
    }
    m_torva->sizeWindow(1400, 850);
    Settle();
}

// Puts many states into one picture: 0, 1, 3 and 6 are used, 2, 4 and 5 stay empty, 3 is selected
// with its name and start mode in the details, and 6 carries the cued mark. A change to any of
// these looks shows up against the stored picture.
TEST_F(ScenesPageTest, GoldenABankWithUsedEmptyAndSelectedScenesACuedMarkAndTheDetails)
{
    PlayPatterns();
    for (unsigned s : {0u, 1u, 3u, 6u})
        m_port->PostMessageToSynth(MT::e_sceneSnapshot, {-1, -1, -1, -1, -1, -1}, {SValue(static_cast<int>(s))});
    m_port->PostMessageToSynth(MT::e_sceneSetName, {-1, -1, -1, -1, -1, -1}, {SValue(0), SValue(SString("Intro"))});
    m_port->PostMessageToSynth(MT::e_sceneSetName, {-1, -1, -1, -1, -1, -1}, {SValue(3), SValue(SString("Verse"))});
    m_port->PostMessageToSynth(MT::e_sceneSetStartMode, {-1, -1, -1, -1, -1, -1}, {SValue(3), SValue(2)});
    Settle();
    // Selected after the snapshots have settled, because the manager's answer to a snapshot moves
    // the selection as well.
    SelectScene(3);
    Notify(MT::e_sceneChangeCued, 6);
    EXPECT_TRUE(Snapshot("scenes-page.png"));
}

TEST_F(ScenesPageTest, GoldenTheThreeSlotStatesAndBothMarks)
{
    PlayPatterns();
    for (unsigned s : {0u, 2u})
        m_port->PostMessageToSynth(MT::e_sceneSnapshot, {-1, -1, -1, -1, -1, -1}, {SValue(static_cast<int>(s))});
    m_port->PostMessageToSynth(MT::e_sceneSetName, {-1, -1, -1, -1, -1, -1}, {SValue(2), SValue(SString("Drop"))});
    Settle();
    // Scene 1 is selected while empty, between two used ones. Scene 2 then gets the cued mark and
    // scene 0 the activated one, so both marks appear on slots with the used look.
    SelectScene(1);
    Notify(MT::e_sceneChangeCued, 2);
    Notify(MT::e_sceneChangeActivated, 0);
    EXPECT_TRUE(Snapshot("scene-slots.png"));
}

} // namespace
} // namespace TorvaTest
