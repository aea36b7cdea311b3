/*
 * Answers questions about effect types from one constant table indexed by the type, whose rows
 * point at the small arrays defined before it. Lookups by type check the range first and fall back
 * to a neutral answer, such as an empty string or zero, when there is no row to read. A caller
 * goes from a type to its parameter count and names, from a parameter number to the control input
 * it drives, and from the type to the values given to further inputs. The tables are constant, so
 * the calls need no order among themselves and the pointers they return stay valid.
 */
#include "EffectCatalogue.h"

#include <cstring>
#include <initializer_list>
#include <span>

namespace {

using Names = std::span<const char* const>;
using Map = std::span<const int>;
using Settings = std::span<const EffectCatalogue::FixedSetting>;

// --- parameter names

constexpr const char* kGain[] = {"Gain"};
// In these lists the position is the parameter number callers pass, so an order is shared with the
// type's port map and with its option parameter. Reordering a list means changing those two as
// well.
constexpr const char* kStereoWidth[] = {"Gain", "Width"};
constexpr const char* kParametricEQ[] = {"Low Q", "Low freq", "Low gain", "High Q", "High freq", "High gain"};
constexpr const char* kDJEQ[] = {"Low gain", "Mid gain", "Mid freq", "High gain"};
constexpr const char* kVariEQ[] = {"Mode", "Frequency", "Q", "Gain"};
constexpr const char* kHiLoBalance[] = {"Balance", "Crossover"};
constexpr const char* kEnhancer[] = {"Frequency", "Mode", "Depth"};
// "Ratio" stands at 3, so the Channel Compressor row names 3 as its option parameter, and entry 3
// of its port map sends it to control input 5.
constexpr const char* kChannelCompressor[] = {"Input", "Attack", "Release", "Ratio", "Output"};
constexpr const char* kBusCompressor[] = {"Threshold", "Attack", "Ratio", "Release", "Makeup", "Limit"};
constexpr const char* kVCACompressor[] = {"Attack", "Release", "Threshold", "In Gain", "Out Gain", "Ratio"};
constexpr const char* kNoiseGate[] = {"Attack", "Hold", "Release", "Threshold", "Hysteresis", "LPF"};
constexpr const char* kEnvelopeShaper[] = {"Attack", "Sustain", "Gain", "Sensitivity", "Linked"};
constexpr const char* kDrumDynamics[] = {"Attack", "Sustain", "Fast", "Sidechain"};
constexpr const char* kLimiter[] = {"Hardness", "Pre-Gain", "Post-Gain"};
constexpr const char* kDelay[] = {"Delay time", "Feedback", "Low cut", "Hi cut", "Swing", "Sync"};
constexpr const char* kFlanger[] = {"Frequency", "Depth", "Position", "Feedback", "Spread", "Phase"};
constexpr const char* kChorus[] = {"Frequency", "Depth", "Spread"};
constexpr const char* kPhaser[] = {"Drive", "Mode", "Pitch", "Resonance", "Frequency", "Depth"};
constexpr const char* kDistortion[] = {"Mode", "Drive", "Hi Cut", "Low Cut", "Tone", "Clean"};
constexpr const char* kShapedDistortion[] = {"Mode", "Drive", "Post Freq", "Restore", "Gain", "Saturate"};
constexpr const char* kDriver[] = {"Mode", "Drive", "In Gain", "Out Gain", "Saturate", "Limit"};
constexpr const char* kMaul[] = {"Mode",      "Freq Low", "Rez Low",    "Drive Low", "Gain Low",
                                 "Freq High", "Rez High", "Drive High", "Gain High"};
constexpr const char* kBitCrusher[] = {"Drive", "Frequency", "Bits", "Hi Cut", "Low Cut", "Tone"};
constexpr const char* kRingMod[] = {"Drive", "Type", "Pitch"};
constexpr const char* kFrequencyShifter[] = {"Pitch", "Drive"};
constexpr const char* kOstraChorus[] = {"Mode", "Speed", "Spread", "Bright"};
constexpr const char* kPhaseModArray[] = {"Pitch", "Mode", "Stack", "Width", "Spread", "Depth"};
constexpr const char* kFilter[] = {"HP active", "HP freq", "LP active", "LP freq"};
constexpr const char* kModulatedFilter[] = {"Mode", "Cutoff", "Resonance", "Attack", "Decay", "Env depth"};
// Shared by seven rows of kTypes. "Mode" is parameter 1 in all of them, but the option texts
// differ from row to row, and the Comb Filter row has none.
constexpr const char* kModelledFilters[] = {"Drive", "Mode", "Pitch", "Resonance"};
constexpr const char* kVexoFilter[] = {"Mode", "Cutoff", "Resonance"};
constexpr const char* kAudioFreezer[] = {"Gate", "Loop Length", "Grain Length", "Smooth", "Scratch", "Speed"};
// Shared by four rows that use a different number of leading names: 6 for Hall, 5 for Plate and
// Room, 3 for Inverse. A new name therefore belongs at the end; put further forward, it would
// shift what the shorter rows show.
constexpr const char* kKitReverbs[] = {"Reverb Time", "Pre Delay", "Diffusion", "Size", "Spread", "Shape"};
constexpr const char* kTinCanVerb[] = {"Decay", "Size", "Damping", "Pinch", "Squeeze"};
constexpr const char* kVendrasilReverb[] = {"Room Size", "Decay",        "Predelay",
                                            "Density",   "Damping Freq", "Damping Gain"};
constexpr const char* kBloom[] = {"Model", "Delay Time", "Feedback",  "Model Tone",
                                  "Sync",  "Freeze",     "Ping Pong", "Direction"};
constexpr const char* kDirtyDAC[] = {"Frequency", "AntiAlias"};
constexpr const char* kAnalogRingMod[] = {"Drive", "Mode", "Pitch", "Tone"};

// --- option texts

constexpr const char* kVariEQModes[] = {"Bell", "Low Shelf", "High Shelf", "LPF",    "BPF",
                                        "BPF 0dB", "HPF",    "Notch",      "Allpass"};
// The option lists are handed out in the order written, and their length is the option count
// reported to callers. Adding a text changes that count without any other edit.
constexpr const char* kEnhancerModes[] = {"I", "II", "III", "IV"};
constexpr const char* kRatios[] = {"4", "8", "12", "20", "Nuke!"};
constexpr const char* kPhaserModes[] = {"P2+", "P2-", "P4+", "P4-", "P6+", "P6-", "P8+", "P8-"};
constexpr const char* kDistortionModes[] = {"Diode", "OTA", "Op-amp", "Half-rect"};
// 33 texts, used by Shaped Distortion, Driver and Maul alike, so a change here reaches all three
// types.
constexpr const char* kCurves[] = {"Thru",          "Tanh",          "Diode",     "Op-amp",    "JFET",
                                   "Transistor",    "OTA",           "Tube",      "Diff",      "Half Rect",
                                   "Tri",           "RM - Sin",      "RM - Tri",  "RM - Saw",  "RM - Sqr",
                                   "RM - White",    "RM - Pink",     "OD Asym",   "OD Soft",   "OD Shred",
                                   "OD Tannin",     "Clip",          "Clip Hard", "Clip Rect", "Clip Half",
                                   "Clip Half Rec", "Clip Full Rec", "Poly 1",    "Poly 2",    "Poly 3",
                                   "Poly 4",        "Bit Redux",     "SR Redux"};
constexpr const char* kRingModTypes[] = {"Sine",     "Triangle",    "Sawtooth",  "Square",
                                         "Parabola", "White noise", "Pink noise"};
constexpr const char* kOstraModes[] = {"1975", "1977", "1981", "1984", "1985", "1986"};
constexpr const char* kPhaseModModes[] = {"A", "B", "C"};
constexpr const char* kModulatedFilterModes[] = {"Low", "Band", "High", "Peak", "Notch"};
// 24 texts for the Three Oh! Three Filter. It differs from kModeList2 only at positions 21 and 22,
// where the same terms are written in another order.
constexpr const char* kModeList1[] = {"L1",           "L2",           "L3",        "L4",        "B2",
                                      "B4",           "H1",           "H2",        "H3",        "H4",
                                      "H2+L1",        "H3+L1",        "N2",        "N2+L1",     "N2+L2",
                                      "H1+N2",        "H1+N2+L1",     "A3",        "A3+L1",     "N2+L1 SEP",
                                      "N2+L2 SEP",    "N2+H1 SEP",    "N2+H1+L1 SEP", "P2"};
// Used by both the Hoover Filter and the Child Genius Filter.
constexpr const char* kModeList2[] = {"L1",           "L2",           "L3",        "L4",        "B2",
                                      "B4",           "H1",           "H2",        "H3",        "H4",
                                      "H2+L1",        "H3+L1",        "N2",        "N2+L1",     "N2+L2",
                                      "H1+N2",        "H1+N2+L1",     "A3",        "A3+L1",     "N2+L1 SEP",
                                      "N2+L2 SEP",    "H1+N2 SEP",    "H1+N2+L1 SEP", "P2"};
// 22 texts for the Grandad Filter. kModeList4, used by the Japan Filter, differs only at position
// 7, "N+P2" instead of "NP2".
constexpr const char* kModeList3[] = {"L2",         "L4",         "B2",           "B4",      "H2",      "H4",
                                      "P2",         "NP2",        "N2+P2 T",      "N2+L2 T", "N2+H1+L1 T",
                                      "P2+N2 T",    "H2+N2 T",    "H1+L1+N2 T",   "N2+P2+N2 T", "N2",
                                      "N4",         "N2+L2",      "H2+N2",        "H1+N2+L1", "N2+N2A T",
                                      "N2+N2B T"};
constexpr const char* kModeList4[] = {"L2",         "L4",         "B2",           "B4",      "H2",      "H4",
                                      "P2",         "N+P2",       "N2+P2 T",      "N2+L2 T", "N2+H1+L1 T",
                                      "P2+N2 T",    "H2+N2 T",    "H1+L1+N2 T",   "N2+P2+N2 T", "N2",
                                      "N4",         "N2+L2",      "H2+N2",        "H1+N2+L1", "N2+N2A T",
                                      "N2+N2B T"};
constexpr const char* kLittleFattyModes[] = {"Low Pass", "High Pass", "Band Pass", "Notch"};
constexpr const char* kBloomModels[] = {"Digital", "B.B.D", "Tape"};
constexpr const char* kCarriers[] = {"Sin", "Tri", "Saw", "Square"};

// --- port maps: control input of parameters 0, 1, ...; the rest map to themselves

constexpr int kMapParametricEQ[] = {4, 5, 6, 8, 9, 10};
// The mapped inputs need not be consecutive or ascending. Here "Low gain" drives input 2, "Mid
// gain" 10, "Mid freq" 9 and "High gain" 14, while kFixDJEQ gives values to inputs around them.
constexpr int kMapDJEQ[] = {2, 10, 9, 14};
constexpr int kMapChannelCompressor[] = {0, 1, 2, 5, 6};
constexpr int kMapBusCompressor[] = {0, 1, 2, 3, 4, 9};
constexpr int kMapVCACompressor[] = {0, 1, 2, 3, 4, 6};
// Entry n is n + 1, for types whose input 0 is not a parameter. It is longer than its users need,
// so a row takes only the first entries, as many as it has parameters.
constexpr int kMapShiftedByOne[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr int kMapDelay[] = {0, 2, 5, 6, 3, 1};
constexpr int kMapDistortion[] = {0, 1, 2, 3, 6, 5};
// "Mode" is parameter 0 but control input 3, and "Drive" is parameter 1 but input 0. The number
// shown to the user and the control input must not be used for one another.
constexpr int kMapShapedDistortion[] = {3, 0, 6, 2, 4, 8};
constexpr int kMapDriver[] = {2, 0, 1, 3, 4, 5};
constexpr int kMapBitCrusher[] = {0, 1, 2, 3, 4, 7};
constexpr int kMapOstraChorus[] = {1, 2, 3, 4};
constexpr int kMapPhaseModArray[] = {1, 2, 3, 4, 5, 8};
constexpr int kMapModulatedFilter[] = {1, 2, 3, 8, 9, 10};
constexpr int kMapAudioFreezer[] = {0, 1, 2, 4, 5, 6};
constexpr int kMapKitReverbs[] = {1, 2, 3, 6, 7, 8};
constexpr int kMapVendrasilReverb[] = {1, 2, 8, 3, 5, 4};
constexpr int kMapBloom[] = {0, 3, 7, 11, 4, 12, 2, 13};
// Only the first two are exchanged: "Drive" goes to input 1 and "Mode" to input 0, while "Pitch"
// and "Tone" keep their numbers.
constexpr int kMapAnalogRingMod[] = {1, 0, 2, 3};

// --- fixed settings, in the order they are given

using EffectCatalogue::FixedSetting;
constexpr FixedSetting kFixParametricEQ[] = {{3, 0.0f}, {7, 1.0f}, {11, 1.0f}, {15, 0.0f}, {16, 0.0f}, {17, 1.0f}};
// The inputs are deliberately not sorted here: GetFixedSettings passes the array on as it stands,
// so a reader walking it meets input 3 first and 17 last. Keep the sequence when editing.
constexpr FixedSetting kFixDJEQ[] = {{3, 1.0f},  {7, 0.0f},  {11, 1.0f}, {15, 1.0f},  {0, 0.0f}, {12, 0.0f},
                                     {1, 0.3f},  {13, 0.75f}, {8, 0.5f}, {16, 0.0f}, {17, 1.0f}};
// The digit in these four names is the input that gets 1.0. For 2, 3 and 4 it is the first input
// after the parameters of the rows using it: Hi-Lo Balance has parameters 0 and 1, so input 2
// follows.
constexpr FixedSetting kFixWetMix2[] = {{2, 1.0f}};
constexpr FixedSetting kFixWetMix3[] = {{3, 1.0f}};
// Input 0 comes before the parameters here, so the rows using this also have a map that starts at
// input 1.
constexpr FixedSetting kFixWetMix0[] = {{0, 1.0f}};
constexpr FixedSetting kFixWetMix4[] = {{4, 1.0f}};
constexpr FixedSetting kFixChannelCompressor[] = {{7, 1.0f}, {8, 1.0f}, {3, 0.5f}};
constexpr FixedSetting kFixBusCompressor[] = {{5, 1.0f}, {6, 1.0f}, {7, 0.0f}};
constexpr FixedSetting kFixVCACompressor[] = {{5, 1.0f}, {7, 0.0f}};
constexpr FixedSetting kFixNoiseGate[] = {{8, 0.0f}, {9, 0.0f}, {4, 0.0f}, {5, 1.0f}};
constexpr FixedSetting kFixDelay[] = {{1, 1.0f}, {7, 1.0f}, {4, 0.0f}};
constexpr FixedSetting kFixFlanger[] = {{6, 0.0f}, {7, 1.0f}};
constexpr FixedSetting kFixPhaser[] = {{6, 1.0f}, {7, 0.0f}, {8, 0.0f}};
constexpr FixedSetting kFixDistortion[] = {{7, 1.0f}, {4, 1.0f}};
constexpr FixedSetting kFixShapedDistortion[] = {{11, 1.0f}, {5, 0.3f}, {9, 0.0f}, {10, 0.6f}, {1, 0.6f}};
constexpr FixedSetting kFixBitCrusher[] = {{8, 1.0f}, {5, 1.0f}, {6, 0.0f}};
constexpr FixedSetting kFixOstraChorus[] = {{5, 1.0f}, {0, 1.0f}};
constexpr FixedSetting kFixModulatedFilter[] = {{5, 1.0f}, {6, 1.0f}, {7, 0.0f}, {11, 0.0f}};
constexpr FixedSetting kFixModelledFilters[] = {{4, 0.33262002f}, {6, 0.0f}, {5, 0.0f}};
// Separate from kFixModelledFilters because input 4 gets another value and inputs 5 and 6 come in
// the other order.
constexpr FixedSetting kFixGrandadFilter[] = {{4, 0.60103881f}, {5, 0.0f}, {6, 0.0f}};
constexpr FixedSetting kFixJapanFilter[] = {{5, 1.0f}, {4, 0.0f}};
constexpr FixedSetting kFixAudioFreezer[] = {{3, 1.0f}, {8, 0.0f}, {7, 0.0f}, {9, 1.0f}};
constexpr FixedSetting kFixKitReverbs[] = {{0, 1.0f}, {4, 0.5f}, {5, 0.5f}};
constexpr FixedSetting kFixTinCanVerb[] = {{6, 1.0f}, {5, 0.0f}};
constexpr FixedSetting kFixVendrasilReverb[] = {{0, 1.0f}, {6, 0.5f}, {7, 0.5f}, {9, 0.5f}, {10, 0.5f}};
constexpr FixedSetting kFixBloom[] = {{7, 1.0f}};

// One row of the type table. The spans only refer to the constant arrays above and own nothing, so
// several rows can share an array.
struct TypeEntry
{
    const char* name;
    Effect::EEffectCategory category;
    // The number of parameters the type offers. It can be smaller than names.size(), as in the
    // Daviruz Inverse row with 3 of 6 names, so it cannot be derived from the list.
    int count;
    Names names;
    int optionParameter; // -1: none
    // Texts of the option parameter, empty when there is none. A type has at most one such
    // parameter, since the row holds a single index and a single list.
    Names options;
    // Reported by HasInputTrim. It does not follow from the category: Delay and Ostra Chorus are
    // both kFX, but only Delay has it set.
    bool trim;
    // Control input for each parameter number. An empty span, or a parameter past its end, means
    // that the parameter keeps its own number.
    Map map;
    Settings settings;
};

using C = Effect::EEffectCategory;
constexpr C kDist = Effect::kCategoryDistortion, kDyn = Effect::kCategoryDynamics, kEQ = Effect::kCategoryEQ,
            kFilt = Effect::kCategoryFilters, kFX = Effect::kCategoryFX, kVerb = Effect::kCategoryReverbs;

// The row position is the EEffectType value, so the rows must stay in the order of that enum; a
// row put in the wrong place gives every type after it a neighbour's data. Too many rows fail to
// compile, but too few leave null names at the end, which the strcmp in GetEffectTypeForType would
// then read.
const TypeEntry kTypes[Effect::kNumberOfEffectTypes] = {
    {"No Effect", kFX, 0, {}, -1, {}, false, {}, {}},
    {"Gain", kDyn, 1, kGain, -1, {}, false, {}, {}},
    {"Stereo Width", kDyn, 2, kStereoWidth, -1, {}, false, {}, {}},
    {"Parametric EQ", kEQ, 6, kParametricEQ, -1, {}, false, kMapParametricEQ, kFixParametricEQ},
    {"DJ EQ", kEQ, 4, kDJEQ, -1, {}, false, kMapDJEQ, kFixDJEQ},
    {"Vari-EQ", kEQ, 4, kVariEQ, 0, kVariEQModes, false, {}, {}},
    {"Hi-Lo Balance", kEQ, 2, kHiLoBalance, -1, {}, false, {}, kFixWetMix2},
    {"Enhancer", kEQ, 3, kEnhancer, 1, kEnhancerModes, false, {}, kFixWetMix3},
    {"Channel Compressor", kDyn, 5, kChannelCompressor, 3, kRatios, false, kMapChannelCompressor,
     kFixChannelCompressor},
    {"Bus Compressor", kDyn, 6, kBusCompressor, -1, {}, false, kMapBusCompressor, kFixBusCompressor},
    {"VCA Compressor", kDyn, 6, kVCACompressor, -1, {}, false, kMapVCACompressor, kFixVCACompressor},
    {"Noise Gate", kDyn, 6, kNoiseGate, -1, {}, false, {}, kFixNoiseGate},
    {"Envelope Shaper", kDyn, 5, kEnvelopeShaper, -1, {}, false, Map(kMapShiftedByOne).first(5), kFixWetMix0},
    {"Drum Dynamics", kDyn, 4, kDrumDynamics, -1, {}, false, {}, {}},
    {"Limiter", kDyn, 3, kLimiter, -1, {}, false, Map(kMapShiftedByOne).first(3), kFixWetMix0},
    {"Delay", kFX, 6, kDelay, -1, {}, true, kMapDelay, kFixDelay},
    {"Flanger", kFX, 6, kFlanger, -1, {}, true, {}, kFixFlanger},
    {"Chorus", kFX, 3, kChorus, -1, {}, true, {}, kFixWetMix3},
    {"Phaser", kFX, 6, kPhaser, 1, kPhaserModes, true, {}, kFixPhaser},
    {"Distortion", kDist, 6, kDistortion, 0, kDistortionModes, false, kMapDistortion, kFixDistortion},
    {"Shaped Distortion", kDist, 6, kShapedDistortion, 0, kCurves, false, kMapShapedDistortion,
     kFixShapedDistortion},
    {"Driver", kDist, 6, kDriver, 0, kCurves, false, kMapDriver, {}},
    {"Maul", kDist, 9, kMaul, 0, kCurves, false, {}, {}},
    {"Bit Crusher", kDist, 6, kBitCrusher, -1, {}, false, kMapBitCrusher, kFixBitCrusher},
    {"Ring Mod", kDist, 3, kRingMod, 1, kRingModTypes, false, {}, kFixWetMix3},
    {"Frequency Shifter", kFX, 2, kFrequencyShifter, -1, {}, false, {}, kFixWetMix2},
    {"Ostra Chorus", kFX, 4, kOstraChorus, 0, kOstraModes, false, kMapOstraChorus, kFixOstraChorus},
    {"PhaseMod Array", kFX, 6, kPhaseModArray, 1, kPhaseModModes, false, kMapPhaseModArray, kFixWetMix0},
    {"Filter", kFilt, 4, kFilter, -1, {}, false, {}, kFixWetMix4},
    {"Modulated Filter", kFilt, 6, kModulatedFilter, 0, kModulatedFilterModes, false, kMapModulatedFilter,
     kFixModulatedFilter},
    {"Comb Filter", kFilt, 4, kModelledFilters, -1, {}, false, {}, {}},
    {"Three Oh! Three Filter", kFilt, 4, kModelledFilters, 1, kModeList1, false, {}, kFixModelledFilters},
    {"Hoover Filter", kFilt, 4, kModelledFilters, 1, kModeList2, false, {}, kFixModelledFilters},
    {"Grandad Filter", kFilt, 4, kModelledFilters, 1, kModeList3, false, {}, kFixGrandadFilter},
    {"Little Fatty Filter", kFilt, 4, kModelledFilters, 1, kLittleFattyModes, false, {}, kFixModelledFilters},
    {"Child Genius Filter", kFilt, 4, kModelledFilters, 1, kModeList2, false, {}, kFixModelledFilters},
    {"Japan Filter", kFilt, 4, kModelledFilters, 1, kModeList4, false, {}, kFixJapanFilter},
    {"Classic Vexo Filter", kFilt, 3, kVexoFilter, -1, {}, false, {}, {}},
    {"Audio Freezer", kFX, 6, kAudioFreezer, -1, {}, true, kMapAudioFreezer, kFixAudioFreezer},
    {"Daviruz Hall", kVerb, 6, kKitReverbs, -1, {}, true, kMapKitReverbs, kFixKitReverbs},
    {"Daviruz Plate", kVerb, 5, kKitReverbs, -1, {}, true, kMapKitReverbs, kFixKitReverbs},
    {"Daviruz Room", kVerb, 5, kKitReverbs, -1, {}, true, kMapKitReverbs, kFixKitReverbs},
    {"Daviruz Inverse", kVerb, 3, kKitReverbs, -1, {}, true, kMapKitReverbs, kFixKitReverbs},
    {"Tin Can Verb", kVerb, 5, kTinCanVerb, -1, {}, true, {}, kFixTinCanVerb},
    {"Vendrasil Reverb", kVerb, 6, kVendrasilReverb, -1, {}, true, kMapVendrasilReverb, kFixVendrasilReverb},
    {"Bloom", kFX, 8, kBloom, 0, kBloomModels, true, kMapBloom, kFixBloom},
    {"Dirty DAC", kDist, 2, kDirtyDAC, -1, {}, false, {}, kFixWetMix2},
    {"Analog Ring Mod", kDist, 4, kAnalogRingMod, 0, kCarriers, false, kMapAnalogRingMod, kFixWetMix4},
};

// Indexed by EEffectCategory, so the texts follow the order of that enum.
constexpr const char* kCategoryNames[Effect::kNumberOfCategories] = {"Distortion", "Dynamics", "EQ",
                                                                     "Filters",    "FX",       "Reverbs"};

// Types 1 .. 47; type 0 and anything outside have no entry of their own.
const TypeEntry* Entry(Effect::EEffectType type) noexcept
{
    // Null covers both "no effect" and a value out of range, so the callers below treat the two
    // alike and each choose their own fallback.
    return type >= 1 && type < Effect::kNumberOfEffectTypes ? &kTypes[type] : nullptr;
}

} // namespace

// Reads the table directly instead of through Entry, because type 0 does have a name, "No Effect".
// Only values outside the enum give an empty string.
const char* Effect::EffectTypeToString(EEffectType type) noexcept
{
    return type >= 0 && type < kNumberOfEffectTypes ? kTypes[type].name : "";
}

// Inverse of EffectTypeToString: an exact, case-sensitive comparison with the names in the table.
// Renaming a row therefore means that text holding the old name is no longer recognised and comes
// back as kNoEffect.
Effect::EEffectType Effect::GetEffectTypeForType(const char* text) noexcept
{
    if (!text) return kNoEffect;
    // Row 0 can be left out, because "No Effect" matches nothing else and ends in the same
    // kNoEffect as an unknown text.
    for (int type = 1; type < kNumberOfEffectTypes; ++type)
        if (std::strcmp(kTypes[type].name, text) == 0) return static_cast<EEffectType>(type);
    return kNoEffect;
}

Effect::EEffectType Effect::GetEffectTypeForType(const VFoundation::SString& text) noexcept
{
    return GetEffectTypeForType(text.CString());
}

const char* Effect::EffectCategoryToString(EEffectCategory category) noexcept
{
    return category >= 0 && category < kNumberOfCategories ? kCategoryNames[category] : "";
}

// The fallback kCategoryFX is also what row 0 holds, so "no effect" gets the category written in
// its row.
Effect::EEffectCategory Effect::GetCategoryForEffect(EEffectType type) noexcept
{
    const TypeEntry* entry = Entry(type);
    return entry ? entry->category : kCategoryFX;
}

int Effect::GetNumberOfParametersForEffect(EEffectType type) noexcept
{
    const TypeEntry* entry = Entry(type);
    return entry ? entry->count : 0;
}

// The limit is the length of the name list, not the type's count. For Daviruz Inverse, parameter 4
// still gives "Spread" although its count is 3, so code listing parameters should stop at
// GetNumberOfParametersForEffect.
const char* Effect::GetParameterNameForEffect(EEffectType type, int parameter) noexcept
{
    const TypeEntry* entry = Entry(type);
    if (!entry || parameter < 0 || static_cast<size_t>(parameter) >= entry->names.size()) return "";
    return entry->names[static_cast<size_t>(parameter)];
}

// The return value alone says whether this parameter is the option. count is the size of the
// type's option list even when another parameter was asked about: Vari-EQ with parameter 1 returns
// false with count 9. It is 0 for a type without options.
bool Effect::IsParameterAnOption(EEffectType type, int parameter, int& count) noexcept
{
    count = 0;
    const TypeEntry* entry = Entry(type);
    if (!entry || entry->optionParameter < 0) return false;
    count = static_cast<int>(entry->options.size());
    return parameter == entry->optionParameter;
}

std::vector<VFoundation::SString> Effect::GetParameterOptionStrings(EEffectType type, int parameter)
{
    std::vector<VFoundation::SString> texts;
    int count = 0;
    if (!IsParameterAnOption(type, parameter, count)) return texts;
    texts.reserve(static_cast<size_t>(count));
    // Entry cannot be null here, because IsParameterAnOption returns true only when it found a
    // row.
    for (const char* text : Entry(type)->options) texts.emplace_back(text);
    return texts;
}

bool Effect::HasInputTrim(EEffectType type) noexcept
{
    const TypeEntry* entry = Entry(type);
    return entry && entry->trim;
}

// Translates a parameter number into the control input it drives. Bus Compressor parameter 5 gives
// 9 by its map; Flanger has no map, so 5 stays 5. Negative numbers, numbers past the map and types
// without a row also come back unchanged, so the result is not proof of a valid input.
int Effect::GetEffectParameterIndexFromLayerParameterIndex(EEffectType type, int parameter) noexcept
{
    const TypeEntry* entry = Entry(type);
    if (!entry || parameter < 0 || static_cast<size_t>(parameter) >= entry->map.size()) return parameter;
    return entry->map[static_cast<size_t>(parameter)];
}

// The array belongs to the constant tables, so the caller neither frees nor changes it. Loop by
// count rather than testing the pointer.
const EffectCatalogue::FixedSetting* EffectCatalogue::GetFixedSettings(Effect::EEffectType type, int& count) noexcept
{
    const TypeEntry* entry = Entry(type);
    count = entry ? static_cast<int>(entry->settings.size()) : 0;
    return entry ? entry->settings.data() : nullptr;
}
