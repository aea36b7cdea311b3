/*
 * Finds slice points in audio and lays slices out as a step pattern. SliceAudioFile, ChopAudioFile
 * and GetZeroCrossingPoints fill an analysis; ExtractPatternFromAnalysis reads one and writes a
 * pattern and a pad layout. It walks the slices twice, first to find the highest step and size the
 * pattern, then to place each slice on a step and a pad. The pad and layer cursors live in that
 * second walk and travel by reference through AssignSampleToPad, so one walk must keep the same
 * pair, starting at -1.
 */
#include "SliceAnalyzer.h"

#include "AudioFile.h"
#include "Convertor.h"
#include "Engine.h"
#include "Layer.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "SliceAnalysis.h"
#include "Step.h"
#include "StepPattern.h"
#include "Torva.h"
#include "Track.h"
#include "TransientDetector.h"
#include "VAudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <vector>

using VFoundation::VObjectRef;

namespace {

// The highest step index a slice may take; the step count below is capped at 1024 to match.
constexpr int kMaxPatternStep = 1023;

struct Region
{
    uint32_t start;
    uint32_t end;
    uint32_t length;
};

// The file's region, or the whole buffer when it has no length.
Region RegionOf(const AudioFile& file)
{
    // Without a buffer the region has length 0, so callers must test the length before dividing by
    // it.
    const AudioFileMarkers& region = file.GetRegion();
    if (region.GetSampleLength() != 0) return {region.GetStartSample(), region.GetEndSample(), region.GetSampleLength()};
    const uint32_t frames = file.GetAudioBuffer() ? file.GetAudioBuffer()->GetLengthInSampleFrames() : 0;
    return {0, frames, frames};
}

struct GridStep
{
    int step = -1;
    double point = 0.0; // the grid point of the step
};

// The grid points accumulate by repeated addition, as the stored shifts
// expect. The walk takes the grid point at the loop's end too: a slice after
// the last step's point (the last of 17 equal chops, say) is placed near it
// or, past its half, mirrored back from the end, never dropped.
GridStep NearestGridStep(double x, double width)
{
    // With width 0.0625, x = 0.1 lies between step 1 (0.0625) and step 2 (0.125); 0.025 is less
    // than 0.0375, so step 2 wins. A tie goes to the earlier step.
    double g = 0.0;
    for (int k = 0; g < 1.0; ++k)
    {
        const double next = g + width;
        if (x == g) return {k, g};
        if (x == next) return {k + 1, next};
        if (x > g && x < next) return x - g <= next - x ? GridStep{k, g} : GridStep{k + 1, next};
        g = next;
    }
    // Reached when x lies off the grid; the step of -1 tells the caller to skip the slice.
    return {};
}

// Taken means locked or missing, not filled: a pad that already holds a sample still counts as
// free. The lock may sit on the pad, on its first layer or on its track in the given pattern,
// which the callers set to the engine's current one.
bool IsPadTaken(const Engine& engine, const StepPattern* pattern, int pad)
{
    const Pad* p = engine.GetPadPtr(static_cast<unsigned>(pad));
    if (!p || p->IsObjectLocked()) return true;
    const Layer* first = p->GetLayerPtr(0);
    if (first && first->IsObjectLocked()) return true;
    const Track* track = pattern ? pattern->GetTrackPtr(static_cast<unsigned>(pad)) : nullptr;
    return track && track->IsObjectLocked();
}

} // namespace

void SliceAnalyzer::SliceAudioFile(const AudioFile& file, SliceAnalysis& analysis)
{
    const auto& buffer = file.GetAudioBuffer();
    if (!buffer) return;
    const Region region = RegionOf(file);
    AudioFileMarkers markers;
    markers.Initialize(region.start, region.end);
    TransientDetector detector;
    detector.Initialize(1.0f, 1024, 12.5f, 100, 0.0025f, 3.0f, 0.0014f);
    std::vector<TransientDetector::TransientPoint> points;
    detector.Process(*buffer, points, markers);
    const int64_t length = buffer->GetLengthInSampleFrames();
    for (const auto& point : points)
    {
        // The detector also scans silent frames past the buffer's end, so a point can lie where
        // there is no audio to play.
        if (point.position >= length) continue;
        // Points go in unsorted and are sorted once after the loop. The measurements stay with the
        // slice, so a sensitivity can be applied later without another scan.
        analysis.AddSlice(point.position, false, false)->SetTransientInfo(point);
    }
    analysis.SortSlices();
}

void SliceAnalyzer::ChopAudioFile(const AudioFile& file, SliceAnalysis& analysis, float divisions)
{
    const Region region = RegionOf(file);
    analysis.RemoveSlices();
    // The negated test sends NaN to 1 as well as values below 1.
    if (!(divisions >= 1.0f)) divisions = 1.0f;
    // Rounding up keeps a short extra part from appearing: 10 frames in 4 divisions give a step of
    // 3 and slices at 0, 3, 6 and 9, where a step of 2 would give five slices.
    const auto step = static_cast<uint32_t>(std::ceil(static_cast<float>(region.length) / divisions));
    analysis.AddSlice(static_cast<int>(region.start), false, false);
    // The start is already in, so the loop begins one step later. Positions are 64 bits wide so
    // that adding a step near the top of the 32-bit range cannot wrap and keep the loop running.
    if (step > 0)
        for (uint64_t position = uint64_t{region.start} + step; position < uint64_t{region.start} + region.length;
             position += step)
            analysis.AddSlice(static_cast<int>(position), false, false);
    analysis.SortSlices();
}

void SliceAnalyzer::GetZeroCrossingPoints(const VAudio::VAudioBuffer& buffer, SliceAnalysis& analysis)
{
    // The old list goes first, so a buffer too short to hold a crossing leaves an empty list, not
    // a stale one.
    std::vector<uint32_t>& crossings = analysis.GetZeroCrossings();
    crossings.clear();
    const unsigned length = buffer.GetLengthInSampleFrames();
    const unsigned channels = buffer.GetChannelCount();
    if (channels == 0 || length < 2) return;
    const float* left = buffer.ChanDataAsFloat32s(0);
    const float* right = channels > 1 ? buffer.ChanDataAsFloat32s(1) : nullptr;
    // Zero counts as positive, so a sample of exactly zero makes no second crossing: -0.2, 0, 0.3
    // gives index 1 only. The index is that of the first sample on the new side.
    const auto changes = [](const float* data, unsigned i) { return (data[i - 1] < 0.0f) != (data[i] < 0.0f); };
    // A crossing in either of the first two channels counts, once per index, and the list comes
    // out in ascending order.
    for (unsigned i = 1; i < length; ++i)
        if (changes(left, i) || (right && changes(right, i))) crossings.push_back(i);
}

void SliceAnalyzer::AssignSampleToPad(Torva& torva, const SlicePoint&, bool, bool multipleLayers, int& pad, int& layer,
                                      int& padCursor, int& layerCursor, float& forcedLayer, SPadLayout&,
                                      const SliceAnalysis&, int&, bool, bool)
{
    if (multipleLayers)
        AssignSampleToPadNotUsingSliceTypeAndMultipleLayers(torva, pad, layer, padCursor, layerCursor, forcedLayer);
    else
        AssignSampleToPadNotUsingSliceTypeAndSingleLayers(torva, pad, layer, padCursor, forcedLayer);
}

void SliceAnalyzer::AssignSampleToPadNotUsingSliceTypeAndSingleLayers(Torva& torva, int& pad, int& layer,
                                                                      int& padCursor, float& forcedLayer)
{
    // The cursor holds the pad given out last, so stepping it first moves past that pad; from -1
    // the search starts at pad 0. No pad is given out twice in one walk.
    ++padCursor;
    const Engine* engine = torva.GetEngine(torva.GetCurrentEngineIndex());
    const StepPattern* pattern =
        torva.GetPattern(torva.GetCurrentEngineIndex(), torva.GetCurrentPatternOfCurrentEngineIndex());
    while (padCursor < SPadLayout::kPads && (!engine || IsPadTaken(*engine, pattern, padCursor))) ++padCursor;
    // Once the pads run out the cursor stays past the end, so later calls keep returning -1 as
    // well.
    if (padCursor < SPadLayout::kPads && engine)
    {
        pad = padCursor;
        layer = 0;
    }
    else
        pad = layer = -1;
    forcedLayer = 0.0f;
}

void SliceAnalyzer::AssignSampleToPadNotUsingSliceTypeAndMultipleLayers(Torva& torva, int& pad, int& layer,
                                                                        int& padCursor, int& layerCursor,
                                                                        float& forcedLayer)
{
    ++padCursor;
    const Engine* engine = torva.GetEngine(torva.GetCurrentEngineIndex());
    const StepPattern* pattern =
        torva.GetPattern(torva.GetCurrentEngineIndex(), torva.GetCurrentPatternOfCurrentEngineIndex());
    while (padCursor <= SPadLayout::kPads - 1 && (!engine || IsPadTaken(*engine, pattern, padCursor))) ++padCursor;
    if (padCursor <= SPadLayout::kPads - 1)
    {
        // The first pad found opens layer 0, as the layer cursor starts at -1.
        if (layerCursor < 0) layerCursor = 0;
        pad = padCursor;
        layer = layerCursor;
        forcedLayer = Convertor::ConvertLayerIndexNormalisedValue(layer);
        return;
    }
    // All pads of this layer are used up. With every pad free, slices 0 to 63 fill layer 0, slice
    // 64 gets pad 0 of layer 1, and slice 511 gets pad 63 of layer 7; the one after that gets -1.
    const int before = layerCursor;
    ++layerCursor;
    if (before < SPadLayout::kLayers - 1)
    {
        // The next layer starts at pad 0, taken without a lock test; the
        // next slice's search resumes at pad 1.
        padCursor = 0;
        pad = 0;
        layer = layerCursor;
        forcedLayer = Convertor::ConvertLayerIndexNormalisedValue(layer);
        return;
    }
    pad = layer = -1;
    forcedLayer = 0.0f;
}

void SliceAnalyzer::ExtractPatternFromAnalysis(Torva& torva, const AudioFile& file, const SliceAnalysis& analysis,
                                               VObjectRef<StepPattern>& pattern, bool unlimited, bool multipleLayers,
                                               SPadLayout& layout)
{
    if (!pattern) return;
    const Region region = RegionOf(file);
    const double bars = analysis.GetMetaData().m_bars;
    const double beats = analysis.GetMetaData().m_beats;
    // Beats set the musical length only when there is not even one bar.
    const bool beatsOnly = beats >= 1.0 && bars < 1.0;
    const double barsUsed = std::max(1.0, bars);
    // Turns frames into a position where 1.0 is the whole region, or four beats when only beats
    // are known: a region of 2 beats spans 0 to 0.5, which is 8 steps of 0.0625. With 2 bars the
    // width halves instead, giving 32 steps.
    const double scale = region.length == 0 ? 0.0 : (beatsOnly ? beats * 0.25 : 1.0) / region.length;
    const double width = 0.0625 / barsUsed;
    const bool quantise =
        Options::ReadBoolean(VFoundation::SString(OptionKeys::kOptionKeyAllocatorQuantizeREX), false);

    // This count includes a slice exactly at the region's end, which the eligible test below
    // leaves out, so it serves only as an upper bound.
    int limit = analysis.GetNumberOfAllocatableSlices(region.start, region.end);
    limit = multipleLayers ? std::min(limit, 512) : (unlimited ? limit : std::min(limit, 64));

    for (auto& pad : layout.slices)
        for (int32_t& entry : pad) entry = -1;
    int padCursor = -1, layerCursor = -1;

    const auto eligible = [&region](const SlicePoint& slice) {
        return !slice.m_deleted && slice.m_start >= region.start && slice.m_start < region.end;
    };
    // Call this only for eligible slices: the subtraction is unsigned and would wrap for a start
    // before the region.
    const auto positionOf = [&](const SlicePoint& slice) {
        return static_cast<double>(slice.m_start - region.start) * scale;
    };

    // First pass: the pattern's length must be known before tracks are made and before steps past
    // its end can be pulled back.
    int maxStep = -1;
    if (limit > 0)
        for (unsigned i = 0; i < analysis.GetNumberOfSlices(); ++i)
        {
            const auto slice = analysis.GetSlice(i);
            if (!eligible(*slice)) continue;
            const int step = NearestGridStep(positionOf(*slice), width).step;
            if (step >= 0 && step <= kMaxPatternStep) maxStep = std::max(maxStep, step);
        }

    const int fromBars = 16 * static_cast<int>(std::max(1.0, std::floor(bars)));
    int steps;
    if (maxStep >= fromBars)
        steps = fromBars;
    else
    {
        // The length is rounded up to whole units: a highest step of 20 in a file of 2 bars gives
        // 32 steps, and one of 9 in a file of 3 beats gives 12. When no slice lies past step 0,
        // the pattern has a single step.
        const int unit = beatsOnly ? std::max(4, static_cast<int>(std::round(beats * 4.0))) : 16;
        int v = 0;
        while (v < maxStep && v < 1024) v += unit;
        steps = v > 0 ? std::min(v, 1024) : 1;
    }
    if (steps > 16) pattern->AllocateAllTracks(static_cast<unsigned>(steps));
    pattern->SetNumberOfSteps(steps, false);

    const bool allPadsLocked = torva.AreAllPadsOfCurrentEngineLocked();
    const bool allPatternsLocked = torva.AreAllPatternsOfCurrentEngineLocked();
    int highest = maxStep;
    int taken = 0;
    for (unsigned i = 0; limit > 0 && i < analysis.GetNumberOfSlices() && taken < limit; ++i)
    {
        const auto slice = analysis.GetSlice(i);
        if (!eligible(*slice)) continue;
        // Counts slices considered, not placed: one that finds no pad still uses up the limit.
        ++taken;
        const double x = positionOf(*slice);
        const GridStep grid = NearestGridStep(x, width);
        int step = grid.step;
        // 0.5 is exactly on the grid, and half a step either way moves it by 0.25. For x = 0.1 at
        // step 2 the offset is -0.025 / 0.125, so the shift is 0.3.
        double shift = 0.5 + (x - grid.point) / (2.0 * width);
        // A slice nearest the end point goes to the step before, with its shift mirrored around
        // 0.5: in 16 steps, x = 0.98 is step 16 with shift 0.34 and becomes step 15 with 0.66.
        if (step >= steps)
        {
            step -= 1;
            shift = 1.0 - shift;
        }
        if (step < 0 || step > kMaxPatternStep) continue;
        int pad = 0, layer = 0, layoutValue = -1;
        float forcedLayer = 1.0f;
        AssignSampleToPad(torva, *slice, unlimited, multipleLayers, pad, layer, padCursor, layerCursor, forcedLayer,
                          layout, analysis, layoutValue, allPadsLocked, allPatternsLocked);
        if (pad < 0 || layer < 0) continue;
        VObjectRef<Track>& slot = pattern->GetTrack(static_cast<unsigned>(pad));
        // Tracks are made on demand, with the length just set on the pattern.
        if (!slot)
        {
            VObjectRef<Track> incoming = VFoundation::MakeRef<Track>(static_cast<unsigned>(steps));
            VObjectRef<Track> outgoing;
            pattern->SetTrack(incoming, static_cast<unsigned>(pad), outgoing);
        }
        Track* track = pattern->GetTrackPtr(static_cast<unsigned>(pad));
        Step* target = track ? track->GetStep(step) : nullptr;
        if (!target) continue;
        target->SetStepOn();
        target->SetGraphStatus(Step::Shift, quantise ? 0.5f : static_cast<float>(shift));
        target->SetGraphStatus(Step::Volume, 1.0f);
        target->SetGraphStatus(Step::ForcedLayer, forcedLayer);
        // The entry is an index into the analysis, so sorting or removing slices afterwards makes
        // the layout stale.
        layout.slices[pad][layer] = static_cast<int32_t>(i);
        highest = std::max(highest, step);
    }
    // With no slice past step 0, pad 0's first layer points at slice 0, whatever the loop stored
    // there.
    if (highest <= 0) layout.slices[0][0] = 0;
}
