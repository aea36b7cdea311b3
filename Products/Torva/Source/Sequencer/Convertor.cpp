#include "Convertor.h"

#include "Defines.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMinMaxPitchDif = Defines::kMaxPitch - Defines::kMinPitch;
constexpr double kMinMaxOctaveDif = Defines::kMaxOctave - Defines::kMinOctave;
} // namespace

double Convertor::ConvertNormalisedValueToPitch(float value, bool wholeSemitones) noexcept
{
    double pitch = kMinMaxPitchDif * static_cast<double>(value);
    if (wholeSemitones) pitch = std::round(pitch);
    return pitch + Defines::kMinPitch;
}

float Convertor::ConvertPitchToNormalisedValue(double semitones) noexcept
{
    return static_cast<float>((semitones - Defines::kMinPitch) / kMinMaxPitchDif);
}

double Convertor::ConvertNormalisedValueToOctave(float value, bool wholeOctaves) noexcept
{
    double octave = kMinMaxOctaveDif * static_cast<double>(value) + Defines::kMinOctave;
    return wholeOctaves ? std::floor(octave) : octave;
}

float Convertor::ConvertOctaveToNormalisedValue(float octaves) noexcept
{
    return static_cast<float>((static_cast<double>(octaves) - Defines::kMinOctave) / kMinMaxOctaveDif);
}

float Convertor::ConvertLayerIndexNormalisedValue(int layerIndex) noexcept
{
    return std::min(1.0f, static_cast<float>(layerIndex + 1) * 0.125f + 0.05f);
}

int Convertor::ConvertNormalisedValueToForcedLayer(float value) noexcept
{
    return static_cast<int>(std::floor(8.0f * value));
}
