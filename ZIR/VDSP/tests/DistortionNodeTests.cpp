// The "Shaped Distortion", "Driver" and "Maul" nodes and the "Distortion"
// node's table: class names, the shared descriptor, the converters, the
// ports and the catalogue entries; the three chains against the blocks they
// are built from; the fixed-port behaviours; curve switches in real time;
// silence after a burst.

#include "DistortionChannel.h"
#include "EffectTestSupport.h"
#include "MultiModeDistortion.h"
#include "PoleSwitchingIIRFilter.h"
#include "SoftSaturator.h"
#include "StereoLimiter.h"
#include "VAudioShaperS.h"
#include "VDSPMaul.h"
#include "VDSPMault.h"
#include "VDSPNodeCatalogue.h"
#include "VDSPSingleMault.h"
#include "WetDryMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// The hand-built reference blocks and the sines use this rate. The bit-exact comparisons need it
// to equal the rate the runner gives its node.
constexpr float kRate = 44100.0f;
// Catalogue type numbers: the same value finds the entry through VDSPNodeCatalogue::Find and
// selects the node an EffectRunner builds.
constexpr int kShaper = 19, kShaped = 20, kDriver = 21, kMaul = 22;
constexpr const char* kDescriptor = "Vendrasil/FX/A-SingleMault";

// Each node nests its own ConvertDistortionMode class, so the checks are a template over the
// class. All three must list the names in kCurveNames order, because an item's index doubles as
// its curve index.
template <class Convert>
void ExpectDistortionModes(const char* className)
{
    SCOPED_TRACE(className);
    Convert* convert = Convert::GetConvertor();
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(Convert::GetConvertor(), convert); // one shared instance
    EXPECT_STREQ(convert->ClassName(), className);
    EXPECT_TRUE(convert->Class()->IsSubClassOfClass(VConvertEnum::TheClass()));
    // Fatal on a mismatch, since the loop below indexes both the converter and kCurveNames up to
    // 32.
    ASSERT_EQ(convert->EnumCount(), 33);
    for (int i = 0; i < 33; ++i)
    {
        EXPECT_STREQ(convert->ItemName(i), StereoMultiModeDistortion::kCurveNames[i]);
        // The port value is the plain index, which is why the later tests can select a curve with
        // Set(port, float(curve)).
        EXPECT_EQ(convert->Val(i), float(i));
    }
    // The loop compares against the table itself and would still pass if the table were reordered.
    // These two literals pin both of its ends.
    EXPECT_STREQ(convert->ItemName(0), "Thru");
    EXPECT_STREQ(convert->ItemName(32), "SR Redux");
    bool listed = false;
    CConvertorList* list = GetConvertorList();
    // Matched by pointer, so it is the shared instance itself that has to be registered and not
    // merely a converter with an equal name.
    for (int i = 0; i < list->GetCount(); ++i) listed |= list->GetAt(i) == convert;
    EXPECT_TRUE(listed);
}

// "Type" sits at a different index in each node's table, so loops over the nodes look it up here.
// Pass only kShaped, kDriver or kMaul: any other number falls through to Maul's index.
int TypePort(int type)
{
    return type == kShaped ? int(VDSPSingleMault::kType) : (type == kDriver ? int(VDSPMault::kType) : int(VDSPMaul::kType));
}

// One block of every port pointer's worth: the runner's blocks of 512.
StereoSignal Blocks(EffectRunner& runner, const Signal& l, const Signal& r) { return runner.Process(l, r); }

} // namespace

TEST(DistortionNodes, ClassesDescriptorsConvertersPortsAndCatalogue)
{
    // Only the first element spells out std::pair. It fixes the element type of the list, and the
    // bare braces after it convert to that type.
    for (const auto& [type, cls] : {std::pair{kShaper, VAudioShaperS::TheClass()}, {kShaped, VDSPSingleMault::TheClass()},
                                    {kDriver, VDSPMault::TheClass()}, {kMaul, VDSPMaul::TheClass()}})
    {
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(type);
        ASSERT_NE(entry, nullptr) << type;
        EXPECT_EQ(entry->nodeClass, cls) << type;
        EXPECT_EQ(entry->nodeCount, 1) << type;
        EffectRunner runner(type);
        EXPECT_EQ(runner.Node().GetVoiceCount(), 1) << type;
    }
    ExpectDistortionModes<VDSPSingleMault::ConvertDistortionMode>("VDSPSingleMault::ConvertDistortionMode");
    ExpectDistortionModes<VDSPMault::ConvertDistortionMode>("VDSPMault::ConvertDistortionMode");
    ExpectDistortionModes<VDSPMaul::ConvertDistortionMode>("VDSPMaul::ConvertDistortionMode");
    VAudioShaperS::ConvertMode* mode = VAudioShaperS::ConvertMode::GetConvertor();
    EXPECT_STREQ(mode->ClassName(), "VAudioShaperS::ConvertMode");
    ASSERT_EQ(mode->EnumCount(), 4);
    const char* const modes[] = {"Diode", "Ota", "OpAmp", "HalfRect"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(mode->ItemName(i), modes[i]);

    const char* pct = "VConvertPercentage";
    const char* gain = "VConvertGain18dB";
    const char* sw = "VConvertSwitch";
    // Each row reads name, default, minimum, maximum, converter. "Mix", for example, starts at 1
    // within 0 to 1. The tests below lean on these defaults for ports they do not set, notably
    // "Saturate" and "Limit", which start switched on.
    ExpectPortTable(EffectRunner(kShaped).Node(), "VDSPSingleMault", kDescriptor,
                    {{"Drive", 0.5f, 0, 1, pct},
                     {"Input Gain", 0.5f, 0, 1, gain},
                     {"Dynamics", 0.5f, 0, 1, pct},
                     {"Type", 0, 0, 32, "VDSPSingleMault::ConvertDistortionMode"},
                     {"Tone Drive", 0.5f, 0, 1, gain},
                     {"Mode", 0.5f, 0, 1, pct},
                     {"Tone", 0.5f, 0, 1, pct},
                     {"Rez", 0, 0, 1, pct},
                     {"Saturate", 1, 0, 1, sw},
                     {"Limit", 1, 0, 1, sw},
                     {"Level", 0.5f, 0, 1, gain},
                     {"Mix", 1, 0, 1, pct}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    ExpectPortTable(EffectRunner(kDriver).Node(), "VDSPMault", kDescriptor,
                    {{"Drive", 0.5f, 0, 1, pct},
                     {"Input Gain", 0.5f, 0, 1, gain},
                     {"Type", 0, 0, 32, "VDSPMault::ConvertDistortionMode"},
                     {"Tone Drive", 0.5f, 0, 1, gain},
                     {"Saturate", 1, 0, 1, sw},
                     {"Limit", 1, 0, 1, sw}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    ExpectPortTable(EffectRunner(kMaul).Node(), "VDSPMaul", kDescriptor,
                    {{"Type", 0, 0, 32, "VDSPMaul::ConvertDistortionMode"},
                     {"Frequency Low", 0.8f, 0, 1, pct},
                     {"Rez Low", 0.2f, 0, 1, pct},
                     {"Drive Low", 0.2f, 0, 1, pct},
                     {"Out Gain Low", 0.5f, 0, 1, gain},
                     {"Frequency High", 0.2f, 0, 1, pct},
                     {"Rez High", 0.2f, 0, 1, pct},
                     {"Drive High", 0.2f, 0, 1, pct},
                     {"Out Gain High", 0.5f, 0, 1, gain}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    // Frequency ports hold log2(Hz) - 1, so one unit is an octave: 20 Hz is about 3.32 and 18000
    // Hz about 13.14. Below, "LPFreq" starts at the top of that range and "HPFreq" at the bottom.
    const float f20 = float(std::log2(20.0) - 1.0), f18k = float(std::log2(18000.0) - 1.0);
    const char* hz = "VConvertFrequencyLog";
    ExpectPortTable(EffectRunner(kShaper).Node(), "VAudioShaperS", "Vendrasil/Shaper/A-ShaperS",
                    {{"Mode", 0, 0, 3, "VAudioShaperS::ConvertMode"},
                     {"Drive", 1, 1, 6.8129206f, "VConvertAmp"},
                     {"LPFreq", f18k, f20, f18k, hz},
                     {"HPFreq", f20, f20, f18k, hz},
                     {"Dirty", 1, 0, 1, "VConvertAmp"},
                     {"Clean", 1, 0, 1, "VConvertAmp"},
                     {"Tone", f18k, f20, f18k, hz},
                     {"WetMix", 1, 0, 1, pct}},
                    {"In1", "In2"}, {"Out1", "Out2"});
}

TEST(DistortionNodes, TypeRunsOverTheCurveIndices)
{
    EffectRunner runner(kDriver);
    auto& d = runner.VoiceOf<VDSPMault::Voice>().m_distortion;
    // SetParameter takes a 0 to 1 fraction of the port's range, unlike Set, which is given the
    // curve number. The fraction times 32 is the curve: 0.5 gives 16, and 0.97 gives 31.04, which
    // must land on 31.
    for (const auto& c : {std::pair{1.0f, 32}, {0.5f, 16}, {0.0f, 0}, {7.0f / 32.0f, 7}, {0.97f, 31}})
    {
        runner.Adaptor().SetParameter(VDSPMault::kType, c.first);
        // A block is run before the curve is read back, so the check covers the value the voice
        // has taken up while processing.
        runner.Process(Signal(512), Signal(512));
        EXPECT_EQ(d.GetCurve(), c.second) << c.first;
    }
}

// The first half shows that the node is transparent when nothing in it is meant to act. The second
// half turns the stages on and compares the result with the same blocks wired up by hand.
TEST(DistortionNodes, DriverAtUnityPassesTheInputAndChainsItsBlocks)
{
    const Signal l = SeededNoise(4096, 1, 0.9f), r = Sine(4096, 500.0, kRate, 0.7);
    {
        EffectRunner runner(kDriver);
        // This setting brings each gain to one within float rounding: 0.5012318 times the scale
        // 1.5835 is about 0.7937. The port default of 0.5 is only close to it. "Type" stays at its
        // default 0, "Thru", so the curve stage adds nothing.
        runner.Set(VDSPMault::kInputGain, 0.5012318f);
        runner.Set(VDSPMault::kToneDrive, 0.5012318f);
        // Both switches default to on and would reshape the signal, so they have to be turned off
        // for a pass-through.
        runner.Set(VDSPMault::kSaturate, 0.0f);
        runner.Set(VDSPMault::kLimit, 0.0f);
        const StereoSignal out = Blocks(runner, l, r);
        for (size_t i = 0; i < l.size(); ++i)
        {
            // The tolerance scales with the sample: at 0.9 it is 2.7e-7, and a zero input must
            // come out as exactly zero. Two gains that are each off by 1e-7 add up to about 2e-7,
            // which still fits.
            ASSERT_NEAR(out.left[i], l[i], 3e-7 * std::fabs(l[i])) << i; // 1.0000001 squared at most
            ASSERT_NEAR(out.right[i], r[i], 3e-7 * std::fabs(r[i])) << i;
        }
    }
    // Gain, curve, gain, saturation, limiter, against those blocks.
    EffectRunner runner(kDriver);
    // The two gains differ on purpose. With a curve between them, exchanging the ports would
    // change the output. "Saturate" and "Limit" are left at their default of on, so all five
    // stages take part.
    runner.Set(VDSPMault::kDrive, 0.7f);
    runner.Set(VDSPMault::kInputGain, 0.9f);
    runner.Set(VDSPMault::kToneDrive, 0.8f);
    runner.Set(VDSPMault::kType, float(StereoMultiModeDistortion::kODSoft));
    const StereoSignal got = Blocks(runner, l, r);
    StereoMultiModeDistortion curve;
    curve.SetSampleRate(kRate, kRate, 1);
    Gain in{1.0f, 1.0f}, out{1.0f, 1.0f};
    SoftSaturator saturator;
    StereoLimiter limiter;
    limiter.SetSampleRate(kRate, kRate, 1);
    // The reference chain works in place, so it runs on copies and leaves the inputs as they were.
    Signal wl = l, wr = r;
    // The step has to equal the runner's block length, because settings are applied per block and
    // state carries over between blocks. 4096 is exactly eight blocks, and the loop has no
    // handling for a shorter last one.
    for (size_t at = 0; at < l.size(); at += 512)
    {
        float* a = wl.data() + at;
        float* b = wr.data() + at;
        const float k = 1.0f / 512.0f;
        // The block takes the curve as a fraction of 32, while the port above was given the index.
        // 18 / 32 = 0.5625 therefore matches only while kODSoft is 18.
        curve.Initialize(0.7f, 18.0f / 32.0f);
        in.Initialize(0.9f * 1.5835f);
        out.Initialize(0.8f * 1.5835f);
        // The order matters: the first gain decides how hard the curve is driven, and the second
        // how hard the saturator and limiter are hit. Moving a gain across a nonlinear stage would
        // break the bit-exact match.
        in.Process(a, b, a, b, 512, k);
        curve.Process(a, b, a, b, 512, k);
        out.Process(a, b, a, b, 512, k);
        saturator.Process(a, b, a, b, 512);
        limiter.Process(a, b, a, b, 512);
    }
    EXPECT_TRUE(BitExact(got.left, wl));
    EXPECT_TRUE(BitExact(got.right, wr));
}

TEST(DistortionNodes, ShapedDistortionMixesTheChannelWithTheInputAndLimits)
{
    // Both inputs peak above 1 on purpose, at 1.5 and 1.2, so that the limiter has something to
    // hold and the checks on loud samples below are reached.
    const Signal l = SeededNoise(4096, 2, 1.5f), r = Sine(4096, 200.0, kRate, 1.2);
    {
        // Mix 0: after the first block's glide from 0.75, the input; the
        // limiter still holds loud peaks.
        EffectRunner runner(kShaped);
        runner.Set(VDSPSingleMault::kMix, 0.0f);
        runner.Set(VDSPSingleMault::kLimit, 0.0f);
        const StereoSignal dry = Blocks(runner, l, r);
        // "Saturate" is still on here, yet the input comes back bit for bit, because the saturator
        // acts on the wet signal ahead of the mixer. The first 512 samples are skipped for the
        // glide, which leaves 3584 to compare.
        EXPECT_TRUE(BitExact(dry.left.data() + 512, l.data() + 512, 4096 - 512));
        EXPECT_TRUE(BitExact(dry.right.data() + 512, r.data() + 512, 4096 - 512));
        EffectRunner limited(kShaped);
        limited.Set(VDSPSingleMault::kMix, 0.0f);
        const StereoSignal out = Blocks(limited, l, r);
        for (size_t i = 512; i < l.size(); ++i) // after the mix's glide
        {
            // Only samples that came in at full scale or above are held to the ceiling of 0.8125;
            // an input of 1.2, for instance, must come out at or below it. Quieter samples are not
            // constrained.
            if (std::fabs(l[i]) >= 1.0f)
            {
                ASSERT_LE(std::fabs(out.left[i]), 0.8125f) << i;
            }
            if (std::fabs(r[i]) >= 1.0f)
            {
                ASSERT_LE(std::fabs(out.right[i]), 0.8125f) << i;
            }
        }
    }
    // The slot's settings ("Mix" 1, "Mode" 0.3, "Limit" off, "Level" and
    // "Input Gain" 0.6) with a curve and dynamics, against the blocks.
    EffectRunner runner(kShaped);
    // These values feed both the node and the reference channel, so they stay in step. The 0.6 and
    // 0.3 literals are written out on both sides and must be changed together.
    const float drive = 0.65f, dynamics = 0.3f, tone = 0.55f, toneDrive = 0.45f;
    runner.Set(VDSPSingleMault::kMix, 1.0f);
    runner.Set(VDSPSingleMault::kMode, 0.3f);
    runner.Set(VDSPSingleMault::kLimit, 0.0f);
    runner.Set(VDSPSingleMault::kLevel, 0.6f);
    runner.Set(VDSPSingleMault::kInputGain, 0.6f);
    runner.Set(VDSPSingleMault::kDrive, drive);
    runner.Set(VDSPSingleMault::kDynamics, dynamics);
    runner.Set(VDSPSingleMault::kTone, tone);
    runner.Set(VDSPSingleMault::kToneDrive, toneDrive);
    runner.Set(VDSPSingleMault::kType, float(StereoMultiModeDistortion::kDiode));
    const StereoSignal got = Blocks(runner, l, r);

    DistortionChannel channel;
    channel.SetSampleRate(kRate, kRate, 1);
    channel.SetBlockSize(512);
    Gain level{1.0f, 1.0f};
    SoftSaturator saturator;
    WetDryMixer mixer;
    // The wet signal gets scratch buffers of one block. The inputs must stay intact, since the
    // mixer reads them again as the dry side at the end of each block.
    Signal sl(512), sr(512), wl(l.size()), wr(r.size());
    for (size_t at = 0; at < l.size(); at += 512)
    {
        const float k = 1.0f / 512.0f;
        // "Input Gain" goes in as the raw 0.6, whereas "Level" is multiplied by 1.5835 before it
        // reaches its Gain. The curve is again a fraction of 32: 2 / 32 = 0.0625 stands for
        // kDiode.
        channel.Initialize(dynamics, drive, 0.6f, toneDrive, 2.0f / 32.0f, tone, 1.0f, true, 0.3f, 0.5012318f, 0.0f);
        level.Initialize(0.6f * 1.5835f);
        // Fully wet. The second value is the product 0.5012318 x 1.5835, the setting that acts as
        // unity in the driver test.
        mixer.Initialize(1.0f, 0.7937005f);
        channel.Process(l.data() + at, r.data() + at, sl.data(), sr.data(), sl.data(), sr.data(), 512, k);
        level.Process(sl.data(), sr.data(), sl.data(), sr.data(), 512, k);
        saturator.Process(sl.data(), sr.data(), sl.data(), sr.data(), 512);
        mixer.Process(l.data() + at, r.data() + at, sl.data(), sr.data(), wl.data() + at, wr.data() + at, 512, k);
    }
    EXPECT_TRUE(BitExact(got.left, wl));
    EXPECT_TRUE(BitExact(got.right, wr));
}

TEST(DistortionNodes, MaulSumsItsTwoBandsAtHalfLevelAndSaturates)
{
    EffectRunner runner(kMaul);
    auto& v = runner.VoiceOf<VDSPMaul::Voice>();
    // Different seeds make the two channels unlike each other, so a swap of left and right would
    // show.
    const Signal l = SeededNoise(4096, 3, 0.9f), r = SeededNoise(4096, 4, 0.9f);
    const StereoSignal got = Blocks(runner, l, r); // the defaults, "Type" "Thru"
    // The default bands: low-passed at 20 x 1000^0.8 Hz, high-passed at
    // 20 x 1000^0.2 Hz, single and two-pole.
    EXPECT_NEAR(v.m_lowFilter.m_upper.m_first.m_targetCutoff, 20.0 * std::pow(1000.0, 0.8), 0.05);
    // The cutoffs work out at about 5024 Hz for the low-pass and 80 Hz for the high-pass, so with
    // the defaults the two bands overlap across the middle of the spectrum. They are read after
    // the run, once the voice has processed with its settings.
    EXPECT_NEAR(v.m_highFilter.m_upper.m_first.m_targetCutoff, 20.0 * std::pow(1000.0, 0.2), 0.01);
    EXPECT_EQ(v.m_lowFilter.m_upper.m_first.m_mode, IIRFilter::LowPass);
    EXPECT_EQ(v.m_highFilter.m_upper.m_first.m_mode, IIRFilter::HighPass);
    EXPECT_FALSE(v.m_lowFilter.m_dual || v.m_highFilter.m_dual || v.m_lowFilter.m_upper.m_fourPole);

    DualPoleSwitchingIIRFilter low, high;
    // The list holds pointers so that the loop configures the two filters themselves; a list of
    // values would hand it copies.
    for (auto* f : {&low, &high})
    {
        f->m_dual = false;
        f->SetSampleRate(kRate, kRate, 1);
    }
    low.SetMode(IIRFilter::LowPass, IIRFilter::LowPass);
    high.SetMode(IIRFilter::HighPass, IIRFilter::HighPass);
    Gain lowGain{1.0f, 1.0f}, highGain{1.0f, 1.0f};
    Signal al(512), ar(512), bl(512), br(512), wl(l.size()), wr(r.size());
    for (size_t at = 0; at < l.size(); at += 512)
    {
        const float k = 1.0f / 512.0f;
        // 0.8 and 0.2 as first arguments are the "Frequency Low" and "Frequency High" defaults. No
        // curve block appears in this chain, because "Type" is left at "Thru".
        low.Initialize(0.8f, 0.2f, 0.5f, false);
        high.Initialize(0.2f, 0.2f, 0.5f, false);
        lowGain.Initialize(0.5f * 1.5835f);
        highGain.Initialize(0.5f * 1.5835f);
        // The bands run in parallel: both filters read the untouched input and write to buffers of
        // their own.
        low.Process(l.data() + at, r.data() + at, al.data(), ar.data(), 512, k);
        lowGain.Process(al.data(), ar.data(), al.data(), ar.data(), 512, k);
        high.Process(l.data() + at, r.data() + at, bl.data(), br.data(), 512, k);
        highGain.Process(bl.data(), br.data(), bl.data(), br.data(), 512, k);
        for (int i = 0; i < 512; ++i)
        {
            // The halves are summed first and saturated once. Saturating each band before the sum
            // would give a different result, since the function is not linear. Two band samples of
            // 0.9 reach Saturate as 0.9.
            wl[at + size_t(i)] = SoftSaturator::Saturate(0.5f * bl[size_t(i)] + 0.5f * al[size_t(i)]);
            wr[at + size_t(i)] = SoftSaturator::Saturate(0.5f * br[size_t(i)] + 0.5f * ar[size_t(i)]);
        }
    }
    EXPECT_TRUE(BitExact(got.left, wl));
    EXPECT_TRUE(BitExact(got.right, wr));
}

TEST(DistortionNodes, CurveSwitchesRunInRealTimeAndLeaveNoSubnormals)
{
    // Every curve in turn, "Tube" included, one block each; the runner checks
    // every block for allocations, locks and system calls.
    for (int type : {kShaped, kDriver, kMaul})
    {
        EffectRunner runner(type);
        const int typePort = TypePort(type);
        const Signal x = SeededNoise(512, 5, 0.8f);
        // The first pass climbs from 0 to 32 and the second comes back down, so curve 7 is entered
        // once from 6 and once from 8. One runner serves all 66 blocks, so the state left by one
        // curve is what the next one starts from.
        for (int pass = 0; pass < 2; ++pass)
            for (int c = 0; c < 33; ++c)
            {
                runner.Set(typePort, float(pass == 0 ? c : 32 - c));
                const StereoSignal out = runner.Process(x, x);
                for (float v : out.left) ASSERT_TRUE(std::isfinite(v)) << type << " curve " << c;
            }
    }
    for (int type : {kShaped, kDriver, kMaul})
        for (int curve : {StereoMultiModeDistortion::kTanh, StereoMultiModeDistortion::kTube,
                          StereoMultiModeDistortion::kRMPink, StereoMultiModeDistortion::kPoly2})
        {
            EffectRunner runner(type);
            runner.Set(TypePort(type), float(curve));
            // This has to come before the state checks below, which look at what the run left
            // behind. A silent output alone would not prove that the filters and envelopes inside
            // hold no subnormals.
            EXPECT_EQ(DenormalRun(runner), 0) << type << " curve " << curve;
            // Goes through the four stereo sections of a dual filter, with four output and four
            // input history entries each, 32 entries in all. Values fed back through a filter can
            // decay into the subnormal range, where arithmetic is slow on many processors.
            const auto histories = [](const DualPoleSwitchingIIRFilter& f) {
                int n = 0;
                for (const StereoIIRFilter* s : {&f.m_upper.m_first, &f.m_upper.m_second, &f.m_lower.m_first, &f.m_lower.m_second})
                    for (int i = 0; i < 4; ++i) n += CountSubnormals({s->m_outputHistory[i], s->m_inputHistory[i]});
                return n;
            };
            if (type == kMaul)
            {
                const auto& v = runner.VoiceOf<VDSPMaul::Voice>();
                EXPECT_EQ(histories(v.m_lowFilter) + histories(v.m_highFilter), 0) << curve;
            }
            if (type == kShaped)
            {
                // This node's filter sits inside its channel, so the check reaches through
                // m_channel.
                EXPECT_EQ(histories(runner.VoiceOf<VDSPSingleMault::Voice>().m_channel.m_toneFilter), 0) << curve;
            }
            if (type == kDriver)
            {
                const auto& v = runner.VoiceOf<VDSPMault::Voice>();
                const TubeSaturator& t = v.m_distortion.Tube(0);
                // The driver has no such filter histories to count. What can decay slowly here is
                // the DC filter's state, the tube's state and the two limiter envelopes. The tube
                // is checked for each of the four curves, not only for kTube.
                EXPECT_EQ(CountSubnormals({v.m_distortion.m_dcFilter.m_stateLeft, v.m_distortion.m_dcFilter.m_stateRight, t.m_inputState,
                                           t.m_plateState, t.m_bias, t.m_dcState, v.m_limiter.m_left.m_envelope,
                                           v.m_limiter.m_right.m_envelope}),
                          0);
            }
        }
}
