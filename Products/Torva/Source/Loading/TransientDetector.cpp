/*
 * Finds onsets by measuring how much the spectrum grows from one short frame to the next and
 * picking the peaks of that curve. Process sizes the curve, DoOnsetDetection fills one value per
 * hop, and PeakPicker compares each value with a threshold made of a moving mean and the fading
 * trace of the last onset. PositionOnset then moves each hit back to where its rise begins.
 * Initialize must come first, as it sets the hop that the other steps count in.
 */
#include "TransientDetector.h"

#include "PlatformFFT.h"
#include "TorvaMathTools.h"
#include "VAudioBuffer.h"
#include "VFloatVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The picker's floor of the moving mean, whatever Initialize was given.
constexpr float kPickerMeanFloor = 0.0025f;

// A zeroed block aligned to 64 bytes, freed with its owner. After a failed allocation data is
// null, which the user of the block must test.
struct AlignedFloats
{
    explicit AlignedFloats(size_t n)
        : data(static_cast<float*>(PlatformFFT::MKL_malloc(n * sizeof(float), 64)))
    {
        if (data) std::memset(data, 0, n * sizeof(float));
    }
    ~AlignedFloats() { PlatformFFT::MKL_free(data); }
    AlignedFloats(const AlignedFloats&) = delete;
    AlignedFloats& operator=(const AlignedFloats&) = delete;
    float* data;
};

// Owns a real-to-complex transform. The settings must come before the commit, and the chain stops
// at the first step that fails. The output goes to its own buffer as pairs of real and imaginary
// parts.
struct Descriptor
{
    explicit Descriptor(long n)
    {
        using namespace PlatformFFT;
        if (DftiCreateDescriptor_s_1d(&handle, DFTI_REAL, n) != DFTI_NO_ERROR ||
            DftiSetValue(handle, DFTI_PLACEMENT, DFTI_NOT_INPLACE) != DFTI_NO_ERROR ||
            DftiSetValue(handle, DFTI_CONJUGATE_EVEN_STORAGE, DFTI_COMPLEX_COMPLEX) != DFTI_NO_ERROR ||
            DftiCommitDescriptor(handle) != DFTI_NO_ERROR)
            PlatformFFT::DftiFreeDescriptor(&handle);
    }
    ~Descriptor() { PlatformFFT::DftiFreeDescriptor(&handle); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    PlatformFFT::DftiDescriptorHandle handle = nullptr;
};

} // namespace

TransientDetector::TransientDetector() = default;

TransientDetector::~TransientDetector() = default;

void TransientDetector::Initialize(float thresholdScale, int frameSize, float hopPercent, int meanWindow,
                                   float meanFloor, float peakScale, float decayRate)
{
    m_thresholdScale = thresholdScale;
    m_frameSize = frameSize;
    m_hopPercent = hopPercent;
    m_meanWindow = meanWindow;
    m_meanFloor = meanFloor;
    m_peakScale = peakScale;
    m_decayRate = decayRate;
    // A frame size of 1024 at 12.5 percent gives a hop of 128 samples. A very small percentage
    // rounds down to 0, which Process refuses.
    m_hop = static_cast<int>(std::floor(static_cast<float>(frameSize) * (hopPercent * 0.01f)));
}

bool TransientDetector::EvaluateOnset(float thresholdScale, float dynamicSensitivity, float strength, float mean,
                                      float, float meanFloor) noexcept
{
    // The same form as the threshold in PeakPicker, so the values stored in a point can be tested
    // again at another scale without a new scan. With mean 0.001, floor 0.0025, scale 1 and
    // dynamic part 0.01, the strength must exceed 0.0125.
    return strength > std::max(mean, meanFloor) * thresholdScale + dynamicSensitivity;
}

void TransientDetector::Process(const VAudio::VAudioBuffer& buffer, std::vector<TransientPoint>& points,
                                const AudioFileMarkers& region)
{
    // The hop and the mean window are divisors further on, so neither may be 0.
    if (m_hop <= 0 || m_frameSize < 2 || m_meanWindow < 1) return;
    m_region = region;
    const int64_t length = buffer.GetLengthInSampleFrames();
    // Two frame sizes extra let the analysis run until the last audio has left the window: 44100
    // samples with frames of 1024 and a hop of 128 give 360 frames. Counts that do not fit an int
    // are refused, since the loops use one.
    const int64_t frames = (length + 2 * static_cast<int64_t>(m_frameSize)) / m_hop;
    if (frames <= 0 || frames > 0x7fffffff) return;
    VFoundation::VFloatVector odf(static_cast<unsigned>(frames));
    // DoOnsetDetection returns without writing when memory or the transform is not available, so
    // the curve has to start out defined.
    odf.SetAllElementsToZero();
    DoOnsetDetection(buffer, odf, static_cast<int>(frames), false);
    PeakPicker(points, odf, static_cast<int>(frames), static_cast<int>(std::min<int64_t>(length, 0x7fffffff)));
}

void TransientDetector::DoOnsetDetection(const VAudio::VAudioBuffer& buffer, VFoundation::VFloatVector& odf,
                                         int frames, bool)
{
    const int n = m_frameSize;
    // A real transform of n samples has n / 2 + 1 distinct bins, 513 for 1024, each stored as two
    // floats.
    const int bins = n / 2 + 1;
    AlignedFloats spectra[2] = {AlignedFloats(2 * static_cast<size_t>(bins)),
                                AlignedFloats(2 * static_cast<size_t>(bins))};
    AlignedFloats frame(static_cast<size_t>(n));
    std::vector<float> window(static_cast<size_t>(n)), flux(static_cast<size_t>(bins));
    // Each spectrum's magnitudes are taken once; the previous frame's start at 0.
    std::vector<float> magnitudes[2] = {std::vector<float>(static_cast<size_t>(bins), 0.0f),
                                        std::vector<float>(static_cast<size_t>(bins), 0.0f)};
    Descriptor fft(n);
    if (!spectra[0].data || !spectra[1].data || !frame.data || !fft.handle) return;
    TorvaMathTools::GetFFTWindow(window.data(), static_cast<unsigned>(n));

    const int64_t length = buffer.GetLengthInSampleFrames();
    const unsigned channels = buffer.GetChannelCount();
    const float* left = channels > 0 ? buffer.ChanDataAsFloat32s(0) : nullptr;
    const float* right = channels > 1 ? buffer.ChanDataAsFloat32s(1) : nullptr;
    // The two spectra swap roles after each frame, so the previous magnitudes are at hand without
    // copying.
    int current = 0;
    for (int i = 0; i < frames; ++i)
    {
        // The frame ends at sample hop x i; before the buffer and past its end it is silent.
        const int64_t first = static_cast<int64_t>(m_hop) * i - n;
        for (int k = 0; k < n; ++k)
        {
            const int64_t s = first + k;
            float value = 0.0f;
            // Stereo is averaged to one signal, which stays in the range of a single channel.
            if (s >= 0 && s < length && left) value = right ? (left[s] + right[s]) * 0.5f : left[s];
            frame.data[k] = value;
        }
        TorvaMathTools::WindowArray(frame.data, window.data(), static_cast<unsigned>(n));
        float* now = spectra[current].data;
        PlatformFFT::DftiComputeForward(fft.handle, frame.data, now);
        float* magnitude = magnitudes[current].data();
        const float* before = magnitudes[1 - current].data();
        for (int b = 0; b < bins; ++b)
        {
            const float re = now[2 * b], im = now[2 * b + 1];
            magnitude[b] = std::sqrt(re * re + im * im);
            const float d = magnitude[b] - before[b];
            // Keeps rises and drops falls: a difference of 0.3 stays 0.3 and one of -0.3 becomes
            // 0, so a decaying sound adds nothing to the curve.
            flux[static_cast<size_t>(b)] = (std::fabs(d) + d) * 0.5f;
        }
        odf.SetElementAtIndexToValue(static_cast<unsigned>(i),
                                     TorvaMathTools::SumFrame(flux.data(), static_cast<unsigned>(bins)));
        current = 1 - current;
    }
}

void TransientDetector::PeakPicker(std::vector<TransientPoint>& points, VFoundation::VFloatVector& odf, int frames,
                                   int)
{
    // The thresholds apply to the normalised curve, so this must come before any comparison. It
    // changes odf in place.
    odf.Normalize();
    const float* f = odf.GetData();
    const int window = m_meanWindow;
    std::vector<float> ring(static_cast<size_t>(window), 0.0f);
    const int half = window / 2;
    // Starts high so that no earlier peak holds back the first onset: with a decay of 0.0014 and a
    // hop of 128, the exponent is already about -179.
    int sinceOnset = 1000;
    // The extra half window feeds zeros into the ring so that the last frames are judged too.
    for (int i = 0; i < frames + half; ++i)
    {
        ring[static_cast<size_t>(i % window)] = i < frames ? f[i] : 0.0f;
        const float mean = TorvaMathTools::ArrayMean(ring.data(), window);
        if (i >= half)
        {
            // The frame judged lies half a window behind the newest, which puts it in the middle
            // of the mean: with a window of 100, i = 120 averages frames 21 to 120 and judges
            // frame 70.
            const int j = i - half;
            // Just after an onset this is the full last peak times the peak scale, and it fades
            // with each frame. With scale 3, decay 0.0014 and hop 128 it takes about 6 frames to
            // sink to the peak's own height, which stops one hit from being reported repeatedly.
            const float h = m_lastPeak * std::exp(-(static_cast<float>(sinceOnset - 1) * m_decayRate *
                                                    static_cast<float>(m_hop)));
            const float threshold = std::max(mean, kPickerMeanFloor) * m_thresholdScale + h;
            if (f[j] > threshold)
            {
                const int lo = std::max(j - m_peakNeighbourhood, 0);
                const int hi = std::min(j + m_peakNeighbourhood, frames - 1);
                float peak = f[j];
                if (hi > lo) peak = *std::max_element(f + lo, f + hi);
                m_lastPeak = peak * m_peakScale;
                // A frame's window ends at its number times the hop, which gives the sample. The
                // product is 64 bits wide and is clamped before it goes into the 32-bit field.
                const int64_t position = static_cast<int64_t>(PositionOnset(odf, j)) * m_hop;
                TransientPoint point;
                point.position = static_cast<int32_t>(std::clamp<int64_t>(position, 0, 0x7fffffff));
                // Takes the peak scale out again, leaving the peak found around the frame.
                point.strength = m_lastPeak / m_peakScale;
                point.dynamicSensitivity = h;
                point.mean = mean;
                points.push_back(point);
                sinceOnset = 0;
            }
        }
        ++sinceOnset;
    }
}

int TransientDetector::PositionOnset(const VFoundation::VFloatVector& odf, int frame) const
{
    const int frames = static_cast<int>(odf.GetLength());
    const int lo = std::max(frame - m_positionNeighbourhood, 0);
    const int hi = std::min(frame + 2, frames - 1);
    const int len = hi - lo;
    // Too few values for a third difference, so the start of the neighbourhood is used.
    if (len < 3) return lo;
    // The third difference, taken step by step: where the rise steepens most.
    std::vector<float> d(odf.GetData() + lo, odf.GetData() + lo + len);
    for (int order = 0; order < 3; ++order)
    {
        // Each pass works in place and shortens the list by one: 0, 0, 0, 0, 1, 2 ends as 0, 1,
        // -1, whose maximum is at index 1.
        for (size_t k = 0; k + 1 < d.size(); ++k) d[k] = d[k + 1] - d[k];
        d.pop_back();
    }
    // Exactly three values leave nothing after three passes, hence the -1, which the + 1 below
    // cancels. Among equal maxima the earliest wins.
    const int at = d.empty() ? -1 : static_cast<int>(std::max_element(d.begin(), d.end()) - d.begin());
    return frame - m_positionNeighbourhood + at + 1;
}
