// The groove heard bit for bit: eight pads of decaying noise (two stereo,
// two pitched, one panned, one sending to an aux bus), four bars of
// sixteenths in three velocities, every hit ringing past the next, rendered
// through the host chunk at blocks of 32, 512 and 4096 frames. The digests
// are pinned: work saved in the voice, mix and block roads must leave every
// sample as it was. A second groove stretches two pads, one per engine
// option, so that engines made on demand are heard to play as before.
#include "Convertor.h"
#include "GlobalAux.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TorvaTest::Note;

constexpr int kStepFrames = 6000; // sixteenths at 120 bpm
constexpr int kSteps = 64;
constexpr int64_t kLength = int64_t{kStepFrames} * kSteps + 24000;

// A compact SHA-256 for the digests.
class Sha256
{
public:
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
        {
            m_block[m_used++] = bytes[i];
            if (m_used == 64) Compress();
        }
        m_bits += uint64_t{size} * 8;
    }
    std::string Hex()
    {
        const uint64_t bits = m_bits;
        const unsigned char one = 0x80, zero = 0;
        Add(&one, 1);
        while (m_used != 56) Add(&zero, 1);
        for (int i = 7; i >= 0; --i)
        {
            const auto b = static_cast<unsigned char>(bits >> (8 * i));
            Add(&b, 1);
        }
        std::string text;
        char digit[9];
        for (uint32_t h : m_h)
        {
            std::snprintf(digit, sizeof digit, "%08x", h);
            text += digit;
        }
        return text;
    }

private:
    static uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
    void Compress()
    {
        static constexpr uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t{m_block[4 * i]} << 24 | uint32_t{m_block[4 * i + 1]} << 16 |
                   uint32_t{m_block[4 * i + 2]} << 8 | uint32_t{m_block[4 * i + 3]};
        for (int i = 16; i < 64; ++i)
        {
            const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3], e = m_h[4], f = m_h[5], g = m_h[6], h = m_h[7];
        for (int i = 0; i < 64; ++i)
        {
            const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        const uint32_t add[8] = {a, b, c, d, e, f, g, h};
        for (int i = 0; i < 8; ++i) m_h[i] += add[i];
        m_used = 0;
    }

    uint32_t m_h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    unsigned char m_block[64] = {};
    size_t m_used = 0;
    uint64_t m_bits = 0;
};

struct GroovePad
{
    int frames;
    double decay; // frames to fall by 1 / e
    int channels;
    double semitones;
    float pan;
    float send;
    int stretch; // -1 none, else the engine option
};

class GrooveRender : public TorvaTest::RenderTest
{
protected:
    // Decaying noise from a fixed seed per pad: the same file at every size.
    static std::vector<float> Noise(const GroovePad& p, uint32_t seed)
    {
        std::vector<float> v(static_cast<size_t>(p.frames));
        for (int i = 0; i < p.frames; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float white = static_cast<float>(seed >> 8) * (2.0f / 16777216.0f) - 1.0f;
            v[static_cast<size_t>(i)] = 0.8f * white * static_cast<float>(std::exp(-i / p.decay));
        }
        return v;
    }

    void Build(const std::array<GroovePad, 8>& pads)
    {
        for (int pad = 0; pad < 8; ++pad)
        {
            const GroovePad& p = pads[static_cast<size_t>(pad)];
            const std::string path = VoicePlaybackTest::MakeFloatWav("groove" + std::to_string(pad) + ".wav",
                                                                     Noise(p, 977u * (pad + 1)), p.channels, m_rate);
            VFoundation::VObjectRef<AudioFile> file =
                T().GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str()), true, false);
            ASSERT_TRUE(file && file->HasAudioBuffer());
            Layer& layer = AddLayer(0, pad, 0, file);
            if (p.semitones != 0.0)
            {
                const double whole = std::trunc(p.semitones);
                layer.SetLayerParameter(Layer::CoarseTune, Convertor::ConvertPitchToNormalisedValue(whole),
                                        Defines::ActualParameter);
                // Fine tune spans plus or minus one semitone around 0.5.
                layer.SetLayerParameter(Layer::FineTune, static_cast<float>(0.5 + 0.5 * (p.semitones - whole)),
                                        Defines::ActualParameter);
            }
            if (p.pan != 0.5f) layer.SetLayerParameter(Layer::Pan, p.pan, Defines::ActualParameter);
            if (p.send > 0.0f) layer.SetAuxSend(1, p.send, Defines::ActualParameter);
            if (p.stretch >= 0)
            {
                layer.SetLayerParameter(Layer::TimestretchActive, 1.0f, Defines::ActualParameter);
                layer.SetLayerParameter(Layer::TimestretchMode, static_cast<float>(p.stretch),
                                        Defines::ActualParameter);
                layer.SetLayerParameter(Layer::TimestretchAmount, 0.4f, Defines::ActualParameter);
            }
        }
    }

    static std::vector<TorvaRender::MidiEvent> Sixteenths()
    {
        // Kick on the beats, snare on two and four, hats on every step in
        // three velocities, the rest sprinkled.
        std::vector<TorvaRender::MidiEvent> events;
        static constexpr int kVelocities[3] = {127, 90, 50};
        for (int s = 0; s < kSteps; ++s)
        {
            const int64_t at = int64_t{s} * kStepFrames + (s % 5) * 7;
            if (s % 4 == 0) events.push_back(Note(at, 0, 127));
            if (s % 8 == 4) events.push_back(Note(at, 1, 127));
            events.push_back(Note(at, 2, kVelocities[s % 3]));
            if (s % 6 == 3) events.push_back(Note(at, 3, kVelocities[(s / 6) % 3]));
            if (s % 16 == 10) events.push_back(Note(at, 4, 90));
            if (s % 7 == 2) events.push_back(Note(at, 5, kVelocities[s % 3]));
            if (s % 8 == 6) events.push_back(Note(at, 6, 127));
            if (s % 16 == 15) events.push_back(Note(at, 7, 50));
        }
        return events;
    }

    // The render's digest, and how much of it sounded.
    std::string Digest(const std::array<GroovePad, 8>& pads, int block, float* peak)
    {
        Open(kLength, block);
        Build(pads);
        const TorvaRender::RenderResult r = Render(Sixteenths());
        Sha256 sha;
        *peak = 0.0f;
        for (size_t c = 0; c < r.channels.size(); ++c)
        {
            const std::vector<float>& samples = r.channels[c];
            const auto index = static_cast<uint32_t>(c);
            sha.Add(&index, sizeof index);
            if (!samples.empty()) sha.Add(samples.data(), samples.size() * sizeof(float));
            if (c < 2)
                for (float s : samples) *peak = std::max(*peak, std::fabs(s));
        }
        return sha.Hex();
    }
};

constexpr std::array<GroovePad, 8> kPlainGroove = {{
    {24000, 1800.0, 1, 0.0, 0.5f, 0.0f, -1},  // kick
    {18000, 2500.0, 2, 0.0, 0.5f, 0.0f, -1},  // snare, stereo
    {9000, 700.0, 1, 3.5, 0.5f, 0.0f, -1},    // hat, pitched up
    {12000, 1500.0, 1, 0.0, 0.25f, 0.0f, -1}, // panned
    {20000, 4000.0, 2, -2.25, 0.5f, 0.0f, -1},
    {10000, 1200.0, 1, 0.0, 0.5f, 0.6f, -1}, // sends to an aux bus
    {14000, 2000.0, 1, 7.0, 0.7f, 0.0f, -1},
    {16000, 3000.0, 1, 0.0, 0.5f, 0.0f, -1},
}};

std::array<GroovePad, 8> StretchedGroove()
{
    std::array<GroovePad, 8> pads = kPlainGroove;
    pads[6].stretch = 0;
    pads[7].stretch = 1;
    return pads;
}

struct Golden
{
    int block;
    const char* plain;
    const char* stretched;
};

} // namespace

TEST_F(GrooveRender, EveryBlockSizeRendersThePinnedSamples)
{
    const Golden goldens[] = {
        {32, "a1050f8bc2e2fc516344eec4de5e06bc3c151153cd2e603d626292ffa418a29d",
         "079b3cac852808d5fda994fc12c25baaef890e883238fccbe12a1bc61f748daa"},
        {512, "40dd50d369807f30940d1eeb3af5bd372f53be8aa99fe9e0fa77daaed73caa7d",
         "db4dd80f1ae5c8891d7696ee7a52b8ede85f74462aaad0fdb2b0694a47bd67d3"},
        {4096, "40dd50d369807f30940d1eeb3af5bd372f53be8aa99fe9e0fa77daaed73caa7d",
         "db4dd80f1ae5c8891d7696ee7a52b8ede85f74462aaad0fdb2b0694a47bd67d3"},
    };
    for (const Golden& g : goldens)
    {
        SCOPED_TRACE(g.block);
        float peak = 0.0f;
        EXPECT_EQ(Digest(kPlainGroove, g.block, &peak), g.plain);
        EXPECT_GT(peak, 0.1f) << "the groove is heard";
        // Played with the default kit's patterns powered, the blocks between
        // the hits render their steady voices in one walk (a 32-frame block
        // is one sub-block: nothing to fold).
        if (g.block > 32)
        {
            EXPECT_GT(Voices().GetSteadyBlockCount(), 0u) << "the groove took no steady block";
            EXPECT_GT(Voices().GetSteadyVoiceCount(), Voices().GetSteadyBlockCount());
        }
        EXPECT_EQ(Digest(StretchedGroove(), g.block, &peak), g.stretched);
        EXPECT_GT(peak, 0.1f);
    }
}
