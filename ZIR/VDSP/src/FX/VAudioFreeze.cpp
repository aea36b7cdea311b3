/*
 * Records a mono input into a ring as long as the chosen loop and plays it back as overlapping
 * grains while the gate is open. PrepareStream has to size the buffer first, since ProcessBuffer
 * returns early without one. Each block reads the ports once, settles the gate and the start of a
 * capture, then runs the sample loop on local copies of the state and stores them back. The dry
 * and wet gains glide all the time, so opening or closing the gate becomes a fade and not a
 * switch.
 */
#include "VAudioFreeze.h"

#include "FloorFast.h"

#include <algorithm>
#include <cmath>

namespace VDSP {

V_IMPLEMENT_CLASS(VAudioFreeze, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VAudioFreeze::ConvertLoopLength, VConvertEnum, "VAudioFreeze::ConvertLoopLength")

VAudioFreeze::ConvertLoopLength* VAudioFreeze::ConvertLoopLength::s_ConvertLoopLength = nullptr;

// Stored presets hold the item's index, so "1", "2" and "3" keep their 3, 4
// and 8 beats.
const float VAudioFreeze::sc_loopBeats[kLoopLengthItems] = {
    0.041666877f, 0.0625f, 0.08333375f, 0.125f, 0.1666675f, 0.25f, 0.333335f, 0.5f,
    0.66667f,     1.0f,    2.0f,        3.0f,   4.0f,       8.0f,  16.0f,     32.0f};

VAudioFreeze::ConvertLoopLength::ConvertLoopLength(VClass* cls)
    : VConvertEnum(cls ? cls : ConvertLoopLength::TheClass())
{
    ClearItems();
    // The item index is also the index into sc_loopBeats, so both lists must keep the same order
    // and length: "1/16" is item 5 and reads 0.25 beats.
    for (const char* name : {"1/64T", "1/64", "1/32T", "1/32", "1/16T", "1/16", "1/8T", "1/8", "1/4T", "1/4", "1/2",
                             "1", "2", "3", "4", "8"})
        AppendItem(name);
}

VAudioFreeze::ConvertLoopLength::~ConvertLoopLength() = default;

VAudioFreeze::ConvertLoopLength* VAudioFreeze::ConvertLoopLength::GetConvertor()
{
    return MakeClassWideConvertor(s_ConvertLoopLength);
}

VAudioFreeze::VAudioFreeze(VClass* cls)
    : VDSPNodeTmpl<VAudioFreeze>(cls), m_grainConvert(VFoundation::MakeRef<VConvertTimeBeat>())
{
}

VAudioFreeze& VAudioFreeze::operator=(const VAudioFreeze& other)
{
    if (this == &other) return *this;
    VDSPNode::operator=(other);
    m_grainConvert = other.m_grainConvert;
    LinkModeOfControlIn(kGrainLength, kSync);
    return *this;
}

void VAudioFreeze::InitializePorts()
{
    // Sync is made before the other ports because GrainLength takes a pointer to its value,
    // although it is added after it.
    VObjectRef<VDSPPortControlIn> sync =
        MakeRef<VDSPPortControlIn>("Sync", 1, VConvertTimeBeat::ConvertMode::GetConvertor(), nullptr, false);
    AddPort(kGate, MakeRef<VDSPPortControlIn>("Gate", 0, sc_switch.get(), nullptr, false));
    AddPort(kLoopLength, MakeRef<VDSPPortControlIn>("LoopLength", 1, ConvertLoopLength::GetConvertor(), nullptr, false));
    AddPort(kGrainLength, MakeRef<VDSPPortControlIn>("GrainLength", 0.0f, -8.0f, 2.0f, m_grainConvert.get(),
                                                     sync->GetValuePtr(), false));
    AddPort(kSync, sync);
    AddPort(kSmooth, MakeRef<VDSPPortControlIn>("Smooth", 0.1f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kScratch, MakeRef<VDSPPortControlIn>("Scratch", 1.0f, -1.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kSpeed, MakeRef<VDSPPortControlIn>("Speed", 0.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kJumpManual, MakeRef<VDSPPortControlIn>("JumpManual", 0.0f, 0.0f, 16.0f, sc_int.get(), nullptr, false));
    AddPort(kJumpRand, MakeRef<VDSPPortControlIn>("JumpRand", 0.0f, 0.0f, 16.0f, sc_int.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 1.0f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

VAudioFreeze::Voice::Voice() { m_random.seed(); }

void VAudioFreeze::Voice::PrepareStream(SongInfo* info)
{
    if (info) SetMaxDelay(2.0f * info->maxSampleRate);
}

void VAudioFreeze::Voice::SetMaxDelay(float samples)
{
    // Keeps the unrounded request, which later caps the grain length; the buffer itself is sized
    // from the rounded value, at least 1.
    m_maxDelay = samples;
    const long n = std::lround(samples);
    m_loop.SetSize(static_cast<std::uint32_t>(n > 1 ? n : 1));
    m_loop.Clear();
}

void VAudioFreeze::Voice::Reset() noexcept
{
    m_loop.Clear();
    m_gateWasOpen = m_armed = m_crossFading = false;
    m_recording = true;
    m_writePosition = m_recordedCount = m_loopLengthSamples = 0;
    m_startPosition = 0.0;
    m_previousInput = m_crossFadePosition = m_crossFadeLength = 0.0f;
    // An inverse of 1 belongs to a cross-fade length of 0, the same pair ProcessBuffer would set,
    // so the two stay consistent when the length does not change.
    m_invCrossFadeLength = m_loopLength = m_invLoopLength = 1.0f;
    m_basePosition = m_grainCounter = m_readPosition = m_oldReadPosition = 0.0f;
    m_wetMuted = 1.0f;
    m_dryGain = 1.0f;
    m_wetGain = 0.0f;
}

void VAudioFreeze::Voice::ComputeLoopLength(float beats, const SongInfo& info) noexcept
{
    // One beat of 0.5 s at 48000 Hz gives 24000 samples. Loops longer than the buffer are cut to
    // its size, so the write index stays inside it.
    const float L = std::min(beats * info.secondsPerBeat * info.overSampleRate, m_loop.SizeAsFloat());
    m_loopLength = L;
    // The whole-number length wraps the write index, while the fractional one wraps the read
    // positions and keeps the tempo exact.
    m_loopLengthSamples = static_cast<int>(std::round(L));
}

namespace {

inline float Clamp(float v, float lo, float hi) noexcept { return v > lo ? (v < hi ? v : hi) : lo; }

// Four-point third-order Lagrange read.
inline float Lagrange(const float* b, std::uint32_t mask, float p) noexcept
{
    // Rounds down and not towards zero, so t stays within 0 to 1 for negative positions too; the
    // mask then brings index -1 round to the last cell.
    const int fi = FloorToInt(p);
    const float t = p - static_cast<float>(fi);
    const std::uint32_t i = static_cast<std::uint32_t>(fi);
    const float ym1 = b[(i - 1u) & mask], y0 = b[i & mask], y1 = b[(i + 1u) & mask], y2 = b[(i + 2u) & mask];
    const float c1 = y1 - ym1 * 0.33333334f - y0 * 0.5f - y2 * 0.16666667f;
    const float c2 = (ym1 + y1) * 0.5f - y0;
    const float c3 = (y0 - y1) * 0.5f + (y2 - ym1) * 0.16666667f;
    return ((c3 * t + c2) * t + c1) * t + y0;
}

inline float Wrap(float p, float inverse, float length) noexcept
{
    // The inverse must be 1 / length. With length 4, position 10.5 gives 2.625 and wraps to 2.5,
    // and position -1 gives -0.25 and wraps to 3.
    const float r = p * inverse;
    return (r - static_cast<float>(FloorToInt(r))) * length;
}

} // namespace

void VAudioFreeze::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    if (!info || !m_loop.Data()) return;
    const float fs = info->overSampleRate;
    const bool gate = *GetControlInPtr(kGate) >= 0.5f;
    // The clamp lets 16 through, and the min on the next line brings it back to the last item, 15.
    const int loopIndex = static_cast<int>(std::round(Clamp(*GetControlInPtr(kLoopLength), 0.0f, 16.0f)));
    const float beats = sc_loopBeats[std::min(loopIndex, kLoopLengthItems - 1)];
    const float grain = Clamp(VConvertTimeBeat::ConvertToUnits(*GetControlInPtr(kGrainLength), *GetControlInPtr(kSync),
                                                               info->secondsPerBeat) *
                                  fs,
                              2.0f, m_maxDelay);
    // Smooth is a share of the grain: 0.1 of a 4800-sample grain fades over 480 samples.
    const float crossFade = Clamp(*GetControlInPtr(kSmooth), 0.0f, 1.0f) * grain;
    if (crossFade != m_crossFadeLength)
    {
        m_crossFadeLength = crossFade;
        // A zero fade gets an inverse of 1, so the fade position reaches 1 on its first step and
        // the new grain takes over at once, without a division by zero.
        m_invCrossFadeLength = std::fabs(crossFade) < 1e-6f ? 1.0f : 1.0f / crossFade;
    }
    const double H = info->songPhase * 4.0;
    if (!gate)
    {
        m_wetMuted = 1.0f;
        m_recording = true;
        ComputeLoopLength(beats, *info);
    }
    else if (!m_gateWasOpen)
    {
        // The loop length is settled at this edge and stays fixed while the gate is open; with the
        // gate closed it follows the port and the tempo.
        m_startPosition = H;
        m_armed = true;
        m_recording = true;
        ComputeLoopLength(beats, *info);
    }
    m_gateWasOpen = gate;
    // H counts quarters of a songPhase unit. A gate opened at 5.05 is close enough to the grid and
    // starts at once; one opened at 5.3 waits until H reaches 6, where 5.3 - 6 falls below 0.1.
    if (m_armed && (static_cast<float>(m_startPosition - std::floor(H)) < 0.1f || H - std::floor(m_startPosition) > 1.0))
    {
        m_wetMuted = 0.0f;
        m_armed = false;
        m_recordedCount = 0;
        m_invLoopLength = m_loopLength < 1.0f ? 1.0f : 1.0f / m_loopLength;
        // The write index is raised before each write, so the next sample lands at m_writePosition
        // + 1. The four-point read reaches two cells ahead, and starting at m_writePosition - 1
        // makes that sample the furthest one it needs.
        m_basePosition = static_cast<float>(m_writePosition - 1);
        m_grainCounter = 0.0f;
        m_readPosition = m_oldReadPosition = m_basePosition;
    }
    // Kept inside the loop so a long creep does not run out of float steps;
    // every read wraps into the loop anyway.
    m_basePosition = Wrap(m_basePosition, m_invLoopLength, m_loopLength);
    // Adding and taking away 1e-8 rounds far smaller values to zero, so a decaying gain does not
    // linger in subnormals. The two steps must not be simplified away.
    m_wetGain = (m_wetGain + 1e-8f) - 1e-8f;
    m_dryGain = (m_dryGain + 1e-8f) - 1e-8f;
    // 62.83 is 2 pi times 10, a 10 Hz glide: about 0.0013 per sample at 48000 Hz. The cap at 1
    // stops it overshooting at very low rates.
    const float k = std::min(62.831856f / fs, 1.0f);
    const float w = Clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    const float speed = *GetControlInPtr(kSpeed);
    const float scratch = *GetControlInPtr(kScratch);
    const float absScratch = std::fabs(scratch);
    const float jumpManual = *GetControlInPtr(kJumpManual);
    const float jumpRand = *GetControlInPtr(kJumpRand);

    const float* in = GetAudioInPtr(0);
    float* out = GetAudioOutPtr(0);
    // The gate edge and the arming are already handled above, so a block without buffers does not
    // lose them.
    if (!in || !out) return;
    const int len = info->overBlockLength;
    // The state lives in locals for the loop: the buffer writes could
    // otherwise alias every member.
    float* const loop = m_loop.Data();
    const std::uint32_t mask = m_loop.Mask();
    const float invLoop = m_invLoopLength, loopLength = m_loopLength, invCrossFade = m_invCrossFadeLength;
    const float wt = (1.0f - m_wetMuted) * w;
    const int loopSamples = m_loopLengthSamples;
    int writePosition = m_writePosition, recordedCount = m_recordedCount;
    bool recording = m_recording, crossFading = m_crossFading;
    float crossFadePosition = m_crossFadePosition, base = m_basePosition, counter = m_grainCounter;
    float readPosition = m_readPosition, oldReadPosition = m_oldReadPosition;
    float wetGain = m_wetGain, dryGain = m_dryGain, previous = m_previousInput;
    for (int i = 0; i < len; ++i)
    {
        const float x = in[i];
        if (++writePosition >= loopSamples) writePosition = 0;
        if (recording)
        {
            loop[static_cast<std::uint32_t>(writePosition) & mask] = x;
            if (gate)
            {
                // The test uses the count before this sample, so a loop of 4 stops after the fifth
                // write, which lands on the first cell again.
                const int before = recordedCount++;
                if (before >= loopSamples) recording = false;
            }
        }
        if (counter > grain)
        {
            crossFading = true;
            crossFadePosition = 0.0f;
            counter = 0.0f;
            // The old position must be saved before the jump, because the outgoing grain plays on
            // from it during the fade.
            oldReadPosition = readPosition;
            // Rounding keeps jumps to whole grains: JumpManual 2 with JumpRand 0 starts two grain
            // lengths past the base.
            const float n = std::round(jumpManual + jumpRand * m_random.white());
            readPosition = base + n * grain;
        }
        readPosition = Wrap(readPosition, invLoop, loopLength);
        oldReadPosition = Wrap(oldReadPosition, invLoop, loopLength);
        float value;
        if (crossFading)
        {
            // The fade moves on every sample and the grain counter by at most 1, and the fade is
            // no longer than the grain, so with steady settings it ends before the next grain
            // starts.
            crossFadePosition += invCrossFade;
            const float f = crossFadePosition;
            if (f < 1.0f)
                value = Lagrange(loop, mask, readPosition) * f + Lagrange(loop, mask, oldReadPosition) * (1.0f - f);
            else
            {
                crossFading = false;
                value = Lagrange(loop, mask, readPosition);
            }
        }
        else
            value = Lagrange(loop, mask, readPosition);
        wetGain += (wt - wetGain) * k;
        dryGain += ((1.0f - wt) - dryGain) * k;
        // The dry path is the input one sample late, carried across blocks in m_previousInput.
        out[i] = wetGain * value + dryGain * previous;
        previous = x;
        // Speed moves the point where later grains start, not the one now playing; at 0 without
        // jumps the same grain repeats.
        base += speed;
        // Counts distance travelled in the loop, not time: at Scratch 0.5 or -0.5 a grain lasts
        // twice as many samples, and at 0 the counter stands still and the read position holds.
        counter += absScratch;
        readPosition += scratch;
        oldReadPosition += scratch;
    }
    // Each local changed in the loop has to be stored back here, or the next block would resume
    // from stale state.
    m_writePosition = writePosition;
    m_recordedCount = recordedCount;
    m_recording = recording;
    m_crossFading = crossFading;
    m_crossFadePosition = crossFadePosition;
    m_basePosition = base;
    m_grainCounter = counter;
    m_readPosition = readPosition;
    m_oldReadPosition = oldReadPosition;
    m_wetGain = wetGain;
    m_dryGain = dryGain;
    m_previousInput = previous;
}

} // namespace VDSP
