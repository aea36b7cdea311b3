// Loops across pads: the slicing run's notices to the slicer page, then the
// commit of slices to pads and layers with the extracted pattern. The test
// plays the slicer page: it reads the notices and calls DoAllocateLoop.
#include "AllocationTestSupport.h"

#include "Engine.h"
#include "SliceAnalysis.h"
#include "SliceAnalyzer.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"

namespace AllocTest {
namespace {

// The spacing gives round numbers to check by: slice n starts at frame n * 1000, so slice 3 starts
// at 3000.
constexpr int kSliceFrames = 1000;

class HubLoops : public HubTest
{
protected:
    // Only starts the load. The job and its notices come later, so a test calls Settle() before it
    // reads what the run produced.
    void LoadLoop(const std::string& path)
    {
        Hub().DoLoadLoopOnPath(VString(path.c_str()), 0, 0, 0, 0, false, true);
    }
    // Slices every kSliceFrames frames.
    static VObjectRef<SliceAnalysis> Slices(int count)
    {
        // Only start frames are stored: Slices(4) gives 0, 1000, 2000 and 3000. Where a slice ends
        // follows from the next start or from the end of the file, so the same analysis fits files
        // of different lengths.
        auto analysis = VFoundation::MakeRef<SliceAnalysis>();
        for (int i = 0; i < count; ++i) analysis->AddSlice(i * kSliceFrames, false, false);
        return analysis;
    }
    // -1 means "no slice here". Zero can't serve, because 0 is the index of the first slice and a
    // zeroed layout would ask for it on every pad and layer.
    static SPadLayout EmptyLayout()
    {
        SPadLayout layout;
        for (auto& row : layout.slices)
            for (int32_t& entry : row) entry = -1;
        return layout;
    }
    VObjectRef<StepPattern> NewPattern(int slot)
    {
        // The slot given here is the one the test later commits to, and the tracks are allocated
        // up front so that the pattern is complete when it is posted.
        auto pattern = VFoundation::MakeRef<StepPattern>(m_torva->GetEngine(0), static_cast<unsigned>(slot));
        pattern->AllocateAllTracks(16);
        return pattern;
    }
    // Doesn't check the layer pointer, so call it only after the layer is known to exist.
    float Attack(int pad, int layer)
    {
        return m_torva->GetLayerPtr(0, pad, layer)->GetLayerParameter(Layer::AmpEnvAttack, Defines::QuellixSources(0));
    }
};

TEST_F(HubLoops, ASlicingRunTellsTheSlicerPageInOrderAndOpensOnlyOnce)
{
    const std::string first = Sound("Break.wav", 8000, "Loops");
    const std::string second = Sound("Fill.wav", 6000, "Loops");
    StartAudio();
    LoadLoop(first);
    // Checked before Settle() on purpose: the page has to be open as soon as the call returns, not
    // once the job has run.
    EXPECT_TRUE(m_torva->IsSlicerOpen()) << "the editor took the page in before the job was queued";
    // The first run must be over before the second load, or the notices of the two could mix and
    // the order compared below would not be fixed.
    ASSERT_TRUE(Settle());
    LoadLoop(second);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(WaitForSynth(MT::e_bypassTrack, 1));

    // Progress notices are left out of this list, since their number isn't fixed; they are checked
    // separately below.
    const std::vector<uint32_t> order = m_editor.Sequence(
        {MT::e_switchToSlicerPanel, MT::e_notifySlicePanelNewProcessStarted, MT::e_notifySlicePanelLoadingStarted,
         MT::e_notifySlicePanelFileLoadedSlicingStarted, MT::e_notifySlicePanelLoadingComplete});
    const std::vector<uint32_t> oneRun = {MT::e_notifySlicePanelLoadingStarted,
                                          MT::e_notifySlicePanelFileLoadedSlicingStarted,
                                          MT::e_notifySlicePanelLoadingComplete};
    // The two opening notices are expected once and the three of a run twice, eight in all. A
    // second switch to the page would break the comparison.
    std::vector<uint32_t> expected = {MT::e_switchToSlicerPanel, MT::e_notifySlicePanelNewProcessStarted};
    expected.insert(expected.end(), oneRun.begin(), oneRun.end());
    expected.insert(expected.end(), oneRun.begin(), oneRun.end());
    EXPECT_EQ(order, expected);

    std::vector<std::string> loaded;
    for (const Notice& notice : m_editor.notices)
    {
        // Reads as "if it is a new-process notice, it carries an Engine"; notices of other types
        // pass.
        EXPECT_TRUE(notice.type != MT::e_notifySlicePanelNewProcessStarted || notice.objectClass == "Engine")
            << "a copy of the engine";
        if (notice.type == MT::e_notifySlicePanelFileLoadedSlicingStarted) loaded.push_back(notice.path);
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{first, second}));
    EXPECT_GE(m_editor.Count(MT::e_notifySlicePanelLoadProgress), 1);
    // 1.5 has an exact binary form, so it can be compared without a tolerance.
    EXPECT_EQ(m_editor.Progress().back(), 1.5f);
    EXPECT_EQ(m_torva->Count(MT::e_bypassTrack), 1);
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 0) << "the page commits, not the load";
    // Two files were loaded, yet there is one entry and it still names Break: the second load,
    // made with the page already open, adds none.
    EXPECT_EQ(UndoSteps(), 1) << "one engine snapshot per run";
    EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Sliced Break"), std::string("Engine")));
    // The file came with slices to show.
    VObjectRef<AudioFile> file = Files().LoadSample(SString(first));
    ASSERT_TRUE(file->GetMasterSliceAnalysis());
    EXPECT_GT(file->GetMasterSliceAnalysis()->GetNumberOfSlices(), 0u);
}

TEST_F(HubLoops, SlicesGoToTheirPadsAndLayersAndEmptyRowsAreCleared)
{
    // The 500 extra frames make the last slice longer than the others, 3000 to 4500, which shows
    // that it runs to the end of the file and not for a fixed length.
    VObjectRef<AudioFile> loop = Loaded(Sound("Break.wav", 4 * kSliceFrames + 500));
    VObjectRef<AudioFile> old = Loaded(Sound("Old.wav", 500));
    PutLayer(0, 2, 0, old);
    // Layers 0 and 3 leave a gap, so clearing must go on past an empty layer to find both.
    PutLayer(0, 2, 3, old);
    PutLayer(0, 5, 0, old);
    PadAt(0, 5).Lock();
    StartAudio();
    SPadLayout layout = EmptyLayout();
    layout.slices[0][0] = 0;
    layout.slices[0][1] = 1;
    layout.slices[1][0] = 3;
    layout.slices[3][0] = 17; // no such slice: the layer stays as it was
    layout.slices[5][0] = 2;  // a locked pad
    VObjectRef<StepPattern> pattern = NewPattern(3);
    // The commit empties the reference, so the address is kept beforehand to recognise the pattern
    // in its slot.
    StepPattern* const posted = pattern.get();
    const VObjectRef<SliceAnalysis> analysis = Slices(4);
    Hub().DoAllocateLoop(loop, pattern, layout, analysis, 0, 3);
    EXPECT_FALSE(pattern) << "the message holds it";
    // The pattern is waited for alone, and the layer counts are read right after it. This relies
    // on the layer messages being handled before the pattern message.
    ASSERT_TRUE(WaitForSynth(MT::e_setPattern, 1));

    // Five entries were set, but slice 17 doesn't exist and pad 5 is locked, which leaves three.
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 3);
    const struct
    {
        int pad, layer, slice;
    } placed[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 3}};
    for (const auto& p : placed)
    {
        const Layer* layer = m_torva->GetLayerPtr(0, p.pad, p.layer);
        ASSERT_TRUE(layer && layer->GetAudioFilePtr() == loop.get()) << p.pad << "/" << p.layer;
        // The expected markers come from the analysis itself; the check after the loop pins one of
        // them to plain numbers.
        EXPECT_EQ(layer->GetStartEndMarkers(),
                  analysis->GetMarkersRepresentingPoint(analysis->GetSlice(p.slice), loop->GetFileMarkers()));
        EXPECT_FLOAT_EQ(Attack(p.pad, p.layer), 0.1f);
    }
    EXPECT_EQ(m_torva->GetLayerPtr(0, 1, 0)->GetStartEndMarkers(), AudioFileMarkers(3000, 4500)) << "the last to the end";
    EXPECT_EQ(m_torva->Count(MT::e_resetLayerEnvelopes), 3);
    EXPECT_EQ(m_torva->Count(MT::e_setLayerParameter), 3);
    // Pad 2's two layers are cleared one by one and its samples dropped.
    EXPECT_EQ(m_torva->Count(MT::e_deallocateSample), 2);
    EXPECT_FALSE(PadAt(0, 2).GetLayerPtr(0) && PadAt(0, 2).GetLayerPtr(0)->GetAudioFilePtr());
    // Every pad that got no slice loses its samples: 2, 3 (its one entry names
    // no slice), 4 and 6 .. 63; the locked pad 5 counts as served.
    EXPECT_EQ(m_torva->Count(MT::e_deallocatePadSamples), 3 + 58);
    EXPECT_EQ(m_torva->GetLayerPtr(0, 5, 0)->GetAudioFilePtr(), old.get()) << "the locked pad keeps its layer";
    EXPECT_EQ(m_torva->GetPattern(0, 3), posted);
}

TEST_F(HubLoops, OneSliceGoesWholeToTheCurrentPad)
{
    VObjectRef<AudioFile> loop = Loaded(Sound("Hit.wav", 3000));
    StartAudio();
    const int current = m_torva->GetCurrentPadOfCurrentEngineIndex();
    SPadLayout layout = EmptyLayout();
    // The layout names the pad after the current one, so a commit that followed the layout would
    // put the slice in the wrong place. The modulo wraps pad 63 round to 0.
    layout.slices[(current + 1) % 64][0] = 0;
    VObjectRef<StepPattern> none;
    Hub().DoAllocateLoop(loop, none, layout, Slices(1), 1, 0);
    // There is no pattern to wait for here, so the layer's parameter message marks the end of the
    // commit.
    ASSERT_TRUE(WaitForSynth(MT::e_setLayerParameter, 1));
    const Layer* layer = m_torva->GetLayerPtr(1, current, 0);
    ASSERT_TRUE(layer && layer->GetAudioFilePtr() == loop.get());
    EXPECT_EQ(layer->GetStartEndMarkers(), AudioFileMarkers(0, 3000));
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 1);
    // Unlike a commit of several slices, this one leaves the pads without a slice alone.
    EXPECT_EQ(m_torva->Count(MT::e_deallocatePadSamples), 0);
    EXPECT_EQ(PadName(1, current), SString::WithFormat<63>("P%d Hit", current + 1).StdString());
}

TEST_F(HubLoops, TheExtractionModeChoosesSlicesPatternOrBoth)
{
    VObjectRef<AudioFile> loop = Loaded(Sound("Break.wav", 2 * kSliceFrames));
    StartAudio();
    const struct
    {
        // When set, the mode no longer matters: the last two rows expect both layers and pattern
        // whichever mode is chosen.
        bool inPlace;
        ISliceAnalyzerController::EExtractionMode mode;
        bool layers, pattern;
    } rows[] = {
        {false, ISliceAnalyzerController::kExtractSlicesAndPattern, true, true},
        {false, ISliceAnalyzerController::kExtractSlicesOnly, true, false},
        {false, ISliceAnalyzerController::kExtractPatternOnly, false, true},
        {true, ISliceAnalyzerController::kExtractSlicesOnly, true, true},
        {true, ISliceAnalyzerController::kExtractPatternOnly, true, true},
    };
    // The message counts are never reset between rows, so these are running totals: layers go 2,
    // 4, 4, 6, 8 and patterns 1, 1, 2, 3, 4.
    int layers = 0, patterns = 0, slot = 0;
    for (const auto& row : rows)
    {
        Hub().SetAutoAllocateState(row.inPlace);
        Hub().SetExtractionMode(row.mode);
        SPadLayout layout = EmptyLayout();
        layout.slices[0][0] = 0;
        layout.slices[0][1] = 1;
        VObjectRef<StepPattern> pattern = NewPattern(slot);
        // After the increment, slot is also the number of rows done, and so the number of marker
        // patterns posted. In the third row that makes 2 + 3 = 5 pattern messages.
        Hub().DoAllocateLoop(loop, pattern, layout, Slices(2), 0, slot++);
        layers += row.layers ? 2 : 0;
        patterns += row.pattern ? 1 : 0;
        // A marker message after the commit shows when the audio side is through with it.
        Hub().DoAllocatePattern(16, 7, 23);
        ASSERT_TRUE(WaitForSynth(MT::e_setPattern, patterns + slot));
        EXPECT_EQ(m_torva->Count(MT::e_setLayer), layers) << row.inPlace << " " << row.mode;
        EXPECT_EQ(m_torva->Count(MT::e_setPattern), patterns + slot) << row.inPlace << " " << row.mode;
    }
}

TEST_F(HubLoops, ALockedPatternStaysAndLockedTracksAreCopiedIn)
{
    VObjectRef<AudioFile> loop = Loaded(Sound("Break.wav", 2 * kSliceFrames));
    StepPattern* locked = m_torva->GetPattern(0, 4);
    locked->Lock();
    StepPattern* kept = m_torva->GetPattern(0, 5);
    kept->AllocateAllTracks(16);
    kept->SetMonoModeActive(true);
    kept->GetTrackPtr(7)->GetStep(2)->SetStepOn();
    kept->GetTrackPtr(7)->Lock();
    // Tracks 7 and 8 get the same step and differ only in the lock, so a difference in the new
    // pattern can come only from that.
    kept->GetTrackPtr(8)->GetStep(2)->SetStepOn();
    StartAudio();
    VObjectRef<StepPattern> refused = NewPattern(4);
    Hub().DoAllocateLoop(loop, refused, EmptyLayout(), {}, 0, 4);
    // A commit that is posted empties the reference; a refused one leaves the pattern with the
    // caller.
    EXPECT_TRUE(refused) << "not posted";
    VObjectRef<StepPattern> fresh = NewPattern(5);
    StepPattern* const posted = fresh.get();
    Hub().DoAllocateLoop(loop, fresh, EmptyLayout(), {}, 0, 5);
    ASSERT_TRUE(WaitForSynth(MT::e_setPattern, 1));
    // The refused commit was made first, so a message from it would have been counted by now.
    EXPECT_EQ(m_torva->Count(MT::e_setPattern), 1);
    EXPECT_EQ(m_torva->GetPattern(0, 4), locked);
    ASSERT_EQ(m_torva->GetPattern(0, 5), posted);
    EXPECT_TRUE(posted->IsMonoModeActive());
    EXPECT_TRUE(posted->GetTrackPtr(7)->GetStep(2)->IsStepOn()) << "the locked track came along";
    EXPECT_FALSE(posted->GetTrackPtr(8)->GetStep(2)->IsStepOn()) << "the others are the new pattern's";
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 0) << "no analysis, no layers";
}

TEST_F(HubLoops, AFullLayoutDeliversEveryMessage)
{
    // One slice for each of the 64 * 8 = 512 places, 200 frames apart, the last starting at 102200
    // and so still inside the file.
    VObjectRef<AudioFile> loop = Loaded(Sound("Long.wav", 512 * 200 + 100));
    StartAudio();
    auto analysis = VFoundation::MakeRef<SliceAnalysis>();
    for (int i = 0; i < 512; ++i) analysis->AddSlice(i * 200, false, false);
    SPadLayout layout;
    // Each entry is written here, so the layout needs no filling with -1 first. Pad 63, layer 7
    // gets slice 511.
    for (int pad = 0; pad < 64; ++pad)
        for (int layer = 0; layer < 8; ++layer) layout.slices[pad][layer] = pad * 8 + layer;
    VObjectRef<StepPattern> pattern = NewPattern(2);
    Hub().DoAllocateLoop(loop, pattern, layout, analysis, 0, 0);
    ASSERT_TRUE(WaitForSynth(MT::e_setPattern, 1));
    StopAudio(); // the model is read here, not beside the audio thread
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 512);
    EXPECT_EQ(m_torva->Count(MT::e_resetLayerEnvelopes), 512);
    EXPECT_EQ(m_torva->Count(MT::e_setLayerParameter), 512);
    for (int pad = 0; pad < 64; ++pad)
        for (int layer = 0; layer < 8; ++layer)
        {
            const Layer* placed = m_torva->GetLayerPtr(0, pad, layer);
            ASSERT_TRUE(placed && placed->GetAudioFilePtr() == loop.get()) << pad << "/" << layer;
            // Start frames show that no two slices were swapped: pad 2, layer 3 holds slice 19,
            // which starts at 3800.
            EXPECT_EQ(placed->GetStartEndMarkers().GetStartSample(), static_cast<uint32_t>((pad * 8 + layer) * 200));
        }
}

TEST_F(HubLoops, ANewEmptyPatternGoesToItsSlot)
{
    StartAudio();
    // Here the caller gets a reference back as well as the message being posted, so the slot can
    // be compared with the very same object.
    VObjectRef<StepPattern> pattern = Hub().DoAllocatePattern(32, 2, 9);
    ASSERT_TRUE(pattern);
    ASSERT_TRUE(WaitForSynth(MT::e_setPattern, 1));
    StopAudio();
    EXPECT_EQ(m_torva->GetPattern(2, 9), pattern.get());
    EXPECT_EQ(pattern->GetNumberOfSteps(), 32u);
    for (unsigned track = 0; track < StepPattern::kMaxTracks; ++track) ASSERT_TRUE(pattern->GetTrackPtr(track));
    EXPECT_FALSE(Hub().DoAllocatePattern(16, 8, 0)) << "no engine 8";
}

} // namespace
} // namespace AllocTest
