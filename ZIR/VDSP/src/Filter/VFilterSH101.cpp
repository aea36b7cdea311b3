/*
 * Filters one mono block per call and, separately, draws the filter's linear response for an
 * editor. ProcessBuffer reads the controls once, starts the resonance and cutoff ramps, copies the
 * voice's state into locals, runs the samples and stores the state back. Within a sample the order
 * matters: each stage needs its predecessor's new and previous values, while the feedback uses the
 * last stage as the sample before left it. The drawing code shares the mode table and the ports
 * with the audio path, but none of the filter's state.
 */
#include "VFilterSH101.h"

#include "VAmpS.h"

#include <algorithm>
#include <complex>

namespace VDSP {

using namespace ModelledFilter;

V_IMPLEMENT_CLASS(VFilterSH101, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFilterSH101::ConvertMode, VConvertEnum, "VFilterSH101::ConvertMode")

VFilterSH101::ConvertMode* VFilterSH101::ConvertMode::s_ConvertMode = nullptr;

VFilterSH101::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    for (const char* name : sc_modeNames22) AppendItem(name);
}

VFilterSH101::ConvertMode::~ConvertMode() = default;

VFilterSH101::ConvertMode* VFilterSH101::ConvertMode::GetConvertor() { return MakeClassWideConvertor(s_ConvertMode); }

void VFilterSH101::InitializePorts()
{
    VDSPNode::InitializePorts();
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", "-6dB", "-00dB", "24dB", sc_amp_log.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 1, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kPitch,
            MakeRef<VDSPPortControlIn>("Pitch", "0 st", "-72 st", "+72 st", sc_pitch_relative.get(), nullptr, false));
    AddPort(kRes, MakeRef<VDSPPortControlIn>("Res", 0.5f, 0.0f, 1.3f, sc_percentage.get(), nullptr, false));
    AddPort(kFmDepth, MakeRef<VDSPPortControlIn>("FmDepth", 0.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("ModIn", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

bool VFilterSH101::GetDisplayVisualisation(VArray2<float>& out)
{
    const int N = out.Columns();
    // Rejects arrays without two rows or any column, and nodes whose ports up to kRes do not exist
    // yet; the array is then left untouched.
    if (out.Rows() < 2 || N <= 0 || GetControlInCount() <= kRes) return false;
    VDSPVoice* voice = GetVoiceCount() > 0 ? GetVoice(0) : nullptr;
    auto value = [&](int port) {
        return voice && voice->GetControlInPtr(port) ? *voice->GetControlInPtr(port) : GetControlIn(port)->GetValue();
    };
    const float* row = sc_modeTable22[ModeIndex(value(kMode), kModes22)];
    const double c[5] = {row[0], row[1], row[2], row[3], row[4]};
    const double kd = std::clamp(4.0 * value(kRes), 0.0, 32.0);
    // Pitch counts octaves. There is no stream record here, so the curve assumes a tuning of 440
    // where the voice uses the stream's own.
    const double wc = 2.0 * M_PI * 440.0 * std::exp2(static_cast<double>(value(kPitch)));
    for (int t = 0; t < N; ++t)
    {
        const double x = static_cast<double>(t) / N;
        const double ft = 20.0 * std::pow(10.0, 3.0 * x);
        const std::complex<double> P = 1.0 / std::complex<double>(1.0, ft * 2.0 * M_PI / wc);
        const std::complex<double> P2 = P * P, P4 = P2 * P2;
        // The ladder's loop solved without its limiters: the input tap is x / (1 + kd * P^4), and
        // each further tap multiplies it by P. At Res 0.5, kd is 2, so a row taking only the
        // fourth tap gives 1/3 far below cutoff. Drive, noise and wet mix do not enter.
        const std::complex<double> H = (c[0] + c[1] * P + c[2] * P2 + c[3] * P2 * P + c[4] * P4) / (1.0 + kd * P4);
        const double Y = 20.0 * std::log10(std::norm(H));
        out(0, t) = static_cast<float>(x);
        // The clamp also catches the minus infinity of a zero response. A level of 0 lands at 80 /
        // 120, about 0.67, and strong peaks may exceed 1.
        out(1, t) = static_cast<float>((std::clamp(Y, -100.0, 60.0) + 80.0) / 120.0);
    }
    return true;
}

void VFilterSH101::Voice::PrepareStream(SongInfo*) { Reset(); }

void VFilterSH101::Voice::Reset() noexcept
{
    m_k = m_w = Ramp();
    m_dIn = m_dOut = m_u = m_uPrev = 0.0f;
    for (float& s : m_s) s = 0.0f;
}

void VFilterSH101::Voice::SetModeSh101(float* c, int index) noexcept { SetModeRow(c, sc_modeTable22, kModes22, index); }

void VFilterSH101::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float* in = GetAudioInPtr(0);
    float* out = GetAudioOutPtr(0);
    if (!info || !in || !out) return;
    const int n = info->overBlockLength;
    if (n <= 0) return;
    m_kdc = info->smoothingCoeff[2];
    const float wet = Clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    const float G = AmpLogGain(*GetControlInPtr(kDrive));
    SetModeSh101(m_c, ModeIndex(*GetControlInPtr(kMode), kModes22));
    const float fmScale = FmScale(*GetControlInPtr(kFmDepth), info->invOverSampleRate);

    float noiseAmount = 0.0f;
    const float* amounts = info->voiceValues[kNoiseAmountArray];
    const int index = GetVoiceIndex();
    if (amounts && index >= 0 && index < info->maxVoiceCount)
    {
        const float v = amounts[index] > 0.0f ? amounts[index] : 0.0f;
        // Cubed for fine control near zero, at the working scale of 32: v = 0.5 gives 4. With no
        // amounts array, an index out of range or a negative amount, the noise stays at zero.
        noiseAmount = 32.0f * v * v * v;
    }
    const float* noise = info->auxBuffer;

    // Nudges the memories by an offset whose sign flips after each processed block, so the nudges
    // cancel instead of building up a constant.
    for (float& s : m_s) s -= m_antiDenormal;
    m_dIn -= m_antiDenormal;
    m_dOut -= m_antiDenormal;
    m_antiDenormal = -m_antiDenormal;

    const float invN = info->invOverBlockLength;
    m_k.Start(Clamp(4.03f * *GetControlInPtr(kRes), 0.0f, 32.0f), invN);
    const float pitch = Clamp(*GetControlInPtr(kPitch), -12.0f, 12.0f);
    m_w.Start(Clamp(info->tuning * std::exp2(pitch) * info->invOverSampleRate, 0.0f, 1.0f), invN);

    // Lookups of the "_s" tables at z / 32 index the table at z itself.
    const float inv32 = VAnalog::m_invFScale, scale = VAnalog::m_fScale;
    // FmScale yields exactly 0 at depth 0, since 2^-8 equals 1/256, so an unmodulated block skips
    // the input altogether.
    const float* modIn = fmScale != 0.0f ? GetAudioInPtr(1) : nullptr;
    // The generators run on local copies; without the store after the loop each block would repeat
    // the same noise.
    std::uint32_t xA = m_randomA.m_seed, xB = m_randomB.m_seed;
    float s1 = m_s[0], s2 = m_s[1], s3 = m_s[2], s4 = m_s[3], dIn = m_dIn, dOut = m_dOut, uPrev = m_uPrev, u = m_u;
    const float* c = m_c;
    const float kdc = m_kdc;
    for (int i = 0; i < n; ++i)
    {
        const float k = m_k.Advance();
        float w = m_w.Advance();
        float D0 = 0.0f, D1 = 0.0f;
        if (noise)
        {
            const float nA = (NoiseStep(xA) + NoiseStep(xA) + NoiseStep(xA) + NoiseStep(xA)) * 0.25f;
            const float nB = (NoiseStep(xB) + NoiseStep(xB) + NoiseStep(xB) + NoiseStep(xB)) * 0.25f;
            // noise[i] is common to both sums, while nA and nB differ, so neighbouring stages get
            // related but not identical noise. D0 goes to the input and stages two and four, D1 to
            // stages one and three.
            D0 = (noise[i] + nA) * noiseAmount;
            D1 = (noise[i] + nB) * noiseAmount;
        }
        if (modIn) w += modIn[i] * fmScale;
        const float E = 1.0f - Pole(w);
        const float g = IntegratorGain(E);
        // Eases the feedback off as E grows: the factor is 1.00175 at E = 0 and about 0.677 at E =
        // 1.
        const float comp = ((-0.22f * E - 0.0408209f) * E - 0.0635353f) * E + 1.00175f;
        // dIn is a slow running mean of the driven input, so h has its constant part removed.
        const float h = scale * G * in[i] - dIn + D0;
        dIn += kdc * h;
        u = h - VAnalog::Lookup(VAnalog::ms_diodelim_s_tab, k * comp * s4 * inv32);
        // The old values are saved because each stage overwrites its own before the next one reads
        // it. The weights 0.74 and 0.26 add up to 1, so blending new and old input leaves a steady
        // level unchanged.
        const float s1old = s1, s2old = s2, s3old = s3;
        s1 += g * VAnalog::Lookup(VAnalog::ms_otalim_s_tab, (0.74f * u + 0.26f * uPrev - s1 + D1) * inv32);
        uPrev = u;
        s2 += g * VAnalog::Lookup(VAnalog::ms_otalim_s_tab, (0.74f * s1 + 0.26f * s1old - s2 + D0) * inv32);
        s3 += g * VAnalog::Lookup(VAnalog::ms_otalim_s_tab, (0.74f * s2 + 0.26f * s2old - s3 + D1) * inv32);
        s4 += g * VAnalog::Lookup(VAnalog::ms_otalim_s_tab, (0.74f * s3 + 0.26f * s3old - s4 + D0) * inv32);
        const float y = c[0] * u + c[1] * s1 + c[2] * s2 + c[3] * s3 + c[4] * s4 - dOut;
        dOut += kdc * y;
        // Brings the filtered part back to signal scale; the dry part is the raw input, without
        // drive or DC removal.
        out[i] = y * inv32 * wet + in[i] * (1.0f - wet);
    }
    m_s[0] = s1, m_s[1] = s2, m_s[2] = s3, m_s[3] = s4;
    m_dIn = dIn, m_dOut = dOut, m_uPrev = uPrev, m_u = u;
    m_randomA.m_seed = xA;
    m_randomB.m_seed = xB;
    m_k.Finish();
    m_w.Finish();
}

} // namespace VDSP
