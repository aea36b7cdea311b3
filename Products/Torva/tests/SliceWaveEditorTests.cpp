// The slicer's waveform on the real instrument: a Python click train loaded
// by the instrument's file manager, a user analysis of four slices, the
// editor on top of the editor's root driven through the RootDriver. Every
// tool by modifiers and zone gives its analysis, its undo entry and its
// events; undo and redo through the real manager give the analysis back.
// Moves, lock painting, zero-crossing snaps, region drags (the clamp that
// keeps the region from inverting), previews through the real hub, the
// overlay and the peak text.
#include "SliceEditorTestSupport.h"

#include "AllocationManager.h"
#include "AudioFileAllocationMessage.h"
#include "AudioFileMarkers.h"
#include "CtrlEvent.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "OffscreenGraphicsContext.h"
#include "ICtrlListener.h"
#include "Layer.h"
#include "MessageType.h"
#include "Options.h"
#include "RecordingGraphicsContext.h"
#include "SliceAnalysis.h"
#include "SliceWaveEditor.h"
#include "ToolTipProviders.h"
#include "VColour.h"
#include "WaveDisplayZoomSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VCtrl::TestSupport::CallsNamed;
using VCtrl::TestSupport::RecordedCall;
namespace MT = MessageType;

// Drives the slice editor with the mouse and checks its slices, region, undo entries, events,
// previews and drawing. SliceWaveEditors places one editor over a 48000-frame file, and Reset
// gives it four slices, the second locked, and a region inside the file. Tests turn frames into
// root points with At and back with FrameAt, act through the RootDriver, then read Now, Region and
// the event log. PreviewSpy listens to the preview messages on the audio side. SlicePicture is a
// separate fixture that poses an editor without the mouse and compares its drawing with stored
// pictures.
constexpr uint32_t kFrames = 48000;
constexpr uint32_t kRegionStart = 4000;
constexpr uint32_t kRegionEnd = 44000;
constexpr int kValueChanged = CtrlEvent::eValueChanged;
constexpr int kCustom = CtrlEvent::eCustom;
constexpr int kRegionMoved = SliceWaveEditor::kRegionMovedEvent;

// The events the slicer page listens to, and the button events, in order.
class EventLog : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& event) override
    {
        // The log is registered for every event, so the ones the tests compare are picked out
        // here, in the order they arrive.
        const int id = static_cast<int>(event.GetEventID());
        if (id == CtrlEvent::eMouseLButtonDown || id == CtrlEvent::eMouseLButtonUp || id == kValueChanged ||
            id == kCustom || id == kRegionMoved)
            all.push_back(id);
    }
    // Without the button events.
    std::vector<int> Edits() const
    {
        // The editing events are compared apart from the button events, which arrive twice for
        // each press and release and would clutter every table row.
        std::vector<int> out;
        for (int id : all)
            if (id != CtrlEvent::eMouseLButtonDown && id != CtrlEvent::eMouseLButtonUp) out.push_back(id);
        return out;
    }
    std::vector<int> all;
};

// The preview messages as the audio side receives them, before the
// instrument's own handler empties them.
class PreviewSpy : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override
    {
        // The handler is registered for the whole message class, so other kinds of allocation
        // message come through here too. The type is checked before the cast is relied on.
        if (!message || message->GetMessageType() != MT::e_previewVoice) return;
        // The sample numbers are copied out at once, as the message's regions are emptied later.
        // The two lists grow together, so entry i of both belongs to the same preview.
        auto& allocation = *static_cast<AudioFileAllocationMessage*>(message);
        ranges.emplace_back(allocation.GetFileRegion().GetStartSample(), allocation.GetFileRegion().GetEndSample());
        seconds.emplace_back(allocation.GetSecondRegion().GetStartSample(),
                             allocation.GetSecondRegion().GetEndSample());
    }
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    std::vector<std::pair<uint32_t, uint32_t>> seconds;
};

// The state of an analysis as plain values: entry i of starts and of locks is the same slice, so
// both lists have the same length. The defaulted comparison checks both, and order matters, which
// lets a test tell a sorted analysis from an unsorted one.
struct Slices
{
    std::vector<uint32_t> starts;
    std::vector<bool> locks;
    bool operator==(const Slices&) const = default;
};

// GoogleTest prints a failed comparison through this. The default slices read "8000 16000L 24000
// 32000 ", with L for a locked one.
std::ostream& operator<<(std::ostream& out, const Slices& s)
{
    for (size_t i = 0; i < s.starts.size(); ++i) out << s.starts[i] << (s.locks[i] ? "L " : " ");
    return out;
}

class SliceWaveEditors : public TorvaTest::SliceEditorBench
{
protected:
    static constexpr int kLeft = 100;
    static constexpr int kTop = 100;
    // 600 columns of 80 frames: column 1 is frame 0.
    static constexpr int kWidth = 602;
    static constexpr int kHeight = 245;
    // These rows already include kTop, so At adds only kLeft. Taken from the editor's top they are
    // 22 in the marker strip (15 to 30), 37 in the slice strip (30 to 45) and 150 in the wave area
    // below.
    static constexpr int kMarkerRow = kTop + 22;
    static constexpr int kStripRow = kTop + 37;
    static constexpr int kWaveRow = kTop + 150;

    void TearDown() override
    {
        // The handler list belongs to the port and holds a pointer to this fixture's spy, so the
        // spy is taken out while the list still exists, before the bench is torn down. The event
        // log is unhooked from the editor for the same reason.
        if (m_spyList) std::erase(*m_spyList, &m_spy);
        if (m_editor) m_editor->RemoveListener(&m_events);
        if (m_editor && m_editor->GetParent()) m_editor->GetParent()->RemoveChild(m_editor.get());
        m_editor = nullptr;
        m_file = nullptr;
        SliceEditorBench::TearDown();
    }

    // Four slices, the second locked, the region inside the file.
    static VObjectRef<SliceAnalysis> FourSlices()
    {
        VObjectRef<SliceAnalysis> analysis = SliceAnalysis::NewTyped();
        for (const uint32_t at : {8000u, 16000u, 24000u, 32000u}) analysis->AddSlice(static_cast<int>(at), false, false);
        analysis->GetSlice(1)->m_locked = true;
        return analysis;
    }
    void Reset(VObjectRef<SliceAnalysis> analysis = FourSlices())
    {
        // The undo history is not cleared here, so tests that count entries note the count after
        // Reset and compare against it.
        m_file->SetUserSliceAnalysis(analysis);
        m_file->GetRegion().Initialize(kRegionStart, kRegionEnd);
        m_editor->UpdateDisplay(false);
        // Cleared last, so nothing sent by the display update is taken for an event of the test.
        m_events.all.clear();
    }
    SliceWaveEditor& Place(const std::string& path = {})
    {
        // Clicks lie at the same four frames as the default slices, so the markers stand on the
        // clicks.
        m_file = Load(path.empty() ? WaveTestFiles::ClickTrain("slice-clicks.wav", kFrames, {8000, 16000, 24000, 32000})
                                   : path);
        EXPECT_TRUE(m_file);
        m_editor = SliceWaveEditor::NewTyped();
        m_editor->SetDelegate(m_torva);
        m_editor->SetZOrder(1000);
        m_editor->Init(78, TRect<int>(kLeft, kTop, kWidth, kHeight), &Root());
        m_editor->SetAllocationManager(m_torva->GetAllocationManager());
        m_editor->SetAudioFile(m_file);
        m_editor->SetDrawSlices(true);
        // The mask has all bits set, so the log hears every event and does its own filtering.
        m_editor->AddListener(&m_events, ~0ull);
        Reset();
        return *m_editor;
    }
    // Root point of the frame's column on that row.
    TPoint<int> At(uint32_t frame, int row, int dx = 0) const
    {
        // The point falls on a whole column, so a frame that is no multiple of 80 does not come
        // back unchanged from FrameAt. Expected values are therefore taken from FrameAt of the
        // clicked point and not from the frame asked for.
        return TPoint<int>(kLeft + m_editor->ConvertSamplePositionToX(frame) + dx, row);
    }
    // The frame a click at the root point lands on.
    uint32_t FrameAt(const TPoint<int>& p) const { return m_editor->ConvertXToSamplePosition(p.x - kLeft); }
    Slices Now() const
    {
        Slices out;
        const VObjectRef<SliceAnalysis>& analysis = m_file->GetUserSliceAnalysis();
        // The order is the stored one, which is what shows that a slice being moved has not been
        // sorted yet. A file without an analysis gives two empty lists.
        for (unsigned i = 0; analysis && i < analysis->GetNumberOfSlices(); ++i)
        {
            out.starts.push_back(analysis->GetSlice(i)->GetSlicePoint());
            out.locks.push_back(analysis->GetSlice(i)->m_locked);
        }
        return out;
    }
    std::pair<uint32_t, uint32_t> Region() const
    {
        return {m_file->GetRegion().GetStartSample(), m_file->GetRegion().GetEndSample()};
    }
    // Takes the handle's position from the display as it stands, so it has to be called again
    // after the region changes.
    TPoint<int> Handle(WaveDisplay::EDraggableElements element) const
    {
        return TPoint<int>(kLeft + m_editor->ConvertSamplePositionToX(
                                       static_cast<unsigned>(m_editor->GetStartPositionOfMarker(element))),
                           kMarkerRow);
    }
    void SpyOnPreviews()
    {
        // Registering creates the list if there is none, and the list is then fetched so the spy
        // can be moved within it.
        m_port->RegisterHandler(AudioFileAllocationMessage::TheClass(), &m_spy, m_port->SynthHandlers());
        m_spyList = m_port->SynthHandlers().Find(AudioFileAllocationMessage::TheClass());
        // First, so it reads the regions before the instrument empties them.
        std::erase(*m_spyList, &m_spy);
        // Moved from wherever registering put it to the front; erasing it first keeps it from
        // being in the list twice and hearing each message double.
        m_spyList->insert(m_spyList->begin(), &m_spy);
    }

    VObjectRef<AudioFile> m_file;
    VObjectRef<SliceWaveEditor> m_editor;
    EventLog m_events;
    PreviewSpy m_spy;
    // Null until SpyOnPreviews has run, which is how TearDown knows whether there is anything to
    // undo.
    VMessaging::HandlerList* m_spyList = nullptr;
};

TEST_F(SliceWaveEditors, IsMadeByNameUnderTheLayerWaveformWithItsStripAndStartingValues)
{
    // Looking the class up by its name string checks that it is registered under that name and can
    // be made without naming the C++ type.
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("SliceWaveEditor");
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->Parent()->Name(), "LayerWaveDisplay");
    VObjectRef<VFoundation::VObject> made = cls->NewInstance();
    ASSERT_TRUE(made && made->IsKindOfClass(SliceWaveEditor::TheClass()));

    // A second instance, never given a file or a parent, shows the values set by construction
    // alone; Place would already have changed several of them.
    const VObjectRef<SliceWaveEditor> fresh = SliceWaveEditor::NewTyped();
    EXPECT_EQ(fresh->GetLoadingState(), SliceWaveEditor::kWaveReady);
    EXPECT_EQ(fresh->GetSliceTool(), SliceWaveEditor::kSliceToolPen);
    EXPECT_FALSE(fresh->IsDrawingSlices());
    EXPECT_FALSE(fresh->AreStartAndEndMarkersShown()) << "hidden until a file comes";
    EXPECT_EQ(fresh->GetHighlightedSlice(), -1);
    EXPECT_EQ(fresh->GetInsertLine(), -1);
    EXPECT_EQ(fresh->GetMarkerLineColour(), VCtrl::SColour(0, 0, 0, 255));
    EXPECT_EQ(fresh->GetHighlightColour(), VCtrl::SColour(VCtrl::VColour::White()).GetAlphaCopy(0.5f));
    EXPECT_EQ(fresh->GetBorderColour(), VCtrl::SColour(VCtrl::VColour::StandardControlBorder()));
    // The casts matter: a base class may sit at another address within the object, so the editor's
    // pointer has to be converted to the interface before the two are compared.
    EXPECT_EQ(fresh->GetDisplayListener(), static_cast<IWaveDisplayListener*>(fresh.get()));
    EXPECT_EQ(fresh->GetToolTipProvider(), static_cast<VCtrl::ICtrlToolTipProvider*>(fresh.get()));
    EXPECT_EQ(fresh->GetCtrl(), fresh.get());

    const struct
    {
        SliceWaveEditor::EWaveLoadingState state;
        const char* text;
    } texts[] = {{SliceWaveEditor::kWaveLoading, "Audio File Loading..."},
                 {SliceWaveEditor::kWaveSlicing, "Slicing audio file..."},
                 {SliceWaveEditor::kWaveClassifying, "Classifying audio file..."},
                 {SliceWaveEditor::kWaveExtractingPattern, "Extracting pattern data..."},
                 {SliceWaveEditor::kWaveAllocating, "Allocating audio file..."}};
    for (const auto& t : texts) EXPECT_STREQ(SliceWaveEditor::LoadingText(t.state), t.text);
    EXPECT_EQ(SliceWaveEditor::LoadingText(SliceWaveEditor::kWaveReady), nullptr);
    // The cursor names do not all follow the tools: the lock tool uses the one called "Preview".
    EXPECT_STREQ(SliceWaveEditor::CursorName(SliceWaveEditor::kSliceToolPen), "Pen");
    EXPECT_STREQ(SliceWaveEditor::CursorName(SliceWaveEditor::kSliceToolDelete), "Delete");
    EXPECT_STREQ(SliceWaveEditor::CursorName(SliceWaveEditor::kSliceToolLock), "Preview");
    EXPECT_STREQ(SliceWaveEditor::CursorName(SliceWaveEditor::kSliceToolDrag), "DragAudio");

    SliceWaveEditor& editor = Place();
    // Three strips of 15 rows stand over the wave area: timeline at 0, marker strip at 15, slice
    // strip at 30. The wave area starts at 45 and has 245 - 45 = 200 rows.
    EXPECT_EQ(editor.GetTimelineRect(), TRect<int>(0, 0, kWidth, 15));
    EXPECT_EQ(editor.GetMarkerStripRect(), TRect<int>(0, 15, kWidth, 15));
    EXPECT_EQ(editor.GetSliceStripRect(), TRect<int>(0, 30, kWidth, 15));
    EXPECT_EQ(editor.GetWaveAreaRect(), TRect<int>(0, 45, kWidth, kHeight - 45));
    EXPECT_EQ(editor.GetLanesScrollView()->GetRect(), editor.GetWaveAreaRect()) << "the lanes start under the strip";
    EXPECT_TRUE(editor.AreStartAndEndMarkersShown());
    EXPECT_EQ(editor.GetStartMarker(), kRegionStart) << "the region, not the whole file";
    EXPECT_EQ(editor.GetEndMarker(), kRegionEnd);
    EXPECT_FALSE(editor.AreLoopMarkersShown());
    // Started at 7 and true, so the checks below can tell values that were written from values
    // left alone, although the call returns false.
    int a = 7, b = 7, c = 7, d = 7;
    bool loop = true;
    EXPECT_FALSE(editor.GetStartAndEndPositions(a, b, c, d, loop));
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>(4, 0));
    EXPECT_FALSE(loop);

    // The tempo of the master analysis, 120 without one.
    EXPECT_EQ(editor.GetTempo(), 120.0);
    VObjectRef<SliceAnalysis> master = SliceAnalysis::NewTyped();
    // 96.5 has an exact binary form, so the float compares equal to the double 96.5 without a
    // tolerance.
    master->GetMetaData().m_tempo = 96.5f;
    m_file->SetMasterSliceAnalysis(master);
    EXPECT_EQ(editor.GetTempo(), 96.5);

    // A new file shows its own region at once.
    const VObjectRef<AudioFile> other = Load(WaveTestFiles::Silence("slice-silence.wav", 24000));
    // The region is set before the file is handed over, as the test wants it shown with no display
    // update in between. The file has no master analysis, so the tempo falls back to 120.
    other->GetRegion().Initialize(1000, 20000);
    editor.SetAudioFile(other);
    EXPECT_EQ(editor.GetStartMarker(), 1000u);
    EXPECT_EQ(editor.GetEndMarker(), 20000u);
    EXPECT_EQ(editor.GetTempo(), 120.0);
}

// One table over tool x modifiers x zone: the analysis after, the newest
// undo description and the editing events in order; undo gives the
// analysis back and redo the edit again.
TEST_F(SliceWaveEditors, EveryToolByModifiersAndZoneEditsTheAnalysisRecordsItsUndoAndTellsItsEvents)
{
    SliceWaveEditor& editor = Place();
    RootDriver& drive = Drive();
    using T = SliceWaveEditor::ESliceTool;
    enum Zone
    {
        kStripOnMarker3, // within 5 pixels of the third marker, in the slice strip
        kStripOffMarkers,
        kWaveBeforeRegion,
        kWaveBeforeFirstSlice, // in the region, before the first slice
        kWaveInSlice2,
        kWaveInSlice3,
        kWaveOnMarker3Line,
    };
    // Frame 6000 lies between the region start 4000 and the first slice 8000, and 2000 lies before
    // the region: the tools treat the two differently. The strip point is 4 columns off marker 3,
    // inside its reach of 5.
    const auto point = [&](Zone zone) {
        switch (zone)
        {
        case kStripOnMarker3: return At(24000, kStripRow, 4);
        case kStripOffMarkers: return At(28000, kStripRow);
        case kWaveBeforeRegion: return At(2000, kWaveRow);
        case kWaveBeforeFirstSlice: return At(6000, kWaveRow);
        case kWaveInSlice2: return At(20000, kWaveRow);
        case kWaveInSlice3: return At(27000, kWaveRow);
        case kWaveOnMarker3Line: return At(24000, kWaveRow);
        }
        // Reached by no value of Zone; it gives the lambda a result on every path.
        return TPoint<int>();
    };
    // Taken once after Place. Every later Reset() builds equal slices, so it stays the state that
    // each row starts from and each undo returns to.
    const Slices before = Now();
    // What an insert at the point gives.
    const auto inserted = [&](Zone zone) {
        // The insert goes after any equal start. On the marker 3 line the frame is 24000, so the
        // result is 8000, 16000, 24000, 24000, 32000 with the new, locked slice at index 3. The
        // lock is inserted first, because inserting into starts would invalidate the iterator that
        // gives the index.
        Slices s = before;
        const uint32_t at = FrameAt(point(zone));
        const auto it = std::upper_bound(s.starts.begin(), s.starts.end(), at);
        s.locks.insert(s.locks.begin() + (it - s.starts.begin()), true);
        s.starts.insert(it, at);
        return s;
    };
    const auto without = [&](size_t i) {
        Slices s = before;
        s.starts.erase(s.starts.begin() + static_cast<long>(i));
        s.locks.erase(s.locks.begin() + static_cast<long>(i));
        return s;
    };
    const auto toggled = [&](size_t i) {
        Slices s = before;
        s.locks[i] = !s.locks[i];
        return s;
    };
    const auto added = [&](Zone zone) { return "Added slice @ sample " + std::to_string(FrameAt(point(zone))); };
    const int option = CtrlEvent::kOption;
    // The events follow the kind of edit: inserting and moving tell value changed, deleting tells
    // the custom event, and locking tells none. Option swaps pen and delete but leaves the lock
    // tool as it is. The delete and lock tools take the first slice between the region start and
    // its marker, and nothing before the region, where the undo text is empty because no entry is
    // expected.
    const struct Row
    {
        const char* name;
        T tool;
        int modifiers;
        Zone zone;
        Slices after;
        std::string undo; // empty: no entry
        std::vector<int> events;
    } rows[] = {
        {"pen on a marker in the strip: a move that never moved", T::kSliceToolPen, 0, kStripOnMarker3, before,
         "Moved slice 3", {kValueChanged}},
        {"pen in the strip off the markers inserts", T::kSliceToolPen, 0, kStripOffMarkers, inserted(kStripOffMarkers),
         added(kStripOffMarkers), {kValueChanged}},
        {"pen in the wave area inserts, also on a marker's line", T::kSliceToolPen, 0, kWaveOnMarker3Line,
         inserted(kWaveOnMarker3Line), added(kWaveOnMarker3Line), {kValueChanged}},
        {"pen before the region inserts all the same", T::kSliceToolPen, 0, kWaveBeforeRegion,
         inserted(kWaveBeforeRegion), added(kWaveBeforeRegion), {kValueChanged}},
        {"pen with option deletes", T::kSliceToolPen, option, kWaveInSlice3, without(2), "Removed slice 3", {kCustom}},
        {"delete in a slice", T::kSliceToolDelete, 0, kWaveInSlice3, without(2), "Removed slice 3", {kCustom}},
        {"delete on a marker in the strip takes the slice it starts", T::kSliceToolDelete, 0, kStripOnMarker3,
         without(2), "Removed slice 3", {kCustom}},
        {"delete between the region start and the first slice takes the first", T::kSliceToolDelete, 0,
         kWaveBeforeFirstSlice, without(0), "Removed slice 1", {kCustom}},
        {"delete before the region takes nothing", T::kSliceToolDelete, 0, kWaveBeforeRegion, before, "", {}},
        {"delete with option inserts", T::kSliceToolDelete, option, kStripOffMarkers, inserted(kStripOffMarkers),
         added(kStripOffMarkers), {kValueChanged}},
        {"lock on an unlocked slice", T::kSliceToolLock, 0, kWaveInSlice3, toggled(2), "Locked slice 3", {}},
        {"lock on the locked second slice unlocks it", T::kSliceToolLock, 0, kWaveInSlice2, toggled(1),
         "Unlocked slice 2", {}},
        {"lock between the region start and the first slice takes the first", T::kSliceToolLock, 0,
         kWaveBeforeFirstSlice, toggled(0), "Locked slice 1", {}},
        {"lock with option stays the lock", T::kSliceToolLock, option, kStripOnMarker3, toggled(2), "Locked slice 3",
         {}},
        {"lock before the region", T::kSliceToolLock, 0, kWaveBeforeRegion, before, "", {}},
        {"drag picks and changes nothing", T::kSliceToolDrag, 0, kWaveInSlice3, before, "", {}},
    };
    for (const Row& row : rows)
    {
        // Names the row in every failure below, which would otherwise all point at the same lines.
        SCOPED_TRACE(row.name);
        Reset();
        // Read after Reset and before the click, so the difference is this row's edit alone.
        const int undos = UndoCount();
        editor.SetSliceTool(row.tool);
        // The modifier is held for the click only, and let go before the next row sets its own.
        drive.Hold(row.modifiers);
        drive.Click(point(row.zone));
        drive.Hold(0);
        EXPECT_EQ(Now(), row.after);
        EXPECT_EQ(m_events.Edits(), row.events);
        // Both are states of a press in progress, so after the release nothing may be left of
        // them, whichever tool was used.
        EXPECT_EQ(editor.GetDraggedSlice(), -1);
        EXPECT_FALSE(editor.IsButtonHeld());
        if (row.undo.empty())
        {
            EXPECT_EQ(UndoCount(), undos);
            continue;
        }
        // Exactly one entry, also for the row that pressed a marker without moving it: that press
        // records "Moved slice 3" although the slices stay equal. The entry count is fatal because
        // the steps below undo whatever is on top.
        ASSERT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoDescriptions().front(), row.undo);
        Undo();
        EXPECT_EQ(Now(), before) << "undone";
        Redo();
        EXPECT_EQ(Now(), row.after) << "redone";
        // The redo put the edit back, so it is undone once more before the next row lays down
        // fresh slices.
        Undo();
    }

    // The drag tool's pick, on the slice and before the region.
    Reset();
    // The table showed that this tool changes no slices; here its pick is read. Frame 27000 picks
    // index 2, and the click before the region clears the pick again instead of leaving the old
    // one.
    editor.SetSliceTool(T::kSliceToolDrag);
    drive.Click(point(kWaveInSlice3));
    EXPECT_EQ(editor.GetHighlightedSlice(), 2);
    EXPECT_FALSE(editor.IsShowingHighlight()) << "the band waits for the drag-out";
    drive.Click(point(kWaveBeforeRegion));
    EXPECT_EQ(editor.GetHighlightedSlice(), -1);

    // As written, the editor tells each button itself and its display's
    // handler tells it again; the edit's own event comes between.
    Reset();
    editor.SetSliceTool(T::kSliceToolDelete);
    drive.Click(point(kWaveInSlice3));
    EXPECT_EQ(m_events.all, (std::vector<int>{CtrlEvent::eMouseLButtonDown, kCustom, CtrlEvent::eMouseLButtonDown,
                                              CtrlEvent::eMouseLButtonUp, CtrlEvent::eMouseLButtonUp}));
}

TEST_F(SliceWaveEditors, AMovedSliceLocksPassesItsNeighboursAndIsSortedOnlyAtTheButtonUp)
{
    SliceWaveEditor& editor = Place();
    RootDriver& drive = Drive();
    const Slices before = Now();
    const int undos = UndoCount();
    // Three columns left of the marker, still a grab. The slice then follows the pointer's own
    // frame and does not keep this distance, as the expected value further down is the frame under
    // the pointer.
    const TPoint<int> grab = At(8000, kStripRow, -3);
    drive.Move(grab);
    drive.Press(grab);
    ASSERT_EQ(editor.GetDraggedSlice(), 0);
    EXPECT_EQ(UndoDescriptions().front(), "Moved slice 1") << "recorded at the press";
    const TPoint<int> past = At(20000, kStripRow);
    for (const int x : {grab.x + 40, grab.x + 90, past.x}) drive.Move(TPoint<int>(x, kStripRow));
    // Column 251 of the editor, frame 20000, between the second slice at 16000 and the third at
    // 24000.
    const uint32_t moved = FrameAt(past);
    EXPECT_EQ(Now().starts, (std::vector<uint32_t>{moved, 16000, 24000, 32000})) << "not sorted while moving";
    EXPECT_TRUE(Now().locks[0]) << "a moved slice is locked";
    // The hit test below looks one column further right, at frame 20080. Slice 0 at 20000 and
    // slice 1 at 16000 both start before it, and the higher index wins, so 1 is expected.
    EXPECT_TRUE(m_events.Edits().empty()) << "nothing told while moving";
    // The hit test follows the unsorted slices: the highest index that
    // starts at or before the frame, here the second (16000) and not the
    // moved first (now later).
    EXPECT_EQ(editor.GetSliceIndexFromPosition(TPoint<int>(past.x - kLeft + 1, 50)), 1);
    drive.Release(past);
    // Sorting swaps the first two slices and carries each lock with its own slice: 16000 was
    // locked from the start, and 20000 was locked by the move.
    EXPECT_EQ(Now(), (Slices{{16000, moved, 24000, 32000}, {true, true, false, false}}));
    EXPECT_EQ(m_events.Edits(), std::vector<int>{kValueChanged});
    EXPECT_EQ(UndoCount(), undos + 1) << "one entry for the whole move";
    Undo();
    // One undo brings back the position and the lock of the moved slice, as both changed under the
    // single entry recorded at the press.
    EXPECT_EQ(Now(), before);
    Redo();
    EXPECT_EQ(Now(), (Slices{{16000, moved, 24000, 32000}, {true, true, false, false}}));
}

TEST_F(SliceWaveEditors, LockPaintingTogglesEachNewlyEnteredSliceOnceAndThePreviousOneAgain)
{
    SliceWaveEditor& editor = Place();
    RootDriver& drive = Drive();
    // With this tool a held button paints: moving into another slice toggles it, and moving on
    // within the same slice does nothing.
    editor.SetSliceTool(SliceWaveEditor::kSliceToolLock);
    const int undos = UndoCount();
    drive.Move(At(10000, kWaveRow));
    drive.Press(At(10000, kWaveRow));
    EXPECT_EQ(Now().locks, (std::vector<bool>{true, true, false, false}));
    // Frame by frame these lie in slices 0, 1, 1, 2, 3, 3 and 2. Only a change of slice counts, so
    // 12000, 20000 and 36000 toggle nothing.
    for (const uint32_t frame : {12000u, 18000u, 20000u, 26000u, 34000u, 36000u, 26000u})
        drive.Move(At(frame, kWaveRow));
    drive.Release(At(26000, kWaveRow));
    // 0 at the press; 1, 2, 3 entered; back to 2.
    EXPECT_EQ(Now().locks, (std::vector<bool>{true, false, false, true}));
    // Five toggles, five entries: painting records each slice by itself, unlike a move, which is
    // one entry for the whole drag. The release adds none.
    EXPECT_EQ(UndoCount(), undos + 5);
    const std::vector<std::string> descriptions = UndoDescriptions();
    // Newest first, so the list reads backwards through the stroke. Slice 3 appears twice, locked
    // on the way out and unlocked on the way back.
    EXPECT_EQ(std::vector<std::string>(descriptions.begin(), descriptions.begin() + 5),
              (std::vector<std::string>{"Unlocked slice 3", "Locked slice 4", "Locked slice 3", "Unlocked slice 2",
                                        "Locked slice 1"}));
    EXPECT_TRUE(m_events.Edits().empty()) << "locks send no event";
    // A move without the button only hovers.
    drive.Move(At(10000, kWaveRow));
    EXPECT_EQ(Now().locks, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(editor.GetHoveredSlice(), 0);
}

// Shift at insert and move: the first zero crossing at or after the frame,
// on a sox sine that crosses every 480 frames; without a crossing after it,
// the frame itself.
TEST_F(SliceWaveEditors, ShiftPutsInsertsAndMovesOnTheNextZeroCrossing)
{
    // Two crossings in each period of 960 frames give the 480-frame spacing. Reset lays the four
    // default slices on this file as well.
    SliceWaveEditor& editor = Place(WaveTestFiles::Sines("slice-sine.wav", kFrames, {50.0}));
    RootDriver& drive = Drive();
    const std::vector<uint32_t>& crossings = editor.GetZeroCrossings();
    ASSERT_FALSE(crossings.empty());
    const TPoint<int> at = At(27100, kWaveRow);
    const uint32_t clicked = FrameAt(at);
    // The first crossing that is not before the clicked frame, worked out here the way the editor
    // is expected to choose it.
    const uint32_t next = *std::lower_bound(crossings.begin(), crossings.end(), clicked);
    // If the column lay on a crossing, a click without any snapping would pass the test as well.
    ASSERT_GT(next, clicked) << "the column does not sit on a crossing";
    // The next multiple of 480 after the click: a frame near 27100 gives 27100 / 480 = 56, and 57
    // * 480 = 27360. The difference below is taken larger minus smaller, as unsigned values would
    // wrap, and 2 frames are allowed for rounding in the file.
    const uint32_t half = (clicked / 480 + 1) * 480;
    EXPECT_LE(next > half ? next - half : half - next, 2u) << "the sine's own crossing";
    drive.Hold(CtrlEvent::kShift).Click(at);
    drive.Hold(0);
    EXPECT_EQ(Now().starts, (std::vector<uint32_t>{8000, 16000, 24000, next, 32000}));
    EXPECT_EQ(UndoDescriptions().front(), "Added slice @ sample " + std::to_string(next));

    // The move of the fourth (new) slice's neighbour with shift.
    const TPoint<int> grab = At(32000, kStripRow);
    // After the insert the slice at 32000 is the fifth. It moves later in the file and so stays
    // last, which is why back() is read.
    const TPoint<int> to = At(36100, kStripRow);
    const uint32_t target = *std::lower_bound(crossings.begin(), crossings.end(), FrameAt(to));
    // Shift is held through the whole drag, so both the moves and the release work with it.
    drive.Hold(CtrlEvent::kShift);
    drive.Move(grab);
    drive.Press(grab);
    drive.Move(to);
    drive.Release(to);
    drive.Hold(0);
    EXPECT_EQ(Now().starts.back(), target);

    // Past the last crossing: the clicked frame.
    const TPoint<int> end = At(kFrames - 1, kWaveRow);
    const uint32_t last = FrameAt(end);
    // A column past the last crossing exists only if the file's final crossing comes before the
    // last clickable frame; otherwise there is nothing to try here.
    if (crossings.back() < last)
    {
        Reset();
        drive.Hold(CtrlEvent::kShift).Click(end);
        drive.Hold(0);
        EXPECT_EQ(Now().starts.back(), last);
    }
    // A click train has no crossing at all.
    Place();
    // Place has replaced the editor, so from here the test goes through m_editor and no longer
    // through the editor and crossings references taken from the first one.
    EXPECT_TRUE(m_editor->GetZeroCrossings().empty());
    drive.Hold(CtrlEvent::kShift).Click(At(28000, kWaveRow));
    drive.Hold(0);
    // The new slice lands between 24000 and 32000, at index 3, on the plain clicked frame although
    // shift was held.
    EXPECT_EQ(Now().starts[3], FrameAt(At(28000, kWaveRow)));
}

// The region's handles in the marker strip: region-moved at every step,
// two value-changed events at the release, one undo entry at the press;
// shift snaps to the strictly nearest of 0, the closest slice and the last
// frame; the region never inverts.
TEST_F(SliceWaveEditors, RegionDragsSnapWithShiftNeverInvertAndAreWrittenAtTheRelease)
{
    SliceWaveEditor& editor = Place();
    RootDriver& drive = Drive();
    const int undos = UndoCount();
    std::vector<std::pair<uint32_t, uint32_t>> during;
    // Records the file's region at the moment each region-moved event arrives, so an inverted
    // region would be caught even if a later step repaired it.
    editor.SetListener(kRegionMoved, [&](const CtrlEvent&) { during.push_back(Region()); });

    // The end marker, no shift: three steps (no crossings in a click train).
    TPoint<int> grab = Handle(WaveDisplay::kDragEndMarker);
    drive.Move(grab);
    drive.Press(grab);
    // Shows that the press caught the end marker; otherwise the moves below would test something
    // else.
    ASSERT_EQ(editor.GetDragElement(), WaveDisplay::kDragEndMarker);
    EXPECT_EQ(UndoDescriptions().front(), "Changed slicing end point");
    for (const int dx : {-30, -60, -90}) drive.Move(TPoint<int>(grab.x + dx, kMarkerRow));
    // 90 columns of 80 frames are 7200, so the end goes from 44000 to 36800.
    const uint32_t end = FrameAt(TPoint<int>(grab.x - 90, kMarkerRow));
    EXPECT_EQ(Region(), (std::pair<uint32_t, uint32_t>{kRegionStart, end})) << "the region follows at each step";
    // Cleared just before the release, so the region-moved events of the three steps are not in
    // the list and only what the release sends is compared.
    m_events.all.clear();
    drive.Release(TPoint<int>(grab.x - 90, kMarkerRow));
    EXPECT_EQ(m_events.Edits(), (std::vector<int>{kValueChanged, kValueChanged})) << "written twice, as decided";
    EXPECT_EQ(during.size(), 3u);
    // The entry was made at the press; neither the steps nor the release add another.
    EXPECT_EQ(UndoCount(), undos + 1);
    Undo();
    EXPECT_EQ(Region(), (std::pair<uint32_t, uint32_t>{kRegionStart, kRegionEnd}));

    // Shift: the end near the fourth slice lands on it.
    Reset();
    editor.UpdateDisplay(false);
    grab = Handle(WaveDisplay::kDragEndMarker);
    drive.Hold(CtrlEvent::kShift);
    drive.Move(grab);
    drive.Press(grab);
    // From 33000 the slice at 32000 is 1000 frames away, the last frame 47999 is 14999 and the
    // file's start 33000, so the end goes to 32000. Shift stays held from here until the tie case
    // is done.
    drive.Move(At(33000, kMarkerRow));
    drive.Release(At(33000, kMarkerRow));
    EXPECT_EQ(Region(), (std::pair<uint32_t, uint32_t>{kRegionStart, 32000}));
    // Near the file's end it goes to the last frame.
    Reset();
    grab = Handle(WaveDisplay::kDragEndMarker);
    drive.Move(grab);
    drive.Press(grab);
    // From 46000 the last frame is 1999 away and the nearest slice, at 32000, is 14000 away. The
    // snap goes to 47999, the last frame, and not to the length 48000.
    drive.Move(At(46000, kMarkerRow));
    drive.Release(At(46000, kMarkerRow));
    EXPECT_EQ(Region().second, kFrames - 1);
    // Equally near the file's start and the only slice: it stays.
    const uint32_t f = FrameAt(At(3000, kMarkerRow));
    VObjectRef<SliceAnalysis> one = SliceAnalysis::NewTyped();
    // The slice stands at twice the pointer's frame, so start and slice are equally far. If the
    // column's frame is 2960, the slice is at 5920 and both are 2960 away. Taking the frame from
    // FrameAt keeps the tie exact after rounding to a column.
    one->AddSlice(static_cast<int>(2 * f), false, false);
    Reset(one);
    grab = Handle(WaveDisplay::kDragStartMarker);
    drive.Move(grab);
    drive.Press(grab);
    EXPECT_EQ(UndoDescriptions().front(), "Changed slicing start point");
    drive.Move(At(3000, kMarkerRow));
    drive.Release(At(3000, kMarkerRow));
    EXPECT_EQ(Region().first, f) << "a tie leaves the frame";
    drive.Hold(0);

    // The start dragged past the end stops a frame before it; the end
    // dragged before the start a frame after it.
    Reset();
    // Emptied here and not again before the final check, so it covers the drags of both markers
    // past each other.
    during.clear();
    grab = Handle(WaveDisplay::kDragStartMarker);
    drive.Move(grab);
    drive.Press(grab);
    // 30000 is still inside the region, 44000 is the end itself and 47000 is past it. The start is
    // held at 43999 for the last two.
    for (const uint32_t frame : {30000u, 44000u, 47000u}) drive.Move(At(frame, kMarkerRow));
    drive.Release(At(47000, kMarkerRow));
    EXPECT_EQ(Region(), (std::pair<uint32_t, uint32_t>{kRegionEnd - 1, kRegionEnd}));
    Reset();
    grab = Handle(WaveDisplay::kDragEndMarker);
    drive.Move(grab);
    drive.Press(grab);
    // The mirror case: at 4000 and at 100 the end is held at 4001, one frame after the start.
    for (const uint32_t frame : {10000u, 4000u, 100u}) drive.Move(At(frame, kMarkerRow));
    drive.Release(At(100, kMarkerRow));
    EXPECT_EQ(Region(), (std::pair<uint32_t, uint32_t>{kRegionStart, kRegionStart + 1}));
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(during.empty());
    for (const auto& [s, e] : during) EXPECT_LT(s, e) << "never inverted, also during the drag";
    // The region has shrunk to a single frame with all four slices outside it or at its edge, and
    // the analysis still has them.
    EXPECT_EQ(Now().starts.size(), 4u) << "no slice dropped";
}

// A right click in the wave area previews the slice under it, clipped to the
// region, or the whole file without slices; a layer playing exactly that
// range hears of it as a started voice.
TEST_F(SliceWaveEditors, ARightClickPreviewsTheSliceClippedToTheRegionAndTellsTheLayerThatPlaysIt)
{
    SliceWaveEditor& editor = Place();
    RootDriver& drive = Drive();
    SpyOnPreviews();
    // Right-clicks, lets the message reach the audio side and returns the one range heard. With
    // none heard it fails the count and returns 0 to 0, so the comparison fails too instead of
    // reading from an empty list.
    const auto preview = [&](TPoint<int> p) {
        m_spy.ranges.clear();
        m_spy.seconds.clear();
        drive.RightClick(p);
        Settle();
        EXPECT_EQ(m_spy.ranges.size(), 1u);
        return m_spy.ranges.empty() ? std::pair<uint32_t, uint32_t>{} : m_spy.ranges.front();
    };
    using Range = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(preview(At(27000, kWaveRow)), (Range{24000, 32000}));
    EXPECT_EQ(m_spy.seconds.front(), (Range{0, kFrames})) << "the whole file as the second range";
    EXPECT_EQ(preview(At(36000, kWaveRow)), (Range{32000, kRegionEnd})) << "the last slice ends at the region's end";
    EXPECT_EQ(preview(At(6000, kWaveRow)), (Range{8000, 16000})) << "before the first slice: the first";
    // Set on the file alone, with no display update. The previews that follow are expected to use
    // the new limits at once.
    m_file->GetRegion().Initialize(10000, 30000);
    EXPECT_EQ(preview(At(12000, kWaveRow)), (Range{10000, 16000})) << "clipped to the region's start";
    EXPECT_EQ(preview(At(25000, kWaveRow)), (Range{24000, 30000})) << "and to its end";
    // The two clicks below are expected to send nothing, so they bypass the lambda, which expects
    // one message each time. The list is cleared once for both.
    m_spy.ranges.clear();
    drive.RightClick(At(2000, kWaveRow));
    Settle();
    EXPECT_TRUE(m_spy.ranges.empty()) << "before the region: nothing";
    // Frame 27000 is more than 30 columns from the nearest marker, so this tests the strip itself
    // and opens no menu.
    drive.RightClick(At(27000, kStripRow));
    Settle();
    EXPECT_TRUE(m_spy.ranges.empty()) << "the strip's right click is the menu's";
    Reset(SliceAnalysis::NewTyped());
    // The whole file means 0 to 48000, not the region that Reset has just set to 4000 to 44000.
    EXPECT_EQ(preview(At(27000, kWaveRow)), (Range{0, kFrames})) << "no slices: the whole file";

    // Pad 3's layer 0 plays the third slice, allocated through the hub.
    Reset();
    const int engine = m_torva->GetCurrentEngineIndex();
    // The markers match the third slice exactly, as the layer is told only when its range is the
    // previewed one.
    m_torva->GetAllocationManager()->DoAllocateAudioFile(m_file, AudioFileMarkers(24000, 32000), engine, 3, 0, false,
                                                         false, false, false);
    // The layer appears after the audio side has applied the allocation; the wait is limited to
    // four rounds and the ASSERT below catches a layer that did not come.
    for (int i = 0; i < 4 && !m_torva->GetLayerPtr(engine, 3, 0); ++i) Settle();
    ASSERT_NE(m_torva->GetLayerPtr(engine, 3, 0), nullptr);
    // Collects the engine, pad and layer of each started voice, so the expected result {engine, 3,
    // 0} names the layer loaded above and no other.
    const auto started = [&] {
        std::vector<std::vector<int>> out;
        for (int i = 0; i < m_notices.notices.Count(); ++i)
            if (const auto& seen = m_notices.notices.At(i); seen.type == MT::e_voiceStarted)
                out.push_back({seen.index[0], seen.index[1], seen.index[2]});
        return out;
    };
    // Drops what the allocation itself sent, so the list below holds notices of this click only.
    m_notices.notices.Clear();
    drive.RightClick(At(27000, kWaveRow));
    Settle();
    EXPECT_EQ(started(), (std::vector<std::vector<int>>{{engine, 3, 0}}));
    m_notices.notices.Clear();
    drive.RightClick(At(18000, kWaveRow));
    Settle();
    EXPECT_TRUE(started().empty()) << "no layer plays the second slice";

    // Without the hub: nothing.
    editor.SetAllocationManager(nullptr);
    // The spy is still registered, so an empty list shows that the editor sent nothing, not that
    // no one was listening.
    m_spy.ranges.clear();
    drive.RightClick(At(27000, kWaveRow));
    Settle();
    EXPECT_TRUE(m_spy.ranges.empty());
}

// The overlay on the recording context: states 0 to 4 disable the editor and
// draw the grey, the text and the progress frame, also without a file;
// state 5 enables it and draws none. The peak text follows the setting as
// it was at construction.
TEST_F(SliceWaveEditors, TheLoadingOverlayDisablesAndDrawsItsTextAndProgressAndThePeakTextFollowsTheSetting)
{
    SliceWaveEditor& editor = Place();
    using VCtrl::TestSupport::RecordingGraphicsContext;
    // The overlay is recognised by its colour alone, as the lanes and strips may draw solid
    // rectangles as well. Calls without a colour are passed over.
    const auto overlay = [](const RecordingGraphicsContext& context) {
        std::vector<RecordedCall> fills;
        for (const RecordedCall& c : CallsNamed(context, "DrawRectSolid"))
            if (!c.colours.empty() && c.colours[0] == VCtrl::SColour(92, 92, 92, 120)) fills.push_back(c);
        return fills;
    };
    const VCtrl::SColour white(VCtrl::VColour::White());
    for (const bool withFile : {true, false})
    {
        SCOPED_TRACE(withFile ? "with a file" : "without a file");
        // Only the editor lets go of the file. The fixture keeps it, and the peak checks further
        // down hand it back.
        if (!withFile) editor.SetAudioFile(VObjectRef<AudioFile>());
        for (int state = 0; state <= 4; ++state)
        {
            SCOPED_TRACE(state);
            const auto s = static_cast<SliceWaveEditor::EWaveLoadingState>(state);
            editor.SetLoadingState(s);
            // Set again for each state, so the bar does not depend on a state change keeping the
            // progress.
            editor.SetLoadingProgress(0.4f);
            EXPECT_FALSE(editor.IsEnabled());
            RecordingGraphicsContext context;
            editor.Draw(context);
            const std::vector<RecordedCall> grey = overlay(context);
            ASSERT_EQ(grey.size(), 1u);
            EXPECT_EQ(grey[0].args, (std::vector<float>{0, 0, kWidth, kHeight}));
            const std::vector<RecordedCall> texts = CallsNamed(context, "DrawText");
            ASSERT_FALSE(texts.empty());
            // The last text drawn is compared, as anything written by the editor itself comes
            // before the overlay.
            EXPECT_EQ(texts.back().text, SliceWaveEditor::LoadingText(s));
            const std::vector<RecordedCall> frames = CallsNamed(context, "DrawRect");
            ASSERT_EQ(frames.size(), 1u);
            // (301 - 150, 122.5 + 35, 300, 8) on pixel centres.
            EXPECT_EQ(frames[0].args, (std::vector<float>{151.5f, 157.5f, 299.0f, 7.0f}));
            // The frame is centred on column 301 and 300 wide, so it starts at 151; the half-pixel
            // shift gives 151.5, and the outline is one less in each direction, 299 by 7.
            EXPECT_EQ(frames[0].colours[0], white);
            const std::vector<RecordedCall> fills = CallsNamed(context, "DrawRectSolid");
            ASSERT_FALSE(fills.empty());
            // The bar is drawn last, from the same corner as the frame, with the width scaled by
            // the progress: 0.4 * 299 is about 119.6. The product is formed from the same floats,
            // so an exact comparison works.
            EXPECT_EQ(fills.back().args, (std::vector<float>{151.5f, 157.5f, 0.4f * 299.0f, 7.0f}));
            EXPECT_EQ(fills.back().colours[0], white);
        }
        // At 0 only the frame.
        editor.SetLoadingProgress(0.0f);
        // A fresh context, as the earlier ones still hold the calls of a drawing with a bar.
        RecordingGraphicsContext empty;
        editor.Draw(empty);
        const std::vector<RecordedCall> fills = CallsNamed(empty, "DrawRectSolid");
        ASSERT_FALSE(fills.empty());
        // With no progress the grey is the last solid fill. Reading the last call and not a count
        // keeps the check independent of how much the lanes draw.
        EXPECT_EQ(fills.back().colours[0], VCtrl::SColour(92, 92, 92, 120)) << "no bar after the grey";
        editor.SetLoadingState(SliceWaveEditor::kWaveReady);
        EXPECT_TRUE(editor.IsEnabled());
        RecordingGraphicsContext ready;
        editor.Draw(ready);
        // Drawing again in the ready state shows that all of the overlay is gone, the frame
        // included, and that the editor can be used again.
        EXPECT_TRUE(overlay(ready).empty());
        EXPECT_TRUE(CallsNamed(ready, "DrawRect").empty());
    }

    // The peak text: only when the setting was on before construction.
    editor.SetAudioFile(m_file);
    // rfind with position 0 matches at the start of the text only, so it works as a test for the
    // prefix.
    const auto peakTexts = [](const RecordingGraphicsContext& context) {
        std::vector<std::string> out;
        for (const RecordedCall& c : CallsNamed(context, "DrawText"))
            if (c.text.rfind("Audio file peak: ", 0) == 0) out.push_back(c.text);
        return out;
    };
    {
        RecordingGraphicsContext context;
        // One layer is drawn by itself, so no other part of the editor adds calls to the log. No
        // peak text is expected, which relies on the setting being off when Place made this
        // editor.
        editor.DrawLayer(context, SliceWaveEditor::kEditorLayer);
        EXPECT_TRUE(peakTexts(context).empty());
    }
    // The setting is shared by the whole program, so its value is kept here and written back
    // below, or later tests would start with another one.
    const bool saved = Options::ReadBoolean(SString("DrawWavePeak"), false);
    Options::WriteBoolean(SString("DrawWavePeak"), true);
    {
        RecordingGraphicsContext context;
        editor.DrawLayer(context, SliceWaveEditor::kEditorLayer);
        EXPECT_TRUE(peakTexts(context).empty()) << "read once, at construction";
    }
    const VObjectRef<SliceWaveEditor> peaked = SliceWaveEditor::NewTyped();
    // Restored straight after construction and before Init, so this editor can only know the
    // setting from the moment it was made.
    Options::WriteBoolean(SString("DrawWavePeak"), saved);
    peaked->Init(79, TRect<int>(0, 0, kWidth, kHeight), nullptr);
    peaked->SetAudioFile(m_file);
    EXPECT_TRUE(peaked->IsDrawingWavePeak());
    RecordingGraphicsContext context;
    peaked->DrawLayer(context, SliceWaveEditor::kEditorLayer);
    VFoundation::VString want;
    VCtrl::ToolTipDBUnityProvider::GetToolTipText(VFoundation::VString("Audio file peak: "), m_file->GetPeak(), want);
    // The expected text comes from the same provider that formats decibels for tooltips, so the
    // test follows its number format instead of fixing one.
    EXPECT_EQ(peakTexts(context), std::vector<std::string>{want.StdString()});
}

// The editor layer by the slices: a flag per unlocked slice, a padlock per
// locked one, the hovered one yellow, nothing for a slice outside the
// region, the band of a highlighted slice over its extent.
TEST_F(SliceWaveEditors, TheEditorLayerDrawsFlagsPadlocksTheHoverAndNothingOutsideTheRegion)
{
    SliceWaveEditor& editor = Place();
    RootDriver& drive = Drive();
    VObjectRef<SliceAnalysis> analysis = FourSlices();
    analysis->AddSlice(2000, false, true); // before the region: not drawn
    // The added slice at 2000 goes to the front of the list, so every default slice moves up by
    // one and the third, at 24000, is now index 3.
    Reset(analysis);
    editor.SetSliceTool(SliceWaveEditor::kSliceToolDelete);
    drive.Move(At(27000, kWaveRow));
    ASSERT_EQ(editor.GetHoveredSlice(), 3);
    using VCtrl::TestSupport::RecordingGraphicsContext;
    RecordingGraphicsContext context;
    editor.DrawLayer(context, SliceWaveEditor::kEditorLayer);
    const std::vector<RecordedCall> flags = CallsNamed(context, "DrawPolyLineSolid");
    const std::vector<RecordedCall> shackles = CallsNamed(context, "DrawEllipse");
    // Of the five slices, 2000 is outside the region and 16000 is locked. That leaves flags for
    // 8000, 24000 and 32000, and the middle one, flags[1], is the hovered slice.
    ASSERT_EQ(flags.size(), 3u) << "three unlocked slices in the region";
    ASSERT_EQ(shackles.size(), 1u) << "one padlock";
    EXPECT_EQ(shackles[0].colours[0], VCtrl::SColour(VCtrl::VColour::Slate()));
    EXPECT_EQ(flags[0].colours[0], VCtrl::SColour(VCtrl::VColour::Slate()));
    EXPECT_EQ(flags[1].colours[0], VCtrl::SColour(VCtrl::VColour::Yellow())) << "the hovered third slice";
    // The third slice's flag points down at its column.
    const float x = static_cast<float>(editor.ConvertSamplePositionToX(24000));
    // The fifth number logged for the flag is the column of its tip. Column 301 gives 301.5, its
    // pixel centre, with one pixel allowed either way.
    EXPECT_NEAR(flags[1].args[4], x + 0.5f, 1.0f);
    // Black lines are counted by colour, to leave out other lines in the layer. Three flags and
    // one padlock make four; the slice before the region adds none.
    int lines = 0;
    for (const RecordedCall& c : CallsNamed(context, "DrawLine"))
        if (!c.colours.empty() && c.colours[0] == VCtrl::SColour(0, 0, 0, 255)) ++lines;
    EXPECT_EQ(lines, 4) << "a black line per drawn marker";

    // Slices off: only the region markers again.
    editor.SetDrawSlices(false);
    // The context is used again, so the calls of the drawing before have to go first.
    context.ClearLog();
    editor.DrawLayer(context, SliceWaveEditor::kEditorLayer);
    EXPECT_TRUE(CallsNamed(context, "DrawPolyLineSolid").empty());
    EXPECT_TRUE(CallsNamed(context, "DrawEllipse").empty());
    // The band of a slice spans its columns over the lanes.
    editor.SetDrawSlices(true);
    context.ClearLog();
    // The extent is given as fractions of the file: 24000 / 48000 is 0.5 and 32000 / 48000 about
    // 0.667. They map to columns 301 and 401, and the band runs from row 45 down to the editor's
    // bottom.
    editor.DrawSliceConnectors(context, 24000.0 / 48000.0, 32000.0 / 48000.0, editor.GetHighlightColour(), true);
    const std::vector<RecordedCall> band = CallsNamed(context, "DrawRectSolid");
    ASSERT_EQ(band.size(), 1u);
    const float x0 = static_cast<float>(editor.ConvertSamplePositionToX(24000));
    const float x1 = static_cast<float>(editor.ConvertSamplePositionToX(32000));
    EXPECT_EQ(band[0].args, (std::vector<float>{x0, 45.0f, x1 - x0, kHeight - 45.0f}));
    context.ClearLog();
    // Returns before any drawing, so the log stays empty altogether, not just free of rectangles.
    editor.DrawSliceConnectors(context, 0.5, 0.6, VCtrl::SColour(VCtrl::VColour::Transparent()), true);
    EXPECT_TRUE(context.GetCalls().empty()) << "a transparent band is no band";
}

// --- The pictures

// A musician's view of a loop being sliced: a stereo sox drum loop cut into
// eight slices (three locked), the pointer over one, the band of a picked
// slice, the pen's insert line, the region and the peak text; and the same
// loop under the overlay of a load at 40 %.
class SlicePicture : public TorvaTest::WaveLaneTest
{
protected:
    static constexpr int kWidth = 620;
    static constexpr int kHeight = 260;

    // The editor with its hover, pick and insert line placed as the mouse
    // would leave them.
    class PosedEditor : public SliceWaveEditor
    {
    public:
        // Writes the mouse-driven fields directly, so the picture needs no pointer and no events.
        // The band is shown for any pick other than -1, the value for none.
        void Pose(int hovered, int highlighted, int insertLine)
        {
            m_hoveredSlice = hovered;
            m_highlightedSlice = highlighted;
            m_showHighlight = highlighted != -1;
            m_insertLine = insertLine;
        }
    };

    void SetUp() override
    {
        WaveLaneTest::SetUp();
        // Answers the screen scale query with a fixed value, so the pictures do not depend on the
        // display of the machine. The reset after it drops an answer found earlier, which would
        // otherwise still be used.
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery([]() -> std::optional<bool> { return false; });
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
    }
    void TearDown() override
    {
        // The editor goes before the panel it was placed on. The query is then taken back and the
        // stored answer dropped again, so the next test asks afresh.
        m_editor = nullptr;
        m_backing = nullptr;
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery(nullptr);
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
        WaveLaneTest::TearDown();
    }
    PosedEditor& Make()
    {
        VCtrl::CtrlRoot& root = MakeRoot(kWidth, kHeight);
        // The editor is drawn over a styled panel as it would be in the instrument's page. The
        // panel's border is switched off so that it does not run round the picture.
        m_backing = VCtrl::CtrlPanel::NewTyped();
        m_backing->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayZoomSliderWaveStyle")));
        m_backing->Init(0, TRect<int>(0, 0, kWidth, kHeight), &root);
        m_backing->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
        const VObjectRef<AudioFile> file = Load(WaveTestFiles::StereoDrumLoop("slice-picture-loop.wav"));
        EXPECT_TRUE(file);
        VObjectRef<SliceAnalysis> analysis = SliceAnalysis::NewTyped();
        // The four hits and the ghost notes between them.
        for (const int at : {600, 6000, 12000, 18000, 24000, 30000, 36000, 42000}) analysis->AddSlice(at, false, false);
        // Slices 1, 3 and 5 stand between the locked ones, so flags and padlocks alternate in the
        // first part of the picture.
        for (const unsigned locked : {0u, 2u, 4u}) analysis->GetSlice(locked)->m_locked = true;
        file->SetUserSliceAnalysis(analysis);
        // All eight slices, from 600 to 42000, lie within 400 and 46000, so none is left out of
        // the drawing, and the region markers stand clear of the ends of the file.
        file->GetRegion().Initialize(400, 46000);
        const bool saved = Options::ReadBoolean(SString("DrawWavePeak"), false);
        // The peak setting is read while the editor is being constructed, so it is switched on
        // around that one call and restored at once.
        Options::WriteBoolean(SString("DrawWavePeak"), true);
        m_editor = VFoundation::MakeRef<PosedEditor>();
        Options::WriteBoolean(SString("DrawWavePeak"), saved);
        m_editor->SetDrawingCacheUID(SString("slicepicture"));
        // 600 by 240 at (10, 10) leaves a margin of 10 pixels on each side of the 620 by 260
        // picture.
        m_editor->Init(1, TRect<int>(10, 10, 600, 240), m_backing.get());
        m_editor->SetAudioFile(file);
        m_editor->SetDrawSlices(true);
        return *m_editor;
    }
    VObjectRef<VCtrl::VImage> PictureAt(float scale)
    {
        // The root and the offscreen context get the same scale, so controls that prepare their
        // drawing by the root's factor match the context they draw to.
        m_root->SetScalingFactor(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!offscreen.StartDrawing(kWidth, kHeight, scale, 0, 0)) return {};
        // The qualified call uses the base class's Draw and passes by virtual dispatch, so an
        // override in the root's class is not run.
        m_root->Ctrl::Draw(*offscreen.GetGraphicsContext());
        offscreen.StopDrawing();
        return offscreen.GetImage();
    }
    void ExpectGoldens(const std::string& stem)
    {
        for (const float scale : {1.0f, 2.0f})
        {
            const VObjectRef<VCtrl::VImage> image = PictureAt(scale);
            ASSERT_TRUE(image);
            const std::string name = stem + (scale == 1.0f ? ".png" : "@2x.png");
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, name)) << name;
        }
    }

    VObjectRef<VCtrl::CtrlPanel> m_backing;
    VObjectRef<PosedEditor> m_editor;
};

TEST_F(SlicePicture, EightSlicesThreeLockedOneHoveredAPickedBandTheInsertLineAndThePeakAtScalesOneAndTwoGolden)
{
    PosedEditor& editor = Make();
    ASSERT_TRUE(editor.IsDrawingWavePeak());
    // Hovers index 5 (30000 to 36000), shows the band over index 3 (18000 to 24000) and puts the
    // insert line midway between the markers at 36000 and 42000, so no two of them overlap. The
    // column is asked of the editor, which therefore has to be placed and given its file first.
    editor.Pose(5, 3, editor.ConvertSamplePositionToX(39000));
    ExpectGoldens("slice-editor");
}

TEST_F(SlicePicture, TheLoadingOverlayAtFortyPercentOverTheLoopAtScalesOneAndTwoGolden)
{
    PosedEditor& editor = Make();
    // The state picks the text "Slicing audio file..." and brings up the overlay, and the progress
    // fills 0.4 of the frame. The editor is not posed here, so no hover, band or insert line shows
    // through the grey.
    editor.SetLoadingState(SliceWaveEditor::kWaveSlicing);
    editor.SetLoadingProgress(0.4f);
    ExpectGoldens("slice-editor-loading");
}

} // namespace
