#pragma once
// Turns audio files into slices and slices into a playable pattern: transient
// slicing, equal division of the file's region, the zero crossings that slice
// edits snap to, and pattern extraction, which puts every slice on the step
// of its musical position and picks the pad (and layer) that will play it.
// Editor thread or a job thread, never the audio thread.

#include "VObject.h"

#include <cstdint>

namespace VAudio {
class VAudioBuffer;
}
class AudioFile;
class SliceAnalysis;
class SlicePoint;
class StepPattern;
class Torva;

// Which slice each pad's layer plays: a slice index, or -1 for none.
struct SPadLayout
{
    static constexpr int kPads = 64;
    static constexpr int kLayers = 8;
    int32_t slices[kPads][kLayers];
};

class SliceAnalyzer
{
public:
    // Appends the file's transients to the analysis and sorts it.
    static void SliceAudioFile(const AudioFile& file, SliceAnalysis& analysis);
    // The region cut into `divisions` equal parts; locked slices stay.
    // Callers pass at least 1.
    static void ChopAudioFile(const AudioFile& file, SliceAnalysis& analysis, float divisions);
    static void GetZeroCrossingPoints(const VAudio::VAudioBuffer& buffer, SliceAnalysis& analysis);
    // Fills the (new, empty) pattern and the layout from the analysis.
    static void ExtractPatternFromAnalysis(Torva& torva, const AudioFile& file, const SliceAnalysis& analysis,
                                           VFoundation::VObjectRef<StepPattern>& pattern, bool unlimited,
                                           bool multipleLayers, SPadLayout& layout);
    // The next free pad (and layer) of the current engine for a slice.
    static void AssignSampleToPad(Torva& torva, const SlicePoint& slice, bool unlimited, bool multipleLayers,
                                  int& pad, int& layer, int& padCursor, int& layerCursor, float& forcedLayer,
                                  SPadLayout& layout, const SliceAnalysis& analysis, int& layoutValue,
                                  bool allPadsLocked, bool allPatternsLocked);
    static void AssignSampleToPadNotUsingSliceTypeAndSingleLayers(Torva& torva, int& pad, int& layer,
                                                                  int& padCursor, float& forcedLayer);
    static void AssignSampleToPadNotUsingSliceTypeAndMultipleLayers(Torva& torva, int& pad, int& layer,
                                                                    int& padCursor, int& layerCursor,
                                                                    float& forcedLayer);
};
