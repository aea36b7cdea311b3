/*
 * Combines two 0..1 inputs into one value, mostly by recentring them to -1..1, applying the
 * operator and mapping the result back. The block form calls the single-value form once and fills
 * the block with its clamped result. A few operators keep state between calls, which Reset partly
 * clears.
 */
#include "MathModulator.h"

#include "EnumNames.h"

#include <algorithm>
#include <cmath>

namespace {

// Single-precision constants the operators were tuned with: 1 - 17 * 2^-24
// keeps the divisors off zero, 2 + 2^-20 likewise.
constexpr float kDivisorOffset = 0.99999899f;
constexpr float kTwoPlus = 2.0000010f;
constexpr float kTwoPi = 6.2831855f;

const EnumNames& OperatorNames()
{
    // The order must match MathOperator, because names are looked up by the operator's number.
    static const EnumNames names(
        "Sum, Subtract, Multiply, Scale, Divide, SumDiv2, ADiv2PlusB, ADiv4PlusBDiv2, APlus2BDiv3, MinusAMultB, "
        "AMulti10PowB, AbsAPlusB, AbsAMinusB, Minimum, Maximum, Quantize, BDivOneMinusA, APlusBPower2, SinAPlusB, "
        "SinAMinusB, SinAMultiplyB, SinADivideB, CosAPlusB, CosAMinusB, CosAMultiplyB, CosADivideB, AAndB, AOrB, "
        "AXOrB, FlipFlop, Invert, SampleAOnB, SampleAOnNotB, TrackAWhileB, TrackAWhileNotB");
    return names;
}

[[maybe_unused]] const EnumNames& s_operatorNamesAtStart = OperatorNames();

// Maps -1..1 back to 0..1, so 0 becomes 0.5; larger inputs leave that range.
float Bipolar(float r) noexcept { return (r + 1.0f) * 0.5f; }
float Truth(bool on) noexcept { return on ? 1.0f : -1.0f; }

} // namespace

float MathModulator::Process(float A, float B, int op) noexcept
{
    const float a = 2.0f * A - 1.0f;
    const float b = 2.0f * B - 1.0f;
    // The recentred B again, shifted by about a millionth: at B = 0.5 the divisor is tiny but not
    // 0.
    const float d = 2.0f * B - kDivisorOffset;
    float out = 0.5f;
    switch (op)
    {
    case kSum: out = Bipolar(a + b); break;
    case kSubtract: out = Bipolar(a - b); break;
    // Works on the raw inputs, so 0.5 times 0.5 is 0.25. Scale instead shrinks A around the
    // centre: A = 1 and B = 0.5 give 0.75.
    case kMultiply: out = A * B; break;
    case kScale: out = Bipolar(a * B); break;
    case kDivide: out = Bipolar(a / d); break;
    case kSumDiv2: out = Bipolar((a + b) / 2.0f); break;
    case kADiv2PlusB: out = Bipolar(a / 2.0f + b); break;
    case kADiv4PlusBDiv2: out = Bipolar(a / 4.0f + b / 2.0f); break;
    case kAPlus2BDiv3: out = Bipolar(0.3f * (a + 2.0f * b)); break;
    case kMinusAMultB: out = Bipolar(-(a * b)); break;
    case kAMulti10PowB: out = Bipolar(a * std::pow(10.0f, b)); break;
    case kAbsAPlusB: out = Bipolar(std::fabs(a + b)); break;
    case kAbsAMinusB: out = Bipolar(std::fabs(a - b)); break;
    case kMinimum: out = Bipolar(std::min(a, b)); break;
    case kMaximum: out = Bipolar(std::max(a, b)); break;
    case kQuantize:
    {
        // B sets 2 to 32 levels: at B = 0, A = 0.7 falls to 0.5.
        const float levels = 2.0f + 30.0f * B * B;
        out = std::floor(A * levels) / levels;
        break;
    }
    case kBDivOneMinusA: out = Bipolar(b / (kTwoPlus - 2.0f * A)); break;
    case kAPlusBPower2: out = Bipolar((a + b) * (a + b)); break;
    case kSinAPlusB: out = Bipolar(std::sin(kTwoPi * (a + b))); break;
    case kSinAMinusB: out = Bipolar(std::sin(kTwoPi * (a - b))); break;
    case kSinAMultiplyB: out = Bipolar(std::sin(kTwoPi * a * b)); break;
    case kSinADivideB: out = Bipolar(std::sin(kTwoPi * a / d)); break;
    case kCosAPlusB: out = Bipolar(std::cos(kTwoPi * (a + b))); break;
    case kCosAMinusB: out = Bipolar(std::cos(kTwoPi * (a - b))); break;
    case kCosAMultiplyB: out = Bipolar(std::cos(kTwoPi * a * b)); break;
    case kCosADivideB: out = Bipolar(std::cos(kTwoPi * a / d)); break;
    case kAAndB: out = Bipolar(Truth(a >= 0.0f && b >= 0.0f)); break;
    case kAOrB: out = Bipolar(Truth(a >= 0.0f || b >= 0.0f)); break;
    case kAXOrB: out = Bipolar(Truth((a >= 0.0f) != (b >= 0.0f))); break;
    case kFlipFlop:
        // Only Reset sets the pending flag, so each reset flips the output once. The state shares
        // m_previousB with the edge operators.
        if (m_togglePending)
        {
            m_previousB = 1.0f - m_previousB;
            m_togglePending = false;
        }
        out = m_previousB;
        break;
    case kInvert: out = 1.0f - A; break;
    case kSampleAOnB:
        // Takes A only as B rises through 0.5: a move from 0.4 to 0.6 samples, staying at 0.6
        // holds. The comparison must come before B is stored.
        if (B >= 0.5f && m_previousB < 0.5f) m_held = a;
        m_previousB = B;
        out = Bipolar(m_held);
        break;
    case kSampleAOnNotB:
        if (B < 0.5f && m_previousB >= 0.5f) m_held = a;
        m_previousB = B;
        out = Bipolar(m_held);
        break;
    case kTrackAWhileB:
        if (b >= 0.0f) m_held = a;
        out = Bipolar(m_held);
        break;
    case kTrackAWhileNotB:
        if (b < 0.0f) m_held = a;
        out = Bipolar(m_held);
        break;
    default: break;
    }
    // The mean counts the value before the block form clamps it.
    m_average.Add(out, 1);
    return out;
}

void MathModulator::Process(float* block, int length, float a, float b, int op) noexcept
{
    // The operator runs once a block, so an edge in B counts only if it shows between two blocks.
    const float value = std::clamp(Process(a, b, op), 0.0f, 1.0f);
    for (int i = 0; i < length; ++i) block[i] = value;
}

void MathModulator::Reset() noexcept
{
    // A held 0 is the centre and plays as 0.5. m_previousB stays, since the flip-flop needs its
    // old state to invert.
    m_held = 0.0f;
    m_togglePending = true;
}

const char* MathModulator::ToString(MathOperator op) noexcept
{
    return OperatorNames().ToString(op).c_str();
}
