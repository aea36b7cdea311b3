/*
 * Turns one mono input into a tuned comb by feeding a delay line back into itself through a DC
 * blocker and a soft clipper. PrepareStream sizes the line and derives the rate's coefficients,
 * and has to run before a block can give sound. For each block, Run turns the port values into
 * ramp targets and Frames walks the samples, ramping towards them. The line, the write position
 * and the ramp ends carry over from block to block.
 */
#include "VFilterComb.h"

#include "DSPUtility.h"
#include "SongInfo.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VFilterComb, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFilterComb::ConvertMode, VConvertEnum, "VFilterComb::ConvertMode")

VFilterComb::ConvertMode* VFilterComb::ConvertMode::s_ConvertMode = nullptr;

VFilterComb::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    AppendItem("+ve");
    AppendItem("-ve");
}

VFilterComb::ConvertMode::~ConvertMode() = default;

VFilterComb::ConvertMode* VFilterComb::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

VFilterComb::~VFilterComb() = default;

void VFilterComb::InitializePorts()
{
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", 1.0f, 0.0f, 3.0f, sc_amp.get(), nullptr, false));
    // An enumerated input spans 0..items - 1, so "-ve" starts at 0.5.
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 0.0f, 0.0f, 1.0f, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -4.0f, 6.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kRes, MakeRef<VDSPPortControlIn>("Res", 0.5f, 0.0f, 1.01f, sc_double.get(), nullptr, false));
    AddPort(kPM, MakeRef<VDSPPortControlIn>("PM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kFM, MakeRef<VDSPPortControlIn>("FM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("ModIn", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

void VFilterComb::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    const long wanted = std::lround(std::max(info->maxSampleRate / 20.0f, 2.0f));
    m_line.SetSize(static_cast<std::uint32_t>(wanted));
    m_line.Clear();
    // Two less than the line, so that the longest delay still gives a read position of at least 0
    // in Frames.
    m_maxDelay = m_line.Size() >= 2 ? static_cast<float>(m_line.Size() - 2) : 0.0f;
    // A new line may be shorter than the old one, so the kept write index is wrapped into it.
    m_write &= m_line.Mask();
    const float r = info->overSampleRate;
    // One-pole coefficients are capped at 1, where the state simply follows its input; a rate of 0
    // also gives 1.
    m_delayCoeff = r > 0.0f ? std::min(376.99112f / r, 1.0f) : 1.0f;
    m_dcRateCoeff = r > 0.0f ? std::min(125.66371f / r, 1.0f) : 1.0f;
}

// The write index and the rate's coefficients stay; the next block ramps from these neutral values
// to its own targets.
void VFilterComb::Voice::Reset() noexcept
{
    m_line.Clear();
    m_smoothedDelay = 1.0f;
    m_dcState = 0.0f;
    m_qPrev = 0.0f;
    m_rampDelay = 1.0f;
    m_rampFeedback = 0.0f;
    m_rampDirect = 1.0f;
    m_rampDelayed = 1.0f;
}

void VFilterComb::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    Run(GetAudioInPtr(0), GetAudioInPtr(1), GetAudioOutPtr(0), info->overBlockLength, *info);
}

void VFilterComb::Voice::Run(const float* in, const float* mod, float* out, int n, const SongInfo& info) noexcept
{
    if (n < 1) return;
    // Without a line or an input the block is silent and the ramps and filter states stay as they
    // were.
    if (!m_line.Data() || !in)
    {
        std::fill(out, out + n, 0.0f);
        return;
    }
    const float drive = *GetControlInPtr(kDrive);
    const float mode = std::min(std::max(*GetControlInPtr(kMode), 0.0f), 1.0f);
    const bool negative = std::round(mode) >= 1.0f; // halves away from zero: 0.5 is "-ve"
    const float pitch = *GetControlInPtr(kPitch);
    const float res = std::max(*GetControlInPtr(kRes), 0.0f);
    // Res 0.5 gives 0.256 and the top value 1.01 gives about 1.046. Feedback above 1 cannot run
    // away, because Frames clips what it writes to the line.
    const float fb = res * res * 1.025f;
    const float pm = std::min(std::max(*GetControlInPtr(kPM), 0.0f), 1.0f);
    const float fm = std::min(std::max(*GetControlInPtr(kFM), 0.0f), 1.0f);

    Block b;
    b.gIn = std::max(drive * drive * drive, 0.0f);
    b.kPm = pm * pm * 6.2831855f;
    b.kFm = fm * fm * (6.2831855f * 6.2831855f);

    // About 1 / (1 + fb): the bit-trick reciprocal root refined once, squared.
    const float onePlus = 1.0f + fb;
    const float x = std::fabs(onePlus);
    const float y = DSPUtility::ReciprocalSqrtEstimate(x, 1);
    const float G = std::copysign(y * y, onePlus);

    float* line = m_line.Data();
    // A tiny offset that changes sign from block to block keeps these states from decaying into
    // slow denormal numbers during silence.
    m_smoothedDelay -= m_antiDenormal;
    line[m_write] -= m_antiDenormal;
    m_dcState -= m_antiDenormal;
    m_antiDenormal = -m_antiDenormal;

    const float r = info.overSampleRate;
    // The period in samples, halved by each unit of pitch: a rate of 48000, a tuning of 440 and
    // pitch 0 give about 109.1.
    const float period = r * std::exp2(-pitch) * info.invTuning;
    // An inverting loop repeats only after two trips, so half the delay keeps the same pitch: 54.5
    // samples for a period of 109.1.
    b.targetDelay = negative ? 0.5f * period : period;
    b.targetFeedback = negative ? -fb : fb;
    // Both levels fall as feedback rises. Res 0.5 gives G of about 0.796, so the direct part is
    // 0.317 and the delayed part 0.398.
    b.targetDirect = G * G * 0.5f;
    b.targetDelayed = negative ? -0.5f * G : 0.5f * G;
    const float invN = 1.0f / static_cast<float>(n);
    b.dDelay = (b.targetDelay - m_rampDelay) * invN;
    b.dFeedback = (b.targetFeedback - m_rampFeedback) * invN;
    b.dDirect = (b.targetDirect - m_rampDirect) * invN;
    b.dDelayed = (b.targetDelayed - m_rampDelayed) * invN;

    const bool modulated = std::fabs(b.kPm) + std::fabs(b.kFm) >= 1e-6f && mod;
    b.c = m_dcRateCoeff;
    // Here the DC blocker follows the pitch, with a quarter of the reciprocal period as its
    // coefficient; other cases use the fixed rate coefficient.
    if (!negative && !modulated) b.c = std::min(std::exp2(pitch - 2.0f) * info.tuning / r, 0.25f);
    m_dcCoeff = b.c;

    // The polarity lives in the ramp targets, so only modulation picks a loop.
    if (modulated)
        Frames<true>(in, mod, out, n, b);
    else
        Frames<false>(in, mod, out, n, b);
}

// Each sample is read from the line before the new one is written, so the loop always feeds on
// earlier output.
template <bool kModulated>
void VFilterComb::Voice::Frames(const float* in, const float* mod, float* out, int n, const Block& b) noexcept
{
    float* line = m_line.Data();
    const std::uint32_t mask = m_line.Mask();
    const float maxDelay = m_maxDelay;
    const float size = m_line.SizeAsFloat();
    const float cd = m_delayCoeff, c = b.c;
    float rd = m_rampDelay, rf = m_rampFeedback, r0 = m_rampDirect, r1 = m_rampDelayed;
    float ds = m_smoothedDelay, s = m_dcState, qPrev = m_qPrev;
    std::uint32_t w = m_write;
    for (int i = 0; i < n; ++i)
    {
        rd += b.dDelay;
        rf += b.dFeedback;
        r0 += b.dDirect;
        r1 += b.dDelayed;
        // A one-pole follows the linear ramp, so the delay still glides after the block's target
        // is reached; its state is therefore stored separately from the ramp.
        ds += (rd - ds) * cd;
        float d = ds;
        if constexpr (kModulated)
        {
            const float m = mod[i];
            const float q = m * b.kPm;
            // Frequency modulation scales the delay, while phase modulation adds only the change
            // of q since the last sample.
            d = ds * (1.0f + b.kFm * m) + (q - qPrev);
            qPrev = q;
        }
        w = (w + 1) & mask;
        const float x = std::min(std::max(in[i] * b.gIn, -2.0f), 2.0f);
        // One line length ahead keeps the position positive; the mask takes it off.
        const float p = static_cast<float>(w) + size - std::min(std::max(d, 0.0f), maxDelay) - 2.0f;
        const float y = Lagrange(line, mask, p);
        // Only the feedback path loses its DC; the output below takes y itself.
        const float e = y - s;
        s += c * e;
        // The direct tap sits two slots back, exactly where a delay of 0 would read, so y lags it
        // by d samples.
        out[i] = r1 * y + r0 * line[(w - 2) & mask];
        // With x held to -2..2 this reaches 1 at x = 2 with zero slope, so the clamp leaves no
        // corner; x = 1 gives 0.8125.
        const float shaped = ((std::fabs(x) * 0.0625f - 0.25f) * x * x + 1.0f) * x;
        const float v = std::min(std::max(e * rf + shaped, -1.5f), 1.5f);
        // The cubic also goes flat at its clamp: v = 1.5 gives 1.5 - 0.5 = 1, so entries stay
        // within about -1..1.
        line[w] = v - 0.14814815f * v * v * v;
    }
    // Land exactly on the targets whatever the rounding of the steps.
    m_rampDelay = b.targetDelay;
    m_rampFeedback = b.targetFeedback;
    m_rampDirect = b.targetDirect;
    m_rampDelayed = b.targetDelayed;
    m_smoothedDelay = ds;
    m_dcState = s;
    m_qPrev = qPrev;
    m_write = w;
}

} // namespace VDSP
