#pragma once
// Finds the hits in a sample: a spectral-flux onset function over
// overlapping frames, normalised, walked with an adaptive threshold (a moving
// mean plus a decaying memory of the last peak). Each onset keeps the three
// measurements that let the slicer repeat the test at any sensitivity later.
// A short-lived object of one job thread; it allocates freely.

#include "AudioFileMarkers.h"

#include <cstdint>
#include <vector>

namespace VAudio {
class VAudioBuffer;
}
namespace VFoundation {
class VFloatVector;
}

class TransientDetector
{
public:
    struct TransientPoint
    {
        // Frames from the buffer start, never negative; may lie past its end.
        int32_t position = 0;
        float strength = 0.0f;
        float dynamicSensitivity = 0.0f;
        float mean = 0.0f;
    };

    TransientDetector();
    virtual ~TransientDetector();

    // hop = floor(frameSize x hopPercent / 100) in single precision.
    virtual void Initialize(float thresholdScale, int frameSize, float hopPercent, int meanWindow, float meanFloor,
                            float peakScale, float decayRate);
    // Appends the onsets of the whole buffer in frame order; the region is
    // only recorded. Nothing without a hop.
    void Process(const VAudio::VAudioBuffer& buffer, std::vector<TransientPoint>& points,
                 const AudioFileMarkers& region);
    // Fills frames 0 .. frames - 1 of the function.
    virtual void DoOnsetDetection(const VAudio::VAudioBuffer& buffer, VFoundation::VFloatVector& odf, int frames,
                                  bool flag);
    // Normalises the function in place and appends the accepted onsets.
    void PeakPicker(std::vector<TransientPoint>& points, VFoundation::VFloatVector& odf, int frames, int length);
    // The frame of steepest rise near an accepted frame; may be negative.
    int PositionOnset(const VFoundation::VFloatVector& odf, int frame) const;
    // The one acceptance rule, also the sensitivity test of stored slices:
    // strength > max(mean, floor) x scale + dynamic sensitivity.
    static bool EvaluateOnset(float thresholdScale, float dynamicSensitivity, float strength, float mean, float unused,
                              float meanFloor) noexcept;

    int GetHop() const noexcept { return m_hop; }
    const AudioFileMarkers& GetRegion() const noexcept { return m_region; }

private:
    float m_thresholdScale = 1.0f;
    int m_frameSize = 1024;
    float m_hopPercent = 12.5f;
    int m_meanWindow = 100;
    float m_meanFloor = 0.0025f;
    float m_peakScale = 3.0f;
    float m_decayRate = 0.0014f;
    int m_hop = 0;
    float m_lastPeak = 0.0f;
    int m_peakNeighbourhood = 5;
    int m_positionNeighbourhood = 6;
    AudioFileMarkers m_region;
};
