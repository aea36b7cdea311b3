// The effect catalogue against its tables: names, categories, parameters,
// options and trims of all 47 types, and each lookup outside its range.

#include "Effect.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Cuts a '|'-separated table entry back into its names: "Gain|Width" gives two strings, and an
// empty text gives none rather than one empty name. The option count checks rely on that, as types
// without options have an empty text and must report 0.
std::vector<std::string> Split(const std::string& joined)
{
    std::vector<std::string> parts;
    if (joined.empty()) return parts;
    std::stringstream stream(joined);
    std::string part;
    while (std::getline(stream, part, '|')) parts.push_back(part);
    return parts;
}

// The reverse of Split, so a list returned by the catalogue can be compared with a table text in
// one step. An empty list gives "", the same text OptionsOf gives for a type without options.
std::string Join(const std::vector<VFoundation::SString>& texts)
{
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        // The separator goes before every text but the first, so the result has no '|' at either
        // end.
        if (i) joined.push_back('|');
        joined.append(texts[i].CString());
    }
    return joined;
}

// Lets the tables and loops use plain numbers, including ones such as -1 and 48 that lie outside
// the 47 types.
Effect::EEffectType T(int type)
{
    return static_cast<Effect::EEffectType>(type);
}

// What the catalogue must answer for one type. A row is found by walking the table, not by index,
// but its type number also picks the entry in the counts array of the test below.
struct TypeRow
{
    // Counted from 1, so the matching entry in counts is at type - 1.
    int type;
    const char* name;
    // The number of the category in the order the second test spells out: 0 Distortion, 1
    // Dynamics, 2 EQ, 3 Filters, 4 FX, 5 Reverbs.
    int category;
    const char* parameters; // '|'-separated, in index order
    int option;             // the option parameter, -1 for none
    // The expected HasInputTrim answer: true for 15 to 18 and for 38 to 45, false for the rest.
    bool trim;
};

// A parameter's name does not tell whether it is an option. Types 30 and 37 have a "Mode" that is
// none, while the options of types 8 and 24 are called "Ratio" and "Type". A row whose option is
// not -1 also needs a case in OptionsOf.
const TypeRow kRows[] = {
    {1, "Gain", 1, "Gain", -1, false},
    {2, "Stereo Width", 1, "Gain|Width", -1, false},
    {3, "Parametric EQ", 2, "Low Q|Low freq|Low gain|High Q|High freq|High gain", -1, false},
    {4, "DJ EQ", 2, "Low gain|Mid gain|Mid freq|High gain", -1, false},
    {5, "Vari-EQ", 2, "Mode|Frequency|Q|Gain", 0, false},
    {6, "Hi-Lo Balance", 2, "Balance|Crossover", -1, false},
    {7, "Enhancer", 2, "Frequency|Mode|Depth", 1, false},
    {8, "Channel Compressor", 1, "Input|Attack|Release|Ratio|Output", 3, false},
    {9, "Bus Compressor", 1, "Threshold|Attack|Ratio|Release|Makeup|Limit", -1, false},
    {10, "VCA Compressor", 1, "Attack|Release|Threshold|In Gain|Out Gain|Ratio", -1, false},
    {11, "Noise Gate", 1, "Attack|Hold|Release|Threshold|Hysteresis|LPF", -1, false},
    {12, "Envelope Shaper", 1, "Attack|Sustain|Gain|Sensitivity|Linked", -1, false},
    {13, "Drum Dynamics", 1, "Attack|Sustain|Fast|Sidechain", -1, false},
    {14, "Limiter", 1, "Hardness|Pre-Gain|Post-Gain", -1, false},
    {15, "Delay", 4, "Delay time|Feedback|Low cut|Hi cut|Swing|Sync", -1, true},
    {16, "Flanger", 4, "Frequency|Depth|Position|Feedback|Spread|Phase", -1, true},
    {17, "Chorus", 4, "Frequency|Depth|Spread", -1, true},
    {18, "Phaser", 4, "Drive|Mode|Pitch|Resonance|Frequency|Depth", 1, true},
    {19, "Distortion", 0, "Mode|Drive|Hi Cut|Low Cut|Tone|Clean", 0, false},
    {20, "Shaped Distortion", 0, "Mode|Drive|Post Freq|Restore|Gain|Saturate", 0, false},
    {21, "Driver", 0, "Mode|Drive|In Gain|Out Gain|Saturate|Limit", 0, false},
    {22, "Maul", 0, "Mode|Freq Low|Rez Low|Drive Low|Gain Low|Freq High|Rez High|Drive High|Gain High", 0, false},
    {23, "Bit Crusher", 0, "Drive|Frequency|Bits|Hi Cut|Low Cut|Tone", -1, false},
    {24, "Ring Mod", 0, "Drive|Type|Pitch", 1, false},
    {25, "Frequency Shifter", 4, "Pitch|Drive", -1, false},
    {26, "Ostra Chorus", 4, "Mode|Speed|Spread|Bright", 0, false},
    {27, "PhaseMod Array", 4, "Pitch|Mode|Stack|Width|Spread|Depth", 1, false},
    {28, "Filter", 3, "HP active|HP freq|LP active|LP freq", -1, false},
    {29, "Modulated Filter", 3, "Mode|Cutoff|Resonance|Attack|Decay|Env depth", 0, false},
    {30, "Comb Filter", 3, "Drive|Mode|Pitch|Resonance", -1, false},
    {31, "Three Oh! Three Filter", 3, "Drive|Mode|Pitch|Resonance", 1, false},
    {32, "Hoover Filter", 3, "Drive|Mode|Pitch|Resonance", 1, false},
    {33, "Grandad Filter", 3, "Drive|Mode|Pitch|Resonance", 1, false},
    {34, "Little Fatty Filter", 3, "Drive|Mode|Pitch|Resonance", 1, false},
    {35, "Child Genius Filter", 3, "Drive|Mode|Pitch|Resonance", 1, false},
    {36, "Japan Filter", 3, "Drive|Mode|Pitch|Resonance", 1, false},
    {37, "Classic Vexo Filter", 3, "Mode|Cutoff|Resonance", -1, false},
    {38, "Audio Freezer", 4, "Gate|Loop Length|Grain Length|Smooth|Scratch|Speed", -1, true},
    {39, "Daviruz Hall", 5, "Reverb Time|Pre Delay|Diffusion|Size|Spread|Shape", -1, true},
    {40, "Daviruz Plate", 5, "Reverb Time|Pre Delay|Diffusion|Size|Spread", -1, true},
    {41, "Daviruz Room", 5, "Reverb Time|Pre Delay|Diffusion|Size|Spread", -1, true},
    {42, "Daviruz Inverse", 5, "Reverb Time|Pre Delay|Diffusion", -1, true},
    {43, "Tin Can Verb", 5, "Decay|Size|Damping|Pinch|Squeeze", -1, true},
    {44, "Vendrasil Reverb", 5, "Room Size|Decay|Predelay|Density|Damping Freq|Damping Gain", -1, true},
    {45, "Bloom", 4, "Model|Delay Time|Feedback|Model Tone|Sync|Freeze|Ping Pong|Direction", 0, true},
    {46, "Dirty DAC", 0, "Frequency|AntiAlias", -1, false},
    {47, "Analog Ring Mod", 0, "Drive|Mode|Pitch|Tone", 0, false},
};

// One list of 33 names, expected unchanged from three types: 20, 21 and 22.
const std::string kCurves =
    "Thru|Tanh|Diode|Op-amp|JFET|Transistor|OTA|Tube|Diff|Half Rect|Tri|RM - Sin|RM - Tri|RM - Saw|RM - Sqr|"
    "RM - White|RM - Pink|OD Asym|OD Soft|OD Shred|OD Tannin|Clip|Clip Hard|Clip Rect|Clip Half|Clip Half Rec|"
    "Clip Full Rec|Poly 1|Poly 2|Poly 3|Poly 4|Bit Redux|SR Redux";
// This list and the next hold 24 names each and differ in two of them: "N2+H1 SEP" and "N2+H1+L1
// SEP" here are "H1+N2 SEP" and "H1+N2+L1 SEP" there. The comparison is exact, so they can't be
// merged.
const std::string kModes1 = "L1|L2|L3|L4|B2|B4|H1|H2|H3|H4|H2+L1|H3+L1|N2|N2+L1|N2+L2|H1+N2|H1+N2+L1|A3|A3+L1|"
                            "N2+L1 SEP|N2+L2 SEP|N2+H1 SEP|N2+H1+L1 SEP|P2";
const std::string kModes2 = "L1|L2|L3|L4|B2|B4|H1|H2|H3|H4|H2+L1|H3+L1|N2|N2+L1|N2+L2|H1+N2|H1+N2+L1|A3|A3+L1|"
                            "N2+L1 SEP|N2+L2 SEP|H1+N2 SEP|H1+N2+L1 SEP|P2";
// This list and the next hold 22 names each and differ in the eighth alone, "NP2" here and "N+P2"
// there.
const std::string kModes3 = "L2|L4|B2|B4|H2|H4|P2|NP2|N2+P2 T|N2+L2 T|N2+H1+L1 T|P2+N2 T|H2+N2 T|H1+L1+N2 T|"
                            "N2+P2+N2 T|N2|N4|N2+L2|H2+N2|H1+N2+L1|N2+N2A T|N2+N2B T";
const std::string kModes4 = "L2|L4|B2|B4|H2|H4|P2|N+P2|N2+P2 T|N2+L2 T|N2+H1+L1 T|P2+N2 T|H2+N2 T|H1+L1+N2 T|"
                            "N2+P2+N2 T|N2|N4|N2+L2|H2+N2|H1+N2+L1|N2+N2A T|N2+N2B T";

// Gives the option names of a type in index order, joined as Join would join them. The cases are
// the types whose row has an option other than -1.
std::string OptionsOf(int type)
{
    switch (type)
    {
        case 5: return "Bell|Low Shelf|High Shelf|LPF|BPF|BPF 0dB|HPF|Notch|Allpass";
        case 7: return "I|II|III|IV";
        case 8: return "4|8|12|20|Nuke!";
        case 18: return "P2+|P2-|P4+|P4-|P6+|P6-|P8+|P8-";
        case 19: return "Diode|OTA|Op-amp|Half-rect";
        case 20:
        case 21:
        case 22: return kCurves;
        case 24: return "Sine|Triangle|Sawtooth|Square|Parabola|White noise|Pink noise";
        case 26: return "1975|1977|1981|1984|1985|1986";
        case 27: return "A|B|C";
        case 29: return "Low|Band|High|Peak|Notch";
        case 31: return kModes1;
        case 32:
        case 35: return kModes2;
        case 33: return kModes3;
        case 34: return "Low Pass|High Pass|Band Pass|Notch";
        case 36: return kModes4;
        case 45: return "Digital|B.B.D|Tape";
        case 47: return "Sin|Tri|Saw|Square";
        // Splits into no names, so a type that falls through to here must report an option count
        // of 0.
        default: return "";
    }
}

} // namespace

// Checks both directions of the name lookup, then the category, the parameters, the options and
// the trim of each row in turn. A new type needs a row in kRows and an entry in counts.
TEST(EffectCatalogue, EveryTypeMatchesTheTable)
{
    // Kept apart from the names in kRows, so a count is checked against a number of its own. For
    // types 40 to 42 this is the one check of the count, since the comparison with the names is
    // skipped for them.
    const int counts[] = {1, 2, 6, 4, 4, 2, 3, 5, 6, 6, 6, 5, 4, 3, 6, 6, 3, 6, 6, 6, 6, 9, 6, 3,
                          2, 4, 6, 4, 6, 4, 4, 4, 4, 4, 4, 4, 3, 6, 6, 5, 5, 3, 5, 6, 8, 2, 4};
    ASSERT_EQ(std::size(kRows), 47u);
    for (const TypeRow& row : kRows)
    {
        SCOPED_TRACE(row.name);
        const Effect::EEffectType type = T(row.type);
        EXPECT_STREQ(Effect::EffectTypeToString(type), row.name);
        EXPECT_EQ(Effect::GetEffectTypeForType(row.name), type);
        EXPECT_EQ(Effect::GetCategoryForEffect(type), row.category);
        const std::vector<std::string> names = Split(row.parameters);
        const int count = Effect::GetNumberOfParametersForEffect(type);
        EXPECT_EQ(count, counts[row.type - 1]);
        // The reverbs of the outside kit answer from their shared list of six.
        const bool sharedList = row.type >= 40 && row.type <= 42;
        if (!sharedList) {
            EXPECT_EQ(count, static_cast<int>(names.size()));
        }
        for (int p = 0; p < count; ++p) EXPECT_EQ(Effect::GetParameterNameForEffect(type, p), names[p]) << p;
        // The first index at which the name must be empty. Gain has one parameter, so it is 1;
        // Daviruz Plate counts 5 but still answers "Shape" at index 5, so for it the list ends at
        // 6.
        const int listLength = sharedList ? 6 : count;
        EXPECT_STREQ(Effect::GetParameterNameForEffect(type, listLength), "");

        const std::string options = OptionsOf(row.type);
        for (int p = 0; p < count; ++p)
        {
            // Starts at a value no type reports, so the check below fails if the call leaves the
            // count unwritten when it answers false.
            int optionCount = -1;
            const bool isOption = Effect::IsParameterAnOption(type, p, optionCount);
            EXPECT_EQ(isOption, p == row.option) << p;
            // The count belongs to the type and not to the parameter asked about: type 8 reports 5
            // for "Input" as well as for "Ratio". The strings checked next do depend on the
            // parameter.
            EXPECT_EQ(optionCount, static_cast<int>(Split(options).size())) << p;
            EXPECT_EQ(Join(Effect::GetParameterOptionStrings(type, p)), isOption ? options : "") << p;
        }
        EXPECT_EQ(Effect::HasInputTrim(type), row.trim);
    }
}

// Pins the fallback answers: an empty name, the FX category, no parameters, no options and no
// trim. Callers get these values rather than an error.
TEST(EffectCatalogue, LookupsOutsideTheirRange)
{
    EXPECT_STREQ(Effect::EffectTypeToString(Effect::kNoEffect), "No Effect");
    // One below the range, the first number past the 47 types, and one far beyond.
    for (int type : {-1, 48, 1000})
    {
        SCOPED_TRACE(type);
        EXPECT_STREQ(Effect::EffectTypeToString(T(type)), "");
        EXPECT_EQ(Effect::GetCategoryForEffect(T(type)), Effect::kCategoryFX);
        EXPECT_EQ(Effect::GetNumberOfParametersForEffect(T(type)), 0);
        EXPECT_STREQ(Effect::GetParameterNameForEffect(T(type), 0), "");
        int count = -1;
        EXPECT_FALSE(Effect::IsParameterAnOption(T(type), 0, count));
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(Effect::GetParameterOptionStrings(T(type), 0).empty());
        EXPECT_FALSE(Effect::HasInputTrim(T(type)));
        // For an unknown type the layer's parameter index comes back unchanged.
        EXPECT_EQ(Effect::GetEffectParameterIndexFromLayerParameterIndex(T(type), 4), 4);
    }
    // No effect has a name of its own, but otherwise answers like a number outside the range.
    EXPECT_EQ(Effect::GetCategoryForEffect(Effect::kNoEffect), Effect::kCategoryFX);
    EXPECT_EQ(Effect::GetNumberOfParametersForEffect(Effect::kNoEffect), 0);
    EXPECT_STREQ(Effect::GetParameterNameForEffect(Effect::kNoEffect, 0), "");

    EXPECT_EQ(Effect::GetEffectTypeForType("Daviruz Hall"), Effect::kDaviruzHall);
    // The lookup by name is exact, upper and lower case included.
    EXPECT_EQ(Effect::GetEffectTypeForType("daviruz hall"), Effect::kNoEffect);
    EXPECT_EQ(Effect::GetEffectTypeForType(""), Effect::kNoEffect);
    EXPECT_EQ(Effect::GetEffectTypeForType(VFoundation::SString("Bloom")), Effect::kBloom);
    // The cast gives the null a character pointer type; a null name is answered like an unknown
    // one.
    EXPECT_EQ(Effect::GetEffectTypeForType(static_cast<const char*>(nullptr)), Effect::kNoEffect);

    // In the order of the category numbers, which are the ones kRows uses. The checks after the
    // loop take the numbers on either side, 6 and -1.
    const char* categories[] = {"Distortion", "Dynamics", "EQ", "Filters", "FX", "Reverbs"};
    for (int c = 0; c < 6; ++c)
        EXPECT_STREQ(Effect::EffectCategoryToString(static_cast<Effect::EEffectCategory>(c)), categories[c]);
    EXPECT_STREQ(Effect::EffectCategoryToString(static_cast<Effect::EEffectCategory>(6)), "");
    EXPECT_STREQ(Effect::EffectCategoryToString(static_cast<Effect::EEffectCategory>(-1)), "");

    // Names past a type's count: the shared reverb list, and nothing past a list.
    EXPECT_STREQ(Effect::GetParameterNameForEffect(Effect::kDaviruzPlate, 5), "Shape");
    // Daviruz Inverse has three parameters, indices 0 to 2, so index 3 already reads on into the
    // shared list.
    EXPECT_STREQ(Effect::GetParameterNameForEffect(Effect::kDaviruzInverse, 3), "Size");
    // Maul has nine parameters, so 8 is its last index and 9 is the first with an empty name.
    EXPECT_STREQ(Effect::GetParameterNameForEffect(Effect::kMaul, 8), "Gain High");
    EXPECT_STREQ(Effect::GetParameterNameForEffect(Effect::kMaul, 9), "");
    EXPECT_STREQ(Effect::GetParameterNameForEffect(Effect::kGain, -1), "");
    // A "Mode" that is no option; the count of a type with an option, asked of another parameter.
    int count = -1;
    EXPECT_FALSE(Effect::IsParameterAnOption(Effect::kCombFilter, 1, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(Effect::IsParameterAnOption(Effect::kChannelCompressor, 0, count));
    // The five ratios "4|8|12|20|Nuke!", reported although parameter 0 is "Input".
    EXPECT_EQ(count, 5);
    // The option of this type is parameter 0, so parameter 1 has no strings although the type has
    // 33.
    EXPECT_TRUE(Effect::GetParameterOptionStrings(Effect::kShapedDistortion, 1).empty());
}
