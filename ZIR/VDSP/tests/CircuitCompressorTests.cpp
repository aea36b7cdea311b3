// The channel and bus compressors: their solvers and ratio networks against
// closed forms evaluated here, their tables, and the nodes driven through the
// catalogue and the node adaptor with the slot's fixed settings applied.

#include "EffectTestSupport.h"
#include "VCompressorSSLMixbusS.h"
#include "VCompressorUrei1176S.h"
#include "VDSPNodeCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace VDSP;
using namespace TorvaTest;

namespace {

constexpr int kChannel = 8, kBus = 9;
constexpr double kRate = 44100.0;

// The slot's fixed settings (normalised) for the two types.
void ApplySlotSettings(EffectRunner& runner, int type)
{
    // The numbers are positions in the port tables below: WetMix and In fully on and Q in the
    // middle here, WetMix and In on and ExtSidechain off for the bus type.
    if (type == kChannel)
    {
        runner.Adaptor().SetParameter(7, 1.0f);
        runner.Adaptor().SetParameter(8, 1.0f);
        runner.Adaptor().SetParameter(3, 0.5f);
    }
    else
    {
        runner.Adaptor().SetParameter(5, 1.0f);
        runner.Adaptor().SetParameter(6, 1.0f);
        runner.Adaptor().SetParameter(7, 0.0f);
    }
}

// The first control output, called "Meter" on the channel type and "Comp" on the bus type. With In
// off the first reads 0 and the second 1.
float Meter(EffectRunner& runner) { return *runner.Node().GetVoice(0)->GetControlOutPtr(0); }

// The settled ratio of output to input amplitude of a 1 kHz sine, in dB.
double SettledGainDB(EffectRunner& runner, double amplitude, double seconds = 1.5)
{
    const int n = static_cast<int>(seconds * kRate);
    const Signal in = Sine(n, 1000.0, kRate, amplitude);
    const StereoSignal out = runner.Process(in, in);
    // 4410 samples are 100 whole cycles of 1 kHz, so the RMS does not depend on the phase, and the
    // attack at the start is left out.
    const int tail = 4410;
    return DecibelsOf(Rms(out.left.data() + n - tail, tail) / Rms(in.data() + n - tail, tail));
}

// --- the channel compressor's ratio network in double, from its table

struct NetworkRef
{
    double r, h, g;
};

// Evaluates the network for one of the five ratio versions, 0 to 4, at trimmer position q. For
// version 0 and q = 0.5, D is 1.8105e16, Nr -3.8243e16 and Nh -3.3836e16, so r is -2.112 and h is
// -1.869.
NetworkRef NetworkReference(int version, double q)
{
    // The trimmer splits 2000 into two parts, so P stays 2000 at every q. At q = 1 Pb is 0 and
    // every Nh with it, which would make h zero; the tests stop at 0.9999.
    const double Pa = 2000 * q, Pb = 2000 * (1 - q), P = Pa + Pb, v = 13900 * Pa;
    const double A = (3.9e7 + v) * 150, B = (585000 + v + 4.05e7) * Pb;
    const double S = (P + 10000) * 47000 * 3900 + P * 47000 * 10000 + A + B, K = (A + B) * 47000;
    const double E = (58032000 + v) * 47000, F = (P + 10000) * 3900 + P * 10000;
    // Version 4 shares the 2200 of version 3 but lacks its F term, so it is not a further step in
    // the same series.
    const double D[5] = {S * 4730 + K, S * 4260 + K + F * 24092200, S * 3700 + K + F * 52221000,
                         S * 2200 + K + F * 124476000, S * 2200 + K};
    const double Nr[5] = {
        ((v + 57447000 + 2085000) * Pb + A) * 47000 * -10,
        ((v + 55614000 + 2085000) * Pb + (P + 10000) * 470 * 3900 + P * 470 * 10000 + A) * 47000 * -10,
        ((v + 53430000 + 2085000) * Pb + (P + 10000) * 1030 * 3900 + P * 1030 * 10000 + A) * 47000 * -10,
        ((v + 47580000 + 2085000) * Pb + (P + 10000) * 2530 * 3900 + P * 2530 * 10000 + A) * 47000 * -10,
        ((v + 47580000 + 2085000) * Pb + A) * 47000 * -10};
    const double Nh[5] = {(E + 2.76705e9) * Pb * -10, (E + 1.030068e10) * Pb * -10, (E + 1.70274e10) * Pb * -10,
                          (E + 2.29944e10) * Pb * -10, ((48165000 + v) * 47000 + 1.287e9) * Pb * -10};
    // These do not rise with the version: the last one lies between the second and the third.
    const double g[5] = {0.166077733, 0.363957584, 0.561837435, 0.802120149, 0.456310689};
    return {Nr[version] / D[version], Nh[version] / D[version], g[version]};
}

} // namespace

// --- tables, converters and catalogue

TEST(CircuitCompressors, PortTablesDescriptorsAndCatalogueEntries)
{
    for (const auto& [type, cls] : {std::pair{kChannel, VCompressorUrei1176S::TheClass()},
                                    std::pair{kBus, VCompressorSSLMixbusS::TheClass()}})
    {
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(type);
        ASSERT_NE(entry, nullptr) << type;
        EXPECT_EQ(entry->nodeClass, cls);
        // One node serves both channels through its two inputs and outputs, hence a count of 1.
        EXPECT_EQ(entry->nodeCount, 1);
    }
    EffectRunner channel(kChannel), bus(kBus);
    // The time ports hold 1 + log2(seconds): 0.0008 s is -9.29 and 0.1 s is -2.32.
    const float fine = 1.0f + std::log2(0.0008f), slow = 1.0f + std::log2(0.1f);
    ExpectPortTable(channel.Node(), "VCompressorUrei1176S", "Vendrasil/FXAnalog/A-CompUrei1176S",
                    {{"Input", 0, -20, 40, "VConvertDecibel"},
                     {"Attack", fine, 1.0f + std::log2(0.00002f), 1.0f + std::log2(0.0012f), "VConvertTimeLogFine"},
                     {"Release", slow, 1.0f + std::log2(0.05f), 1.0f + std::log2(1.2f), "VConvertTimeLog"},
                     {"Q", 0.5f, 0, 1, "VConvertDoubleScaled"},
                     {"Asym", 0.5f, 0, 1, "VConvertFloat"},
                     {"Ratio", 0, 0, 4, "VCompressorUrei1176S::ConvertRatioMode"},
                     {"Output", 0, -40, 20, "VConvertDecibel"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"},
                     {"In", 1, 0, 1, "VConvertSwitch"}},
                    {"In1", "In2"}, {"Out1", "Out2"});
    // SidechainHP holds log2(Hz) - 1, so 20 Hz is 3.32, and its default is also its lowest value,
    // the one shown as "Off". Ratio defaults to item 1, which is a ratio of 4.
    ExpectPortTable(bus.Node(), "VCompressorSSLMixbusS", "Vendrasil/FXAnalog/A-CompSSLGS",
                    {{"Threshold", 0.6f, 0, 1, "VConvertDoubleScaled"},
                     {"Attack", 1, 0, 5, "VCompressorSSLMixbusS::ConvertAttackMode"},
                     {"Ratio", 1, 0, 2, "VCompressorSSLMixbusS::ConvertRatioMode"},
                     {"Release", 2, 0, 4, "VCompressorSSLMixbusS::ConvertReleaseMode"},
                     {"Makeup", 0.25f, 0, 1, "VConvertDoubleScaled"},
                     {"WetMix", 1, 0, 1, "VConvertPercentage"},
                     {"In", 1, 0, 1, "VConvertSwitch"},
                     {"ExtSidechain", 0, 0, 1, "VConvertSwitch"},
                     {"SidechainHP", std::log2(20.0f) - 1, std::log2(20.0f) - 1, std::log2(2000.0f) - 1,
                      "VCompressorSSLMixbusS::VConvertFrequencyHP"},
                     {"AnalogLimit", 1, 0, 1, "VConvertSwitch"},
                     {"Log", 0, 0, 1, "VConvertSwitch"}},
                    {"In1", "In2", "SideChain1", "SideChain2"}, {"Out1", "Out2"});
    ASSERT_EQ(channel.Node().GetControlOutCount(), 1);
    EXPECT_STREQ(channel.Node().GetControlOut(0)->Name(), "Meter");
    ASSERT_EQ(bus.Node().GetControlOutCount(), 1);
    EXPECT_STREQ(bus.Node().GetControlOut(0)->Name(), "Comp");

    // The scaled converters show their units.
    const VDSPPortConvert& threshold = *bus.Node().GetControlIn(VCompressorSSLMixbusS::kThreshold)->GetConvert();
    const VDSPPortConvert& makeup = *bus.Node().GetControlIn(VCompressorSSLMixbusS::kMakeup)->GetConvert();
    // The middle of the threshold port is -5 dB and that of the makeup port 10 dB, the latter in
    // line with the law 40 * makeup - 10 that the circuit tests check. A space before the unit
    // makes no difference.
    EXPECT_NEAR(Parse(threshold, "-5dB"), 0.5f, 1e-6f);
    EXPECT_NEAR(Parse(makeup, "10 dB"), 0.5f, 1e-6f);
    EXPECT_NE(Text(threshold, 0.5f).find("dB"), std::string::npos) << Text(threshold, 0.5f);
}

TEST(CircuitCompressors, ItemConvertersAreSharedListedOnceWithTheirValues)
{
    // Two nodes of each type, so that a converter made or listed once per node would show up in
    // the count and in the pointer comparisons below.
    EffectRunner a(kChannel), b(kChannel), c(kBus), d(kBus);
    const struct
    {
        VConvertEnum* convert;
        const char* className;
        std::vector<std::pair<const char*, float>> items;
    } cases[] = {
        {VCompressorUrei1176S::ConvertRatioMode::GetConvertor(), "VCompressorUrei1176S::ConvertRatioMode",
         {{"4", 0}, {"8", 1}, {"12", 2}, {"20", 3}, {"Nuke", 4}}},
        {VCompressorSSLMixbusS::ConvertRatioMode::GetConvertor(), "VCompressorSSLMixbusS::ConvertRatioMode",
         {{"2", 2}, {"4", 4}, {"10", 10}}},
        {VCompressorSSLMixbusS::ConvertAttackMode::GetConvertor(), "VCompressorSSLMixbusS::ConvertAttackMode",
         {{"0.1 ms", 820}, {"0.3 ms", 2700}, {"1 ms", 8200}, {"3 ms", 27000}, {"10 ms", 82000}, {"30 ms", 270000}}},
        {VCompressorSSLMixbusS::ConvertReleaseMode::GetConvertor(), "VCompressorSSLMixbusS::ConvertReleaseMode",
         {{"0.1 s", 180000}, {"0.3 s", 270000}, {"0.6 s", 560000}, {"1.2 s", 1200000}, {"Auto", 0}}},
    };
    for (const auto& k : cases)
    {
        const VClass* cls = VFoundation::VClass::ClassForClassName(k.className);
        ASSERT_NE(cls, nullptr) << k.className;
        EXPECT_EQ(cls, k.convert->Class());
        ASSERT_EQ(k.convert->EnumCount(), static_cast<int>(k.items.size())) << k.className;
        for (int i = 0; i < k.convert->EnumCount(); ++i)
        {
            EXPECT_STREQ(k.convert->ItemName(i), k.items[static_cast<size_t>(i)].first);
            EXPECT_EQ(k.convert->Val(i), k.items[static_cast<size_t>(i)].second);
        }
        int listed = 0;
        // Compares pointers, so a second converter of the same class would not be counted here;
        // the two checks after the loop cover sharing between nodes.
        for (int i = 0; i < GetConvertorList()->GetCount(); ++i) listed += GetConvertorList()->GetAt(i) == k.convert;
        EXPECT_EQ(listed, 1) << k.className;
    }
    EXPECT_EQ(a.Node().GetControlIn(5)->GetConvert(), b.Node().GetControlIn(5)->GetConvert());
    EXPECT_EQ(c.Node().GetControlIn(1)->GetConvert(), d.Node().GetControlIn(1)->GetConvert());
}

TEST(CircuitCompressors, FrequencyHPConvertersReadAndShowTheirTexts)
{
    EffectRunner channel(kChannel);
    VCompressorSSLMixbusS::VConvertFrequencyHP bus;
    VCompressorUrei1176S::VConvertFrequencyHP own;
    EXPECT_STREQ(bus.ClassName(), "VCompressorSSLMixbusS::VConvertFrequencyHP");
    EXPECT_STREQ(own.ClassName(), "VCompressorUrei1176S::VConvertFrequencyHP");
    EXPECT_NE(VFoundation::VClass::ClassForClassName("VCompressorUrei1176S::VConvertFrequencyHP"), nullptr);
    for (const VDSPPortConvert* c : {static_cast<const VDSPPortConvert*>(&bus), static_cast<const VDSPPortConvert*>(&own)})
    {
        EXPECT_STREQ(c->GetTypeName(), "Frequency");
        EXPECT_STREQ(c->GetTypeDescription(), "(0=0 Hz 100=100 Hz)");
        const struct
        {
            // "Off" is read without regard to case or spaces and stands for 20 Hz, and a number
            // below the range, such as 10, is raised to 20. 150 Hz reads as log2(150) - 1 = 6.229.
            const char* text;
            double hz;
        } reads[] = {{"Off", 20}, {" o f f ", 20}, {"10", 20}, {"150", 150}, {"1.5 kHz", 1500}, {"2khz", 2000}, {"300 Hz", 300}};
        for (const auto& r : reads) EXPECT_NEAR(Parse(*c, r.text), std::log2(r.hz) - 1, 1e-5) << r.text;
        const struct
        {
            // A value a hair above the minimum, 20.005 Hz, still shows as "Off", so rounding in
            // the stored logarithm does not turn it into a number.
            double hz;
            const char* text;
        } shows[] = {{20, "Off"}, {20.005, "Off"}, {64, "64.000 Hz"}, {256, "256.0000 Hz"}, {1024, "1024.00000 Hz"}};
        for (const auto& s : shows) EXPECT_EQ(Text(*c, static_cast<float>(std::log2(s.hz) - 1)), s.text) << s.hz;
        // Five bytes hold four characters and the terminator: 7.0 is 256 Hz, and its text is cut
        // after the point.
        char shortText[5];
        c->ConvertToText(7.0f, shortText, 5, 0.0f, VDSPPortConvert::kConvertPlain);
        EXPECT_STREQ(shortText, "256.");
    }
}

// --- the channel compressor's solvers and network

TEST(ChannelCompressorSolvers, CutOffFETPassesTheInputAndTheSolveConvergesFromCold)
{
    // A gate far below pinch-off: no attenuation in either polarity.
    for (float vin : {-0.8f, -0.05f, 0.0f, 0.01f, 0.7f})
    {
        // The start values are far from the answer on purpose, and the result must still equal vin
        // exactly, not just closely.
        float vds = 0.3f, vgs = -5.0f;
        Urei1176Comp::Solve1176A(vds, vgs, vin, -6.0f);
        EXPECT_EQ(vds, vin) << vin;
        EXPECT_LT(vgs, -1.7372f);
    }
    // A conducting FET attenuates both polarities; from a cold start the
    // solve meets the 0.1 % rule, and solving again from its answer moves it
    // no further than the rule.
    for (float vctl : {-0.9f, -0.5f, 0.0f})
        for (float vin : {-0.4f, -0.02f, 0.02f, 0.4f})
        {
            // Zero for both is the cold start. Fewer than ten passes are allowed, so the solve has
            // to end by converging.
            float vds = 0.0f, vgs = 0.0f;
            const int passes = Urei1176Comp::Solve1176A(vds, vgs, vin, vctl);
            EXPECT_LT(passes, 10) << vctl << " " << vin;
            EXPECT_LT(std::fabs(vds), std::fabs(vin)) << vctl << " " << vin;
            // The product is positive only if the output keeps the sign of the input and is not
            // zero.
            EXPECT_GT(vds * vin, 0.0f);
            float again = vds, gate = vgs;
            Urei1176Comp::Solve1176A(again, gate, vin, vctl);
            // The margin is twice the 0.1 % rule, plus 1e-7 for values close to zero.
            EXPECT_NEAR(again, vds, 2e-3 * std::fabs(vds) + 1e-7) << vctl << " " << vin;
            EXPECT_NEAR(gate, vgs, 2e-3 * std::fabs(vgs) + 1e-7);
        }
    // More gate voltage, more attenuation.
    float last = 1.0f;
    // The input stays at 0.2 while the control voltage rises, so a falling vds means more
    // attenuation; last starts at 1, above what the first step can give.
    for (float vctl : {-0.9f, -0.6f, -0.3f, 0.0f})
    {
        float vds = 0.0f, vgs = 0.0f;
        Urei1176Comp::Solve1176A(vds, vgs, 0.2f, vctl);
        EXPECT_LT(vds, last) << vctl;
        last = vds;
    }
}

TEST(ChannelCompressorSolvers, DetectorFollowsTheBackwardEulerStepWithBothDiodesOff)
{
    // Both diode drives, -6 and -5, lie below the capacitor voltage throughout, so the capacitor
    // just drifts from -1 towards h through Rr, with a time constant of Rr * Ct = 0.1 s.
    const double Ra = 18909, Rr = 227272, Ct = 4.4e-7, h = -1.87, rate = kRate;
    float a = -1.0f, b = -1.0f, c = -1.0f;
    for (int step = 0; step < 2000; ++step)
    {
        // The reference is formed from c before the solver overwrites it, so each step is judged
        // alone and errors do not add up. The first step goes from -1 to about -1.000197.
        const double g = Ct * rate, ref = (g * c + h / Rr) / (g + 1 / Rr);
        Urei1176Comp::SolveDRCR2(a, b, c, -6.0f, -5.0f, static_cast<float>(Ra), static_cast<float>(Rr),
                                 static_cast<float>(Ct), static_cast<float>(h), static_cast<float>(rate));
        ASSERT_NEAR(c, ref, 1e-6 * std::fabs(ref)) << step;
    }
    // With no current through the diodes the other two voltages settle at the capacitor's.
    EXPECT_NEAR(a, c, 1e-5);
    EXPECT_NEAR(b, c, 1e-5);
    // A forward-biased diode pulls the capacitor up towards its drive.
    float fa = -1.0f, fb = -1.0f, fc = -1.0f;
    // The first drive is now 3, well above the capacitor at -1, with a small series resistance of
    // 470. The node behind the diode must end between the capacitor and the drive.
    Urei1176Comp::SolveDRCR2(fa, fb, fc, 3.0f, -5.0f, 470.0f, static_cast<float>(Rr), static_cast<float>(Ct),
                             static_cast<float>(h), static_cast<float>(rate));
    EXPECT_GT(fc, -1.0f);
    EXPECT_GT(fa, fc);
    EXPECT_LT(fa, 3.0f);
}

TEST(ChannelCompressorSolvers, RatioNetworkBiasesOfEveryVersionMatchTheirClosedForms)
{
    for (int version = 0; version < 5; ++version)
        for (double q : {1e-4, 0.2, 0.5, 0.8, 0.9999})
        {
            const Urei1176Comp::Network n = Urei1176Comp::RatioNetwork(version, static_cast<float>(q));
            // The reference gets q rounded to float as well, so that both sides start from the
            // same number; 0.9999 in double would differ near the end of the range, where h is
            // almost zero.
            const NetworkRef ref = NetworkReference(version, static_cast<float>(q));
            EXPECT_NEAR(n.r, ref.r, 1e-5 * std::fabs(ref.r)) << version << " " << q;
            EXPECT_NEAR(n.h, ref.h, 1e-5 * std::fabs(ref.h)) << version << " " << q;
            EXPECT_FLOAT_EQ(n.g, static_cast<float>(ref.g));
            // Both biases must stay negative up to the ends of the range, where the relative
            // margins above are also at their tightest.
            EXPECT_LT(n.r, 0.0f);
            EXPECT_LT(n.h, 0.0f);
        }
    const Urei1176Comp::Network middle = Urei1176Comp::RatioNetwork(0, 0.5f);
    EXPECT_NEAR(middle.r, -2.11, 0.01);
    // About the value used for h in the detector test above.
    EXPECT_NEAR(middle.h, -1.87, 0.01);
    // The trimmer shifts both biases.
    EXPECT_NE(Urei1176Comp::RatioNetwork(2, 0.2f).h, Urei1176Comp::RatioNetwork(2, 0.8f).h);
}

// --- the channel compressor node

TEST(ChannelCompressorNode, InOffCopiesAndSilenceSettlesTheMeterAtOne)
{
    EffectRunner runner(kChannel);
    ApplySlotSettings(runner, kChannel);
    const Signal in = SeededNoise(4096, 3, 0.5f), inR = SeededNoise(4096, 4, 0.5f);
    // In is switched off after the slot settings, which turn it on.
    runner.Set(VCompressorUrei1176S::kIn, 0.0f);
    const StereoSignal off = runner.Process(in, inR);
    EXPECT_TRUE(BitExact(off.left, in));
    EXPECT_TRUE(BitExact(off.right, inR));
    EXPECT_EQ(Meter(runner), 0.0f);

    runner.Set(VCompressorUrei1176S::kIn, 1.0f);
    // One second is ten times the default release of 0.1 s, enough for the detector to settle.
    const Signal silence(static_cast<size_t>(kRate), 0.0f);
    runner.Process(silence, silence);
    EXPECT_NEAR(Meter(runner), 1.0f, 1e-3);
    // Reset keeps the circuit: the next block goes on from the same state.
    const Urei1176Comp before = runner.VoiceOf<VCompressorUrei1176S::Voice>().m_comp;
    runner.Reset();
    const Urei1176Comp& after = runner.VoiceOf<VCompressorUrei1176S::Voice>().m_comp;
    EXPECT_EQ(after.m_c, before.m_c);
    EXPECT_EQ(after.m_vdsL, before.m_vdsL);
    EXPECT_EQ(after.m_m2, before.m_m2);
}

TEST(ChannelCompressorNode, WetMixZeroGivesTheInputAndAsymChangesNothing)
{
    const Signal in = SeededNoise(8192, 5, 0.8f), inR = SeededNoise(8192, 6, 0.8f);
    EffectRunner dry(kChannel);
    ApplySlotSettings(dry, kChannel);
    dry.Set(VCompressorUrei1176S::kWetMix, 0.0f);
    // 30 dB of input gain makes any leak of the compressed path into the dry output plain to see.
    dry.Set(VCompressorUrei1176S::kInput, 30.0f);
    const StereoSignal out = dry.Process(in, inR);
    EXPECT_TRUE(BitExact(out.left, in));
    EXPECT_TRUE(BitExact(out.right, inR));

    EffectRunner a(kChannel), b(kChannel);
    ApplySlotSettings(a, kChannel);
    ApplySlotSettings(b, kChannel);
    a.Set(VCompressorUrei1176S::kAsym, 0.0f);
    b.Set(VCompressorUrei1176S::kAsym, 1.0f);
    // Both runners get the same input and differ in Asym alone, so equal bits mean that the port
    // has no effect on the left output.
    EXPECT_TRUE(BitExact(a.Process(in, inR).left, b.Process(in, inR).left));
}

TEST(ChannelCompressorNode, EveryRatioGivesAMonotonicAndDistinctStaticCurve)
{
    const double levels[] = {-30, -20, -14, -8, -4, 0};
    double curves[5][6];
    for (int version = 0; version < 5; ++version)
    {
        double last = -1.0;
        for (int k = 0; k < 6; ++k)
        {
            // A fresh runner for each level, so no charge left by a louder tone carries over into
            // the next point.
            EffectRunner runner(kChannel);
            ApplySlotSettings(runner, kChannel);
            runner.Set(VCompressorUrei1176S::kRatio, static_cast<float>(version));
            runner.Set(VCompressorUrei1176S::kInput, 20.0f);
            // The reduction against the gain of a signal too small to drive
            // the detector.
            EffectRunner quiet(kChannel);
            ApplySlotSettings(quiet, kChannel);
            quiet.Set(VCompressorUrei1176S::kRatio, static_cast<float>(version));
            quiet.Set(VCompressorUrei1176S::kInput, 20.0f);
            // The small tone is at -80 dBFS, or -60 after the input gain. Its gain less that of
            // the louder tone leaves the reduction alone, positive when the tone is compressed.
            const double reduction = SettledGainDB(quiet, 1e-4) - SettledGainDB(runner, std::pow(10.0, levels[k] / 20));
            curves[version][k] = reduction;
            // The margin of 0.01 dB lets the levels below the threshold give equal results; last
            // starts at -1 so that the first level passes.
            EXPECT_GT(reduction, last - 0.01) << "ratio " << version << " level " << levels[k];
            last = reduction;
        }
        EXPECT_GT(curves[version][5], curves[version][0] + 3) << "ratio " << version;
    }
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
        {
            double largest = 0;
            // Two curves count as distinct if they are more than 0.3 dB apart at one level at
            // least; at low levels they may coincide.
            for (int k = 0; k < 6; ++k) largest = std::max(largest, std::fabs(curves[i][k] - curves[j][k]));
            EXPECT_GT(largest, 0.3) << i << " and " << j;
        }
    // The printed table is for reading and takes no part in the checks.
    std::printf("channel compressor, gain reduction in dB at Input +20 dB, sine levels");
    for (double l : levels) std::printf(" %g", l);
    std::printf(" dBFS\n");
    for (int v = 0; v < 5; ++v)
    {
        std::printf("  ratio %d:", v);
        for (int k = 0; k < 6; ++k) std::printf(" %.2f", curves[v][k]);
        std::printf("\n");
    }
}

TEST(ChannelCompressorNode, AShorterAttackReachesItsReductionSooner)
{
    // Returns the number of 44-sample periods until the peak has made 90 % of its fall, or 200 if
    // it does not get there. With a first peak of 1.0 and a settled one of 0.4 the target is 0.46.
    auto timeTo90 = [](float attackSeconds) {
        EffectRunner runner(kChannel, static_cast<float>(kRate), 32);
        ApplySlotSettings(runner, kChannel);
        runner.Set(VCompressorUrei1176S::kInput, 30.0f);
        runner.Set(VCompressorUrei1176S::kAttack, 1.0f + std::log2(attackSeconds));
        // A second of silence first, so that the input gain and the detector are at rest when the
        // tone starts.
        runner.Process(Signal(44100, 0.0f), Signal(44100, 0.0f));
        const Signal in = Sine(8820, 1000.0, kRate, 0.5);
        const StereoSignal out = runner.Process(in, in);
        // Peak per 44-sample period against the settled peak.
        auto peak = [&](int period) { return Peak(out.left.data() + period * 44, 44); };
        // Period 180 stands for the settled level. 8820 samples hold 200 full periods of 44, so
        // the loop below stays within the signal.
        const double first = peak(0), settled = peak(180);
        const double target = first - 0.9 * (first - settled);
        for (int p = 0; p < 200; ++p)
            if (peak(p) <= target) return p;
        return 200;
    };
    // The two ends of the Attack port's range.
    const int fast = timeTo90(0.00002f), slow = timeTo90(0.0012f);
    EXPECT_LT(fast, slow);
    // The slow attack must not be at its target in the very first period, otherwise the comparison
    // would say little.
    EXPECT_GT(slow, 0);
}

TEST(ChannelCompressorNode, AnInputStepIsRampedOverOneBlock)
{
    EffectRunner runner(kChannel, static_cast<float>(kRate), 512);
    ApplySlotSettings(runner, kChannel);
    // An amplitude of 0.001 keeps the detector idle, so just the input gain is seen. The signal
    // holds 512 whole periods, so starting it again below continues the sine without a jump.
    const Signal in = Sine(512 * 40, 1102.5, kRate, 0.001); // 40 samples a period
    StereoSignal out = runner.Process(in, in);
    const double before = Peak(out.left.data() + 512 * 39, 512);
    runner.Set(VCompressorUrei1176S::kInput, 12.0f);
    out = runner.Process(Signal(in.begin(), in.begin() + 1024), Signal(in.begin(), in.begin() + 1024));
    // Each period's last peak (sample 30 of 40) against the linear ramp in dB.
    for (int period = 0; period < 12; ++period)
    {
        // Index 30 is the 31st step of the ramp. The first period expects 12 * 31 / 512 = 0.73 dB,
        // a factor of 1.09, and the twelfth 11.04 dB, a factor of 3.56.
        const double at = 40.0 * period + 31, expected = std::pow(10.0, 12.0 * std::min(at / 512, 1.0) / 20);
        EXPECT_NEAR(Peak(out.left.data() + 40 * period, 40) / before, expected, 0.03 * expected) << period;
    }
    // By the second block the ramp is over and the full 12 dB, a factor of 3.98, applies.
    EXPECT_NEAR(Peak(out.left.data() + 512, 512) / before, std::pow(10.0, 12.0 / 20), 0.03);
}

TEST(ChannelCompressorNode, RatioRoundsHalvesUpAndClampsAndQClamps)
{
    const struct
    {
        float value;
        int version;
    } ratios[] = {{-1, 0}, {0.4f, 0}, {0.5f, 1}, {1.49f, 1}, {1.5f, 2}, {2.5f, 3}, {3.5f, 4}, {3.6f, 4}, {9, 4}};
    for (const auto& r : ratios) EXPECT_EQ(VCompressorUrei1176S::RatioVersion(r.value), r.version) << r.value;

    EffectRunner runner(kChannel);
    ApplySlotSettings(runner, kChannel);
    const Signal block(512, 0.0f);
    const struct
    {
        // Q is held just inside its ends. At exactly 1 the closed form above makes h zero.
        float port, q;
    } qs[] = {{0.0f, 1e-4f}, {0.3f, 0.3f}, {1.0f, 0.9999f}};
    for (const auto& q : qs)
    {
        runner.Set(VCompressorUrei1176S::kQ, q.port);
        runner.Set(VCompressorUrei1176S::kRatio, 3.5f);
        runner.Process(block, block);
        EXPECT_EQ(runner.VoiceOf<VCompressorUrei1176S::Voice>().m_comp.m_q, q.q);
        EXPECT_EQ(runner.VoiceOf<VCompressorUrei1176S::Voice>().m_comp.m_ratio, 4);
    }
}

TEST(ChannelCompressorNode, DisplayRowsFollowInputAndRatio)
{
    EffectRunner runner(kChannel);
    runner.Set(VCompressorUrei1176S::kInput, 0.5f);
    runner.Set(VCompressorUrei1176S::kRatio, 2.0f);
    EXPECT_TRUE(runner.Node().HasDisplayVisualisation());
    VArray2<float> rows(2, 10);
    ASSERT_TRUE(runner.Node().GetDisplayVisualisation(rows));
    for (int i = 0; i < 10; ++i)
    {
        const float x = static_cast<float>(i) / 10.0f;
        // Row 0 holds the input level, which runs from 0 up to 0.9 and does not reach 1; row 1
        // holds the output level.
        EXPECT_FLOAT_EQ(rows(0, i), x);
        // The knee sits at the Input port's own value, 0.5, and above it the slope is 1/2 for a
        // Ratio port of 2: x = 0.9 gives 0.7.
        EXPECT_FLOAT_EQ(rows(1, i), x <= 0.5f ? x : (x - 0.5f) * 0.5f + 0.5f) << i;
    }
}

// --- the bus compressor's tables and circuit

TEST(BusCompressorTables, PassThroughTheirPointsMonotonicAndContinuousAtSixVolts)
{
    // The voltages at which the tables are sampled, closer together near 0 V, where the curves
    // bend.
    const double volts[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.7, 1, 2, 3, 4, 5, 6};
    // One row per table. The last three level off near -16, while the third runs down to about
    // -110.
    const double points[6][13] = {
        {0.210186, -0.800548, -1.86903, -2.29998, -2.59871, -2.88189, -3.43149, -4.23826, -6.87765, -9.49018, -12.092,
         -14.688, -17.2803},
        {0.335006, 0.14907, -1.52786, -3.23255, -4.93306, -6.63107, -10.0226, -15.1036, -32.0181, -48.9192, -65.8147,
         -82.7072, -99.5977},
        {0.370415, 0.332436, -0.354075, -5.39804, -10.4173, -15.4286, -25.4408, -40.4476, -90.4381, -109.998,
         -110.046, -110.069, -110.085},
        {0.200673, -0.829745, -1.891, -2.30597, -2.60389, -2.88679, -3.43613, -4.24271, -6.88179, -9.49411, -12.0957,
         -14.6915, -15.9757},
        {0.336523, 0.118931, -1.57497, -3.27902, -4.97896, -6.67644, -10.067, -15.1465, -15.9961, -16.0138, -16.0171,
         -16.0171, -16.0171},
        {0.37268, 0.333745, -0.500055, -5.5386, -10.5536, -15.5606, -15.9523, -15.9783, -16.0081, -16.0171, -16.0171,
         -16.0171, -16.0171},
    };
    for (int t = 0; t < 6; ++t)
    {
        const float* table = MixbusComp::s_tables[t];
        for (int k = 0; k < 13; ++k)
        {
            // The tables run backwards in steps of 0.01 V: entry 0 is 6 V and entry 600 is 0 V, so
            // 0.1 V is entry 590. Rounding absorbs the error of 100 * 0.3 and the like.
            const int j = static_cast<int>(std::lround(600 - 100 * volts[k]));
            EXPECT_NEAR(table[j], points[t][k], 1e-4) << "table " << t << " at " << volts[k] << " V";
        }
        // Because of that order a curve that falls with the voltage must rise, or stay level, with
        // the index.
        for (int j = 0; j < 600; ++j) ASSERT_LE(table[j], table[j + 1]) << "table " << t << " entry " << j;
        const float K = MixbusComp::s_ratioK[t], C = MixbusComp::s_ratioC[t];
        // Above 6 V the curve goes on as the line C - K * v, which has to meet the table's first
        // entry or the gain would jump there. The check at 8 V lies on that line.
        EXPECT_NEAR(C - 6 * K, table[0], 5e-4) << t;
        EXPECT_NEAR(MixbusComp::RatioCurve(table, K, C, 0.0f), points[t][0], 1e-4);
        EXPECT_NEAR(MixbusComp::RatioCurve(table, K, C, 8.0f), C - 8 * K, 1e-4);
    }
    EXPECT_EQ(MixbusComp::s_tables[0], MixbusComp::s_ratio_ideal_2_table);
    EXPECT_EQ(MixbusComp::s_tables[5], MixbusComp::s_ratio_clip_10_table);
}

TEST(BusCompressorCircuit, SteadyVCALawAgainstTheCapacitorVoltage)
{
    for (float makeup : {0.0f, 0.25f, 0.6f})
        for (float v : {-0.5f, -1.0f, -2.0f, -4.0f})
        {
            MixbusComp comp;
            // The slowest fixed release, so that the capacitor hardly moves during the 400
            // samples.
            comp.setRelease(1200000.0f);
            comp.setMakeupGainPot(makeup);
            comp.setSidechainHP(2.34f);
            comp.m_Va = v;
            const Signal zero(400, 0.0f), one(400, 1.0f);
            Signal out(400), outR(400);
            // The zeros keep the detector quiet, and the constant ones make the output equal to
            // the gain.
            comp.process(zero.data(), zero.data(), one.data(), one.data(), out.data(), outR.data(), 400);
            // m_Va is read after the run, so what little it has drifted is allowed for. At -1 V
            // and a makeup of 0.25 the makeup part is 0 dB and the gain is -7.46 dB.
            const double expected = 7.4647 * comp.m_Va + 40.0 * makeup - 10.0;
            EXPECT_NEAR(DecibelsOf(out[399]), expected, 0.02) << makeup << " " << v;
            EXPECT_EQ(out[399], outR[399]);
        }
}

TEST(BusCompressorCircuit, LeavingAutoAddsVbIntoVaAndTheHighPassFollowsTheRate)
{
    MixbusComp comp;
    // Zero selects the automatic release. Setting it again while it is active must leave both
    // capacitors alone.
    comp.setRelease(0.0f);
    EXPECT_TRUE(comp.IsAutoRelease());
    comp.m_Va = -1.25f;
    comp.m_Vb = -0.5f;
    comp.setRelease(0.0f);
    EXPECT_EQ(comp.m_Vb, -0.5f);
    comp.setRelease(270000.0f);
    EXPECT_FALSE(comp.IsAutoRelease());
    // -1.25 + -0.5: the sum of the two voltages is kept, so the gain does not jump when the second
    // capacitor drops out.
    EXPECT_EQ(comp.m_Va, -1.75f);
    EXPECT_EQ(comp.m_Vb, 0.0f);
    EXPECT_EQ(comp.m_Rr, 270000.0f);
    comp.setRelease(180000.0f);
    // Going from one fixed release to another adds nothing a second time.
    EXPECT_EQ(comp.m_Va, -1.75f);

    // The coefficient follows a rate change even at the same frequency.
    comp.setSampleRate(44100.0f);
    comp.setSidechainHP(100.0f);
    const double at44 = 1 - std::exp(-2 * M_PI * 100 / 44100.0), at96 = 1 - std::exp(-2 * M_PI * 100 / 96000.0);
    EXPECT_NEAR(comp.m_kh, at44, 1e-6 * at44);
    comp.setSampleRate(96000.0f);
    // The same 100 Hz again: a setter that skipped unchanged frequencies without looking at the
    // rate would keep 0.01415 instead of 0.00652.
    comp.setSidechainHP(100.0f);
    EXPECT_NEAR(comp.m_kh, at96, 1e-6 * at96);
    EXPECT_NEAR(comp.m_kg, 1 - std::exp(-20734.5117 / 96000.0), 1e-6);

    // The ratio falls back to 4; clip picks the clipping table.
    comp.setRatio(7, false);
    // 7 is not one of the three ratios 2, 4 and 10.
    EXPECT_EQ(comp.GetRatio(), 4);
    EXPECT_EQ(comp.m_table, MixbusComp::s_ratio_ideal_4_table);
    comp.setRatio(10, true);
    EXPECT_EQ(comp.m_table, MixbusComp::s_ratio_clip_10_table);
    // The slope and offset have to be picked with the same index as the table, or the line above 6
    // V would not meet it.
    EXPECT_EQ(comp.m_K, MixbusComp::s_ratioK[5]);
}

// --- the bus compressor node

TEST(BusCompressorNode, WithoutSignalTheGainSettlesAtTheMakeupLawAndTheMeterAtOne)
{
    for (float makeup : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        EffectRunner runner(kBus);
        ApplySlotSettings(runner, kBus);
        runner.Set(VCompressorSSLMixbusS::kMakeup, makeup);
        // A level of 1e-3 is too small to cause compression, so what is left is the makeup: -10,
        // 0, 10 and 30 dB for the four settings.
        const Signal in = Constant(static_cast<int>(kRate), 1e-3f);
        const StereoSignal out = runner.Process(in, in);
        EXPECT_NEAR(DecibelsOf(out.left.back() / 1e-3), 40.0 * makeup - 10.0, 0.01) << makeup;
        EXPECT_NEAR(Meter(runner), 1.0f, 1e-4);
    }
}

TEST(BusCompressorNode, MoreReductionForHigherRatiosAndAConstantDetectorInputSettlesOut)
{
    double gains[3];
    for (int item = 0; item < 3; ++item)
    {
        EffectRunner runner(kBus);
        ApplySlotSettings(runner, kBus);
        runner.Set(VCompressorSSLMixbusS::kRatio, static_cast<float>(item));
        runner.Set(VCompressorSSLMixbusS::kThreshold, 0.3f);
        // The makeup stays at its default of 0.25, which is 0 dB, so the measured gain is the
        // reduction itself.
        gains[item] = SettledGainDB(runner, 0.5);
        EXPECT_LT(Meter(runner), 0.99f) << item;
    }
    // Items 0, 1 and 2 are the ratios 2, 4 and 10; each must take off at least half a decibel more
    // than the one before.
    EXPECT_LT(gains[0], -0.5);
    EXPECT_LT(gains[1], gains[0] - 0.5);
    EXPECT_LT(gains[2], gains[1] - 0.5);

    // "Off" is a 2.34 Hz high-pass: a loud constant level compresses for a
    // moment and then not at all.
    EffectRunner runner(kBus);
    ApplySlotSettings(runner, kBus);
    runner.Set(VCompressorSSLMixbusS::kThreshold, 0.0f);
    // Six seconds are ten times the default release of 0.6 s, and the high-pass itself settles in
    // about 68 ms.
    const Signal in = Constant(static_cast<int>(kRate) * 6, 0.5f);
    const StereoSignal out = runner.Process(in, in);
    // Sample 2000 is 45 ms in, while the detector still sees much of the step; the last sample
    // must be back within 0.1 % of the input.
    EXPECT_LT(out.left[2000], 0.5f * 0.9f);
    EXPECT_NEAR(out.left.back(), 0.5f, 0.5f * 1e-3f);
    const double kh = 1 - std::exp(-2 * M_PI * 2.34 / kRate);
    EXPECT_NEAR(runner.VoiceOf<VCompressorSSLMixbusS::Voice>().m_comp.m_kh, kh, 1e-6 * kh);
}

TEST(BusCompressorNode, AutoReleaseToFixedAddsVbIntoVa)
{
    EffectRunner runner(kBus);
    ApplySlotSettings(runner, kBus);
    // Item 4 is "Auto", where both capacitors take part.
    runner.Set(VCompressorSSLMixbusS::kRelease, 4.0f);
    runner.Set(VCompressorSSLMixbusS::kThreshold, 0.2f);
    const Signal in = Sine(22050, 1000.0, kRate, 0.7);
    runner.Process(in, in);
    const MixbusComp& comp = runner.VoiceOf<VCompressorSSLMixbusS::Voice>().m_comp;
    EXPECT_TRUE(comp.IsAutoRelease());
    const float sum = comp.m_Va + comp.m_Vb;
    // Makes sure that the second capacitor holds a charge; with none the sum below would hold
    // trivially.
    EXPECT_LT(comp.m_Vb, -0.01f);
    runner.Set(VCompressorSSLMixbusS::kRelease, 2.0f);
    // A block of one sample is enough to apply the new release and leaves almost no time for the
    // voltage to move away from the sum.
    runner.Process(Signal(1, 0.0f), Signal(1, 0.0f));
    EXPECT_FALSE(comp.IsAutoRelease());
    EXPECT_NEAR(comp.m_Va, sum, 0.01f);
    EXPECT_NEAR(comp.m_Vb, 0.0f, 1e-7f); // the block's anti-denormal offset
    EXPECT_EQ(comp.m_Rr, 560000.0f);
}

TEST(BusCompressorNode, InOffCopiesResetZeroesTheMeterAndItemsRound)
{
    EffectRunner runner(kBus);
    ApplySlotSettings(runner, kBus);
    const Signal in = SeededNoise(2048, 9), inR = SeededNoise(2048, 10);
    runner.Set(VCompressorSSLMixbusS::kIn, 0.0f);
    const StereoSignal off = runner.Process(in, inR);
    EXPECT_TRUE(BitExact(off.left, in));
    EXPECT_TRUE(BitExact(off.right, inR));
    // Unlike the channel compressor, which reports 0 with In off.
    EXPECT_EQ(Meter(runner), 1.0f);

    runner.Set(VCompressorSSLMixbusS::kIn, 1.0f);
    runner.Process(in, inR);
    // Taken by value before Reset, which clears the meter but must leave the capacitor voltage as
    // it is.
    const float va = runner.VoiceOf<VCompressorSSLMixbusS::Voice>().m_comp.m_Va;
    runner.Reset();
    EXPECT_EQ(Meter(runner), 0.0f);
    EXPECT_EQ(runner.VoiceOf<VCompressorSSLMixbusS::Voice>().m_comp.m_Va, va);
    runner.Process(Signal(512, 0.0f), Signal(512, 0.0f));
    // The next block writes the meter again, so the zero lasts just until then.
    EXPECT_GT(Meter(runner), 0.5f);

    const struct
    {
        // Port values go to the nearest item and are held to the list: 1.4 is item 1, 4.5 rounds
        // up to item 5, and -2 and 9 end at the first and the last.
        float value, resistance;
    } attacks[] = {{-2, 820}, {1.4f, 2700}, {1.6f, 8200}, {4.5f, 270000}, {9, 270000}};
    for (const auto& a : attacks)
    {
        runner.Set(VCompressorSSLMixbusS::kAttack, a.value);
        runner.Process(Signal(16, 0.0f), Signal(16, 0.0f));
        EXPECT_EQ(runner.VoiceOf<VCompressorSSLMixbusS::Voice>().m_comp.m_Ra, a.resistance) << a.value;
    }
    // The same limit through the static function: item 7 does not exist, so the last ratio is
    // returned.
    EXPECT_EQ(VCompressorSSLMixbusS::ItemValue(VCompressorSSLMixbusS::ConvertRatioMode::GetConvertor(), 7.0f), 10.0f);
}

TEST(BusCompressorNode, DisplayRowsFollowThresholdAndRatio)
{
    EffectRunner runner(kBus);
    runner.Set(VCompressorSSLMixbusS::kThreshold, 0.4f);
    runner.Set(VCompressorSSLMixbusS::kRatio, 2.0f);
    VArray2<float> rows(2, 8);
    ASSERT_TRUE(runner.Node().GetDisplayVisualisation(rows));
    for (int i = 0; i < 8; ++i)
    {
        const float x = static_cast<float>(i) / 8.0f;
        // The Ratio port's 2 is an item number here and stands for 10, so above the knee x = 0.5
        // gives 0.41.
        EXPECT_FLOAT_EQ(rows(1, i), x <= 0.4f ? x : (x - 0.4f) / 10.0f + 0.4f) << i;
    }
}

// --- both

TEST(CircuitCompressors, SilenceAfterALoudBurstLeavesNoSubnormalOutputOrState)
{
    {
        EffectRunner runner(kChannel);
        ApplySlotSettings(runner, kChannel);
        // The gain of 30 dB drives the detector hard, so the states start their decay from large
        // values.
        runner.Set(VCompressorUrei1176S::kInput, 30.0f);
        EXPECT_EQ(DenormalRun(runner), 0);
        const Urei1176Comp& c = runner.VoiceOf<VCompressorUrei1176S::Voice>().m_comp;
        // Covers the voltages of both channels as well as those of the shared detector, since a
        // state can become subnormal while the output is still clean.
        EXPECT_EQ(CountSubnormals({c.m_vdsL, c.m_vgsL, c.m_vdsR, c.m_vgsR, c.m_lpL, c.m_lpR, c.m_a, c.m_b, c.m_c,
                                   c.m_m1, c.m_m2}),
                  0);
    }
    {
        EffectRunner runner(kBus);
        ApplySlotSettings(runner, kBus);
        // Automatic release, so that the second capacitor is charged too and has to decay with the
        // first.
        runner.Set(VCompressorSSLMixbusS::kRelease, 4.0f);
        runner.Set(VCompressorSSLMixbusS::kThreshold, 0.0f);
        EXPECT_EQ(DenormalRun(runner), 0);
        const MixbusComp& c = runner.VoiceOf<VCompressorSSLMixbusS::Voice>().m_comp;
        EXPECT_EQ(CountSubnormals({c.m_Va, c.m_Vb, c.m_s, c.m_u, c.m_lpL, c.m_lpR, c.m_m1, c.m_m2}), 0);
    }
}

TEST(CircuitCompressors, MonoUseProcessesTheFirstChannel)
{
    for (int type : {kChannel, kBus})
    {
        EffectRunner runner(type);
        ApplySlotSettings(runner, type);
        const Signal out = runner.ProcessMono(Sine(4096, 500.0, kRate, 0.3));
        // The sine's own RMS is 0.21. The low bound leaves room for compression and only asks that
        // the first channel gets through.
        EXPECT_GT(Rms(out.data(), 4096), 0.01) << type;
    }
}
