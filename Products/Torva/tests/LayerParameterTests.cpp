/*
 * Pins down how a Layer stores, modulates, names and converts its parameters. A value enters
 * through the setter into a row with a base column and modulation source columns, and is read back
 * raw, as a bit field of active sources, or as one effective value summed from the row. The later
 * tests leave the stored rows alone and check the static conversions between a value from 0 to 1,
 * its display text, typed text and a mapped range. Most tests loop over a table of cases, and
 * their failure messages carry the parameter number. The pre-delay texts also depend on a static
 * Convertor flag, which a scope object sets and restores.
 */
#include "ConversionFunctions.h"
#include "Convertor.h"
#include "Layer.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

using Q = Defines::QuellixSources;

namespace {
// Zeros and null pointers are enough here, since these tests touch just parameter rows, names,
// texts and ranges.
Layer MakeLayer()
{
    return Layer(0, 0, 0, nullptr, nullptr);
}
} // namespace

TEST(LayerParameters, SetterClampsAndTheModulationFlag)
{
    // The base column is limited to 0..1 and a modulation column to -1..1, so -1.5 on Velocity is
    // stored as -1. The flag ignores the sign of a depth and has a small threshold: 0.0000005 is
    // stored unchanged yet does not count as modulation, while -0.000001 does. A base value does
    // not raise the flag, however large it is.
    struct Case
    {
        Layer::LayerParameters parameter;
        float value;
        Q column;
        float stored;
        bool flag;
    } cases[] = {
        {Layer::FilterDrive, 1.5f, Defines::ActualParameter, 1.0f, false},
        {Layer::FilterDrive, -0.2f, Defines::ActualParameter, 0.0f, false},
        {Layer::FilterDrive, -1.5f, Defines::Velocity, -1.0f, true},
        {Layer::FilterDrive, 0.0000005f, Defines::Velocity, 0.0000005f, false},
        {Layer::FilterDrive, -0.000001f, Defines::Transport, -0.000001f, true},
        {Layer::TimestretchMode, 2.0f, Defines::Slot16, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        // A fresh layer for each case, because a modulation left by an earlier case would keep the
        // flag set and hide a wrong result.
        Layer layer = MakeLayer();
        layer.SetLayerParameter(c.parameter, c.value, c.column);
        EXPECT_EQ(layer.GetLayerParameter(c.parameter, c.column), c.stored) << c.parameter << " " << c.value;
        EXPECT_EQ(layer.DoesParameterHaveModulation(c.parameter), c.flag) << c.parameter << " " << c.value;
        // The query by source is asked for modulation columns alone; what it answers for the base
        // column is left open here.
        if (c.column != Defines::ActualParameter)
        {
            EXPECT_EQ(layer.DoAnyParameterHaveModulationFromSource(c.column), c.flag) << c.parameter << " " << c.value;
        }
    }

    Layer layer = MakeLayer();
    layer.SetLayerParameter(Layer::Octave, 0.3f, Defines::Velocity);
    layer.SetLayerParameter(Layer::Octave, 0.3f, Defines::Transport);
    // The bit field holds one bit per modulating source. These two depths must give bits 3 and 28
    // exactly, so moving either source to another column breaks this line.
    EXPECT_EQ(layer.GetLayerParameterModulationBitField(Layer::Octave), (1u << 3) | (1u << 28));
    // A depth of zero removes the modulation: after both columns are cleared, the flag and the bit
    // field must drop without a call to UpdateAllHasModulation.
    layer.SetLayerParameter(Layer::Octave, 0.0f, Defines::Velocity);
    layer.SetLayerParameter(Layer::Octave, 0.0f, Defines::Transport);
    EXPECT_FALSE(layer.DoesParameterHaveModulation(Layer::Octave));
    EXPECT_EQ(layer.GetLayerParameterModulationBitField(Layer::Octave), 0u);
    // The live row never moves.
    const float* row = layer.GetLayerParameterAndItsModulation(Layer::Octave);
    // The pointer was taken before this write, so reading 0.75 through it proves that callers may
    // hold on to the row and see later changes. Element 0 is the base value.
    layer.SetLayerParameter(Layer::Octave, 0.75f, Defines::ActualParameter);
    EXPECT_EQ(row[0], 0.75f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(row) % 32, 0u); // the AVX sum's vectors
}

TEST(LayerParameters, EffectiveValueIsLimitedOnlyWhenModulated)
{
    // Sources not set below stay at 0, which is how the Random case gets a depth but no effect.
    // The base column's source is 1, so a sum of row times sources takes the base in at full
    // weight.
    float sources[Defines::kNumberOfQuellixSources] = {};
    sources[Defines::ActualParameter] = 1.0f;
    sources[Defines::Velocity] = 1.0f;
    sources[Defines::Slot1] = 0.5f;
    // The expected value is base plus depth times source, limited to 0..1 once the row is
    // modulated. For example, 0.4 + 0.4 * 0.5 gives 0.6, 0.9 + 0.5 gives 1.4 and is cut to 1, and
    // -1 + 0.25 gives -0.75 and is raised to 0.
    struct Case
    {
        Layer::LayerParameters parameter;
        float base;
        Q column;
        float depth;
        float expected;
    } cases[] = {
        {Layer::AmpEnvHold, -1.0f, Defines::Velocity, 0.0f, -1.0f}, // the hold row's -1, as stored
        {Layer::AmpEnvHold, -1.0f, Defines::Velocity, 0.25f, 0.0f}, // modulated: limited
        {Layer::FilterCutoff, 0.9f, Defines::Velocity, 0.5f, 1.0f},
        {Layer::FilterCutoff, 0.9f, Defines::Velocity, -1.0f, 0.0f},
        {Layer::FilterCutoff, 0.4f, Defines::Slot1, 0.4f, 0.6f},
        {Layer::FilterCutoff, 0.4f, Defines::Random, 0.4f, 0.4f}, // a source at 0
    };
    for (const Case& c : cases)
    {
        Layer layer = MakeLayer();
        // The setter would limit a negative base to 0, so for -1 the call is left out and the
        // default of the fresh layer supplies the value.
        if (c.base >= 0.0f) layer.SetLayerParameter(c.parameter, c.base, Defines::ActualParameter);
        // Skipping a zero depth keeps the row unmodulated, the case in which the stored base comes
        // back without limiting.
        if (c.depth != 0.0f) layer.SetLayerParameter(c.parameter, c.depth, c.column);
        EXPECT_NEAR(layer.GetModulatedParameterValue(c.parameter, sources), c.expected, 1e-6f)
            << c.parameter << " " << c.depth;
    }
}

TEST(LayerParameters, RemoveAllModulationAndDefaults)
{
    Layer layer = MakeLayer();
    layer.SetLayerParameter(Layer::Gain, 0.1f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::AmpEnvHold, 0.4f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::Gain, 0.5f, Defines::Slot3);
    layer.SetLayerParameter(Layer::FreeEnvHold, -0.5f, Defines::Slot3);
    layer.SetLayerParameter(Layer::Pan, 0.5f, Defines::Macro1);

    // For the base column, removal means going back to the defaults, not to zero: Gain returns to
    // 0.7937005 and AmpEnvHold to -1. The modulation depths in other columns must survive it.
    layer.RemoveAllModulation(Defines::ActualParameter);
    EXPECT_EQ(layer.GetLayerParameter(Layer::Gain, Defines::ActualParameter), 0.7937005f);
    EXPECT_EQ(layer.GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter), -1.0f);
    EXPECT_EQ(layer.GetLayerParameter(Layer::Gain, Defines::Slot3), 0.5f);

    // For a modulation column, removal zeroes that column across the parameters. Pan's depth from
    // Macro1 sits in another column and has to stay.
    layer.RemoveAllModulation(Defines::Slot3);
    EXPECT_EQ(layer.GetLayerParameter(Layer::Gain, Defines::Slot3), 0.0f);
    EXPECT_EQ(layer.GetLayerParameter(Layer::FreeEnvHold, Defines::Slot3), 0.0f);
    EXPECT_EQ(layer.GetLayerParameter(Layer::Pan, Defines::Macro1), 0.5f);
    // The query by source already answers false here, while the flag per parameter on the next
    // line still says true. Code that removes a source must call UpdateAllHasModulation before it
    // relies on that flag.
    EXPECT_FALSE(layer.DoAnyParameterHaveModulationFromSource(Defines::Slot3));
    EXPECT_TRUE(layer.DoesParameterHaveModulation(Layer::Gain)); // the cache is left as it was
    layer.UpdateAllHasModulation();
    EXPECT_FALSE(layer.DoesParameterHaveModulation(Layer::Gain));
    EXPECT_TRUE(layer.DoesParameterHaveModulation(Layer::Pan));
    // Unlike RemoveAllModulation, ResetState clears the depth and refreshes the flag in one call.
    layer.ResetState(false);
    EXPECT_FALSE(layer.DoesParameterHaveModulation(Layer::Pan));
    EXPECT_EQ(layer.GetLayerParameter(Layer::Pan, Defines::Macro1), 0.0f);

    // The parameter is a plain int so that the bare number 42 can stand beside the enumerators; it
    // must default to 0. FilterCutoff appears twice to show that its default of 1 belongs to the
    // base column and that a modulation column starts at 0.
    struct Default
    {
        int parameter;
        Q column;
        float value;
    } defaults[] = {
        {Layer::Gain, Defines::ActualParameter, 0.7937005f},   {Layer::VoiceGain, Defines::ActualParameter, 0.7937005f},
        {Layer::PreDelay, Defines::ActualParameter, 0.0f},     {Layer::FilterCutoff, Defines::ActualParameter, 1.0f},
        {Layer::FilterDrive, Defines::ActualParameter, 0.3f},  {Layer::FilterAlgorithm, Defines::ActualParameter, 0.3f},
        {Layer::AmpEnvDecay, Defines::ActualParameter, 0.02f}, {Layer::AmpEnvHold, Defines::ActualParameter, -1.0f},
        {Layer::FreeEnvRelease, Defines::ActualParameter, 0.001f},
        {Layer::FreeEnvHold, Defines::ActualParameter, -1.0f}, {Layer::XFadeLoopCurve, Defines::ActualParameter, 0.5f},
        {Layer::TimestretchAmount, Defines::ActualParameter, 0.5f},
        {Layer::TimestretchMode, Defines::ActualParameter, 0.0f},
        {Layer::FilterCutoff, Defines::Velocity, 0.0f},       {42, Defines::ActualParameter, 0.0f},
    };
    for (const Default& d : defaults)
        EXPECT_EQ(Layer::GetDefaultLayerParameter(static_cast<Layer::LayerParameters>(d.parameter), d.column), d.value)
            << d.parameter;
    // A newly built layer must hold the same values as the static default function, so the
    // constructor and that function cannot drift apart.
    Layer fresh = MakeLayer();
    for (const Default& d : defaults)
        EXPECT_EQ(fresh.GetLayerParameter(static_cast<Layer::LayerParameters>(d.parameter), d.column), d.value)
            << d.parameter;
}

TEST(LayerParameters, NamesAfterClassInitialisation)
{
    struct Case
    {
        Layer::LayerParameters parameter;
        const char* name;
    } cases[] = {
        {Layer::Gain, "LayerGain"},        {Layer::Pan, "LayerPan"},          {Layer::VoiceGain, "VoiceGain"},
        {Layer::PreDelay, "PreDelayTime"}, {Layer::FilterCutoff, "Cutoff"},   {Layer::FilterResonance, "Resonance"},
        {Layer::FilterType, "FilterType"}, {Layer::AmpEnvHold, "AmpEnvHold"}, {Layer::TimestretchMode, "TimestretchMode"},
    };
    // Comparing with == works only if ToString returns a string type; two plain character pointers
    // would be compared by address. The names differ from the titles shown to users: "LayerGain"
    // here, "Layer Gain" in the text with a title.
    for (const Case& c : cases) EXPECT_EQ(Layer::ToString(c.parameter), c.name);
    // The enumerator count is one past the last valid parameter, and asking for its name must
    // throw instead of reading beyond the names.
    EXPECT_THROW(Layer::ToString(Layer::kNumberOfLayerParameters), std::out_of_range);
    EXPECT_STREQ(Defines::ToString(Defines::ChannelPress), "ChannelPress");
}

// The layer is built before the checked scope and the assertion runs after it, so neither the
// constructor nor the test framework counts against the check.
TEST(LayerParameters, AudioThreadOperationsAllocateNothing)
{
    Layer layer = MakeLayer();
    float sources[Defines::kNumberOfQuellixSources] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    // Collecting the results keeps the calls from being dropped as unused. The sum cannot go
    // negative: with a depth of 0.2 each row is modulated, so its value is limited to 0..1, even
    // for the holds that default to -1.
    float sum = 0.0f;
    {
        TorvaTest::ScopedRealtimeCheck check("layer parameter rows");
        for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
            layer.SetLayerParameter(static_cast<Layer::LayerParameters>(p), 0.2f, Defines::AmpEnvelope);
        for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
            sum += layer.GetModulatedParameterValue(static_cast<Layer::LayerParameters>(p), sources);
        sum += layer.DoAnyParameterHaveModulationFromSource(Defines::FreeEnvelope) ? 1.0f : 0.0f;
        layer.RemoveAllModulation(Defines::AmpEnvelope);
        layer.UpdateAllHasModulation();
        sum += static_cast<float>(layer.GetLayerParameterModulationBitField(Layer::Gain));
    }
    EXPECT_GT(sum, 0.0f);
}

namespace {

// Passing false leaves out the title, so the result is just number and unit. Texts with an empty
// unit still end in a blank, as in "Off ".
std::string Text(int parameter, float value)
{
    return Layer::GetLayerParameterConversionFunction(parameter).GetString(value, false).StdString();
}

float Read(int parameter, const char* text)
{
    return Layer::GetLayerParameterConversionFunction(parameter).ConvertTextToValue(VFoundation::SString(text));
}

// The pre-delay form for one test.
class PreDelayForm
{
public:
    explicit PreDelayForm(bool inMsec) : m_saved(Convertor::kConvertorPreDelayIsInMsec)
    {
        Convertor::kConvertorPreDelayIsInMsec = inMsec;
    }
    ~PreDelayForm() { Convertor::kConvertorPreDelayIsInMsec = m_saved; }

private:
    bool m_saved;
};

// Inverse of the cutoff law, hz = 440 * 2^(12 * value - 6), which spans twelve octaves with 440 Hz
// in the middle. Value 0 is 6.875 Hz and value 1 is 28160 Hz; 2000 Hz gives (6 + 2.184) / 12,
// about 0.682. The frequency must be above zero for the logarithm.
double CutoffValue(double hz)
{
    return (6.0 + std::log2(hz / 440.0)) / 12.0;
}

} // namespace

TEST(LayerParameters, TextsShownForValues)
{
    PreDelayForm msec(true);
    // Several laws show through these rows. Pre-delay is cubic: 1000 * 0.5^3 = 125 msec. Envelope
    // times use the fourth power: 10 * 0.6^4 = 1.296, shown as 1.30, and 60 * 0.5^4 = 3.75.
    // Timestretch has two straight parts meeting at 100 % for 0.5. Octaves round down, so 0.49
    // gives -0.08 and shows -1, and low cutoffs drop the fraction, so 6.875 shows as 6 Hz.
    struct Case
    {
        int parameter;
        float value;
        const char* text;
    } cases[] = {
        {Layer::FilterCutoff, 0.5f, "440 Hz"},
        {Layer::FilterCutoff, 0.6f, "1.01 KHz"},
        {Layer::FilterCutoff, 0.0f, "6 Hz"},
        {Layer::FilterCutoff, 1.0f, "28.16 KHz"},
        {Layer::FineTune, 0.75f, "+050 cents"},
        {Layer::FineTune, 0.0f, "-100 cents"},
        {Layer::FineTune, 0.5f, "+000 cents"},
        {Layer::Octave, 0.5f, "+0 octaves"},
        {Layer::Octave, 0.49f, "-1 octaves"},
        {Layer::Octave, 1.0f, "+4 octaves"},
        {Layer::PreDelay, 0.5f, "+125 msec"},
        {Layer::PreDelay, 1.0f, "+1000 msec"},
        {Layer::PreDelay, 0.0f, "+000 msec"},
        {Layer::AmpEnvAttack, 0.6f, "1.30 secs"},
        {Layer::AmpEnvHold, 0.5f, "3.75 secs"},
        {Layer::FreeEnvRelease, 1.0f, "15.00 secs"},
        {Layer::TimestretchAmount, 0.5f, "100.00 %"},
        {Layer::TimestretchAmount, 1.0f, "800.00 %"},
        {Layer::TimestretchAmount, 0.25f, "50.00 %"},
        {Layer::Gain, Convertor::kConvertorGainBase, "0.00 dB"},
        {Layer::VoicePan, 0.5f, "C "},
        {Layer::Pan, 0.25f, "-50 "},
        {Layer::CoarseTune, 0.75f, "+6 semitones"},
        {Layer::FilterResonance, 0.5f, "050 %"},
        {Layer::XFadeLoopTime, 0.07f, "007 %"},
        {Layer::FilterActive, 0.5f, "On "},
        {Layer::TimestretchMode, 0.2f, "Off "},
        {Layer::AmpEnvDecayCurve, 0.75f, "+50 %"},
        {Layer::SampleLoopEndPoint, 0.3f, "030 %"},
        {42, 0.3f, "030 %"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.parameter, c.value), c.text) << c.parameter << " " << c.value;

    EXPECT_EQ(Layer::GetLayerParameterConversionFunction(Layer::Gain).GetString(1.0f, true).StdString(),
              "Layer Gain: 6.00 dB");
    EXPECT_EQ(Layer::GetLayerParameterConversionFunction(Layer::AmpEnvHold).GetString(0.0f, true).StdString(),
              "Amp Env Hold: 0.00 secs");

    // From here the flag is false although the first object is still alive; on leaving the test
    // this one restores true, then the first restores the original value.
    PreDelayForm notes(false);
    // The first pair fixes the element type as float and const char*, so the following braces need
    // no type of their own.
    for (const auto& [value, text] : {std::pair{0.5f, "1/32d "}, {1.0f, "1/8t "}, {0.0f, "Off "}, {0.8f, "1/16t "}})
        EXPECT_EQ(Text(Layer::PreDelay, value), text) << value;
}

TEST(LayerParameters, TypedTextsRead)
{
    PreDelayForm msec(true);
    // Units are optional and case does not matter. A bare cutoff number can mean kilohertz: "5"
    // reads as 5000 Hz, but "500" as 500 Hz. Limits differ by parameter: 20 seconds of attack is
    // cut to 1, while a timestretch of 1000 % gives 0.5 + 900 / 1400 = 1.142857. Text without a
    // number, such as "none", reads as 0.
    struct Case
    {
        int parameter;
        const char* text;
        double value;
    } cases[] = {
        {Layer::FilterCutoff, "2khz", CutoffValue(2000.0)},
        {Layer::FilterCutoff, "2 KHZ", CutoffValue(2000.0)},
        {Layer::FilterCutoff, "500", CutoffValue(500.0)},
        {Layer::FilterCutoff, "5", CutoffValue(5000.0)},
        {Layer::FilterCutoff, "440 Hz", 0.5},
        {Layer::FilterCutoff, "3 Hz", CutoffValue(6.0)}, // slightly below 0, not limited
        {Layer::FilterCutoff, "90 KHz", 1.0},
        {Layer::FineTune, "-150 cents", 0.0},
        {Layer::FineTune, "+50", 0.75},
        {Layer::Octave, "+2 octaves", 0.75},
        {Layer::Octave, "-9", 0.0},
        {Layer::PreDelay, "1000", 1.0},
        {Layer::PreDelay, "8", 0.2},
        {Layer::PreDelay, "8 msec", 0.2},
        {Layer::AmpEnvAttack, "10", 1.0},
        {Layer::AmpEnvAttack, "20", 1.0},
        {Layer::AmpEnvHold, "3.75 secs", 0.5},
        {Layer::TimestretchAmount, "800", 1.0},
        {Layer::TimestretchAmount, "1000", 1.142857},
        {Layer::TimestretchAmount, "50 %", 0.25},
        {Layer::TimestretchAmount, "none", 0.0},
        {Layer::FilterActive, "on", 1.0},
        {Layer::CoarseTune, "+6", 0.75},
        {Layer::Gain, "0 dB", Convertor::kConvertorGainBase},
    };
    for (const Case& c : cases) EXPECT_NEAR(Read(c.parameter, c.text), c.value, 2e-6) << c.parameter << " " << c.text;

    PreDelayForm notes(false);
    // Note lengths are spread evenly over fifteen steps, with 1/16t at step 12, hence 12 / 15 =
    // 0.8. A leading blank and a capital T are accepted, and a length that is not in the list
    // reads as 0, the same as "off".
    for (const auto& [text, value] : {std::pair{" 1/16T", 12.0f / 15.0f}, {"1/5", 0.0f}, {"off", 0.0f}, {"1/8t", 1.0f}})
        EXPECT_NEAR(Read(Layer::PreDelay, text), value, 1e-6f) << text;
}

// What a value shows, typed back in (as a text box hands it over, without
// the blank before an empty unit), shows the same, for every parameter in
// both pre-delay forms. Fine tune and milliseconds truncate a float that
// the read law gives back a hair low, so they may show one less.
TEST(LayerParameters, EveryTextReadsBackToItself)
{
    const auto typed = [](const VFoundation::SString& shown) {
        std::string text = shown.StdString();
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return VFoundation::SString(text);
    };
    for (bool inMsec : {true, false})
    {
        PreDelayForm form(inMsec);
        // Covers the full enumeration, so a newly added parameter is tested at once and fails here
        // if its text and read law do not match.
        for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
        {
            const ConversionFunctions converter = Layer::GetLayerParameterConversionFunction(p);
            const bool truncates = p == Layer::FineTune || (p == Layer::PreDelay && inMsec);
            for (float v : {0.0f, 0.031f, 0.137f, 0.31f, 0.43f, 0.62f, 0.777f, 0.91f, 1.0f})
            {
                // The title is left out because the text goes straight back into the reader, as if
                // typed.
                const VFoundation::SString shown = converter.GetString(v, false);
                const float read = converter.ConvertTextToValue(typed(shown));
                // Texts are compared, not values: showing rounds, so the value read back may
                // differ slightly from the one that was shown.
                const std::string again = converter.GetString(read, false).StdString();
                // std::stod takes the leading number and ignores the unit after it, which lets the
                // texts be compared within one unit.
                if (truncates)
                    EXPECT_NEAR(std::stod(again), std::stod(shown.StdString()), 1.0) << p << " at " << v;
                else
                    EXPECT_EQ(again, shown.StdString())
                        << Layer::ToString(static_cast<Layer::LayerParameters>(p)) << " at " << v << " read " << read;
            }
        }
    }
}

TEST(LayerParameters, MappingRangesAndLaws)
{
    // These mappings are separate from the display texts. Envelope times are linear here, so an
    // attack of 0.5 maps to 5, whereas its text follows the fourth power; pre-delay stays at 0..1.
    // Cutoff keeps its exponential law, and timestretch its two parts: 0.25 gives 50, and 0.75
    // gives 100 + 1400 * 0.25 = 450.
    struct Case
    {
        int parameter;
        float minimum, maximum, step;
        float value, mapped;
    } cases[] = {
        {Layer::Gain, -100.0f, 6.0f, 3.0f, 0.0f, -100.0f},
        {Layer::VoiceGain, -100.0f, 6.0f, 3.0f, 1.0f, 6.0f},
        {Layer::Pan, -1.0f, 1.0f, 0.1f, 0.75f, 0.5f},
        {Layer::Octave, -4.0f, 4.0f, 1.0f, 0.25f, -2.0f},
        {Layer::CoarseTune, -12.0f, 12.0f, 1.0f, 0.75f, 6.0f},
        {Layer::FineTune, -100.0f, 100.0f, 5.0f, 0.75f, 50.0f},
        {Layer::PreDelay, 0.0f, 1.0f, 0.1f, 0.5f, 0.5f},
        {Layer::FilterCutoff, 6.875f, 28160.0f, 10.0f, 0.5f, 440.0f},
        {Layer::FilterDrive, 0.0f, 100.0f, 1.0f, 0.3f, 30.0f},
        {Layer::XFadeLoopTime, 0.0f, 100.0f, 1.0f, 0.5f, 50.0f},
        {Layer::FilterAlgorithm, 0.0f, 1.0f, 0.1f, 0.3f, 0.3f},
        {Layer::LoopInRelease, 0.0f, 1.0f, 0.1f, 1.0f, 1.0f},
        {Layer::AmpEnvAttack, 0.0f, 10.0f, 1.0f, 0.5f, 5.0f},
        {Layer::FreeEnvDecay, 0.0f, 10.0f, 1.0f, 0.5f, 5.0f},
        {Layer::AmpEnvHold, 0.0f, 60.0f, 1.0f, 0.5f, 30.0f}, // linear, while its text says 3.75
        {Layer::FreeEnvRelease, 0.0f, 15.0f, 1.0f, 0.5f, 7.5f},
        {Layer::XFadeLoopCurve, 0.0f, 1.0f, 0.1f, 0.4f, 0.4f},
        {Layer::TimestretchAmount, 0.0f, 800.0f, 5.0f, 0.25f, 50.0f},
        {Layer::TimestretchAmount, 0.0f, 800.0f, 5.0f, 0.75f, 450.0f},
        {42, 0.0f, 1.0f, 0.1f, 0.6f, 0.6f},
    };
    for (const Case& c : cases)
    {
        const ParameterRows::Range range = Layer::GetParameterMinMaxRange(c.parameter);
        EXPECT_EQ(range.minimum, c.minimum) << c.parameter;
        EXPECT_EQ(range.maximum, c.maximum) << c.parameter;
        EXPECT_EQ(range.step, c.step) << c.parameter;
        // The tolerance is in mapped units, which run up to 28160 for the cutoff; the way back is
        // checked more tightly because it returns to 0..1.
        EXPECT_NEAR(Layer::ConvertValueToMinMaxRange(c.parameter, c.value), c.mapped, 1e-3f) << c.parameter;
        // The gains' floor of -100 dB and their rounded constant are not exact inverses.
        if (c.parameter != Layer::Gain && c.parameter != Layer::VoiceGain)
        {
            EXPECT_NEAR(Layer::ConvertValueFromMinMaxRange(c.parameter, c.mapped), c.value, 1e-5f) << c.parameter;
        }
    }
    // The gains get their own round trip with a looser tolerance, taken at 0.5, away from the
    // floor.
    EXPECT_NEAR(Layer::ConvertValueFromMinMaxRange(Layer::Gain, Layer::ConvertValueToMinMaxRange(Layer::Gain, 0.5f)),
                0.5f, 1e-3f);
    // 0 dB lands on 0.7937005, the default of both gains.
    EXPECT_NEAR(Layer::ConvertValueFromMinMaxRange(Layer::Gain, 0.0f), 0.7937005f, 1e-6f);
    // The result is slightly negative, about -0.016, since 6 Hz lies below the 6.875 Hz of value
    // 0. The lower bound applies to the frequency, not to the result.
    EXPECT_NEAR(Layer::ConvertValueFromMinMaxRange(Layer::FilterCutoff, 1.0f), CutoffValue(6.0), 1e-6)
        << "1 Hz is read as 6";
    // 20 / 10 gives 2, while typing "20" for the same parameter is limited to 1. A caller of this
    // function that needs 0..1 has to limit the result itself.
    EXPECT_EQ(Layer::ConvertValueFromMinMaxRange(Layer::AmpEnvAttack, 20.0f), 2.0f) << "the linear rows are not limited";
}
