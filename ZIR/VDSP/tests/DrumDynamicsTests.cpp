// Drum dynamics: the core's neutral and shaping gains, its silent-detector
// rule, and the node's port table, first-block fade-in, sidechain fallback,
// mono path and the controls it applies again after a stream preparation.

#include "DrumDynamics.h"
#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VDSPDrumDynamics.h"
#include "VDSPNodeCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kDrumDynamics = 13;
constexpr float kRate = 44100.0f;

// A drum-like hit: silence, then a noise burst decaying over 150 ms.
Signal Hit(int n, int at, std::uint32_t seed = 11)
{
    Signal x(static_cast<size_t>(n), 0.0f);
    // The noise covers the whole length and is cut at the onset, so a sample depends on its index
    // and the seed, while the onset moves only the start and the envelope.
    const Signal noise = SeededNoise(n, seed, 0.5f);
    for (int i = at; i < n; ++i) x[static_cast<size_t>(i)] = noise[static_cast<size_t>(i)] * std::exp(-(i - at) / 6600.0f);
    return x;
}

// Prepares a core the way the tests need it: block size first, then the rate. Controls are left to
// each test through Initialize.
struct Core
{
    explicit Core(int block = 512)
    {
        core.SetBlockSize(block);
        core.SetSampleRate(kRate, kRate, 1);
    }
    // The gain of every sample, the detector being the input.
    Signal Gains(const Signal& in, int block = 512)
    {
        // Feeds the input as both signal and detector and divides it out again, so the result is
        // the gain curve itself, not a level.
        Signal out(in.size());
        for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block))
        {
            // The last block may be shorter than the rest.
            const int n = static_cast<int>(std::min(in.size() - at, static_cast<size_t>(block)));
            ScopedRealtimeCheck check("DrumDynamics::Process");
            core.Process(in.data() + at, in.data() + at, out.data() + at, n, 0.0f);
        }
        // A zero input sample carries no gain information, so it counts as 1. The silence before a
        // hit therefore reads as neutral and does not disturb the peak or minimum searches.
        for (size_t i = 0; i < in.size(); ++i) out[i] = in[i] != 0.0f ? out[i] / in[i] : 1.0f;
        return out;
    }
    DrumDynamics core;
};

} // namespace

TEST(DrumDynamics, NeutralControlsAndASilentDetectorLeaveTheSignalAlone)
{
    const Signal hit = Hit(8192, 1000);
    for (float speed : {0.0f, 0.5f, 1.0f})
    {
        Core c;
        // 0.5 is the neutral position of attack and sustain. The third control varies over its
        // range to show that it has no effect while those two are neutral.
        c.core.Initialize(0.5f, 0.5f, speed);
        Signal left(hit.size()), right(hit.size());
        // The right channel carries unrelated noise while the detector follows the left, so both
        // must pass unchanged even though the detector is active.
        const Signal other = SeededNoise(8192, 4);
        for (int at = 0; at < 8192; at += 512)
            c.core.Process(hit.data() + at, other.data() + at, hit.data() + at, left.data() + at, right.data() + at,
                           512, 0.0f);
        EXPECT_TRUE(BitExact(left, hit)) << speed;
        EXPECT_TRUE(BitExact(right, other)) << speed;
    }
    struct Case
    {
        float attack, sustain;
    };
    // These settings would shape a signal strongly. With a silent detector the gain must still be
    // exactly 1, however loud the input is.
    for (const Case s : {Case{1.0f, 1.0f}, Case{0.0f, 0.0f}, Case{1.0f, 0.0f}})
    {
        Core c;
        c.core.Initialize(s.attack, s.sustain, 0.5f);
        const Signal in = SeededNoise(4096, 9), silent(4096, 0.0f);
        Signal out(in.size());
        for (int at = 0; at < 4096; at += 512)
            c.core.Process(in.data() + at, silent.data() + at, out.data() + at, 512, 0.0f);
        EXPECT_TRUE(BitExact(out, in)) << s.attack << " " << s.sustain;
    }
}

TEST(DrumDynamics, AttackRaisesOrLowersTheOnsetAndSustainTheTail)
{
    const int at = 2000;
    // A decaying hit and a click (a 5 ms burst of full-scale noise).
    Signal click(30000, 0.0f);
    const Signal burst = SeededNoise(220, 13);
    std::copy(burst.begin(), burst.end(), click.begin() + at);
    for (const Signal& hit : {Hit(30000, at), click})
    {
        Core boost, cut;
        boost.core.Initialize(1.0f, 0.5f, 0.5f);
        cut.core.Initialize(0.0f, 0.5f, 0.5f);
        const Signal up = boost.Gains(hit), down = cut.Gains(hit);
        // The boost must show within 200 samples of the onset, about 4.5 ms, and the gain may not
        // pass 8 anywhere in the signal.
        EXPECT_GT(Peak(up.data() + at, 200), 2.0);
        EXPECT_LE(Peak(up.data(), 30000), 8.0);
        EXPECT_LT(*std::min_element(down.begin() + at, down.begin() + at + 200), 0.5f);
        // A full cut may reach zero but must not turn negative, which would invert the signal.
        EXPECT_GE(*std::min_element(down.begin(), down.end()), 0.0f);
    }
    Core boost, sustainUp;
    boost.core.Initialize(1.0f, 0.5f, 0.5f);
    sustainUp.core.Initialize(0.5f, 1.0f, 0.5f);
    const Signal hit = Hit(30000, at);
    const Signal up = boost.Gains(hit), tail = sustainUp.Gains(hit);
    // Long after the onset the transient amount is gone.
    EXPECT_NEAR(up[25000], 1.0f, 0.05f);
    // The sustain boost lifts the tail, not the onset.
    EXPECT_GT(Mean(tail.data() + 8000, 10000), 1.2);
    EXPECT_LT(tail[static_cast<size_t>(at)], 1.05f);
}

TEST(DrumDynamics, SetSampleRateReturnsTheFollowersToTheirBaseSettings)
{
    Core c;
    // The constructor of Core has already called SetSampleRate, so these are the base values that
    // a second call has to bring back.
    const float baseSlowAttack = c.core.m_followers[1].m_attackCoeff;
    const float baseSustainRelease = c.core.m_followers[2].m_releaseCoeff;
    c.core.Initialize(1.0f, 0.2f, 1.0f);
    EXPECT_NE(c.core.m_followers[1].m_attackCoeff, baseSlowAttack);
    EXPECT_NE(c.core.m_followers[2].m_releaseCoeff, baseSustainRelease);
    EXPECT_FLOAT_EQ(c.core.m_attackFactor, 1.0f);
    // The factors match 2 * control - 1: 0.2 gives -0.6, 1.0 gives 1, and the neutral 0.5 gives 0.
    EXPECT_FLOAT_EQ(c.core.m_sustainFactor, -0.6f);
    // The call drops the follower times that Initialize chose but keeps the factors. A caller that
    // prepares the core again has to call Initialize afterwards to get its times back.
    c.core.SetSampleRate(kRate, kRate, 1);
    EXPECT_EQ(c.core.m_followers[1].m_attackCoeff, baseSlowAttack);
    EXPECT_EQ(c.core.m_followers[2].m_releaseCoeff, baseSustainRelease);
    EXPECT_FLOAT_EQ(c.core.m_attackFactor, 1.0f); // the factors stay
}

TEST(VDSPDrumDynamics, PortTableAndCatalogueEntry)
{
    EffectRunner runner(kDrumDynamics);
    ExpectPortTable(runner.Node(), "VDSPDrumDynamics", "FX/A-DrumDynamics",
                    {{"Attack", 0.5f, 0.0f, 1.0f, "VConvertPercentage"},
                     {"Sustain", 0.5f, 0.0f, 1.0f, "VConvertPercentage"},
                     {"Fast Sustain", 0.5f, 0.0f, 1.0f, "VConvertPercentage"},
                     {"Sidechain", 0.0f, 0.0f, 1.0f, "VConvertSwitch"}},
                    {"In1", "In2", "Key1", "Key2"}, {"Out1", "Out2"});
    EXPECT_EQ(runner.Node().GetControlOutCount(), 0);
    const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(kDrumDynamics);
    // ASSERT ends the test here, so a missing entry is not dereferenced below.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeCount, 1);
}

TEST(VDSPDrumDynamics, NeutralIsTheInputAndTheFirstBlockFadesInFromDry)
{
    const Signal left = Hit(4096, 100), right = Hit(4096, 300, 12);
    {
        EffectRunner runner(kDrumDynamics);
        const StereoSignal out = runner.Process(left, right);
        // The fade's wet and dry weights ramp separately: a few ulps in block 0.
        for (int i = 0; i < 512; ++i)
        {
            // The tolerance scales with the sample, so silent samples must match exactly.
            ASSERT_NEAR(out.left[i], left[i], 4e-7 * std::fabs(left[i])) << i;
            ASSERT_NEAR(out.right[i], right[i], 4e-7 * std::fabs(right[i])) << i;
        }
        EXPECT_TRUE(BitExact(out.left.data() + 512, left.data() + 512, 4096 - 512));
        EXPECT_TRUE(BitExact(out.right.data() + 512, right.data() + 512, 4096 - 512));
    }
    // Shaping on: block 0 goes from the input to the processed signal, later
    // blocks are the processed signal.
    EffectRunner runner(kDrumDynamics);
    runner.Set(VDSPDrumDynamics::kAttack, 1.0f);
    const StereoSignal out = runner.Process(left, right);
    // The reference is a bare core with the same controls, fed in the same block size and with the
    // left input as detector, which is what the node should do without a sidechain.
    Core ref;
    ref.core.Initialize(1.0f, 0.5f, 0.5f);
    Signal refL(4096), refR(4096);
    for (int at = 0; at < 4096; at += 512)
        ref.core.Process(left.data() + at, right.data() + at, left.data() + at, refL.data() + at, refR.data() + at, 512,
                         0.0f);
    EXPECT_EQ(out.left[0], left[0]);
    for (int i = 0; i < 512; ++i)
    {
        // The processed weight climbs from 0 by 1/512 per sample: half and half at sample 256,
        // 511/512 at the end of the block.
        const float m = static_cast<float>(i) / 512.0f;
        ASSERT_NEAR(out.left[i], refL[i] * m + left[i] * (1.0f - m), 1e-6) << i;
    }
    // Makes sure that the shaping really changes the signal; otherwise the comparisons with the
    // reference would also hold for a node that passes its input through.
    EXPECT_GT(Peak(refL.data() + 100, 400) / Peak(left.data() + 100, 400), 1.5);
    EXPECT_TRUE(BitExact(out.left.data() + 512, refL.data() + 512, 4096 - 512));
    EXPECT_TRUE(BitExact(out.right.data() + 512, refR.data() + 512, 4096 - 512));

    // Reset arms the fade again; the follower state carries on.
    runner.Reset();
    const StereoSignal again = runner.Process(left, right);
    EXPECT_EQ(again.left[0], left[0]);
}

TEST(VDSPDrumDynamics, SidechainUsesKey1AndFallsBackToIn1WhenItIsUnconnected)
{
    // The key hits 850 samples after the main signal, so the two detectors give clearly different
    // gains.
    const Signal main = Hit(2048, 50), key = Hit(2048, 900, 21);
    enum Key { kNone, kSilent, kOwn };
    // Drives the voice directly because EffectRunner::Process hands over just two inputs and
    // cannot reach the key ports. ProcessBuffer takes no sample count, so the step of 512 has to
    // agree with the stream's block length.
    auto run = [&](float sidechain, Key kind) {
        EffectRunner runner(kDrumDynamics);
        runner.Set(VDSPDrumDynamics::kAttack, 1.0f);
        runner.Set(VDSPDrumDynamics::kSidechain, sidechain);
        auto& voice = runner.VoiceOf<VDSPDrumDynamics::Voice>();
        StereoSignal out{Signal(2048), Signal(2048)};
        for (int at = 0; at < 2048; at += 512)
        {
            // An unconnected key is tried in both forms, as a null pointer and as the stream's
            // shared silent buffer. The test expects the same fallback for both.
            const float* k = kind == kOwn ? key.data() + at : kind == kSilent ? runner.Info().silentBuffer : nullptr;
            voice.SetAudioIn(0, main.data() + at);
            voice.SetAudioIn(1, main.data() + at);
            voice.SetAudioIn(2, k);
            voice.SetAudioIn(3, k);
            voice.SetAudioOut(0, out.left.data() + at);
            voice.SetAudioOut(1, out.right.data() + at);
            ScopedRealtimeCheck check("VDSPDrumDynamics");
            voice.ProcessBuffer(&runner.Info());
        }
        return out;
    };
    // The reference has a real key connected but the switch off, so it also stands for a key that
    // must be ignored.
    const StereoSignal off = run(0.0f, kOwn);
    EXPECT_TRUE(BitExact(run(1.0f, kNone).left, off.left));
    EXPECT_TRUE(BitExact(run(1.0f, kSilent).left, off.left));
    const StereoSignal keyed = run(1.0f, kOwn);
    EXPECT_FALSE(BitExact(keyed.left, off.left));
    EXPECT_TRUE(BitExact(keyed.left, keyed.right)); // one gain on both channels
}

TEST(VDSPDrumDynamics, MonoSlotProcessesIn1Alone)
{
    const Signal in = Hit(3000, 200);
    EffectRunner mono(kDrumDynamics), stereo(kDrumDynamics);
    for (EffectRunner* r : {&mono, &stereo})
    {
        r->Set(VDSPDrumDynamics::kAttack, 0.9f);
        r->Set(VDSPDrumDynamics::kSustain, 0.2f);
    }
    // 3000 samples in blocks of 512 end with a short block of 440, so both paths are compared on a
    // partial block too.
    EXPECT_TRUE(BitExact(mono.ProcessMono(in), stereo.Process(in, in).left));
}

TEST(VDSPDrumDynamics, AppliesItsControlsAgainAfterAStreamPreparation)
{
    EffectRunner runner(kDrumDynamics), fresh(kDrumDynamics);
    for (EffectRunner* r : {&runner, &fresh})
    {
        r->Set(VDSPDrumDynamics::kAttack, 1.0f);
        r->Set(VDSPDrumDynamics::kFastSustain, 0.9f);
    }
    const Signal in = Hit(1024, 10);
    runner.Process(in, in);
    fresh.Process(in, in);
    // Only the first runner is prepared again. If that left its followers on their base
    // coefficients, they would differ from those of the fresh runner in the loop below.
    runner.Adaptor().InitializeSongInfo(&runner.Info());
    runner.Process(in, in);
    const DrumDynamics& a = runner.VoiceOf<VDSPDrumDynamics::Voice>().m_core;
    const DrumDynamics& b = fresh.VoiceOf<VDSPDrumDynamics::Voice>().m_core;
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(a.m_followers[k].m_attackCoeff, b.m_followers[k].m_attackCoeff) << k;
        EXPECT_EQ(a.m_followers[k].m_releaseCoeff, b.m_followers[k].m_releaseCoeff) << k;
    }
    // The comparison alone would pass if both runners had lost the control, so the factor for
    // attack 1.0 is checked by value.
    EXPECT_EQ(a.m_attackFactor, 1.0f);
}

TEST(VDSPDrumDynamics, NoSubnormalsAfterALoudBurst)
{
    EffectRunner runner(kDrumDynamics);
    // Both amounts are off neutral, so the gain path is at work while the burst dies away into
    // silence.
    runner.Set(VDSPDrumDynamics::kAttack, 0.8f);
    runner.Set(VDSPDrumDynamics::kSustain, 0.8f);
    EXPECT_EQ(DenormalRun(runner), 0);
}
