#pragma once
// Conversions between normalised step and parameter values and the
// quantities they stand for (semitones, octaves, forced layers). Stateless;
// any thread, the audio thread included.

class Convertor
{
public:
    // The normalised gain of 0 dB: the cube root of one half.
    static constexpr float kConvertorGainBase = 0.7937005f;

    // -12 .. 12 semitones from 24 v; with wholeSemitones, 24 v is rounded to
    // the nearest integer first (halves away from zero).
    static double ConvertNormalisedValueToPitch(float value, bool wholeSemitones) noexcept;
    // (p + 12) / 24.
    static float ConvertPitchToNormalisedValue(double semitones) noexcept;
    // -4 .. 4 octaves from 8 v; with wholeOctaves, floored.
    static double ConvertNormalisedValueToOctave(float value, bool wholeOctaves) noexcept;
    // (o + 4) / 8.
    static float ConvertOctaveToNormalisedValue(float octaves) noexcept;
    // The value that forces layer i (0 .. 7): floor(8 v) is then i + 1.
    static float ConvertLayerIndexNormalisedValue(int layerIndex) noexcept;
    // floor(8 v): 0 for no forced layer, otherwise the layer index + 1.
    static int ConvertNormalisedValueToForcedLayer(float value) noexcept;
};
