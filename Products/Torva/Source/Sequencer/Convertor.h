#pragma once
// Conversions between normalised step and parameter values and the
// quantities they stand for (semitones, octaves, velocity, repeats, forced
// layers, pre-delay), a track's per-item randomisation, the editors'
// compress and expand, and a few shared helpers. Stateless apart from the
// random draws; everything but ConvertNormalisedGraphValueToRandomisedVariant
// may run on the audio thread.

class Step;
class Track;

class Convertor
{
public:
    // The normalised gain of 0 dB: the cube root of one half.
    static constexpr float kConvertorGainBase = 0.7937005f;
    // Defines::kMaxPitch - Defines::kMinPitch.
    static const double kMinMaxPitchDif;
    // Pre-delay texts in milliseconds (true) or note lengths; the setting
    // "PreDelayInMsec", read once at start-up. Editor thread.
    static bool kConvertorPreDelayIsInMsec;

    // -12 .. 12 semitones from 24 v; with wholeSemitones, 24 v is rounded to
    // the nearest integer first (halves away from zero). Audio thread.
    static double ConvertNormalisedValueToPitch(float value, bool wholeSemitones) noexcept;
    // (p + 12) / 24. Audio thread.
    static float ConvertPitchToNormalisedValue(double semitones) noexcept;
    // 2 v - 1: the fine-tune offset as a fraction of its range. Audio thread.
    static double ConvertNormalisedValueToPitchInCents(float value) noexcept;
    // -4 .. 4 octaves from 8 v; with wholeOctaves, floored. Audio thread.
    static double ConvertNormalisedValueToOctave(float value, bool wholeOctaves) noexcept;
    // (o + 4) / 8. Audio thread.
    static float ConvertOctaveToNormalisedValue(float octaves) noexcept;
    // 127 v to the nearest whole value (so v / 127 gives v back); 0 for values
    // below half a step. Audio thread.
    static unsigned ConvertNormalisedValueToVelocity(float value) noexcept;
    // velocity / 127 in single precision. Audio thread.
    static float ConvertVelocityToNormalisedValue(unsigned velocity) noexcept;
    // floor(7 v + 1): 1 .. 8. Audio thread.
    static int ConvertNormalisedValueToRepeats(float value) noexcept;
    // The value that forces layer i (0 .. 7): floor(8 v) is then i + 1.
    static float ConvertLayerIndexNormalisedValue(int layerIndex) noexcept;
    // floor(8 v): 0 for no forced layer, otherwise the layer index + 1. Audio thread.
    static int ConvertNormalisedValueToForcedLayer(float value) noexcept;
    // 1000 v^3 truncated. Audio thread.
    static int ConvertNormalisedValueToPreDelayInMsec(float value) noexcept;
    // 2 g^3. Audio thread.
    static float ConvertGainToAmpScaling(float gain) noexcept;

    // Moves value towards 1 for m above 0.5, towards 0 below; clamped. Audio thread.
    static float ModulateValuePosNeg(float value, float modulation) noexcept;
    // The cutoff moved by velocity times the bipolar amount; clamped. Audio thread.
    static float ConvertFilterCutoffUsingVelocity(float cutoff, float amount, float velocity) noexcept;
    // A mode of the layer's filter algorithm from the step's Filter Type, or
    // the layer's own mode for the low end of the range. Audio thread.
    static float ConvertFilterTypeFromStepValue(float stepValue, float algorithm, float mode) noexcept;

    // Randomisation of a graph value by an amount (0.5 none): q = round(100
    // amount); q = 50 changes nothing, otherwise the value moves up (q > 50)
    // or down by r |0.02 q - 1|, clamped. The editor's form draws r from the
    // process's rand(): editor thread.
    static float ConvertNormalisedGraphValueToRandomisedVariant(float value, float amount);
    // 0.5 without a step, the step's value without a track; r fresh from a
    // lock-free generator. The flag is not used. Audio thread.
    static float ConvertGraphValueToSynthesisVariant(const Step* step, const Track* track, int item, bool flag) noexcept;
    // r is randomValues' own value of the item, drawn when the voice started;
    // the step's value when the track or the draws are missing. Audio thread.
    static float ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(const Step* step, const Track* track,
                                                                          int item, const Step* randomValues) noexcept;
    // Compress (amount above 0.5) towards target or expand away; clamped. Any thread.
    static float ConvertNormalisedGraphValueToCompressedVariant(float value, float amount, float target) noexcept;
    // The velocity a pad stands for: 16 to a bank when visiblePads is 0 .. 3,
    // otherwise 64. Any thread.
    static unsigned ConvertPadToVelocity(unsigned pad, unsigned visiblePads) noexcept;

    // Reseeds the generator behind the audio thread's fresh draws from the
    // process seed source (a fixed base seed makes them repeatable). Start-up
    // and tests.
    static void SeedRandomSource() noexcept;
    // The rule itself with a given r in 0 .. 1. Any thread.
    static float Randomise(float value, float amount, float r) noexcept;
};
