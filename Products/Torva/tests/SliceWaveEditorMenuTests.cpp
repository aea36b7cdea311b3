// The slice editor's marker menu and its drag-out on the real instrument: the
// menu read and chosen by text (items, dividers, enabled flags, each item's
// change, undo text and undo), the three ways out of it, "Assign to..."
// through the real hub, and a slice dragged from the editor onto a real pad
// tile of the pad panel under its drawn cursor.
#include "SliceEditorTestSupport.h"

#include "AllocationManager.h"
#include "AudioFileMarkers.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CursorUtilities.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "Styles.h"
#include "EditorPad.h"
#include "EditorPads.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "ScriptedDialogs.h"
#include "SliceAnalysis.h"
#include "SliceWaveEditor.h"
#include "VImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace MT = MessageType;

// Scripts mouse input against a slice editor and checks what its marker menu and its drag-out do
// to the slices, the undo list and the pads' layers. Place comes first in each test, because
// Reset, At, Starts and Locks read the file and the editor it makes. Reset then restores a known
// state: four slices, the second locked, and a region from 4000 to 44000. Menu tests right-click a
// marker, pick an item by its text, settle and read the result back. SliceDrags adds the pad page
// and drags slices onto its tiles, and two tests compare drawn pictures with stored ones.
constexpr uint32_t kFrames = 48000;
constexpr uint32_t kRegionStart = 4000;
constexpr uint32_t kRegionEnd = 44000;

class SliceMenus : public TorvaTest::SliceEditorBench
{
protected:
    // Left and top are root coordinates, but the two rows count from the editor's own top, and At
    // adds m_top to them. Row 37 lies in the slice strip and row 150 in the wave area. The 48000
    // frames spread over 600 of the 602 columns, 80 frames each from column 1, so frame 8000 sits
    // at column 101 and frame 24000 at column 301.
    static constexpr int kLeft = 100;
    static constexpr int kTop = 100;
    static constexpr int kWidth = 602;
    static constexpr int kHeight = 245;
    static constexpr int kStripRow = 37;
    static constexpr int kWaveRow = 150;

    // The editor leaves its parent before its reference is dropped, and the bench's own teardown
    // comes last, so the root it was placed on is still there to remove it from. The first test
    // covers a test that stopped before Place made an editor.
    void TearDown() override
    {
        if (m_editor && m_editor->GetParent()) m_editor->GetParent()->RemoveChild(m_editor.get());
        m_editor = nullptr;
        m_file = nullptr;
        SliceEditorBench::TearDown();
    }
    // Builds a new analysis at every call, so an edit made by one table row cannot show up in the
    // next. The second slice is locked to give the lock and delete items one slice that differs
    // from the others.
    static VObjectRef<SliceAnalysis> FourSlices()
    {
        VObjectRef<SliceAnalysis> analysis = SliceAnalysis::NewTyped();
        for (const uint32_t at : {8000u, 16000u, 24000u, 32000u}) analysis->AddSlice(static_cast<int>(at), false, false);
        analysis->GetSlice(1)->m_locked = true;
        return analysis;
    }
    // The default argument is evaluated at each call, which is what makes a plain Reset() start
    // from fresh slices. The event count is zeroed last, so an event sent by the display update
    // would not be counted as the test's own.
    void Reset(VObjectRef<SliceAnalysis> analysis = FourSlices())
    {
        m_file->SetUserSliceAnalysis(analysis);
        m_file->GetRegion().Initialize(kRegionStart, kRegionEnd);
        m_editor->UpdateDisplay(false);
        m_custom = 0;
    }
    // The editor with its top left at the root point.
    // A click train unless a (48000-frame) file is given.
    SliceWaveEditor& Place(int left = kLeft, int top = kTop, const std::string& path = {})
    {
        // At works from these two, so they have to match the rectangle given to Init below.
        m_left = left;
        m_top = top;
        m_file = Load(path.empty() ? WaveTestFiles::ClickTrain("slice-menu-clicks.wav", kFrames, {8000, 16000, 24000, 32000})
                                   : path);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(m_file);
        m_editor = SliceWaveEditor::NewTyped();
        m_editor->SetDelegate(m_torva);
        m_editor->SetZOrder(1000);
        m_editor->Init(78, TRect<int>(left, top, kWidth, kHeight), &Root());
        m_editor->SetAllocationManager(m_torva->GetAllocationManager());
        m_editor->SetAudioFile(m_file);
        m_editor->SetDrawSlices(true);
        // The listener captures the fixture and counts custom events only; Reset puts the count
        // back to 0 before a test acts.
        m_editor->SetListener(CtrlEvent::eCustom, [this](const CtrlEvent&) { ++m_custom; });
        Reset();
        return *m_editor;
    }
    // Turns a frame and an editor row into a root point, with dx to miss the marker's column on
    // purpose. At the default place, At(24000, kStripRow, 3) is x 100 + 301 + 3 = 404 and y 100 +
    // 37 = 137.
    TPoint<int> At(uint32_t frame, int row, int dx = 0) const
    {
        return TPoint<int>(m_left + m_editor->ConvertSamplePositionToX(frame) + dx, m_top + row);
    }
    // Lists the slices in their stored order without sorting them, and gives an empty list when
    // the file has no user analysis. Locks runs through the same indices, so entry i of both
    // describes the same slice.
    std::vector<uint32_t> Starts() const
    {
        std::vector<uint32_t> out;
        const VObjectRef<SliceAnalysis>& a = m_file->GetUserSliceAnalysis();
        for (unsigned i = 0; a && i < a->GetNumberOfSlices(); ++i) out.push_back(a->GetSlice(i)->GetSlicePoint());
        return out;
    }
    std::vector<bool> Locks() const
    {
        std::vector<bool> out;
        const VObjectRef<SliceAnalysis>& a = m_file->GetUserSliceAnalysis();
        for (unsigned i = 0; a && i < a->GetNumberOfSlices(); ++i) out.push_back(a->GetSlice(i)->m_locked);
        return out;
    }
    // The layer's file and range; an empty file for none.
    std::pair<const AudioFile*, std::pair<uint32_t, uint32_t>> LayerRange(int pad, int layer) const
    {
        // Looks in the current engine. No layer gives a null file and the range 0 to 0, so callers
        // can compare or poll without a check of their own.
        const Layer* l = m_torva->GetLayerPtr(m_torva->GetCurrentEngineIndex(), pad, layer);
        if (!l) return {nullptr, {0, 0}};
        return {l->GetAudioFilePtr(), {l->GetStartEndMarkers().GetStartSample(), l->GetStartEndMarkers().GetEndSample()}};
    }

    VObjectRef<AudioFile> m_file;
    VObjectRef<SliceWaveEditor> m_editor;
    int m_left = kLeft;
    int m_top = kTop;
    int m_custom = 0;
};

TEST_F(SliceMenus, TheMarkerMenuListsItsItemsByTheLockAndEachItemChangesTheAnalysisWithItsUndo)
{
    SliceWaveEditor& editor = Place();
    RootDriver& drive = Drive();
    // Auto-allocation has to be off, as "Assign to..." is greyed while it is on and the expected
    // rows below have it enabled.
    m_torva->GetAllocationManager()->SetAutoAllocateState(false);
    using Row = MenuRow;
    // Only the first title depends on the clicked slice, so it is the one parameter. The dividers
    // are the rows with an empty title and a false first flag, and the last flag is set for
    // "Assign to..." alone, the item with submenus.
    const auto rows = [](const char* first) {
        return std::vector<Row>{{first, true, false, false, false},
                                {"Lock all slices", true, false, false, false},
                                {"Unlock all slices", true, false, false, false},
                                {"", false, false, false, false},
                                {"Delete slice", true, false, false, false},
                                {"Delete all slices", true, false, false, false},
                                {"Delete all slices including locked ones", true, false, false, false},
                                {"", false, false, false, false},
                                {"Assign to...", true, false, false, true}};
    };
    // Three columns right of the marker still counts as a hit on it; the next right click tries
    // two columns to the left.
    drive.RightClick(At(24000, kStripRow, 3));
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(Rows(*OpenMenu()), rows("Lock slice"));
    EXPECT_TRUE(editor.IsMenuOpen());
    EXPECT_EQ(editor.GetHoveredSlice(), 2) << "the clicked marker stays hovered";
    // The pointer goes onto the first marker, which would become the hovered one if the menu were
    // closed.
    drive.Move(At(8000, kStripRow));
    EXPECT_EQ(editor.GetHoveredSlice(), 2) << "moves change nothing while the menu is open";
    OpenMenu()->Disappear();
    Settle();
    drive.RightClick(At(16000, kStripRow, -2));
    ASSERT_TRUE(OpenMenu());
    EXPECT_EQ(Rows(*OpenMenu()), rows("Unlock slice")) << "the locked second slice";
    OpenMenu()->Disappear();
    Settle();

    const std::vector<uint32_t> starts = {8000, 16000, 24000, 32000};
    const std::vector<bool> locks = {false, true, false, false};
    // Each row starts from the four default slices. "Delete all slices" clicked on the first
    // marker leaves {16000}, the locked one, while the item that includes locked ones leaves
    // nothing. "Delete slice" on 32000 removes index 3, so three starts and their locks remain,
    // and the undo text counts from 1: "Removed slice 4".
    const struct
    {
        uint32_t marker;
        const char* item;
        std::vector<uint32_t> starts;
        std::vector<bool> locks;
        const char* undo;
    } items[] = {
        {24000, "Lock slice", starts, {false, true, true, false}, "Locked slice 3"},
        {16000, "Unlock slice", starts, {false, false, false, false}, "Unlocked slice 2"},
        {8000, "Lock all slices", starts, {true, true, true, true}, "Locked all slices"},
        {8000, "Unlock all slices", starts, {false, false, false, false}, "Unlocked all slices"},
        {32000, "Delete slice", {8000, 16000, 24000}, {false, true, false}, "Removed slice 4"},
        {8000, "Delete all slices", {16000}, {true}, "Removed all slices"},
        {8000, "Delete all slices including locked ones", {}, {}, "Removed all slices (inc. locked)"},
    };
    for (const auto& item : items)
    {
        SCOPED_TRACE(item.item);
        // Renews the slices and zeroes m_custom, so the single event expected below belongs to
        // this row's item.
        Reset();
        drive.RightClick(At(item.marker, kStripRow));
        ASSERT_TRUE(OpenMenu());
        ChooseByText(item.item);
        Settle();
        // Starts and locks are compared apart, because the lock items leave the starts alone and
        // only the second check can tell them from doing nothing.
        EXPECT_EQ(Starts(), item.starts);
        EXPECT_EQ(Locks(), item.locks);
        EXPECT_EQ(UndoTop(), item.undo);
        EXPECT_EQ(m_custom, 1) << "one custom event";
        // The hover check that follows tells the two delete-all rows from the rest by size: they
        // leave 1 and 0 starts, the others 3 or 4. The index is looked up in the original starts,
        // so the "Delete slice" row on 32000 expects index 3, the marker's place before the
        // deletion.
        EXPECT_FALSE(editor.IsMenuOpen());
        // The deleting-all items reset the indices; the others leave the
        // marker hovered until the pointer moves.
        EXPECT_EQ(editor.GetHoveredSlice(), item.starts.size() < 3 ? -1 : static_cast<int>(
                                                                             std::find(starts.begin(), starts.end(),
                                                                                       item.marker) -
                                                                             starts.begin()));
        // One undo has to restore both starts and locks, also for the items that change several
        // slices at once.
        Undo();
        EXPECT_EQ(Starts(), starts) << "undone";
        EXPECT_EQ(Locks(), locks) << "undone";
    }

    // No marker under the right click: no menu, the click is taken.
    drive.RightClick(At(28000, kStripRow));
    // Frame 28000 is 50 columns from the markers at 24000 and 32000, far outside the reach of
    // either.
    EXPECT_FALSE(OpenMenu());
    EXPECT_FALSE(editor.IsMenuOpen());
}

// The focus-out of a left press outside, Escape and a right press outside
// all close the menu; each time the open flag and the hover go.
TEST_F(SliceMenus, EveryWayOutOfTheMenuClearsTheOpenFlagAndTheHover)
{
    SliceWaveEditor& editor = Place();
    RootDriver& drive = Drive();
    // Each entry closes the menu by itself, and the shared checks follow in the loop. An ASSERT
    // inside one of these lambdas leaves only the lambda, so the checks after w.close() still run
    // and report under the same trace.
    const struct
    {
        const char* way;
        std::function<void()> close;
    } ways[] = {
        {"a left press outside", [&] { drive.Click(TPoint<int>(Root().Width() / 2, Root().Height() / 2)); }},
        // The bench's root takes no keys: Escape as the root hands it to
        // the menu that holds the keyboard.
        {"Escape", [&] { ASSERT_TRUE(OpenMenu()->OnKeyDown(27, 0)); }},
        {"a right press outside", [&] { drive.RightClick(TPoint<int>(Root().Width() / 2, Root().Height() / 2)); }},
    };
    // There is no Reset between the ways. The slices are checked after each one, so a way that
    // changed them would fail in its own pass.
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.way);
        drive.RightClick(At(24000, kStripRow));
        ASSERT_TRUE(OpenMenu());
        // Without the flag set first, the check that it is cleared would prove nothing.
        ASSERT_TRUE(editor.IsMenuOpen());
        w.close();
        Settle();
        // The host's idle runs the toolkit's timers.
        drive.Pump();
        EXPECT_FALSE(OpenMenu());
        EXPECT_FALSE(editor.IsMenuOpen());
        EXPECT_EQ(editor.GetHoveredSlice(), -1);
        EXPECT_EQ(Starts(), (std::vector<uint32_t>{8000, 16000, 24000, 32000})) << "nothing chosen";
    }
}

TEST_F(SliceMenus, AssignToIsGreyedWhileAutoAllocatingAndNamesBanksPadsAndLayers)
{
    Place();
    RootDriver& drive = Drive();
    // The messages and the allocation name the engine by index, so all of them use the current
    // one, the one LayerRange and the editor's menu are tested on.
    const int engine = m_torva->GetCurrentEngineIndex();
    m_torva->GetAllocationManager()->SetAutoAllocateState(true);
    drive.RightClick(At(24000, kStripRow));
    ASSERT_TRUE(OpenMenu());
    EXPECT_FALSE(ItemNamed(*OpenMenu(), "Assign to...")->IsEnabled());
    OpenMenu()->Disappear();
    Settle();

    // A named pad and a named layer.
    m_torva->SendMessageToSynth(MT::e_setPadName, engine, 17, -1, -1, -1, -1,
                                VFoundation::SValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Snare").get()),
                                VFoundation::SValue(0), VFoundation::SValue(0));
    // Pad index 0, layer index 1: the second layer of "Pad 1". It has to exist before it can be
    // given a name, which is why the name message waits for the ASSERT on the layer below.
    m_torva->GetAllocationManager()->DoAllocateAudioFile(m_file, AudioFileMarkers(m_file.get()), engine, 0, 1, false,
                                                         false, false, false);
    Settle();
    ASSERT_NE(m_torva->GetLayerPtr(engine, 0, 1), nullptr);
    m_torva->SendMessageToSynth(MT::e_setLayerName, engine, 0, 1, -1, -1, -1,
                                VFoundation::SValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Ghost").get()),
                                VFoundation::SValue(0), VFoundation::SValue(0));
    Settle();
    // The menu is opened again after the switch; the one opened earlier showed the item greyed.
    m_torva->GetAllocationManager()->SetAutoAllocateState(false);
    drive.RightClick(At(24000, kStripRow));
    ASSERT_TRUE(OpenMenu());
    ASSERT_TRUE(ItemNamed(*OpenMenu(), "Assign to...")->IsEnabled());
    VCtrl::CtrlOptionMenu* assign = SubmenuNamed(*OpenMenu(), "Assign to...");
    ASSERT_NE(assign, nullptr);
    // The 64 pads are split into four banks of 16. Pad index 17 was named above: 17 / 16 gives
    // bank 1, "Bank B", and 17 % 16 gives item 1. The last item of "Bank D" is 3 * 16 + 15, index
    // 63, shown as "Pad 64".
    EXPECT_EQ(Titles(*assign), (std::vector<std::string>{"Bank A", "Bank B", "Bank C", "Bank D"}));
    VCtrl::CtrlOptionMenu* bankA = SubmenuNamed(*assign, "Bank A");
    VCtrl::CtrlOptionMenu* bankB = SubmenuNamed(*assign, "Bank B");
    VCtrl::CtrlOptionMenu* bankD = SubmenuNamed(*assign, "Bank D");
    ASSERT_TRUE(bankA && bankB && bankD);
    ASSERT_EQ(bankA->Count(), 16u);
    EXPECT_EQ(Title(*bankA->GetItem(0)), "Pad 1");
    EXPECT_EQ(Title(*bankA->GetItem(15)), "Pad 16");
    EXPECT_EQ(Title(*bankB->GetItem(1)), "Snare") << "pad 18 by its name";
    EXPECT_EQ(Title(*bankD->GetItem(15)), "Pad 64");
    VCtrl::CtrlOptionMenu* pad1 = SubmenuNamed(*bankA, "Pad 1");
    ASSERT_NE(pad1, nullptr);
    // A layer without a name is listed by its number, so "Ghost" stands at index 1 in the place of
    // "Layer 2".
    EXPECT_EQ(Titles(*pad1), (std::vector<std::string>{"Layer 1", "Ghost", "Layer 3", "Layer 4", "Layer 5", "Layer 6",
                                                       "Layer 7", "Layer 8"}));
    OpenMenu()->Disappear();
}

// Choosing a layer of a pad hands the slice's exact range to the hub; the
// model's layer plays it once the audio side applied it (the last slice up
// to the region's end). No undo entry of the editor's own, no event.
TEST_F(SliceMenus, AssigningASliceAllocatesItsRangeIntoTheChosenLayerThroughTheHub)
{
    Place();
    RootDriver& drive = Drive();
    m_torva->GetAllocationManager()->SetAutoAllocateState(false);
    // The texts count from 1 and the indices from 0, so "Pad 5" is padIndex 4 and "Layer 2" is
    // layerIndex 1. The second row takes the last slice, which has no following start and so ends
    // at 44000, the region's end, and not at the file's 48000.
    const struct
    {
        uint32_t marker;
        const char* pad;
        const char* layer;
        int padIndex;
        int layerIndex;
        std::pair<uint32_t, uint32_t> range;
    } rows[] = {
        {24000, "Pad 5", "Layer 2", 4, 1, {24000, 32000}},
        {32000, "Pad 20", "Layer 1", 19, 0, {32000, kRegionEnd}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pad);
        drive.RightClick(At(row.marker, kStripRow));
        ASSERT_TRUE(OpenMenu());
        VCtrl::CtrlOptionMenu* assign = SubmenuNamed(*OpenMenu(), "Assign to...");
        ASSERT_NE(assign, nullptr);
        // Index 19 is past the first 16 pads, so "Pad 20" is looked up in "Bank B". Two banks are
        // enough for the rows here.
        VCtrl::CtrlOptionMenu* bank = SubmenuNamed(*assign, row.padIndex < 16 ? "Bank A" : "Bank B");
        ASSERT_NE(bank, nullptr);
        VCtrl::CtrlOptionMenu* pad = SubmenuNamed(*bank, row.pad);
        ASSERT_NE(pad, nullptr);
        // Zeroed just before the choice, so the check below counts nothing from opening the menu.
        m_custom = 0;
        Choose(ItemNamed(*pad, row.layer));
        // The allocation arrives later through the audio side, so the layer is polled for at most
        // four rounds and the loop ends as soon as it holds a file. A layer that stays empty fails
        // at the comparison below and does not hang the test.
        for (int i = 0; i < 4 && !LayerRange(row.padIndex, row.layerIndex).first; ++i) Settle();
        Settle();
        const auto got = LayerRange(row.padIndex, row.layerIndex);
        EXPECT_EQ(got.first, m_file.get());
        EXPECT_EQ(got.second, row.range);
        EXPECT_EQ(m_custom, 0) << "no event of the editor's";
        // The newest undo entry comes from loading the layer, so it is matched by the word
        // "Loaded"; its full text is printed on a failure.
        EXPECT_NE(UndoTop().find("Loaded"), std::string::npos) << UndoTop();
        EXPECT_FALSE(m_editor->IsMenuOpen());
    }
}

// --- Drag-out onto the pad panel

class SliceDrags : public SliceMenus
{
protected:
    void SetUp() override
    {
        SliceMenus::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the pad page is opened.
        if (HasFatalFailure()) return;
        m_pads = OpenPadPage();
        ASSERT_NE(m_pads, nullptr);
    }
    // The centre of a pad tile in root coordinates.
    TPoint<int> OnTile(unsigned i) const
    {
        // Half the tile's size added to its absolute offset, so the drop lands well inside the
        // tile.
        const EditorPad& t = *m_pads->GetPad(i);
        const TPoint<int> o = t.AbsoluteOffset();
        return {o.x + t.Width() / 2, o.y + t.Height() / 2};
    }
    // A press on the slice in the wave area, past the drag threshold, over
    // the target, released there.
    void DragSlice(uint32_t frame, const TPoint<int>& to, int modifiers = 0)
    {
        RootDriver& drive = Drive();
        // Set at each drag, so the helper does not depend on the tool a test used before.
        m_editor->SetSliceTool(SliceWaveEditor::kSliceToolDrag);
        const TPoint<int> from = At(frame, kWaveRow);
        drive.Move(from);
        drive.Press(from);
        // Eight columns to the side pass the threshold that turns a press into a drag while
        // staying in the wave area. The next move goes halfway to the target, so the drag sees a
        // path and not a single jump.
        drive.Move(TPoint<int>(from.x + 8, from.y));
        drive.Move(TPoint<int>((from.x + to.x) / 2, (from.y + to.y) / 2));
        // The modifier goes down after the drag has begun and comes up after the release, so the
        // press is a plain one and the drop is what sees the key.
        drive.Hold(modifiers);
        drive.Move(to);
        drive.Release(to);
        drive.Hold(0);
        // Dropping hands the slice to the audio side; the rounds give the new layer time to appear
        // before a test reads it.
        for (int i = 0; i < 3; ++i) Settle();
    }
    // The right and bottom edges are outside: an editor at x 100 and 602 wide covers columns 100
    // to 701. Tests use it to make sure that a drop on a tile is not a drop on the editor itself.
    bool Covers(const TPoint<int>& p) const
    {
        const TRect<int> r = m_editor->AbsRect();
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    }
    // Fills a layer with the second file, so it can be told from one filled by a drag. It does not
    // settle, which lets a test queue several loads and settle once; m_other has to be loaded
    // first.
    void LoadLayer(int pad, int layer)
    {
        m_torva->GetAllocationManager()->DoAllocateAudioFile(m_other, AudioFileMarkers(m_other.get()),
                                                             m_torva->GetCurrentEngineIndex(), pad, layer, false, false,
                                                             false, false);
    }

    EditorPads* m_pads = nullptr;
    VObjectRef<AudioFile> m_other;
};

TEST_F(SliceDrags, ASliceDroppedOnAPadTileFillsItsFirstLayerOrWithOptionItsFirstFreeOne)
{
    // Below the pads, so every tile stays reachable.
    Place(100, 600);
    m_other = Load(WaveTestFiles::Silence("slice-drag-other.wav", 4800));
    // Tile 2 is pad index 2, counted from 0, and the same number is used to read its layers.
    const unsigned target = 2;
    const TPoint<int> tile = OnTile(target);
    ASSERT_FALSE(Covers(tile)) << "the editor covers the tile";

    // Without option: the first layer, exactly the third slice's range.
    DragSlice(27000, tile);
    // Frame 27000 lies in the third slice, 24000 to 32000. The file and both ends are compared in
    // one pair, so a range from the wrong file would fail too.
    EXPECT_EQ(LayerRange(target, 0), (std::pair<const AudioFile*, std::pair<uint32_t, uint32_t>>{
                                         m_file.get(), {24000, 32000}}));
    EXPECT_EQ(m_editor->GetHighlightedSlice(), -1);
    EXPECT_FALSE(m_editor->IsShowingHighlight());
    EXPECT_FALSE(m_editor->IsButtonHeld());

    // With option: the first layer without a valid waveform (0 and 1 hold one).
    LoadLayer(static_cast<int>(target), 1);
    Settle();
    // Layer 0 holds the dropped slice and layer 1 the other file, so the first free one is layer
    // 2. Frame 36000 lies in the last slice, which ends with the region.
    DragSlice(36000, tile, CtrlEvent::kOption);
    EXPECT_EQ(LayerRange(target, 2).first, m_file.get());
    EXPECT_EQ(LayerRange(target, 2).second, (std::pair<uint32_t, uint32_t>{32000, kRegionEnd})) << "the last slice";
    EXPECT_EQ(LayerRange(target, 1).first, m_other.get()) << "untouched";

    // Eight loaded layers: the alert and no change.
    for (int k = 3; k < 8; ++k) LoadLayer(static_cast<int>(target), k);
    Settle();
    // Takes the alert in place of a real dialog, so it has to exist before the drag that raises
    // it.
    VCtrl::ScriptedDialogs dialogs;
    DragSlice(10000, tile, CtrlEvent::kOption);
    Settle();
    // Layers 0 to 2 were filled above and 3 to 7 by the loop, which makes eight and leaves no free
    // one for this drop.
    const std::vector<VCtrl::ScriptedDialogs::Call> alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "No available layers on selected pad!");
    for (int k = 3; k < 8; ++k) EXPECT_EQ(LayerRange(target, k).first, m_other.get()) << k;
    EXPECT_EQ(m_editor->GetHighlightedSlice(), -1);
}

TEST_F(SliceDrags, ADropBesideThePadsAllocatesNothingAndAFileWithoutSlicesDropsWhole)
{
    Place(100, 600);
    const unsigned target = 5;
    const TPoint<int> tile = OnTile(target);
    ASSERT_FALSE(Covers(tile));
    // Kept for comparison, so the check does not depend on what the instrument has on that pad at
    // the start.
    const auto before = LayerRange(target, 0);
    // The editor's bottom edge is at 600 + 245 = 845, so the release at y 865 is 20 pixels below
    // it and on no tile.
    DragSlice(27000, TPoint<int>(m_left + 300, m_top + kHeight + 20));
    EXPECT_EQ(LayerRange(target, 0), before);
    EXPECT_EQ(m_editor->GetHighlightedSlice(), -1) << "the pick is cleared";
    EXPECT_FALSE(m_editor->IsShowingHighlight());

    // No slices: the whole file, whatever the region.
    Reset(SliceAnalysis::NewTyped());
    // With no slices the range is 0 to 48000, although Reset has set the region to 4000 to 44000.
    DragSlice(27000, tile);
    EXPECT_EQ(LayerRange(target, 0), (std::pair<const AudioFile*, std::pair<uint32_t, uint32_t>>{
                                         m_file.get(), {0, kFrames}}));
}

// The cursor of a slice: its columns wide, the hotspot where the pointer
// holds the slice, the waveform at the drag opacity with the arrow; the
// whole file without slices gets a cursor too.
TEST_F(SliceMenus, TheDragCursorIsTheSlicesColumnsAtTheDragOpacityWithTheArrowAtThePointer)
{
    SliceWaveEditor& editor = Place();
    RootDriver& drive = Drive();
    editor.SetSliceTool(SliceWaveEditor::kSliceToolDrag);
    const TPoint<int> grab = At(27000, kWaveRow);
    drive.Move(grab);
    drive.Press(grab);
    drive.Move(TPoint<int>(grab.x + 8, grab.y));
    ASSERT_TRUE(editor.IsShowingHighlight()) << "the drag started";
    EXPECT_EQ(editor.GetHighlightedSlice(), 2);
    const VObjectRef<VCtrl::VImage>& image = editor.GetDragCursorImage();
    ASSERT_TRUE(image);
    // The slice's edges in editor columns: 301 and 401 at 80 frames a column, so the image is 100
    // wide. Its height is the whole editor's, strips included.
    const int a = editor.ConvertSamplePositionToX(24000);
    const int b = editor.ConvertSamplePositionToX(32000);
    EXPECT_EQ(static_cast<int>(image->GetWidth()), b - a);
    EXPECT_EQ(static_cast<int>(image->GetHeight()), kHeight);
    // The last move point, in the slice's own columns.
    const TPoint<int> hot = editor.GetDragCursorHotSpot();
    // The pointer's last editor column minus the slice's first gives its place within the image:
    // about 338 + 8 - 301 = 45. The row needs only the editor's top taken off, which leaves 150.
    EXPECT_EQ(hot.x, grab.x + 8 - m_left - a);
    EXPECT_EQ(hot.y, grab.y - m_top);
    ASSERT_NE(editor.GetDragCursor(&editor, nullptr), nullptr);
    // Away from the arrow, the waveform's background at the drag opacity.
    const uint32_t argb = image->GetPixel(static_cast<unsigned>(b - a - 3), static_cast<unsigned>(kHeight - 4));
    // The top byte of the pixel is its alpha. 0.65 * 255 is 165.75, and the tolerance of 3 leaves
    // room for rounding when the image is drawn.
    EXPECT_NEAR(static_cast<double>(argb >> 24), 0.65 * 255.0, 3.0);
    // The arrow's tip at the hotspot is opaque.
    EXPECT_EQ(image->GetPixel(static_cast<unsigned>(hot.x + 1), static_cast<unsigned>(hot.y + 2)) >> 24, 255u);
    // Row 450 of an editor 245 high, so the drag ends outside it and is over before the slices are
    // replaced.
    drive.Release(TPoint<int>(grab.x + 8, grab.y + 300));
    Settle();

    // The whole file: a cursor from the visible whole-file columns.
    Reset(SliceAnalysis::NewTyped());
    drive.Move(grab);
    drive.Press(grab);
    drive.Move(TPoint<int>(grab.x + 8, grab.y));
    // The pick is -2 for the whole file, as distinct from -1 for no pick and 0 or more for a
    // slice.
    EXPECT_EQ(editor.GetHighlightedSlice(), -2);
    ASSERT_TRUE(editor.GetDragCursorImage());
    EXPECT_NE(editor.GetDragCursor(&editor, nullptr), nullptr);
    drive.Release(TPoint<int>(grab.x + 8, grab.y + 300));
}

// --- The pictures

// The editor and, when open, the root's menu over it, as the root draws
// them, on the editor's own ground.
VObjectRef<VCtrl::VImage> DrawEditorWithMenu(VCtrl::Ctrl& editor, VCtrl::CtrlOptionMenu* menu, int width, int height,
                                             float scale)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    // An empty reference tells the caller that drawing could not start; the golden test asserts on
    // it.
    if (!offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), scale, 0, 0)) return {};
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    // Both update rectangles cover the whole picture, so the part of the menu that reaches beyond
    // the editor is painted as well.
    g.SetAbsoluteUpdateRect({0, 0, width, height});
    g.SetLocalUpdateRect({0, 0, width, height});
    g.DrawRectSolid(TRect<int>(0, 0, width, height), Styles::GetNamedColour(SString("PanelDark")));
    editor.Draw(g);
    if (menu)
    {
        // The editor is drawn at the picture's origin, so the menu needs its position relative to
        // the editor: a menu at root x 405 over an editor at 100 is drawn at 305. The offset is
        // set back to 0 afterwards.
        const TPoint<int> e = editor.AbsoluteOffset();
        const TPoint<int> m = menu->AbsoluteOffset();
        g.SetOffset(m.x - e.x, m.y - e.y);
        menu->Draw(g);
        g.SetOffset(0, 0);
    }
    return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
}

TEST_F(SliceMenus, TheSliceMenuOverTheEditorWithAssignEnabledAtScalesOneAndTwoGolden)
{
    // The drum loop gives the picture a real waveform. Reset still lays the four default slices
    // over it, so the marker at 24000 is there to click.
    SliceWaveEditor& editor = Place(kLeft, kTop, WaveTestFiles::StereoDrumLoop("slice-menu-loop.wav"));
    m_torva->GetAllocationManager()->SetAutoAllocateState(false);
    Drive().RightClick(At(24000, kStripRow));
    ASSERT_TRUE(OpenMenu());
    ASSERT_TRUE(ItemNamed(*OpenMenu(), "Assign to...")->IsEnabled());
    const TPoint<int> e = editor.AbsoluteOffset();
    const TPoint<int> m = OpenMenu()->AbsoluteOffset();
    // The picture grows when the menu hangs over the editor's right or bottom edge, with 4 pixels
    // to spare. A menu starting at column 400 and 250 wide would need 654 columns and not 602.
    const int width = std::max(kWidth, m.x - e.x + OpenMenu()->Width() + 4);
    const int height = std::max(kHeight, m.y - e.y + OpenMenu()->Height() + 4);
    // The same open menu is drawn at both scales, so the two pictures differ in resolution and not
    // in state.
    for (const float scale : {1.0f, 2.0f})
    {
        const VObjectRef<VCtrl::VImage> picture = DrawEditorWithMenu(editor, OpenMenu().get(), width, height, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "slice-menu.png" : "slice-menu@2x.png"));
    }
    OpenMenu()->Disappear();
}

// The cursor is made at the scale of a cursor (1), so it has one picture.
TEST_F(SliceMenus, TheDragCursorOfTheThirdSliceGolden)
{
    SliceWaveEditor& editor = Place(kLeft, kTop, WaveTestFiles::StereoDrumLoop("slice-cursor-loop.wav"));
    RootDriver& drive = Drive();
    editor.SetSliceTool(SliceWaveEditor::kSliceToolDrag);
    const TPoint<int> grab = At(27000, kWaveRow);
    drive.Move(grab);
    drive.Press(grab);
    drive.Move(TPoint<int>(grab.x + 8, grab.y));
    // The image exists once the 8-column move has started the drag, so it is read before the
    // release.
    ASSERT_TRUE(editor.GetDragCursorImage());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*editor.GetDragCursorImage(), TORVA_GOLDEN_DIR, "slice-drag-cursor.png"));
    drive.Release(TPoint<int>(grab.x + 8, grab.y + 300));
}

} // namespace
