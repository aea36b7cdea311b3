#pragma once
// The test support of the effect nodes and their blocks: a runner that builds
// an effect type's nodes through the catalogue and drives them through the
// node adaptor, signal sources, meters, spectra, the port-table check, the
// bit-exact compare and the subnormal detector. Later effects extend it.

#include "DSPTestSupport.h"
#include "ScopedDenormalsOn.h"
#include "VDSPNodeAdaptor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace TorvaTest {

using Signal = std::vector<float>;

struct StereoSignal
{
    Signal left;
    Signal right;
};

// --- sources

Signal Impulse(int n, float amplitude = 1.0f, int at = 0);
Signal Sine(int n, double frequency, double rate, double amplitude = 1.0, double phase = 0.0);
Signal Constant(int n, float value);
// Uniform in -amplitude..amplitude from a generator of its own, so the
// process-wide seeds are not touched.
Signal SeededNoise(int n, std::uint32_t seed, float amplitude = 1.0f);
Signal Concatenate(const Signal& a, const Signal& b);

// --- meters

// The amplitude of the component at `frequency` in x[0..n), n whole periods
// or many of them.
double Goertzel(const float* x, int n, double frequency, double rate);
// The amplitude of a sine settled after `skip` samples, over the largest
// whole number of periods that fits.
double SettledSineAmplitude(const Signal& x, double frequency, double rate, int skip);
double Rms(const float* x, int n);
double Peak(const float* x, int n);
double Mean(const float* x, int n);
// The mean distance of rising zero crossings after `skip`, interpolated to
// a fraction of a sample; 0 with fewer than two crossings.
double Period(const Signal& x, int skip);

// --- spectra through FFTW, single precision

class Spectrum
{
public:
    // The magnitude spectrum of n samples (a power of two) from `start`,
    // Blackman-Harris windowed and scaled so a sine of amplitude a peaks at a.
    Spectrum(const Signal& x, int start, int n, double rate);

    int Size() const { return static_cast<int>(m_magnitude.size()); }
    double BinWidth() const { return m_rate / m_n; }
    double Magnitude(int bin) const { return m_magnitude[static_cast<size_t>(bin)]; }
    // The largest magnitude within +-halfWidth bins of a frequency.
    double AmplitudeAt(double frequency, int halfWidth = 3) const;
    // The power of every bin, and of the bins within +-halfWidth of any
    // multiple of `fundamental` below the half rate.
    double TotalPower() const;
    double PowerNearHarmonics(double fundamental, int halfWidth) const;

private:
    std::vector<double> m_magnitude;
    double m_rate;
    int m_n;
};

double DecibelsOf(double ratio);

// --- comparisons and detectors

::testing::AssertionResult BitExact(const float* a, const float* b, int n);
::testing::AssertionResult BitExact(const Signal& a, const Signal& b);
inline bool IsSubnormal(float x) { return x != 0.0f && std::fabs(x) < 1.17549435e-38f; }
int CountSubnormals(const float* x, int n);
int CountSubnormals(const Signal& x);
int CountSubnormals(std::initializer_list<float> state);

// --- port table

struct ControlPortExpectation
{
    const char* name;
    float defaultValue;
    float minimum;
    float maximum;
    const char* converterClass;
};

// Class name, descriptor, every control input (order, name, default, range,
// converter class) and the audio ports' names.
void ExpectPortTable(const VDSP::VDSPNode& node, const char* className, const char* descriptor,
                     std::initializer_list<ControlPortExpectation> controls, std::initializer_list<const char*> audioIns,
                     std::initializer_list<const char*> audioOuts);

// --- runner

class EffectRunner
{
public:
    // The effect type's nodes built through the catalogue and installed in an
    // adaptor for a stream at that rate and block length.
    explicit EffectRunner(int effectType, float rate = 44100.0f, int blockLength = 512);

    VDSP::VDSPNode& Node(int which = 0) const;
    template <class V>
    V& VoiceOf(int which = 0) const
    {
        return *static_cast<V*>(Node(which).GetVoice(0));
    }
    VDSP::SongInfo& Info() { return m_stream.info; }
    VDSP::VDSPNodeAdaptor& Adaptor() { return m_adaptor; }

    // A control input of every node, in its units.
    void Set(int port, float value);
    void SetBlockLength(int n);
    void Reset() { m_adaptor.Reset(); }

    // Both channels in blocks of the block length (the last one shorter),
    // each ProcessStereo under the real-time guard unless switched off.
    StereoSignal Process(const Signal& left, const Signal& right);
    Signal ProcessMono(const Signal& in);
    bool m_realtimeChecked = true;
    // When set, the song position moves on with the samples of every block,
    // as a playing host's does.
    bool m_songRuns = false;

private:
    void AdvanceSong(int n);

    TestStream m_stream;
    VDSP::VDSPNodeAdaptor m_adaptor;
    int m_blockLength;
};

// --- denormals

// One second of loud noise, then ten of silence, with denormals on; answers
// the subnormal outputs of the silent part.
int DenormalRun(EffectRunner& runner, float amplitude = 1.0f);

} // namespace TorvaTest
