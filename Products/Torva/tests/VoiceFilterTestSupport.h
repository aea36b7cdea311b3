#pragma once
// What the voice filter tests share: a rig that runs one filter model on a
// stereo pair in 32-sample blocks as a voice does (Initialize, then Process
// with step 1/n), sine-probe sweeps of its magnitude response with finders for
// edges, peaks and notches, and the state every model carries between blocks.

#include "CombFilter.h"
#include "DSPLibraryOnce.h"
#include "EffectTestSupport.h"
#include "MS20Filter.h"
#include "SH101Filter.h"
#include "StateVariableFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace VoiceFilterTest {

using TorvaTest::Signal;
using TorvaTest::StereoSignal;

enum class Model
{
    StateVariable,
    Ladder,
    Diode,
    Comb
};

inline const char* Name(Model m)
{
    switch (m)
    {
    case Model::StateVariable: return "state-variable";
    case Model::Ladder: return "ladder";
    case Model::Diode: return "diode";
    default: return "comb";
    }
}

// The cutoff value of a frequency: 440 Hz times 2^(12 cutoff - 6).
inline float CutoffFor(double hz) { return static_cast<float>((std::log2(hz / 440.0) + 6.0) / 12.0); }

class Rig
{
public:
    explicit Rig(Model model, float rate = 48000.0f) : m_model(model), m_rate(rate)
    {
        TorvaTest::InitializeDSPLibraryOnce();
        m_svf.SetSampleRate(rate, rate, 1);
        m_ladder.SetSampleRate(rate, rate, 1);
        for (int c = 0; c < 2; ++c)
        {
            m_diode[c].SetSampleRate(rate, rate, 1);
            m_comb[c].SetSampleRate(rate, rate, 1);
        }
        Reset();
    }

    float Rate() const { return m_rate; }
    Model GetModel() const { return m_model; }

    void Reset()
    {
        m_svf.Reset();
        m_ladder.Reset();
        for (int c = 0; c < 2; ++c)
        {
            m_diode[c].Reset();
            m_comb[c].Reset();
        }
    }

    // The values every later block initialises with.
    void Set(float cutoff, float resonance, float type)
    {
        m_cutoff = cutoff;
        m_resonance = resonance;
        m_type = type;
    }

    // One block in place, as the voice runs it.
    void Block(float* left, float* right, int n) noexcept
    {
        const float step = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
        switch (m_model)
        {
        case Model::StateVariable:
            m_svf.Initialize(m_cutoff, m_resonance, m_type);
            m_svf.Process(left, right, left, right, n, step);
            break;
        case Model::Ladder:
            m_ladder.Initialize(m_cutoff, m_resonance, m_type);
            m_ladder.Process(left, right, left, right, n, step);
            break;
        case Model::Diode:
            for (int c = 0; c < 2; ++c)
            {
                m_diode[c].Initialize(m_cutoff, m_resonance, m_type);
                m_diode[c].Process(c == 0 ? left : right, c == 0 ? left : right, n, step);
            }
            break;
        case Model::Comb:
            for (int c = 0; c < 2; ++c)
            {
                m_comb[c].Initialize(m_cutoff, m_resonance, m_type);
                m_comb[c].Process(c == 0 ? left : right, c == 0 ? left : right, n, step);
            }
            break;
        }
    }

    StereoSignal Run(const Signal& left, const Signal& right, int block = 32)
    {
        StereoSignal out{left, right};
        const int total = static_cast<int>(left.size());
        for (int at = 0; at < total; at += block)
            Block(out.left.data() + at, out.right.data() + at, std::min(block, total - at));
        return out;
    }

    // Every float the model carries from block to block (signal state only).
    std::vector<float> State() const
    {
        std::vector<float> s;
        switch (m_model)
        {
        case Model::StateVariable:
            s.assign(m_svf.GetStateBlock(), m_svf.GetStateBlock() + 4 * (StateVariableFilter::kDC + 1));
            break;
        case Model::Ladder:
            s.assign(m_ladder.GetStateBlock(), m_ladder.GetStateBlock() + 4 * SH101Filter::kNumberOfStateVectors);
            break;
        case Model::Diode:
            for (const MS20Filter& f : m_diode)
            {
                float state[5];
                f.GetSignalState(state);
                s.insert(s.end(), state, state + 5);
            }
            break;
        case Model::Comb:
            for (const CombFilter& f : m_comb)
            {
                const VDSP::VBufferPow2& line = f.GetLine();
                s.insert(s.end(), line.Data(), line.Data() + line.Size());
                s.push_back(f.GetDC());
            }
            break;
        }
        return s;
    }

    StateVariableFilter m_svf;
    SH101Filter m_ladder;
    MS20Filter m_diode[2];
    CombFilter m_comb[2];

private:
    Model m_model;
    float m_rate;
    float m_cutoff = 0.5f, m_resonance = 0.0f, m_type = 0.0f;
};

// The steady gain in dB of a sine at `hz` through both channels from a
// reset; `mismatch` collects the largest left-right difference in dB.
inline double ProbeDb(Rig& rig, double hz, double amplitude, double* mismatch = nullptr)
{
    const int n = static_cast<int>(rig.Rate() / 4);
    const Signal x = TorvaTest::Sine(n, hz, rig.Rate(), amplitude);
    rig.Reset();
    const StereoSignal y = rig.Run(x, x);
    const double left = TorvaTest::SettledSineAmplitude(y.left, hz, rig.Rate(), n / 2);
    const double right = TorvaTest::SettledSineAmplitude(y.right, hz, rig.Rate(), n / 2);
    if (mismatch) *mismatch = std::max(*mismatch, std::fabs(TorvaTest::DecibelsOf(left / right)));
    return TorvaTest::DecibelsOf(left / amplitude);
}

struct Sweep
{
    std::vector<double> hz;
    std::vector<double> db;
    double mismatch = 0.0;
};

// 20 Hz to 20 kHz in steps of 1/12 octave.
inline Sweep SweepResponse(Rig& rig, double amplitude)
{
    Sweep s;
    for (double hz = 20.0; hz <= 20000.0 * 1.0001; hz *= std::exp2(1.0 / 12.0))
    {
        s.hz.push_back(hz);
        s.db.push_back(ProbeDb(rig, hz, amplitude, &s.mismatch));
    }
    return s;
}

inline size_t Nearest(const Sweep& s, double hz)
{
    size_t best = 0;
    for (size_t i = 0; i < s.hz.size(); ++i)
        if (std::fabs(std::log(s.hz[i] / hz)) < std::fabs(std::log(s.hz[best] / hz))) best = i;
    return best;
}

inline double LevelAt(const Sweep& s, double hz) { return s.db[Nearest(s, hz)]; }

// Where the response first falls 3 dB below its level at `from`, walking up
// (or down) from there; interpolated in dB against log frequency. 0 if never.
inline double Edge(const Sweep& s, double from, bool upward)
{
    const double floor = LevelAt(s, from) - 3.0;
    const int n = static_cast<int>(s.hz.size());
    const int step = upward ? 1 : -1;
    for (int j = static_cast<int>(Nearest(s, from)); j + step >= 0 && j + step < n; j += step)
    {
        const size_t a = static_cast<size_t>(j), b = static_cast<size_t>(j + step);
        if (s.db[a] >= floor && s.db[b] < floor)
        {
            const double t = (s.db[a] - floor) / (s.db[a] - s.db[b]);
            return s.hz[a] * std::pow(s.hz[b] / s.hz[a], t);
        }
    }
    return 0.0;
}

// The frequency of the highest (or lowest) level, refined by probes in steps
// of 1/96 octave around the sweep's best point.
inline double Extreme(Rig& rig, const Sweep& s, double amplitude, bool highest)
{
    size_t best = 0;
    for (size_t i = 0; i < s.db.size(); ++i)
        if (highest ? s.db[i] > s.db[best] : s.db[i] < s.db[best]) best = i;
    double bestHz = s.hz[best], bestDb = s.db[best];
    for (int k = -8; k <= 8; ++k)
    {
        const double hz = s.hz[best] * std::exp2(k / 96.0);
        const double db = ProbeDb(rig, hz, amplitude);
        if (highest ? db > bestDb : db < bestDb)
        {
            bestHz = hz;
            bestDb = db;
        }
    }
    return bestHz;
}

enum class Feature
{
    LowPassEdge,  // -3 dB from the level at `reference`, walking up
    HighPassEdge, // -3 dB from the level at `reference`, walking down
    Peak,
    Notch
};

struct ShapeCase
{
    int mode; // the model's mode, or 0/1 for the comb's kinds
    Feature feature;
    double reference; // Hz: the pass band the edge is measured from, or the level a peak or notch is measured against
    double expected;  // Hz
    double tolerance; // fraction of `expected`
    double minimumDepth; // dB by which a peak rises above or a notch falls below the reference level
};

// The measured frequency of a case's feature; the level difference at the
// feature against the reference goes to `depth`.
inline double Measure(Rig& rig, const ShapeCase& c, const Sweep& s, double amplitude, double& depth)
{
    double hz = 0.0;
    switch (c.feature)
    {
    case Feature::LowPassEdge: hz = Edge(s, c.reference, true); break;
    case Feature::HighPassEdge: hz = Edge(s, c.reference, false); break;
    case Feature::Peak: hz = Extreme(rig, s, amplitude, true); break;
    case Feature::Notch: hz = Extreme(rig, s, amplitude, false); break;
    }
    depth = hz > 0.0 ? std::fabs(ProbeDb(rig, hz, amplitude) - LevelAt(s, c.reference)) : 0.0;
    return hz;
}

} // namespace VoiceFilterTest
