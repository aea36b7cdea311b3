// The comb voice filter: where its two kinds put their peaks, its delay
// lengths and line sizes, the feedback and mix gains with their short-block
// moves, its input and loop shaping, and its line's life cycle.

#include "CombLines.h"
#include "Layer.h"
#include "ScopedRealtimeCheck.h"
#include "VoiceFilterTestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using namespace VoiceFilterTest;

namespace {

constexpr double kProbe = 0.05;

// Runs silent blocks until the delay has glided to its target.
void Settle(CombFilter& comb, float cutoff, float resonance, float type)
{
    float x[32];
    for (int b = 0; b < 600; ++b)
    {
        std::fill(x, x + 32, 0.0f);
        comb.Initialize(cutoff, resonance, type);
        comb.Process(x, x, 32, 1.0f / 32.0f);
    }
}

} // namespace

// The loop runs through the delay and two samples more, so at 440 Hz and
// 48 kHz the positive kind's period is 109.09 + 2 samples (peaks at every
// multiple of 432.1 Hz) and the negative kind's 54.55 + 2 samples with a sign
// flip (peaks at the odd multiples of 424.4 Hz, dips at the even ones). Each
// peak stands 12 dB over the dips beside it, and the highest level within
// 10 % lies within 2.5 % of it (the loop's DC blocker pulls the lowest peaks).
TEST(VoiceFilterComb, PeaksAtEveryOrOnlyTheOddHarmonics)
{
    struct Case
    {
        float type;
        double spacing; // Hz between a peak and the next dip
    };
    for (const Case& c : {Case{1.0f, 48000.0 / (48000.0 / 440.0 + 2.0) / 2.0},
                          Case{0.0f, 48000.0 / (2.0 * (24000.0 / 440.0 + 2.0))}})
    {
        SCOPED_TRACE(c.type);
        Rig rig(Model::Comb);
        rig.Set(0.5f, 1.0f, c.type);
        double mismatch = 0.0;
        for (int m = 0; m < 4; ++m)
        {
            const double peak = (2 * m + (c.type >= 0.5f ? 2 : 1)) * c.spacing;
            const double atPeak = ProbeDb(rig, peak, kProbe, &mismatch);
            EXPECT_GT(atPeak, ProbeDb(rig, peak - c.spacing, kProbe) + 12.0) << peak;
            EXPECT_GT(atPeak, ProbeDb(rig, peak + c.spacing, kProbe) + 12.0) << peak;
            double highest = -1000.0, where = 0.0;
            for (int k = -20; k <= 20; ++k)
            {
                const double hz = peak * (1.0 + 0.005 * k);
                const double db = ProbeDb(rig, hz, kProbe);
                if (db > highest) highest = db, where = hz;
            }
            EXPECT_NEAR(where, peak, peak * 0.025);
        }
        EXPECT_LT(mismatch, 0.01);
    }
}

// An impulse comes out twice-delayed through the dry tap, then once per loop
// period of delay + 2 samples: at 441 Hz and 44100 Hz the delay is 100.
TEST(VoiceFilterComb, ImpulseEchoesOncePerLoopPeriod)
{
    TorvaTest::InitializeDSPLibraryOnce();
    const float cutoff = CutoffFor(441.0);
    CombFilter comb;
    comb.SetSampleRate(44100.0f, 44100.0f, 1);
    comb.Reset();
    Settle(comb, cutoff, 1.0f, 1.0f);
    ASSERT_NEAR(comb.GetDelay(), 100.0f, 0.01f);
    Signal x = TorvaTest::Impulse(512, 0.5f, 5);
    for (int at = 0; at < 512; at += 32)
    {
        comb.Initialize(cutoff, 1.0f, 1.0f);
        comb.Process(x.data() + at, x.data() + at, 32, 1.0f / 32.0f);
    }
    for (const int echo : {2, 102, 204, 306, 408})
    {
        int loudest = 0;
        for (int i = 1; i < 512; ++i)
            if (std::abs(i - (5 + echo)) < 40 && std::fabs(x[static_cast<size_t>(i)]) > std::fabs(x[static_cast<size_t>(loudest)]))
                loudest = i;
        EXPECT_EQ(loudest, 5 + echo);
    }
}

TEST(VoiceFilterComb, DelayLengthsAndLine)
{
    TorvaTest::InitializeDSPLibraryOnce();
    struct Case
    {
        float rate, cutoff, type;
        float delay;
        unsigned line;
    };
    const Case cases[] = {
        {44100.0f, 0.5f, 1.0f, 100.227f, 16384},  {44100.0f, 0.5f, 0.0f, 50.114f, 16384},
        {44100.0f, 0.0f, 1.0f, 6414.545f, 16384}, {44100.0f, -1.0f, 1.0f, 6414.545f, 16384},
        {44100.0f, 2.0f, 1.0f, 1.5661f, 16384},   {96000.0f, 0.0f, 0.0f, 6981.818f, 32768},
        {8.0f, 0.5f, 1.0f, 0.0f, 2}, // the shortest line: the delay stops at M = 0
    };
    for (const Case& c : cases)
    {
        CombFilter comb;
        comb.SetSampleRate(c.rate, c.rate, 1);
        comb.Reset();
        ASSERT_EQ(comb.GetLine().Size(), c.line) << c.rate;
        EXPECT_EQ(comb.GetMaximumDelay(), static_cast<float>(c.line - 2));
        Settle(comb, c.cutoff, 0.5f, c.type);
        if (c.line > 2)
        {
            EXPECT_NEAR(comb.GetDelay(), c.delay, c.delay * 1e-4f) << c.cutoff;
        }
        EXPECT_TRUE(std::isfinite(comb.GetDC()));
    }
}

// Resonance 0 gives no feedback and the mix 0.5 / +-0.5; resonance 1 about
// 1.046 of feedback. A block shorter than 32 moves the gains n/32 of the way.
TEST(VoiceFilterComb, FeedbackAndMixGains)
{
    TorvaTest::InitializeDSPLibraryOnce();
    struct Case
    {
        float resonance, type;
        int n;
        float feedback, dry, wet; // after one block from a reset (1, 0, 1, 1)
    };
    const float A = 1.025f * 1.01f * 1.01f, N = 1.0f / (1.0f + A);
    const Case cases[] = {
        {0.0f, 1.0f, 32, 0.0f, 0.5f, 0.5f},
        {0.0f, 0.0f, 32, 0.0f, 0.5f, -0.5f},
        {1.0f, 1.0f, 32, A, 0.5f * N * N, 0.5f * N},
        {1.0f, 0.0f, 32, -A, 0.5f * N * N, -0.5f * N},
        {0.0f, 1.0f, 8, 0.0f, 1.0f - 0.25f * 0.5f, 1.0f - 0.25f * 0.5f},
        {1.0f, 0.0f, 16, -0.5f * A, 1.0f + 0.5f * (0.5f * N * N - 1.0f), 1.0f + 0.5f * (-0.5f * N - 1.0f)},
        {0.0f, 1.0f, 64, 0.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        CombFilter comb;
        comb.SetSampleRate(44100.0f, 44100.0f, 1);
        comb.Reset();
        comb.Initialize(0.5f, c.resonance, c.type);
        float x[64] = {};
        comb.Process(x, x, c.n, 1.0f / static_cast<float>(c.n));
        // N comes from the refined bit-level reciprocal root, about 0.5 % low at
        // resonance 0 (so the dry gain, in N squared, about 1 %): within 1.5 %.
        EXPECT_NEAR(comb.GetFeedback(), c.feedback, 1e-5f) << c.resonance << " " << c.n;
        EXPECT_NEAR(comb.GetDry(), c.dry, std::fabs(c.dry) * 0.015f) << c.resonance << " " << c.n;
        EXPECT_NEAR(comb.GetWet(), c.wet, std::fabs(c.wet) * 0.015f) << c.resonance << " " << c.n;
        EXPECT_EQ(comb.IsPositive(), c.type >= 0.5f);
    }
    EXPECT_NEAR(A, 1.046, 1e-3);
    EXPECT_NEAR(N, 0.489, 1e-3);
}

TEST(VoiceFilterComb, InputAndLoopShaping)
{
    struct Case
    {
        float x, input, loop;
    };
    const Case cases[] = {
        {3.0f, 1.0f, 0.6875f},          {-3.0f, -1.0f, -0.6875f},
        {2.0f, 1.0f, 0.6875f},          {1.5f, 1.5f * (1.0f + 2.25f * (0.09375f - 0.25f)), 0.6875f},
        {0.3f, 0.3f * (1.0f + 0.09f * (0.01875f - 0.25f)), 0.15f - 0.027f / 54.0f},
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(CombFilter::ShapeInput(c.x), c.input, 1e-6f) << c.x;
        EXPECT_NEAR(CombFilter::ShapeLoop(c.x), c.loop, 1e-6f) << c.x;
    }
    // An input of +-3 enters the loop as +-1: with no feedback the line holds it.
    CombFilter comb;
    comb.SetSampleRate(44100.0f, 44100.0f, 1);
    comb.Reset();
    comb.Initialize(0.5f, 0.0f, 1.0f);
    float x[32];
    std::fill(x, x + 32, 3.0f);
    comb.Process(x, x, 32, 1.0f / 32.0f);
    const VDSP::VBufferPow2& line = comb.GetLine();
    EXPECT_NEAR(line[16], CombFilter::ShapeLoop(1.0f), 1e-6f);
}

// The line is made by the rate alone: a rate with the same power of two keeps
// the memory but clears it; without a line the input passes untouched.
TEST(VoiceFilterComb, LineLifeCycle)
{
    TorvaTest::InitializeDSPLibraryOnce();
    CombFilter unset;
    float x[32];
    for (int i = 0; i < 32; ++i) x[i] = static_cast<float>(i);
    float y[32];
    {
        TorvaTest::ScopedRealtimeCheck check("CombFilter::Process (no line)");
        unset.Initialize(0.5f, 1.0f, 1.0f);
        unset.Process(x, y, 32, 1.0f / 32.0f);
    }
    for (int i = 0; i < 32; ++i) EXPECT_EQ(y[i], x[i]);

    CombFilter comb;
    comb.SetSampleRate(44100.0f, 44100.0f, 1);
    const float* memory = comb.GetLine().Data();
    comb.Initialize(0.5f, 1.0f, 1.0f);
    comb.Process(x, y, 32, 1.0f / 32.0f);
    comb.SetSampleRate(48000.0f, 48000.0f, 1);
    EXPECT_EQ(comb.GetLine().Data(), memory);
    for (unsigned i = 0; i < comb.GetLine().Size(); ++i) ASSERT_EQ(comb.GetLine()[i], 0.0f) << i;
    comb.SetSampleRate(96000.0f, 96000.0f, 1);
    EXPECT_EQ(comb.GetLine().Size(), 32768u);
}

namespace {

// The pages of a line the system backs now (mincore).
size_t BackedPages(const VDSP::VBufferPow2& line)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t pages = (line.Size() * sizeof(float) + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (::mincore(line.Data(), line.Size() * sizeof(float), resident.data()) != 0) return SIZE_MAX;
    return static_cast<size_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

} // namespace

// A voice's line costs memory only once its comb runs: set-up and resets of an
// unused line back none of its pages; once written, a reset clears it in full.
TEST(VoiceFilterComb, AnUnusedLineIsNeverBacked)
{
    TorvaTest::InitializeDSPLibraryOnce();
    if (CombFilter::AreLinesBacked()) GTEST_SKIP() << "a comb kit in this process had every line backed";
    CombFilter comb;
    comb.SetSampleRate(192000.0f, 192000.0f, 1);
    const VDSP::VBufferPow2& line = comb.GetLine();
    ASSERT_EQ(line.Size(), 65536u);
    EXPECT_EQ(BackedPages(line), 0u);
    comb.Reset();
    comb.SetSampleRate(192000.0f, 192000.0f, 1);
    EXPECT_EQ(BackedPages(line), 0u) << "nothing was written: nothing to clear";

    float x[32];
    std::fill(x, x + 32, 0.5f);
    for (int block = 0; block < 4; ++block)
    {
        comb.Initialize(0.1f, 0.9f, 1.0f);
        comb.Process(x, x, 32, 1.0f / 32.0f);
    }
    EXPECT_GT(BackedPages(line), 0u);
    {
        TorvaTest::ScopedRealtimeCheck check("CombFilter::Reset (a written line)");
        comb.Reset();
    }
    for (unsigned i = 0; i < line.Size(); ++i) ASSERT_EQ(line[i], 0.0f) << i;

    // Backing every page ahead of the audio thread changes nothing it reads.
    comb.SetSampleRate(192000.0f, 192000.0f, 1);
    EXPECT_EQ(BackedPages(line), 0u) << "a new rate drops the written pages";
    VDSP::VBufferPow2 ring;
    ASSERT_TRUE(ring.Reserve(65536));
    ASSERT_TRUE(ring.Populate());
    EXPECT_EQ(BackedPages(ring), 65536u * sizeof(float) / static_cast<size_t>(::sysconf(_SC_PAGESIZE)));
    for (unsigned i = 0; i < ring.Size(); ++i) ASSERT_EQ(ring[i], 0.0f) << i;
}

// An instance reserves a line per voice out of shared mappings: each line
// still owns whole pages of its own, reads zeros until written, and freeing
// or resizing one (even one smaller than a page) leaves its neighbours'
// samples and pages as they were.
TEST(VoiceFilterComb, LinesReservedTogetherKeepToTheirOwnPages)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const std::uint32_t sizes[] = {1, 100, 1024, 1025, 9600, 16384, 3, 70000};
    std::vector<std::unique_ptr<VDSP::VBufferPow2>> lines;
    for (int round = 0; round < 20; ++round)
        for (std::uint32_t size : sizes)
        {
            lines.push_back(std::make_unique<VDSP::VBufferPow2>());
            ASSERT_TRUE(lines.back()->Reserve(size)) << size;
        }
    std::vector<std::pair<uintptr_t, uintptr_t>> spans;
    for (const auto& line : lines)
    {
        const auto first = reinterpret_cast<uintptr_t>(line->Data());
        EXPECT_EQ(first % page, 0u) << "a line begins on a page of its own";
        spans.emplace_back(first, first + line->Size() * sizeof(float));
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i) ASSERT_LE(spans[i - 1].second, spans[i].first) << "lines overlap";

    for (size_t i = 0; i < lines.size(); ++i)
    {
        VDSP::VBufferPow2& line = *lines[i];
        EXPECT_EQ(BackedPages(line), 0u) << i;
        for (unsigned k = 0; k < line.Size(); ++k) ASSERT_EQ(line[k], 0.0f) << i << " at " << k;
        for (unsigned k = 0; k < line.Size(); ++k) line[k] = static_cast<float>(i + 1);
    }
    // Every other line goes, or takes a new size.
    for (size_t i = 0; i < lines.size(); i += 2)
    {
        if (i % 4 == 0)
            lines[i]->Free();
        else
            ASSERT_TRUE(lines[i]->Reserve(lines[i]->Size() * 2));
    }
    for (size_t i = 0; i < lines.size(); ++i)
    {
        VDSP::VBufferPow2& line = *lines[i];
        const float expected = i % 2 ? static_cast<float>(i + 1) : 0.0f;
        for (unsigned k = 0; k < line.Size(); ++k) ASSERT_EQ(line[k], expected) << i << " at " << k;
        if (i % 2)
        {
            EXPECT_EQ(BackedPages(line), (line.Size() * sizeof(float) + page - 1) / page) << i;
        }
    }
    // A line made after the others were written reads zeros.
    VDSP::VBufferPow2 late;
    ASSERT_TRUE(late.Reserve(16384));
    for (unsigned k = 0; k < late.Size(); ++k) ASSERT_EQ(late[k], 0.0f) << k;
}

// A kit whose layer filters with the comb has every line backed before it
// plays, the lines there already and those of any later rate; other filters
// and an inactive filter back nothing.
TEST(VoiceFilterComb, AKitThatUsesTheCombBacksEveryLine)
{
    TorvaTest::InitializeDSPLibraryOnce();
    struct Case
    {
        float active, algorithm;
        bool comb;
    } const cases[] = {{1.0f, 1.0f, true}, {1.0f, 0.84f, true}, {1.0f, 0.8f, false},
                       {1.0f, 0.0f, false}, {0.0f, 1.0f, false}};
    for (const Case& c : cases)
    {
        auto layer = VFoundation::MakeRef<Layer>(0u, 0u, 0u, nullptr, nullptr);
        layer->SetLayerParameter(Layer::FilterActive, c.active, Defines::ActualParameter);
        layer->SetLayerParameter(Layer::FilterAlgorithm, c.algorithm, Defines::ActualParameter);
        EXPECT_EQ(CombLines::UsedBy(*layer), c.comb) << c.active << " " << c.algorithm;
    }

    CombFilter early;
    early.SetSampleRate(48000.0f, 48000.0f, 1);
    auto comb = VFoundation::MakeRef<Layer>(0u, 0u, 0u, nullptr, nullptr);
    comb->SetLayerParameter(Layer::FilterActive, 1.0f, Defines::ActualParameter);
    comb->SetLayerParameter(Layer::FilterAlgorithm, 1.0f, Defines::ActualParameter);
    CombLines::PrepareFor(*comb);
    EXPECT_TRUE(CombFilter::AreLinesBacked());
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(BackedPages(early.GetLine()), early.GetLine().Size() * sizeof(float) / page);
    CombFilter later;
    later.SetSampleRate(96000.0f, 96000.0f, 1);
    EXPECT_EQ(BackedPages(later.GetLine()), later.GetLine().Size() * sizeof(float) / page);
    for (unsigned i = 0; i < later.GetLine().Size(); ++i) ASSERT_EQ(later.GetLine()[i], 0.0f) << i;
}

// A layer switched to the comb on the audio thread asks without allocating,
// locking or calling the system; the editor tick then backs every line.
TEST(VoiceFilterComb, ASwitchOnTheAudioThreadIsBackedAtTheEditorTick)
{
    TorvaTest::InitializeDSPLibraryOnce();
    CombFilter comb;
    comb.SetSampleRate(48000.0f, 48000.0f, 1);
    {
        TorvaTest::ScopedRealtimeCheck check("CombFilter::RequestBacking");
        CombFilter::RequestBacking();
    }
    CombFilter::BackRequestedLines();
    EXPECT_TRUE(CombFilter::AreLinesBacked());
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(BackedPages(comb.GetLine()), comb.GetLine().Size() * sizeof(float) / page);
}

// The loading road backs the lines while the host's thread makes combs and
// sets their rates: each line is either mapped afresh and backed, or backed
// where it is, and every one reads as zeros.
TEST(VoiceFilterComb, BackingAllLinesBesideRateChangesOnAnotherThread)
{
    TorvaTest::InitializeDSPLibraryOnce();
    std::atomic<bool> started{false};
    std::vector<std::unique_ptr<CombFilter>> combs;
    std::thread host([&] {
        for (int round = 0; round < 40; ++round)
        {
            combs.push_back(std::make_unique<CombFilter>());
            for (auto& comb : combs) comb->SetSampleRate(round % 2 ? 96000.0f : 44100.0f, 44100.0f, 1);
            started = true;
        }
    });
    while (!started) std::this_thread::yield();
    CombFilter::BackAllLines();
    host.join();
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    for (auto& comb : combs)
    {
        const VDSP::VBufferPow2& line = comb->GetLine();
        EXPECT_EQ(BackedPages(line), line.Size() * sizeof(float) / page);
        for (unsigned i = 0; i < line.Size(); ++i) ASSERT_EQ(line[i], 0.0f) << i;
    }
}

// The one-pass pair runs each channel exactly as its own Process does.
TEST(VoiceFilterComb, PairRunsEachChannelAsAlone)
{
    TorvaTest::InitializeDSPLibraryOnce();
    CombFilter pair[2], alone[2];
    for (CombFilter* f : {&pair[0], &pair[1], &alone[0], &alone[1]})
    {
        f->SetSampleRate(48000.0f, 48000.0f, 1);
        f->Reset();
    }
    Signal l = TorvaTest::SeededNoise(3200, 52, 3.0f), r = TorvaTest::SeededNoise(3200, 53, 3.0f);
    Signal l2 = l, r2 = r;
    for (int at = 0; at < 3200; at += 32)
    {
        for (CombFilter* f : {&pair[0], &pair[1], &alone[0], &alone[1]})
            f->Initialize(0.3f + 0.0001f * static_cast<float>(at), 0.9f, at < 1600 ? 1.0f : 0.0f);
        {
            TorvaTest::ScopedRealtimeCheck check("pair and single Process");
            CombFilter::ProcessPair(pair[0], pair[1], l.data() + at, r.data() + at, l.data() + at, r.data() + at, 32,
                                    1.0f / 32.0f);
            alone[0].Process(l2.data() + at, l2.data() + at, 32, 1.0f / 32.0f);
            alone[1].Process(r2.data() + at, r2.data() + at, 32, 1.0f / 32.0f);
        }
    }
    EXPECT_TRUE(TorvaTest::BitExact(l, l2));
    EXPECT_TRUE(TorvaTest::BitExact(r, r2));
}
