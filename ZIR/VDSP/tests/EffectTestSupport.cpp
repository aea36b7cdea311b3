/*
 * Builds repeatable test signals, measures the results and runs an effect through the stereo
 * adaptor as a block-based host would. The runner creates its nodes from the catalogue, cuts whole
 * signals into blocks, and sets the block length in the stream info before each call and the song
 * position after it. Node state carries over between calls, so a test can play one signal after
 * another into the same effect. The meters work on finished buffers in double precision and give
 * amplitudes on the scale of the input.
 */
#include "EffectTestSupport.h"

#include "ScopedRealtimeCheck.h"
#include "VDSPNodeCatalogue.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>

namespace TorvaTest {

using namespace VDSP;

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

} // namespace

// --- sources

Signal Impulse(int n, float amplitude, int at)
{
    Signal x(static_cast<size_t>(n), 0.0f);
    // A position outside the signal leaves it all zero instead of failing.
    if (at >= 0 && at < n) x[static_cast<size_t>(at)] = amplitude;
    return x;
}

Signal Sine(int n, double frequency, double rate, double amplitude, double phase)
{
    Signal x(static_cast<size_t>(n));
    // The angle comes from the index in double precision, so no error builds up over long signals.
    // The phase is in radians.
    for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(kTwoPi * frequency * i / rate + phase));
    return x;
}

Signal Constant(int n, float value) { return Signal(static_cast<size_t>(n), value); }

Signal SeededNoise(int n, std::uint32_t seed, float amplitude)
{
    // The standard fixes the generator's sequence but not how the distribution maps it to floats.
    // Tests should compare two runs or use tolerances, not stored samples. The amplitude must not
    // be negative.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    Signal x(static_cast<size_t>(n));
    for (float& v : x) v = uniform(generator);
    return x;
}

Signal Concatenate(const Signal& a, const Signal& b)
{
    Signal x = a;
    x.insert(x.end(), b.begin(), b.end());
    return x;
}

// --- meters

double Goertzel(const float* x, int n, double frequency, double rate)
{
    // Evaluates a single DFT bin with a two-term recurrence, without a window. The factor 2 / n
    // turns it into a peak amplitude, so a sine of 0.5 reads 0.5 if n spans whole periods;
    // otherwise leakage shifts the reading. At 0 Hz the factor doubles the result. n must be above
    // 0.
    const double w = kTwoPi * frequency / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double s = x[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    return 2.0 * std::sqrt(re * re + im * im) / n;
}

double SettledSineAmplitude(const Signal& x, double frequency, double rate, int skip)
{
    const int available = static_cast<int>(x.size()) - skip;
    const double periods = std::floor(available * frequency / rate);
    // Cuts the window to whole periods to avoid leakage. With 44100 samples at 44100 Hz, skip
    // 22050 and 1000 Hz, 22050 samples remain, which is 500 periods, so all are used. Less than
    // one period falls back to everything available.
    const int n = periods >= 1.0 ? static_cast<int>(std::lround(periods * rate / frequency)) : available;
    return Goertzel(x.data() + skip, std::min(n, available), frequency, rate);
}

double Rms(const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += double(x[i]) * x[i];
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

double Peak(const float* x, int n)
{
    double peak = 0.0;
    // A NaN sample compares false and leaves the peak as it was, so finiteness needs its own
    // check.
    for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(double(x[i])));
    return peak;
}

double Mean(const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += x[i];
    return n > 0 ? sum / n : 0.0;
}

// Averages the distance between upward crossings of the mean, so a constant offset does not
// matter. The result is in samples, or 0 with fewer than two crossings.
double Period(const Signal& x, int skip)
{
    const double mean = Mean(x.data() + skip, static_cast<int>(x.size()) - skip);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = static_cast<size_t>(skip) + 1; i < x.size(); ++i)
    {
        const double a = x[i - 1] - mean, b = x[i] - mean;
        if (a < 0.0 && b >= 0.0)
        {
            // Places the crossing between two samples by linear interpolation: a = -0.2 and b =
            // 0.6 give a fraction of 0.25.
            const double at = static_cast<double>(i - 1) + a / (a - b);
            if (first < 0.0) first = at;
            last = at;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods.
    return crossings >= 2 ? (last - first) / (crossings - 1) : 0.0;
}

// --- spectra

Spectrum::Spectrum(const Signal& x, int start, int n, double rate) : m_rate(rate), m_n(n)
{
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    // The plan is made before the input is filled, since planning in FFTW may overwrite the arrays
    // with flags other than FFTW_ESTIMATE.
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    double windowSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double p = kTwoPi * i / n;
        // A four-term cosine window that falls to 0.00006 at the edge, so tones that do not fit
        // the length leak little into distant bins. The price is a wider peak, which is why the
        // readers below take a halfWidth.
        const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
        windowSum += w;
        // The caller has to make sure that start + n stays within the signal.
        in[i] = static_cast<float>(w * x[static_cast<size_t>(start + i)]);
    }
    fftwf_execute(plan);
    m_magnitude.resize(static_cast<size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k)
        m_magnitude[static_cast<size_t>(k)] = 2.0 * std::hypot(double(out[k][0]), double(out[k][1])) / windowSum;
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
}

double Spectrum::AmplitudeAt(double frequency, int halfWidth) const
{
    const int centre = static_cast<int>(std::lround(frequency / BinWidth()));
    double peak = 0.0;
    // Searches around the nearest bin, cut off at both ends of the spectrum. A tone between two
    // bins reads slightly low, as the largest bin is taken without interpolation.
    for (int k = std::max(0, centre - halfWidth); k <= std::min(Size() - 1, centre + halfWidth); ++k)
        peak = std::max(peak, Magnitude(k));
    return peak;
}

double Spectrum::TotalPower() const
{
    double sum = 0.0;
    // The window spreads a tone over several bins, so this sum is no absolute power. It is meant
    // to be set against PowerNearHarmonics, which sums the same way.
    for (double m : m_magnitude) sum += m * m;
    return sum;
}

double Spectrum::PowerNearHarmonics(double fundamental, int halfWidth) const
{
    // Bins are marked first and summed afterwards, so where the neighbourhoods of two harmonics
    // overlap a bin counts once.
    std::vector<bool> near(m_magnitude.size(), false);
    // The fundamental must be above 0, as it is also the loop's step.
    for (double f = fundamental; f < m_rate / 2; f += fundamental)
    {
        const int centre = static_cast<int>(std::lround(f / BinWidth()));
        for (int k = std::max(0, centre - halfWidth); k <= std::min(Size() - 1, centre + halfWidth); ++k)
            near[static_cast<size_t>(k)] = true;
    }
    double sum = 0.0;
    for (size_t k = 0; k < near.size(); ++k)
        if (near[k]) sum += m_magnitude[k] * m_magnitude[k];
    return sum;
}

// The floor keeps log10 off zero: a ratio of 0 reads -600 dB.
double DecibelsOf(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-30)); }

// --- comparisons and detectors

::testing::AssertionResult BitExact(const float* a, const float* b, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // Compares bit patterns, not values: 0.0 and -0.0 differ, while two NaNs with the same
        // bits agree.
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " against " << b[i];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult BitExact(const Signal& a, const Signal& b)
{
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "lengths " << a.size() << " and " << b.size();
    return BitExact(a.data(), b.data(), static_cast<int>(a.size()));
}

int CountSubnormals(const float* x, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i) count += IsSubnormal(x[i]) ? 1 : 0;
    return count;
}

int CountSubnormals(const Signal& x) { return CountSubnormals(x.data(), static_cast<int>(x.size())); }

// Takes loose filter states, so a test can check a voice's members without copying them into a
// Signal.
int CountSubnormals(std::initializer_list<float> state)
{
    int count = 0;
    for (float v : state) count += IsSubnormal(v) ? 1 : 0;
    return count;
}

// --- port table

void ExpectPortTable(const VDSPNode& node, const char* className, const char* descriptor,
                     std::initializer_list<ControlPortExpectation> controls, std::initializer_list<const char*> audioIns,
                     std::initializer_list<const char*> audioOuts)
{
    SCOPED_TRACE(className);
    EXPECT_STREQ(node.ClassName(), className);
    EXPECT_STREQ(node.GetDescriptorString(), descriptor);
    EXPECT_EQ(VFoundation::VClass::ClassForClassName(className), node.Class());
    EXPECT_TRUE(node.Class()->IsSubClassOfClass(VDSPNode::TheClass()));
    // A wrong count ends this function before the loop can ask for a port that does not exist. The
    // calling test goes on, since ASSERT returns just from here.
    ASSERT_EQ(node.GetControlInCount(), static_cast<int>(controls.size()));
    int i = 0;
    for (const ControlPortExpectation& expected : controls)
    {
        const VDSPPortControlIn* port = node.GetControlIn(i);
        SCOPED_TRACE(expected.name);
        EXPECT_STREQ(port->Name(), expected.name);
        // Compares the current value, so the node must be fresh, with no control set yet.
        EXPECT_FLOAT_EQ(port->GetValue(), expected.defaultValue);
        EXPECT_FLOAT_EQ(static_cast<float>(port->GetMin()), expected.minimum);
        EXPECT_FLOAT_EQ(static_cast<float>(port->GetMax()), expected.maximum);
        ASSERT_NE(port->GetConvert(), nullptr);
        EXPECT_STREQ(port->GetConvert()->ClassName(), expected.converterClass);
        ++i;
    }
    ASSERT_EQ(node.GetAudioInCount(), static_cast<int>(audioIns.size()));
    i = 0;
    for (const char* name : audioIns) EXPECT_STREQ(node.GetAudioIn(i++)->Name(), name);
    ASSERT_EQ(node.GetAudioOutCount(), static_cast<int>(audioOuts.size()));
    i = 0;
    for (const char* name : audioOuts) EXPECT_STREQ(node.GetAudioOut(i++)->Name(), name);
}

// --- runner

EffectRunner::EffectRunner(int effectType, float rate, int blockLength)
    : m_stream(blockLength, rate), m_blockLength(blockLength)
{
    VObjectRef<VDSPNode> first, second, oldFirst, oldSecond;
    // ASSERT cannot be used in a constructor, so an unknown effect type is recorded as a failure
    // and construction continues.
    EXPECT_TRUE(VDSPNodeCatalogue::CreateNodes(effectType, first, second)) << "effect type " << effectType;
    m_adaptor.SetEffect(first, second, oldFirst, oldSecond, &m_stream.info);
}

VDSPNode& EffectRunner::Node(int which) const { return *m_adaptor.GetNode(which); }

void EffectRunner::Set(int port, float value)
{
    for (int which = 0; which < 2; ++which)
    {
        VObjectRef<VDSPNode> node = m_adaptor.GetNode(which);
        // Sets the same port on both nodes, so an effect built from two nodes stays in step. A
        // missing node or a port beyond the node's count is passed over silently.
        if (node && port < node->GetControlInCount()) node->GetControlIn(port)->SetValue(value);
    }
}

void EffectRunner::SetBlockLength(int n)
{
    m_blockLength = n;
    m_stream.setter.SetBlockLength(n);
}

void EffectRunner::AdvanceSong(int n)
{
    if (!m_songRuns) return;
    const VDSP::SongInfo& info = m_stream.info;
    // Moves the position by the block's length in beats: at 2 beats per second and 44100 Hz, 512
    // samples are about 0.0232 beats. It runs after the block, so the effect sees the position of
    // the block's first sample.
    m_stream.setter.SetSongPhase(info.songPhase + static_cast<double>(n) * info.beatsPerSecond / info.sampleRate);
}

StereoSignal EffectRunner::Process(const Signal& left, const Signal& right)
{
    StereoSignal out{Signal(left.size()), Signal(right.size())};
    // With unequal lengths just the common part is processed; the rest of the longer output stays
    // zero.
    const int total = static_cast<int>(std::min(left.size(), right.size()));
    for (int at = 0; at < total; at += m_blockLength)
    {
        const int n = std::min(m_blockLength, total - at);
        m_stream.setter.SetBlockLength(n);
        const float* in[2] = {left.data() + at, right.data() + at};
        float* outs[2] = {out.left.data() + at, out.right.data() + at};
        if (m_realtimeChecked)
        {
            // The scope holds just the adaptor call, so the buffers allocated above stay outside
            // the check.
            ScopedRealtimeCheck check("ProcessStereo");
            m_adaptor.ProcessStereo(in, outs, &m_stream.info);
        }
        else
            m_adaptor.ProcessStereo(in, outs, &m_stream.info);
        AdvanceSong(n);
    }
    // The last block may have shortened the stream's length, so the full one is put back for the
    // next call.
    m_stream.setter.SetBlockLength(m_blockLength);
    return out;
}

Signal EffectRunner::ProcessMono(const Signal& input)
{
    Signal out(input.size());
    const int total = static_cast<int>(input.size());
    for (int at = 0; at < total; at += m_blockLength)
    {
        const int n = std::min(m_blockLength, total - at);
        m_stream.setter.SetBlockLength(n);
        // One channel pointer is all the mono path gets; the block handling matches Process.
        const float* in[1] = {input.data() + at};
        float* outs[1] = {out.data() + at};
        if (m_realtimeChecked)
        {
            ScopedRealtimeCheck check("ProcessMono");
            m_adaptor.ProcessMono(in, outs, &m_stream.info);
        }
        else
            m_adaptor.ProcessMono(in, outs, &m_stream.info);
        AdvanceSong(n);
    }
    m_stream.setter.SetBlockLength(m_blockLength);
    return out;
}

// --- denormals

int DenormalRun(EffectRunner& runner, float amplitude)
{
    // Has to live through both runs: a processor mode that flushes subnormals to zero would hide
    // what is counted here.
    ScopedDenormalsOn denormals;
    const int rate = static_cast<int>(runner.Info().sampleRate);
    const Signal loud = SeededNoise(rate, 7, amplitude);
    runner.Process(loud, SeededNoise(rate, 8, amplitude));
    // Ten seconds give slowly decaying states time to sink into the subnormal range.
    const Signal silence(static_cast<size_t>(rate) * 10, 0.0f);
    const StereoSignal out = runner.Process(silence, silence);
    // Counts the output of the silent part alone. Internal states are up to the caller, who can
    // read them from the voice afterwards.
    return CountSubnormals(out.left) + CountSubnormals(out.right);
}

} // namespace TorvaTest
