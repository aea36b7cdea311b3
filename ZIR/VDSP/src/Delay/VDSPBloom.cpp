/*
 * Runs a stereo delay whose colour comes from one of three models sharing a single DelayBuffer
 * owned by the voice. The node builds the ports and the converters between values and text, and
 * ModelOf settles which model a value means for converter and voice alike. PrepareStream has to
 * come first, since it sizes the buffers and hands the line to the models. ProcessBuffer then
 * reads the controls once per block, passes the input through a gain into work buffers and lets
 * the active model write the output. The line calls back into ProcessFeedbackModelling to colour
 * the repeats.
 */
#include "VDSPBloom.h"

#include "VDSPNumberText.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VDSPBloom, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VDSPBloom::ConvertDelayMode, VConvertEnum, "VDSPBloom::ConvertDelayMode")

VDSPBloom::ConvertDelayMode* VDSPBloom::ConvertDelayMode::s_convertor = nullptr;

// Supplies the definitions for a class declared with VDSP_DECLARE_BLOOM_SWITCH, so the two macros
// must stay in step. The items' values lie either side of the 0.5 threshold at which the voice
// reads these ports.
#define VDSP_IMPLEMENT_BLOOM_SWITCH(Name, Off, On)                                          \
    V_IMPLEMENT_CLASS_NAMED(VDSPBloom::Name, VConvertEnum, "VDSPBloom::" #Name)             \
    VDSPBloom::Name* VDSPBloom::Name::s_convertor = nullptr;                                \
    VDSPBloom::Name::Name(VClass* cls) : VConvertEnum(cls ? cls : Name::TheClass())        \
    {                                                                                       \
        ClearItems();                                                                       \
        AppendItem(Off, 0.0f);                                                              \
        AppendItem(On, 1.0f);                                                               \
    }                                                                                       \
    VDSPBloom::Name::~Name() = default;                                                     \
    VDSPBloom::Name* VDSPBloom::Name::GetConvertor() { return MakeClassWideConvertor(s_convertor); }

VDSP_IMPLEMENT_BLOOM_SWITCH(ConvertPingPong, "Stereo", "Pong")
VDSP_IMPLEMENT_BLOOM_SWITCH(ConvertFreeze, "Liquid", "Freeze")
VDSP_IMPLEMENT_BLOOM_SWITCH(ConvertDirection, "Forward", "Reverse")

VDSPBloom::Model VDSPBloom::ModelOf(float value) noexcept
{
    // The clamp comes before the cast, so an out-of-range value still gives a valid Model. 0.25
    // doubles to 0.5 and rounds to 1 (BBD), 0.75 doubles to 1.5 and rounds to 2 (Tape), and
    // anything below 0.25 is Digital.
    const float twice = std::clamp(2.0f * value, 0.0f, 2.0f);
    return static_cast<Model>(static_cast<int>(std::floor(twice + 0.5f)));
}

VDSPBloom::ConvertDelayMode::ConvertDelayMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertDelayMode::TheClass())
{
    // The order must follow the Model enum, because ItemName is called with a Model as its index.
    ClearItems();
    AppendItem("Digital", 0.0f);
    AppendItem("BBD", 1.0f);
    AppendItem("Tape", 2.0f);
}

VDSPBloom::ConvertDelayMode::~ConvertDelayMode() = default;

VDSPBloom::ConvertDelayMode* VDSPBloom::ConvertDelayMode::GetConvertor()
{
    return MakeClassWideConvertor(s_convertor);
}

void VDSPBloom::ConvertDelayMode::ConvertToText(float value, char* buffer, int size, float, ConvertType) const
{
    // NaN is caught here because it would pass through the clamp in ModelOf, and casting it to int
    // is undefined. It shows as the first name.
    const StringFixed<64> text(ItemName(std::isnan(value) ? 0 : ModelOf(value)));
    CopyOut(text, buffer, size);
}

// Tries the typed text as a case-insensitive start of a model name before reading it as a number:
// "ta" gives 1.0 and "b" gives 0.5.
float VDSPBloom::ConvertDelayMode::ConvertFromText(const char* t, float, ConvertType) const
{
    // A model's name reads as the middle of its range; a number as itself.
    StringFixed<64> text;
    CopyTextForParsing(text, t, true);
    StringFixed<64> name;
    for (int i = 0; i < 3; ++i)
    {
        CopyTextForParsing(name, ItemName(i), true);
        // An empty text is a prefix of any name and would otherwise pick Digital.
        if (!text.IsEmpty() && HasPrefixIgnoringCase(name.CString(), text.CString()))
            return 0.5f * static_cast<float>(i);
    }
    return std::clamp(ConvertFromTextExpression(text), 0.0f, 1.0f);
}

// Snaps to 0, 0.5 or 1, the same values ConvertFromText returns for the names: 0.3 becomes 0.5.
float VDSPBloom::ConvertDelayMode::GetSnapValue(float value) const
{
    return 0.5f * static_cast<float>(ModelOf(value));
}

VDSPBloom::VDSPBloom(VClass* cls)
    : VDSPNodeTmpl<VDSPBloom>(cls), m_timeConvert(VFoundation::MakeRef<VConvertTimeBeat>())
{
}

VDSPBloom& VDSPBloom::operator=(const VDSPBloom& other)
{
    if (this == &other) return *this;
    VDSPNode::operator=(other);
    m_timeConvert = other.m_timeConvert;
    // InitializePorts gives Time a pointer to Sync's value, so the pairing is made again for this
    // node's own ports once the base assignment is done.
    LinkModeOfControlIn(kTime, kSync);
    return *this;
}

void VDSPBloom::InitializePorts()
{
    const auto percent = [](const char* name, float value)
    { return MakeRef<VDSPPortControlIn>(name, value, 0.0f, 1.0f, sc_percentage.get(), nullptr, false); };
    // Time reads its mode from Sync, so Sync exists first and joins after it.
    VObjectRef<VDSPPortControlIn> sync =
        MakeRef<VDSPPortControlIn>("Sync", 1, VConvertTimeBeat::ConvertMode::GetConvertor(), nullptr, false);
    AddPort(kDelayModel, MakeRef<VDSPPortControlIn>("Delay Model", 0.0f, 0.0f, 1.0f, ConvertDelayMode::GetConvertor(),
                                                    nullptr, false));
    AddPort(kSlewAmount, percent("Slew Amount", 0.0f));
    AddPort(kPingPong, MakeRef<VDSPPortControlIn>("Ping Pong mode", "Stereo", "Stereo", "Pong",
                                                  ConvertPingPong::GetConvertor(), nullptr, false));
    AddPort(kTime, MakeRef<VDSPPortControlIn>("Time", "1/64 note", "1/64 note", "2 note", m_timeConvert.get(),
                                              sync->GetValuePtr(), false));
    AddPort(kSync, sync);
    // The default of 0.5 works out as an offset of 0 ms.
    AddPort(kDelayTimeOffset, percent("Delay Time Offset", 0.5f));
    AddPort(kDelayWidth, percent("Delay Width", 1.0f));
    AddPort(kFeedback, percent("Feedback", 0.0f));
    AddPort(kCrossFeedback, percent("X-Feedback", 0.0f));
    AddPort(kFeedbackPhase, percent("Feedback Phase", 0.5f));
    AddPort(kFeedbackFXPosition, percent("Feedback FX position", 0.5f));
    AddPort(kDelayTone, percent("Delay Tone", 0.0f));
    AddPort(kFreeze, MakeRef<VDSPPortControlIn>("Freeze", "Liquid", "Liquid", "Freeze", ConvertFreeze::GetConvertor(),
                                                nullptr, false));
    AddPort(kPlaybackDirection, MakeRef<VDSPPortControlIn>("Playback Direction", "Forward", "Forward", "Reverse",
                                                           ConvertDirection::GetConvertor(), nullptr, false));
    // Controls, audio inputs and audio outputs are numbered separately, so 0 and 1 do not clash
    // with kDelayModel and kSlewAmount.
    AddPort(0, MakeRef<VDSPPortAudioIn>("In1", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("In2", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out1", false));
    AddPort(1, MakeRef<VDSPPortAudioOut>("Out2", false));
}

VDSPBloom::Voice::Voice() { m_active = &m_digital; }

void VDSPBloom::Voice::PrepareStream(SongInfo* info)
{
    if (!info) return;
    const float rate = info->overSampleRate;
    const float base = info->sampleRate;
    const int factor = std::max(info->overSampleFactor, 1);
    // Blocks arrive oversampled, so the buffers hold the longest block times the factor: 512
    // samples at factor 4 need 2048.
    const auto n = static_cast<unsigned>(std::max(info->maxBlockLength, 1) * factor);
    m_buffer.SetSampleRate(rate, base, factor);
    m_buffer.SetBlockSize(n);
    m_buffer.ClearDelay();
    // From here on the line hands its repeats to this voice's ProcessFeedbackModelling.
    m_buffer.m_feedbackProcessor = this;
    for (DelayProcessor* model : std::initializer_list<DelayProcessor*>{&m_digitalFeedback, &m_tape, &m_bbd, &m_digital,
                                                                        &m_bbdFeedback})
    {
        model->SetSampleRate(rate, base, factor);
        model->SetBlockSize(n);
    }
    // Just the three main models get the line; the two feedback instances serve to colour repeats
    // that the line has already read.
    m_tape.SetDelayBuffer(&m_buffer);
    m_bbd.SetDelayBuffer(&m_buffer);
    m_digital.SetDelayBuffer(&m_buffer);
    m_rate = rate;
    m_workL.init(static_cast<int32_t>(n), 0.0f);
    m_workR.init(static_cast<int32_t>(n), 0.0f);
}

void VDSPBloom::Voice::Reset() noexcept { m_buffer.ClearDelay(); }

void VDSPBloom::Voice::ProcessFeedbackModelling(float* left, float* right, int count, float invCount) noexcept
{
    // A negative count would turn into a huge unsigned length below.
    if (count <= 0) return;
    const auto n = static_cast<unsigned>(count);
    switch (m_model)
    {
    case kDigital: m_digitalFeedback.Process(left, right, left, right, n, invCount); break;
    case kBBD: m_bbdFeedback.Process(left, right, left, right, n, invCount); break;
    case kTape: m_tapeFeedback.Process(left, right, left, right, n); break;
    }
}

// Turns the ports into settings for one block. The model is found first because the wow depends on
// it, and the times come before the switch because the BBD models need them.
void VDSPBloom::Voice::UpdateDSPParameters(int count, const SongInfo& info) noexcept
{
    const auto control = [this](int port) { return *GetControlInPtr(port); };
    const bool freeze = control(kFreeze) >= 0.5f;
    const bool reverse = control(kPlaybackDirection) >= 0.5f;
    m_model = ModelOf(control(kDelayModel));

    // GenerateWow is skipped entirely for other models and while frozen or reversed, so the wow
    // does not advance then.
    const float wow = m_model == kTape && !freeze && !reverse ? m_tape.GenerateWow(static_cast<unsigned>(count)) : 0.0f;
    const float ms = VConvertTimeBeat::ConvertToUnits(control(kTime), control(kSync) >= 0.5f ? 1.0f : 0.0f,
                                                      info.secondsPerBeat) *
                     1000.0f;
    // Maps 0..1 to whole milliseconds from -25 to 25. At 0.7 it is 10, which makes the left side
    // 10 ms longer and the right 10 ms shorter.
    const float offset = std::round(control(kDelayTimeOffset) * 50.0f - 25.0f);
    // The sides are clamped separately, so with a short time one can stop at the limit while the
    // other still follows the offset.
    m_timeLeftMs =
        std::clamp(ms + offset + wow, DelayHelper::kMinDelayTimeInMsec, DelayHelper::kMaxDelayTimeInMsec);
    m_timeRightMs =
        std::clamp(ms - offset + wow, DelayHelper::kMinDelayTimeInMsec, DelayHelper::kMaxDelayTimeInMsec);

    const float tone = control(kDelayTone);
    float bits = 0.0f;
    float reducedRate = m_rate;
    DigitalDelay::ConvertValue01ToBitDepthAndSampleRate(tone, bits, reducedRate);
    const float smoothness = 1.0f - control(kSlewAmount);
    // m_active changes together with m_model, which keeps the output and the repeats on the same
    // model. Digital and BBD set their feedback instance to the same values as the main one.
    switch (m_model)
    {
    case kDigital:
        m_active = &m_digital;
        m_digital.Initialize(bits, reducedRate, smoothness);
        m_digitalFeedback.Initialize(bits, reducedRate, smoothness);
        break;
    case kTape:
        m_active = &m_tape;
        // The tape takes an age, so the tone is inverted: 0 is fully worn and 1 is clean.
        m_tape.Initialize(1.0f - tone, smoothness);
        break;
    case kBBD:
    {
        m_active = &m_bbd;
        // Runs from 256 stages at tone 0 to 4096 at tone 1, with 2176 at 0.5.
        const float stages = tone * 3840.0f + 256.0f;
        m_bbd.Initialize(m_timeLeftMs, m_timeRightMs, stages, smoothness);
        m_bbdFeedback.Initialize(m_timeLeftMs, m_timeRightMs, stages, smoothness);
        break;
    }
    }
    // Must run before the active model processes, so that the line already has this block's times,
    // wow included.
    m_buffer.Initialize(m_timeLeftMs, m_timeRightMs, freeze, reverse, control(kFeedback), control(kFeedbackPhase) >= 0.5f,
                        control(kCrossFeedback), control(kPingPong) >= 0.5f, control(kDelayWidth),
                        DelayBuffer::kFeedbackOnly);
}

void VDSPBloom::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    if (!info) return;
    const float* inL = GetAudioInPtr(0);
    const float* inR = GetAudioInPtr(1);
    float* outL = GetAudioOutPtr(0);
    float* outR = GetAudioOutPtr(1);
    const int count = info->overBlockLength;
    if (!inL || !inR || !outL || !outR || count <= 0) return;
    const int capacity = m_workL.size;
    // Without work buffers the output is silence. The check also protects the loop below, which
    // would never advance with a capacity of 0.
    if (capacity <= 0 || m_workR.size < capacity)
    {
        std::fill_n(outL, count, 0.0f);
        std::fill_n(outR, count, 0.0f);
        return;
    }
    // Called once with the full count, not per piece, so the wow moves on by one whole block.
    UpdateDSPParameters(count, *info);
    const float k = info->invOverBlockLength;
    // A block longer than the work buffers is split: 1000 samples with a capacity of 512 run as
    // 512 and 488. The factor k remains that of the whole block for both pieces.
    for (int at = 0; at < count; at += capacity)
    {
        const int n = std::min(capacity, count - at);
        m_gain.Process(inL + at, inR + at, m_workL.data, m_workR.data, n, k);
        m_active->Process(m_workL.data, m_workR.data, outL + at, outR + at, static_cast<unsigned>(n), k);
    }
}

} // namespace VDSP
