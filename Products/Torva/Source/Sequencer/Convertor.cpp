/*
 * Converts between normalised control values and musical quantities, and bends such values by
 * modulation, randomisation or compression. The amounts that bend a value are centred: one half
 * changes nothing, and the two sides work in opposite directions. Step values reach the synthesis
 * either with a random number drawn on the spot or with one taken from a prepared step, and both
 * ways end in Randomise. Some conversions clamp their input and others let values outside 0 to 1
 * through, so check before relying on a range.
 */
#include "Convertor.h"

#include "DSPUtility.h"
#include "Defines.h"
#include "Step.h"
#include "TorvaMathTools.h"
#include "Track.h"
#include "VRandom.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
constexpr double kMinMaxOctaveDif = Defines::kMaxOctave - Defines::kMinOctave;
constexpr float kNeutralTolerance = 1e-6f;

float Unit(float value) noexcept
{
    return std::clamp(value, 0.0f, 1.0f);
}

std::uint32_t s_processSeed = 0;

float StepValue(const Step& step, int item) noexcept
{
    return step.GetGraphStatus(static_cast<Step::StepGraphItems>(item));
}
} // namespace

const double Convertor::kMinMaxPitchDif = Defines::kMaxPitch - Defines::kMinPitch;
bool Convertor::kConvertorPreDelayIsInMsec = true;

double Convertor::ConvertNormalisedValueToPitch(float value, bool wholeSemitones) noexcept
{
    double pitch = kMinMaxPitchDif * static_cast<double>(value);
    // Rounded before the minimum is added, so whole semitones are counted from kMinPitch.
    if (wholeSemitones) pitch = std::round(pitch);
    return pitch + Defines::kMinPitch;
}

float Convertor::ConvertPitchToNormalisedValue(double semitones) noexcept
{
    return static_cast<float>((semitones - Defines::kMinPitch) / kMinMaxPitchDif);
}

double Convertor::ConvertNormalisedValueToPitchInCents(float value) noexcept
{
    // Centred on zero: 0 gives -1, 0.5 gives 0 and 0.75 gives 0.5.
    return 2.0 * static_cast<double>(value) - 1.0;
}

double Convertor::ConvertNormalisedValueToOctave(float value, bool wholeOctaves) noexcept
{
    double octave = kMinMaxOctaveDif * static_cast<double>(value) + Defines::kMinOctave;
    // Rounds down where the pitch conversion rounds to nearest: 1.9 becomes 1 and -0.1 becomes -1.
    return wholeOctaves ? std::floor(octave) : octave;
}

float Convertor::ConvertOctaveToNormalisedValue(float octaves) noexcept
{
    return static_cast<float>((static_cast<double>(octaves) - Defines::kMinOctave) / kMinMaxOctaveDif);
}

unsigned Convertor::ConvertNormalisedValueToVelocity(float value) noexcept
{
    // The half step before truncating: a velocity stored as v / 127 in single
    // precision lies just below v, and must play as v.
    const float velocity = value * 127.0f + 0.5f;
    // Negative input and NaN fail the comparison and give 0. The upper bound is the largest float
    // below 2^32, which keeps the cast defined; input above 1 is not held to 127, so 2.0 gives
    // 254.
    return velocity >= 1.0f ? static_cast<unsigned>(std::min(velocity, 4294967040.0f)) : 0u;
}

float Convertor::ConvertVelocityToNormalisedValue(unsigned velocity) noexcept
{
    return static_cast<float>(velocity) * 0.007874016f;
}

int Convertor::ConvertNormalisedValueToRepeats(float value) noexcept
{
    // Gives 1 to 8: 0.5 becomes 4.5 and so 4, while 8 is reached only at the very top.
    return static_cast<int>(std::floor(7.0f * Unit(value) + 1.0f));
}

float Convertor::ConvertLayerIndexNormalisedValue(int layerIndex) noexcept
{
    // The extra 0.05 lifts the value clear of the edge where ConvertNormalisedValueToForcedLayer
    // rounds down. Index 3 gives 0.55, which reads back as 4, one above the index; index 7 would
    // give 1.05 and is capped at 1.
    return std::min(1.0f, static_cast<float>(layerIndex + 1) * 0.125f + 0.05f);
}

int Convertor::ConvertNormalisedValueToForcedLayer(float value) noexcept
{
    // Gives 0 to 8, with 0 for anything below 0.125.
    return static_cast<int>(std::floor(8.0f * Unit(value)));
}

int Convertor::ConvertNormalisedValueToPreDelayInMsec(float value) noexcept
{
    const float v = Unit(value);
    // The cube gives short times more of the range: 0.25 gives 15 ms, 0.5 gives 125 and 1 gives
    // 1000.
    return static_cast<int>(1000.0f * v * v * v);
}

float Convertor::ConvertGainToAmpScaling(float gain) noexcept
{
    return VDSP::DSPUtility::ConvertGainToAmpScaling(gain);
}

float Convertor::ModulateValuePosNeg(float value, float modulation) noexcept
{
    const float depth = 2.0f * modulation - 1.0f;
    // Moves by a share of the room left towards 1, or towards 0 in the branch below. A value of
    // 0.4 becomes 0.7 at modulation 0.75 and 0.2 at 0.25.
    if (modulation > 0.5f) value += depth * (1.0f - value);
    else if (modulation < 0.5f) value -= std::fabs(depth) * value;
    return Unit(value);
}

float Convertor::ConvertFilterCutoffUsingVelocity(float cutoff, float amount, float velocity) noexcept
{
    if (std::fabs(amount - 0.5f) < kNeutralTolerance) return Unit(cutoff);
    const float depth = 2.0f * amount - 1.0f;
    if (amount > 0.5f) return Unit(cutoff + (1.0f - cutoff) * velocity * depth);
    // The depth is negative here, so the sum lowers the cutoff: 0.6 with amount 0.25 and velocity
    // 0.5 gives 0.45.
    return Unit(cutoff + velocity * cutoff * depth);
}

float Convertor::ConvertFilterTypeFromStepValue(float stepValue, float algorithm, float mode) noexcept
{
    static constexpr int kHighestMode[] = {21, 9, 3, 2};
    const long number = std::lround(3.0f * algorithm);
    const int d = number >= 0 && number <= 3 ? kHighestMode[number] : 0;
    // Without modes to choose from the layer keeps its own.
    if (d == 0) return mode;
    // Slot 0 keeps the layer's mode and the others spread over 0 to 1. With d = 2, a step value of
    // 0.2 gives slot 0, 0.5 gives slot 1 and so 0, and 1 gives slot 3 and so 1.
    const int n = static_cast<int>(static_cast<float>(1 + d) * Unit(stepValue));
    return n == 0 ? mode : static_cast<float>(n - 1) / static_cast<float>(d);
}

float Convertor::Randomise(float value, float amount, float r) noexcept
{
    // The usual case, no randomisation, before the rounding below says so.
    if (amount == Track::kNoRandomisation) return value;
    // Amounts count in whole percent, so 0.502 becomes 50 and leaves the value alone.
    const float q = std::round(100.0f * amount);
    if (!(std::fabs(0.01f * q - 0.5f) >= kNeutralTolerance)) return value; // q = 50, or no amount at all
    const float c = 0.02f * q - 1.0f;
    if (std::fabs(c) < kNeutralTolerance) return value;
    // The side of one half sets the direction and r the distance: with value 0.4 and r 0.6, amount
    // 0.75 gives 0.7 and amount 0.25 gives 0.1.
    const float moved = c > 0.0f ? std::max(0.0f, value + r * std::fabs(c)) : std::max(0.0f, value - r * std::fabs(c));
    return std::min(moved, 1.0f);
}

float Convertor::ConvertNormalisedGraphValueToRandomisedVariant(float value, float amount)
{
    return Randomise(value, amount, TorvaMathTools::GetRandomNumber());
}

float Convertor::ConvertGraphValueToSynthesisVariant(const Step* step, const Track* track, int item, bool) noexcept
{
    if (!step) return 0.5f;
    const float value = StepValue(*step, item);
    if (!track) return value;
    // The number is drawn even when the amount is neutral, and two calls for the same step can
    // differ.
    return Randomise(value, track->GetRandomisationAmount(static_cast<Step::StepGraphItems>(item)), TorvaMathTools::GetAudioThreadRandomNumber());
}

float Convertor::ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(const Step* step, const Track* track,
                                                                          int item, const Step* randomValues) noexcept
{
    if (!step) return 0.5f;
    const float value = StepValue(*step, item);
    if (!track || !randomValues) return value;
    // The prepared step serves as a table of random numbers, read under the same item, so repeated
    // calls with unchanged arguments agree.
    return Randomise(value, track->GetRandomisationAmount(static_cast<Step::StepGraphItems>(item)),
                     StepValue(*randomValues, item));
}

float Convertor::ConvertNormalisedGraphValueToCompressedVariant(float value, float amount, float target) noexcept
{
    if (std::fabs(amount - 0.5f) < kNeutralTolerance) return value;
    if (amount > 0.5f) return Unit(value + (target - value) * (2.0f * amount - 1.0f));
    const float o = 1.0f - 2.0f * amount;
    // Below one half the value moves towards the target's mirror, 1 - target: 0.2 with target 0.6
    // and amount 0.25 gives 0.3. A target of one half is its own mirror, so the line below pushes
    // away from it instead, and 0.2 becomes 0.05.
    if (std::fabs(target - 0.5f) >= kNeutralTolerance) return Unit(value + (1.0f - value - target) * o);
    return Unit(value + (value - target) * o);
}

unsigned Convertor::ConvertPadToVelocity(unsigned pad, unsigned visiblePads) noexcept
{
    // Sixteen steps that repeat: pad 0 gives 7, pad 15 gives 127 and pad 16 gives 7 again. The
    // finer scale below does not wrap and stays within 127 only up to pad 63.
    if (visiblePads <= 3) return static_cast<unsigned>(std::floor(static_cast<float>(pad % 16 + 1) / 16.0f * 127.0f));
    return static_cast<unsigned>(std::floor(static_cast<float>(pad + 1) / 64.0f * 127.0f));
}

void Convertor::SeedRandomSource() noexcept
{
    // Seeds the sequence that ConvertGraphValueToSynthesisVariant draws from.
    TorvaMathTools::SeedAudioThreadRandomNumbers(VFoundation::VSeedSource::Draw(s_processSeed));
}
