// The envelope shaper: the core's parameter table, texts and glides, its
// neutral settings, linked and unlinked gains, the shaping of a decaying hit
// and reconfiguration; the node's ports, catalogue entry, copies and the
// editor's texts read while the audio thread writes.

#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "Startup.h"
#include "StderrCapture.h"
#include "TDImpl.h"
#include "VDSPNodeCatalogue.h"
#include "VDSPTransientDesignerS.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

using namespace TorvaTest;

namespace {

// The same id is used for the catalogue lookup and for every EffectRunner here, so all the tests
// exercise the node that this entry creates.
constexpr int kEnvelopeShaper = 12;
// Has to equal the rate of the runner's stream: the configuration test compares coefficients
// worked out from it with those the core holds after a stream preparation.
constexpr double kRate = 44100.0;

// Silence, then a noise burst decaying by 60 dB in about 0.7 s.
Signal Hit(int n, int at, std::uint32_t seed = 31)
{
    // The noise is drawn for the whole length and only then gated, so a sample depends on its
    // index and the seed, not on where the burst starts. At index at the factor is 1. It falls by
    // 60 dB after 4400 * ln(1000), about 30400 samples.
    Signal x(static_cast<size_t>(n), 0.0f);
    const Signal noise = SeededNoise(n, seed, 0.5f);
    for (int i = at; i < n; ++i) x[static_cast<size_t>(i)] = noise[static_cast<size_t>(i)] * std::exp(-(i - at) / 4400.0f);
    return x;
}

// Gives the tests a started framework and three shortcuts: the concrete core behind a runner's
// node, a port's text for a given value, and the core's text for its own parameter.
class EnvelopeShaper : public ::testing::Test
{
protected:
    // The start traces the classes not built yet; they are not this test's.
    void SetUp() override
    {
        StderrCapture capture;
        Torva2Startup::Start();
        capture.Finish();
    }

    // Both casts are unchecked, so the runner must have been built with kEnvelopeShaper. The
    // reference points at the core the node holds and must not be used after the runner is gone.
    static TDImpl& CoreOf(EffectRunner& runner)
    {
        return static_cast<TDImpl&>(*static_cast<VDSPTransientDesignerS&>(runner.Node()).Core());
    }
    static std::string Text(const VDSPTransientDesignerS& node, int port, float value)
    {
        // The buffer starts with a marker, so a converter that writes nothing yields "untouched"
        // and fails the comparison instead of matching by chance.
        char text[64] = "untouched";
        node.GetControlIn(port)->ConvertToText(value, text, sizeof text);
        return text;
    }
    static std::string Display(const TransientDesigner& core, int parameter)
    {
        char text[64] = "untouched";
        core.GetParameterDisplay(parameter, text, sizeof text);
        return text;
    }
};

} // namespace

TEST_F(EnvelopeShaper, PortTableCatalogueEntryAndCopies)
{
    const VDSP::VDSPNodeCatalogue::Entry* entry = VDSP::VDSPNodeCatalogue::Find(kEnvelopeShaper);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nodeClass, VDSPTransientDesignerS::TheClass());
    EXPECT_EQ(entry->nodeCount, 1);

    EffectRunner runner(kEnvelopeShaper);
    const char* param = "VDSPTransientDesignerConvertParam";
    ExpectPortTable(runner.Node(), "VDSPTransientDesignerS", "Vendrasil/FX/A-TransientDesignerS",
                    {{"WetMix", 1.0f, 0.0f, 1.0f, param},
                     {"Attack", 0.5f, 0.0f, 1.0f, param},
                     {"Sustain", 0.5f, 0.0f, 1.0f, param},
                     {"Gain", 0.5f, 0.0f, 1.0f, param},
                     {"Sensitivity", 0.5f, 0.0f, 1.0f, "VConvertPercentage"},
                     {"Linked", 1.0f, 0.0f, 1.0f, "VConvertSwitch"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    ASSERT_EQ(runner.Node().GetControlOutCount(), 1);
    EXPECT_STREQ(runner.Node().GetControlOut(0)->Name(), "Meter");
    auto& node = static_cast<VDSPTransientDesignerS&>(runner.Node());
    // Each converter must carry its own port number and the node's one core. The loop covers all
    // six, although the port table shows ports 4 and 5 through the general percentage and switch
    // converters.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(node.Converter(i).Index(), i);
        EXPECT_EQ(node.Converter(i).Core(), node.Core().get());
    }
    EXPECT_STREQ(node.Converter(0).GetTypeName(), "VST Param");
    EXPECT_STREQ(node.Converter(0).GetTypeDescription(), "(units)");

    // A copy shares the core and shows its texts through its own converters.
    VFoundation::VObjectRef<VDSPTransientDesignerS> copy =
        VFoundation::VObjectRefCast<VDSPTransientDesignerS>(node.Copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Core(), node.Core());
    // The copied port has to point at the copy's converter. If it kept the pointer to the
    // original's, it would depend on an object that belongs to another node.
    EXPECT_EQ(copy->GetControlIn(1)->GetConvert(), &copy->Converter(1));
    EXPECT_EQ(copy->Converter(1).Core(), node.Core().get());
    ASSERT_NE(copy->GetVoice(0), nullptr);
    // The copy's voice must run the same core too, or its texts and its sound would come from
    // different state.
    EXPECT_EQ(static_cast<VDSPTransientDesignerS::Voice*>(copy->GetVoice(0))->m_core, node.Core());
    EXPECT_EQ(Text(*copy, 1, 0.0f), "-15.00 dB");
}

TEST_F(EnvelopeShaper, CoreParameterTableTextsAndParsing)
{
    const std::shared_ptr<TransientDesigner> core = CreateNewTransientDesigner();
    ASSERT_EQ(core->GetParameterCount(), 6);
    const char* names[] = {"WetMix", "Attack", "Release", "Gain", "Sensitivity", "Linked"};
    // These are in the parameters' own units, so 0 means 0 dB for Attack, Release and Gain. They
    // differ from the port defaults: Sensitivity starts at 0.725 here and at 0.5 on the port.
    const float defaults[] = {1.0f, 0.0f, 0.0f, 0.0f, 0.725f, 0.0f};
    for (int i = 0; i < 6; ++i)
    {
        char name[32] = {};
        core->GetParameterName(i, name, sizeof name);
        EXPECT_STREQ(name, names[i]);
        EXPECT_FLOAT_EQ(core->GetParameterValue(i), defaults[i]) << i;
    }
    // Four bytes hold three characters and the terminator, so a name that is too long is cut and
    // still terminated.
    char cut[4] = "xyz";
    core->GetParameterName(4, cut, sizeof cut);
    EXPECT_STREQ(cut, "Sen");
    char none[8] = "none";
    // An index outside 0 to 5 leaves the caller's buffer as it was, while the numeric getters
    // below answer 0 for one.
    core->GetParameterName(6, none, sizeof none);
    core->GetParameterDisplay(-1, none, sizeof none);
    EXPECT_STREQ(none, "none");
    EXPECT_EQ(core->GetParameter(6), 0.0f);
    EXPECT_EQ(core->GetParameterValue(-1), 0.0f);
    EXPECT_EQ(core->GetOutputParameterCount(), 1);
    EXPECT_EQ(core->GetOutputParameter(1), 0.0f);
    // Sensitivity already runs from 0 to 1, so its conversion returns the value unchanged.
    EXPECT_EQ(core->ConvertParameterValueToParameter01(4, 0.3f), 0.3f);
    EXPECT_EQ(core->ConvertParameter01ToParameterValue(7, 0.3f), 0.0f);
    core->SetParameter(9, 0.1f); // ignored
    // This setter takes decibels. Release spans -24 to 24, so -12 becomes (-12 + 24) / 48 = 0.25
    // on the normalised scale.
    core->SetParameterValue(2, -12.0f);
    EXPECT_FLOAT_EQ(core->GetParameter(2), 0.25f);

    EffectRunner runner(kEnvelopeShaper);
    auto& node = static_cast<VDSPTransientDesignerS&>(runner.Node());
    TDImpl& live = CoreOf(runner);
    struct Shown
    {
        int parameter;
        float value01;
        const char* text;
    };
    for (const Shown s : {Shown{0, 1.0f, "100 %"}, Shown{1, 0.0f, "-15.00 dB"}, Shown{2, 1.0f, "24.00 dB"},
                          Shown{3, 0.1875f, "-7.50 dB"}, Shown{0, 0.5f, "050 %"}, Shown{4, 0.725f, "072 %"}})
    {
        // The text follows the set value at once, with no audio block in between. For Gain, 0.1875
        // gives (2 * 0.1875 - 1) * 12 = -7.5 dB. Percentages are padded to three digits, and 0.725
        // shows as 072, not 073.
        live.SetParameter(s.parameter, s.value01);
        EXPECT_EQ(Display(live, s.parameter), s.text);
    }

    struct Typed
    {
        int port;
        const char* text;
        float value01;
    };
    // The number is read in the port's unit and then normalised: "6" on Gain is (6 + 12) / 24 =
    // 0.75. Leading blanks and trailing words are skipped. Text without a number counts as 0,
    // which is 0.0 on the wet mix but the centre, 0.5, on a decibel port.
    for (const Typed t : {Typed{0, "50", 0.5f}, Typed{3, "6", 0.75f}, Typed{0, "no number", 0.0f},
                          Typed{1, "dB", 0.5f}, Typed{2, "", 0.5f}, Typed{3, "x", 0.5f},
                          Typed{1, "  -7.5 dB and more", 0.25f}, Typed{2, "24", 1.0f}})
        EXPECT_FLOAT_EQ(node.Converter(t.port).ConvertFromText(t.text, 0.0f, VDSP::VDSPPortConvert::kConvertPlain),
                        t.value01)
            << t.port << " '" << t.text << "'";
}

// Each port shows the value asked about, not the core's current one (which
// moves only while audio runs), and its text reads back as that value.
TEST_F(EnvelopeShaper, PortTextsShowTheValueAskedAboutAndReadBack)
{
    EffectRunner runner(kEnvelopeShaper);
    auto& node = static_cast<VDSPTransientDesignerS&>(runner.Node());
    struct Case
    {
        int port;
        float value;
        const char* text;
    };
    // The decibel ports map v to (2v - 1) times their range of 15, 24 or 12. Sustain at 0.625 is
    // therefore 0.25 * 24 = 6 dB, and Gain at 0.9 is 0.8 * 12 = 9.6 dB.
    const Case cases[] = {
        {VDSPTransientDesignerS::kWetMix, 1.0f, "100 %"},     {VDSPTransientDesignerS::kWetMix, 0.5f, "050 %"},
        {VDSPTransientDesignerS::kWetMix, 0.0f, "000 %"},     {VDSPTransientDesignerS::kAttack, 0.0f, "-15.00 dB"},
        {VDSPTransientDesignerS::kAttack, 0.25f, "-7.50 dB"}, {VDSPTransientDesignerS::kAttack, 0.5f, "0.00 dB"},
        {VDSPTransientDesignerS::kAttack, 1.0f, "15.00 dB"},  {VDSPTransientDesignerS::kSustain, 0.0f, "-24.00 dB"},
        {VDSPTransientDesignerS::kSustain, 0.625f, "6.00 dB"}, {VDSPTransientDesignerS::kSustain, 1.0f, "24.00 dB"},
        {VDSPTransientDesignerS::kGain, 0.0f, "-12.00 dB"},   {VDSPTransientDesignerS::kGain, 0.75f, "6.00 dB"},
        {VDSPTransientDesignerS::kGain, 0.9f, "9.60 dB"},     {VDSPTransientDesignerS::kGain, 1.0f, "12.00 dB"},
    };
    // The core and the ports held away from the values asked about.
    for (int i = 0; i <= VDSPTransientDesignerS::kGain; ++i) runner.Set(i, 0.3f);
    // One run of 512 samples is a quarter of a 2048-sample glide, so the core is still moving and
    // matches none of the cases.
    runner.Process(SeededNoise(512, 5), SeededNoise(512, 6));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const VDSP::VDSPPortControlIn& port = *node.GetControlIn(c.port);
        EXPECT_EQ(Text(node, c.port, c.value), c.text);
        EXPECT_FLOAT_EQ(port.ConvertFromText(c.text), c.value);
        // The slot's normalised path: the ports run from 0 to 1.
        char text[64];
        port.ConvertToText01(c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        EXPECT_FLOAT_EQ(port.ConvertFromText01(c.text), c.value);
    }
    // An unbound converter shows nothing.
    VDSPTransientDesignerConvertParam unbound;
    char text[16] = "untouched";
    unbound.ConvertToText(0.5f, text, sizeof text, 0.0f, VDSP::VDSPPortConvert::kConvertPlain);
    // The converter must empty the buffer, unlike the core's own display call, which leaves it
    // alone for a bad index.
    EXPECT_STREQ(text, "");
}

TEST_F(EnvelopeShaper, PortDefaultsLeaveTheSignalAloneAndWetMixZeroPassesItAfterItsGlide)
{
    const Signal left = Hit(20000, 3000), right = Hit(20000, 5000, 32);
    {
        EffectRunner runner(kEnvelopeShaper);
        const StereoSignal out = runner.Process(left, right);
        // Bit equality is meant: at the neutral settings even a gain one rounding step away from 1
        // would fail.
        EXPECT_TRUE(BitExact(out.left, left));
        EXPECT_TRUE(BitExact(out.right, right));
        EXPECT_EQ(*runner.VoiceOf<VDSPTransientDesignerS::Voice>().GetControlOutPtr(0), 0.0f);
    }
    EffectRunner runner(kEnvelopeShaper);
    // The other three ports are set far from neutral, so only a wet mix that has fully reached 0
    // can give the input back.
    runner.Set(VDSPTransientDesignerS::kWetMix, 0.0f);
    runner.Set(VDSPTransientDesignerS::kAttack, 1.0f);
    runner.Set(VDSPTransientDesignerS::kSustain, 0.0f);
    runner.Set(VDSPTransientDesignerS::kGain, 0.8f);
    const Signal loud = SeededNoise(20000, 3, 0.5f);
    const StereoSignal out = runner.Process(loud, left);
    // Sample 2000 lies inside the glide, where some of the shaped signal is still mixed in. Only
    // the left channel can show this, as the right input is silent until sample 3000.
    EXPECT_NE(out.left[2000], loud[2000]);
    // Index 2047 is the 2048th sample, the first one computed with the wet mix at its target.
    EXPECT_TRUE(BitExact(out.left.data() + 2047, loud.data() + 2047, 20000 - 2047));
    EXPECT_TRUE(BitExact(out.right.data() + 2047, left.data() + 2047, 20000 - 2047));
}

TEST_F(EnvelopeShaper, APortStepIsALinearGlideOfExactly2048Samples)
{
    EffectRunner runner(kEnvelopeShaper);
    const Signal in = Constant(512 * 8, 0.25f);
    // A block at the defaults goes first, so the step below starts from a running, settled state.
    runner.Process(Signal(in.begin(), in.begin() + 512), Signal(in.begin(), in.begin() + 512));
    runner.Set(VDSPTransientDesignerS::kGain, 1.0f); // +12 dB, a make-up that no detector scales
    const StereoSignal out = runner.Process(in, in);
    double worst = 0;
    for (int n = 0; n < 2047; ++n)
    {
        const double dB = 20.0 * std::log10(out.left[n] / 0.25);
        // The glide is linear in decibels, not in amplitude, and its first step already falls on
        // the first sample: n = 0 gives 12 / 2048 dB and n = 1023 gives 6 dB.
        worst = std::max(worst, std::fabs(dB - 12.0 * (n + 1) / 2048.0));
    }
    EXPECT_LT(worst, 2e-3);
    const float final = out.left[2047];
    // One sample before the end the gain is about 11.994 dB, so a glide that lands early fails
    // here.
    EXPECT_LT(out.left[2046], final);
    EXPECT_NEAR(final, 0.25 * std::pow(10.0, 0.6), 1e-6);
    // Once landed, the gain must be the same float on every sample, with no drift from further
    // accumulation.
    for (int n = 2047; n < 4096; ++n) ASSERT_EQ(out.left[n], final) << n;
    EXPECT_TRUE(BitExact(out.left, out.right));
}

TEST_F(EnvelopeShaper, LinkedChannelsShareOneGainAndUnlinkedOnesKeepTheirOwn)
{
    const Signal hit = Hit(16384, 4000), other = Hit(16384, 9000, 33);
    Signal half(hit.size());
    for (size_t i = 0; i < hit.size(); ++i) half[i] = 0.5f * hit[i];
    // Each call builds a new runner, so no detector or glide state carries over from one
    // comparison to the next.
    auto run = [&](float linked, const Signal& l, const Signal& r) {
        EffectRunner runner(kEnvelopeShaper);
        runner.Set(VDSPTransientDesignerS::kLinked, linked);
        runner.Set(VDSPTransientDesignerS::kAttack, 1.0f);
        runner.Set(VDSPTransientDesignerS::kSustain, 0.8f);
        return runner.Process(l, r);
    };
    // Linked: one gain (a halved input gives exactly the halved output); the
    // detector sees the mean, so swapping the channels swaps the outputs.
    const StereoSignal linked = run(1.0f, hit, half);
    // Exact equality is fair because halving a float of this size loses no bits. It holds only if
    // both channels are multiplied by the same gain.
    for (size_t i = 0; i < hit.size(); ++i) ASSERT_EQ(linked.right[i], 0.5f * linked.left[i]) << i;
    // Shows that shaping took place; a constant gain of 1 would also pass the loop above.
    EXPECT_FALSE(BitExact(linked.left, hit));
    const StereoSignal a = run(1.0f, hit, other), b = run(1.0f, other, hit);
    EXPECT_TRUE(BitExact(a.left, b.right));
    // Unlinked: a channel's gain ignores the other channel.
    const StereoSignal u1 = run(0.0f, hit, other), u2 = run(0.0f, half, other);
    // Only the left input differs between the two runs, so any change on the right would mean that
    // its gain had followed the left.
    EXPECT_TRUE(BitExact(u1.right, u2.right));
    EXPECT_FALSE(BitExact(u1.right, a.right));
    // A mono slot connects "In1" alone: the core sees it on both channels.
    EffectRunner mono(kEnvelopeShaper);
    mono.Set(VDSPTransientDesignerS::kAttack, 1.0f);
    mono.Set(VDSPTransientDesignerS::kSustain, 0.8f);
    // The mono runner leaves Linked at its default of 1, which is why it is compared with a linked
    // run.
    EXPECT_TRUE(BitExact(mono.ProcessMono(hit), run(1.0f, hit, hit).left));
}

TEST_F(EnvelopeShaper, AttackShapesTheOnsetAndSustainTheTail)
{
    // The onset window is 20 ms, or 882 samples. The 8192 samples of silence before the hit are
    // longer than a glide, so the settings have landed when it arrives.
    const int at = 8192, onset = static_cast<int>(0.02 * kRate);
    const Signal hit = Hit(at + 32768, at);
    // Dividing the onset's peak by the level of the tail cancels a plain change of volume, so only
    // a change in the envelope's shape moves the result.
    auto ratio = [&](const Signal& x) {
        return Peak(x.data() + at, onset) / Rms(x.data() + at + 8820, 8820); // 200..400 ms
    };
    auto run = [&](float attack, float sustain) {
        EffectRunner runner(kEnvelopeShaper);
        runner.Set(VDSPTransientDesignerS::kAttack, attack);
        runner.Set(VDSPTransientDesignerS::kSustain, sustain);
        const StereoSignal out = runner.Process(hit, hit);
        EXPECT_GE(*runner.VoiceOf<VDSPTransientDesignerS::Voice>().GetControlOutPtr(0), 0.0f);
        return out.left;
    };
    const double dry = ratio(hit);
    // Attack is driven to +15 dB and then to -15 dB with Sustain at its neutral 0.5. The factor
    // 1.5, about 3.5 dB, leaves room for a detector that applies only part of the range.
    EXPECT_GT(ratio(run(1.0f, 0.5f)), 1.5 * dry);
    EXPECT_LT(ratio(run(0.0f, 0.5f)), dry / 1.5);
    const Signal sustained = run(0.5f, 1.0f);
    // The tail's level is compared directly here, as it is the level itself that Sustain should
    // raise or lower.
    EXPECT_GT(Rms(sustained.data() + at + 8820, 8820), 1.5 * Rms(hit.data() + at + 8820, 8820));
    const Signal held = run(0.5f, 0.0f);
    EXPECT_LT(Rms(held.data() + at + 8820, 8820), Rms(hit.data() + at + 8820, 8820) / 1.5);
}

TEST_F(EnvelopeShaper, ConfigurationRecomputesCoefficientsAndClearsTheDetector)
{
    EffectRunner runner(kEnvelopeShaper);
    runner.Set(VDSPTransientDesignerS::kAttack, 1.0f);
    const Signal hit = Hit(8192, 100);
    runner.Process(hit, hit);
    TDImpl& core = CoreOf(runner);
    ASSERT_EQ(core.ChannelCount(), 2);
    EXPECT_TRUE(core.IsLinked());
    // The detector must hold something first, or the zeros checked after Configure would prove
    // nothing.
    EXPECT_NE(core.Channel(0).m_F, 0.0);
    EXPECT_NE(core.Channel(0).m_S, 0.0);
    // Kept to find out whether Configure reuses the channel storage when the count stays the same.
    TDImpl::TDChannel* channels = &core.Channel(0);

    core.Configure(48000.0f, 2);
    EXPECT_EQ(&core.Channel(0), channels) << "same count, same channels";
    for (int c = 0; c < 2; ++c)
    {
        const TDImpl::TDChannel& ch = core.Channel(c);
        for (double s : {ch.m_F, ch.m_P, ch.m_A, ch.m_S, ch.m_W, ch.m_X, ch.m_U, ch.m_blockMeter}) EXPECT_EQ(s, 0.0);
        // Coefficients have the form exp(-k / rate), which keeps their timing in seconds when the
        // rate changes: about 0.99915 at 48000 and 0.99907 at 44100.
        EXPECT_DOUBLE_EQ(ch.m_kFUp, std::exp(-40.80895976715265 / 48000.0));
        EXPECT_DOUBLE_EQ(ch.m_kSDown, std::exp(-0.03617157797543075 / 48000.0));
        // No glide may be left pending: the current value equals the parameter's and no steps
        // remain.
        EXPECT_EQ(ch.m_glides[1].current, core.GetParameterValue(1));
        EXPECT_EQ(ch.m_glides[1].remaining, 0);
    }
    // A stream preparation configures for the stream's rate and resets the
    // parameters; the next block sends the ports again.
    runner.Process(hit, hit);
    runner.Adaptor().InitializeSongInfo(&runner.Info());
    EXPECT_EQ(core.Channel(0).m_F, 0.0);
    EXPECT_DOUBLE_EQ(core.Channel(0).m_kFUp, std::exp(-40.80895976715265 / kRate));
    // Read before any block runs, so this is the reset value and not yet the 1.0 set on the port.
    EXPECT_EQ(core.GetParameter(1), 0.5f);
    EXPECT_EQ(core.GetParameter(5), 0.5f);
    // Silence is enough, as the ports are sent with the block whatever its content. Attack returns
    // to the 1.0 set at the start and Linked to its port default.
    runner.Process(Signal(512, 0.0f), Signal(512, 0.0f));
    EXPECT_EQ(core.GetParameter(1), 1.0f);
    EXPECT_EQ(core.GetParameter(5), 1.0f);
}

// Attack at +12 dB and Sustain at 19.2 dB keep both shapers working, and unlinking gives each
// channel a gain of its own to decay.
TEST_F(EnvelopeShaper, NoSubnormalsAfterALoudBurst)
{
    EffectRunner runner(kEnvelopeShaper);
    runner.Set(VDSPTransientDesignerS::kAttack, 0.9f);
    runner.Set(VDSPTransientDesignerS::kSustain, 0.9f);
    runner.Set(VDSPTransientDesignerS::kLinked, 0.0f);
    EXPECT_EQ(DenormalRun(runner), 0);
}

TEST_F(EnvelopeShaper, EditorTextsReadWhileTheAudioThreadWrites)
{
    EffectRunner runner(kEnvelopeShaper);
    runner.m_realtimeChecked = false; // the checked blocks run below, on their own thread
    auto& node = static_cast<VDSPTransientDesignerS&>(runner.Node());
    auto& voice = runner.VoiceOf<VDSPTransientDesignerS::Voice>();
    // The input and output buffers are made here, ahead of the thread, so the checked blocks only
    // fill existing memory.
    const int n = runner.Info().blockLength;
    const Signal in = SeededNoise(n, 4);
    Signal outL(static_cast<size_t>(n)), outR(static_cast<size_t>(n));
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int k = 0; k < 2000; ++k)
        {
            ScopedRealtimeCheck check("envelope shaper block");
            // Jumps between the two ends of the range, so a reader that mixes old and new state
            // would show a text outside the set accepted below.
            voice.m_core->SetParameter(1, (k & 1) ? 0.0f : 1.0f);
            voice.SetAudioIn(0, in.data());
            voice.SetAudioIn(1, in.data());
            voice.SetAudioOut(0, outL.data());
            voice.SetAudioOut(1, outR.data());
            voice.ProcessBuffer(&runner.Info());
        }
        done = true;
    });
    int reads = 0;
    while (!done)
    {
        const std::string text = Display(*node.Core(), 1);
        // The two extremes are what the thread writes, and 0.00 dB is Attack's neutral value, as
        // shown before the first write.
        ASSERT_TRUE(text == "15.00 dB" || text == "-15.00 dB" || text == "0.00 dB") << text;
        // A port's text is that of the value asked about, whatever the core holds.
        ASSERT_EQ(Text(node, 1, 0.75f), "7.50 dB");
        ++reads;
    }
    audio.join();
    // Guards against an empty pass in which the audio thread finishes before a single text has
    // been read.
    EXPECT_GT(reads, 0);
}
