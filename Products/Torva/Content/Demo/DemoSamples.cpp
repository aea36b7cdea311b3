/*
 * Synthesizes a small drum kit and a metronome click as buffers of double samples. Callers reach
 * the drum renderers through the table that Instruments returns, passing a layer and a noise seed.
 * A renderer shapes sines and filtered noise with exponential decays, then hands the buffer to
 * Finish, which alone decides its level. Filters and noise generators are local to each call, so
 * the same layer and seed give the same result in whatever order the sounds are rendered.
 */
#include "DemoSamples.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace DemoContent {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// xorshift32: our own generator, so no library's distribution can change
// the noise between builds.
class Noise
{
public:
    // Zero would stay zero through every shift and XOR, so that seed is replaced by a nonzero
    // constant.
    explicit Noise(uint32_t seed) : m_state(seed ? seed : 0x9E3779B9u) {}
    double Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // The state runs from 1 to 4294967295, which this maps to just above -1 up to exactly 1.
        return static_cast<double>(m_state) / 2147483647.5 - 1.0;
    }

private:
    uint32_t m_state;
};

// A second-order section from the cookbook formulas.
class Biquad
{
public:
    static Biquad HighPass(double hz, double q) { return Make(hz, q, true); }
    static Biquad BandPass(double hz, double q) { return Make(hz, q, false); }
    // The two delays carry over from call to call, so a filter must see its signal in order and
    // can't be shared between signals.
    double Run(double x)
    {
        const double y = m_b0 * x + m_z1;
        // m_z1 needs the old m_z2, so these two updates can't be swapped.
        m_z1 = m_b1 * x - m_a1 * y + m_z2;
        m_z2 = m_b2 * x - m_a2 * y;
        return y;
    }

private:
    static Biquad Make(double hz, double q, bool highPass)
    {
        const double w = kTwoPi * hz / kSampleRate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        // All coefficients are divided by a0 here, which spares Run a division per sample.
        const double a0 = 1.0 + alpha;
        Biquad f;
        if (highPass)
        {
            // The three b values add up to zero, so a constant offset is removed.
            f.m_b0 = (1.0 + c) / 2.0 / a0;
            f.m_b1 = -(1.0 + c) / a0;
            f.m_b2 = f.m_b0;
        }
        else
        {
            f.m_b0 = alpha / a0;
            f.m_b1 = 0.0;
            f.m_b2 = -alpha / a0;
        }
        f.m_a1 = -2.0 * c / a0;
        f.m_a2 = (1.0 - alpha) / a0;
        return f;
    }
    double m_b0 = 0, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0, m_z1 = 0, m_z2 = 0;
};

// The length is rounded down to whole frames, and the buffer starts as silence.
std::vector<double> Frames(double seconds) { return std::vector<double>(static_cast<size_t>(seconds * kSampleRate)); }
double Time(size_t frame) { return static_cast<double>(frame) / kSampleRate; }
// Falls to about 0.37 after the given time, not to silence. A kick of 0.6 s with a decay of 0.32 s
// still has about 15 percent of its body at the end, which is why Finish fades the tail.
double Decay(double t, double seconds) { return std::exp(-t / seconds); }
// How hard the layer is struck: 0 soft, 1 hard.
double Hardness(int layer) { return static_cast<double>(layer) / (kLayers - 1); }

// The layer's peak, a short fade at both ends against clicks.
std::vector<double> Finish(std::vector<double> s, int layer)
{
    double peak = 0.0;
    for (double v : s) peak = std::max(peak, std::fabs(v));
    const double target = 0.3 + 0.6 * Hardness(layer); // about -10.5 to -0.9 dBFS
    // A silent buffer gets gain 0, which avoids dividing by zero.
    const double gain = peak > 0.0 ? target / peak : 0.0;
    const size_t fadeIn = 16, fadeOut = static_cast<size_t>(0.005 * kSampleRate);
    for (size_t i = 0; i < s.size(); ++i)
    {
        double g = gain;
        if (i < fadeIn) g *= static_cast<double>(i) / fadeIn;
        // Written as a sum because s.size() - fadeOut would wrap around for a buffer shorter than
        // the fade.
        if (i + fadeOut > s.size()) g *= static_cast<double>(s.size() - i) / fadeOut;
        s[i] *= g;
    }
    return s;
}

// A sine swept down from start to end Hz, with a click of noise on the attack.
std::vector<double> Swept(int layer, uint32_t seed, double seconds, double end, double start, double sweep,
                          double decay, double click)
{
    Noise noise(seed);
    Biquad clickFilter = Biquad::BandPass(3000.0, 0.8);
    std::vector<double> s = Frames(seconds);
    double phase = 0.0;
    // Finish evens out the level, so hardness matters here only for the pitch and for the share of
    // the click.
    const double h = Hardness(layer);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = Time(i);
        // For the kick, the softest layer starts at 48 + 112 * 0.7 = 126.4 Hz and the hardest at
        // 160 Hz; both sink towards 48 Hz.
        const double hz = end + (start - end) * (0.7 + 0.3 * h) * Decay(t, sweep);
        // The phase is summed step by step because the frequency changes; sin(2 pi * hz * t) would
        // give the wrong pitch during the sweep.
        phase += kTwoPi * hz / kSampleRate;
        const double body = std::sin(phase) * Decay(t, decay);
        s[i] = body + click * (0.4 + h) * clickFilter.Run(noise.Next()) * Decay(t, 0.004);
    }
    return Finish(std::move(s), layer);
}

// In these calls the end frequency comes before the start frequency.
std::vector<double> Kick(int layer, uint32_t seed) { return Swept(layer, seed, 0.6, 48.0, 160.0, 0.035, 0.32, 1.5); }
std::vector<double> LowTom(int layer, uint32_t seed) { return Swept(layer, seed, 0.7, 98.0, 150.0, 0.08, 0.3, 0.6); }
std::vector<double> HighTom(int layer, uint32_t seed) { return Swept(layer, seed, 0.6, 150.0, 220.0, 0.07, 0.25, 0.6); }

std::vector<double> Snare(int layer, uint32_t seed)
{
    Noise noise(seed);
    const double h = Hardness(layer);
    Biquad hp = Biquad::HighPass(1500.0 + 1500.0 * h, 0.7);
    Biquad bp = Biquad::BandPass(4500.0, 0.9);
    std::vector<double> s = Frames(0.45);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = Time(i);
        const double body = (std::sin(kTwoPi * 185.0 * t) + 0.5 * std::sin(kTwoPi * 330.0 * t)) * Decay(t, 0.05);
        // Drawn once and fed to both filters, so they shape the same noise and the sequence moves
        // on by one value per frame.
        const double n = noise.Next();
        const double rattle = (hp.Run(n) + 0.6 * bp.Run(n)) * Decay(t, 0.11 + 0.04 * h);
        s[i] = 0.8 * body + 1.2 * rattle;
    }
    return Finish(std::move(s), layer);
}

std::vector<double> Clap(int layer, uint32_t seed)
{
    Noise noise(seed);
    Biquad bp = Biquad::BandPass(1100.0 + 400.0 * Hardness(layer), 1.4);
    std::vector<double> s = Frames(0.4);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = Time(i);
        // Three quick hands, then the room.
        double e = 0.0;
        // The hands strike at 0, 11 and 22 ms. The largest envelope wins instead of the sum, so
        // overlapping hands don't build up.
        for (int hand = 0; hand < 3; ++hand)
            if (t >= 0.011 * hand) e = std::max(e, Decay(t - 0.011 * hand, 0.005));
        // The room begins with the third hand at 0.55 of its level and overtakes it about 3 ms
        // later.
        e = std::max(e, t >= 0.022 ? 0.55 * Decay(t - 0.022, 0.09) : 0.0);
        s[i] = bp.Run(noise.Next()) * e;
    }
    return Finish(std::move(s), layer);
}

std::vector<double> Hat(int layer, uint32_t seed, double seconds, double decay)
{
    Noise noise(seed);
    // Two equal filters in a row give a steeper cut than one. Each needs its own object because it
    // keeps its own delays.
    Biquad hp1 = Biquad::HighPass(6500.0 + 1500.0 * Hardness(layer), 0.7);
    Biquad hp2 = Biquad::HighPass(6500.0 + 1500.0 * Hardness(layer), 0.7);
    std::vector<double> s = Frames(seconds);
    for (size_t i = 0; i < s.size(); ++i) s[i] = hp2.Run(hp1.Run(noise.Next())) * Decay(Time(i), decay);
    return Finish(std::move(s), layer);
}

std::vector<double> ClosedHat(int layer, uint32_t seed) { return Hat(layer, seed, 0.15, 0.022); }
std::vector<double> OpenHat(int layer, uint32_t seed) { return Hat(layer, seed, 0.7, 0.2); }

std::vector<double> Ride(int layer, uint32_t seed)
{
    Noise noise(seed);
    Biquad hp = Biquad::HighPass(5000.0, 0.7);
    // Inharmonic partials for the bell, noise for the wash.
    static constexpr double kPartials[] = {512.0, 793.0, 1127.0, 1640.0, 2380.0, 3390.0};
    std::vector<double> s = Frames(1.8);
    const double h = Hardness(layer);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = Time(i);
        double bell = 0.0;
        // The weights fall from 1/2 for the lowest partial to 1/7 for the highest.
        for (size_t p = 0; p < std::size(kPartials); ++p)
            bell += std::sin(kTwoPi * kPartials[p] * t) / static_cast<double>(p + 2);
        s[i] = 0.25 * bell * Decay(t, 0.6) + (0.6 + 0.4 * h) * hp.Run(noise.Next()) * Decay(t, 0.5 + 0.3 * h);
    }
    return Finish(std::move(s), layer);
}

} // namespace

const std::vector<Instrument>& Instruments()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Instrument> instruments = {
        {"Kick", 36, 0.0f, 0.0f, &Kick},
        {"Snare", 38, -1.0f, 0.05f, &Snare},
        {"Clap", 39, -3.0f, -0.1f, &Clap},
        {"Closed Hat", 42, -6.0f, 0.3f, &ClosedHat},
        {"Low Tom", 45, -2.0f, -0.35f, &LowTom},
        {"Open Hat", 46, -7.0f, 0.3f, &OpenHat},
        {"High Tom", 50, -2.0f, 0.35f, &HighTom},
        {"Ride", 51, -8.0f, -0.3f, &Ride},
    };
    return instruments;
}

std::vector<double> MetronomeClick(bool bar)
{
    // The click doesn't pass through Finish, so level sets its loudness directly and a bar's first
    // click is both higher and louder.
    const double frequency = bar ? 1760.0 : 1320.0, level = bar ? 0.8 : 0.55;
    std::vector<double> s = Frames(0.06);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = Time(i);
        s[i] = level * std::sin(2.0 * std::acos(-1.0) * frequency * t) * Decay(t, 0.012);
    }
    // A few frames of fade at each end, so the click has no step of its own.
    const size_t fade = 32;
    // Works inwards from both ends; i = 0 sets the first and the last frame to zero.
    for (size_t i = 0; i < fade && i < s.size(); ++i)
    {
        s[i] *= static_cast<double>(i) / fade;
        s[s.size() - 1 - i] *= static_cast<double>(i) / fade;
    }
    return s;
}

std::string SampleFileName(const Instrument& instrument, int layer)
{
    std::string name = instrument.name;
    std::replace(name.begin(), name.end(), ' ', '-');
    // Layers count from 0 in code and from 1 in file names: "Closed Hat" with layer 0 gives
    // "Closed-Hat-1.wav".
    return name + "-" + std::to_string(layer + 1) + ".wav";
}

} // namespace DemoContent
