/*
 * Keeps a channel's gain, pan, mute and solo in relaxed atomics and applies gain and pan to blocks
 * of audio. Each block ramps from the last gain and pan towards the current ones, but the
 * processing functions do not move the last values: ResetLastGain and ResetLastPan have to follow
 * a block, or the next one repeats the same ramp. The effective mute is a cached verdict that the
 * mute and solo setters invalidate and SetEffectivelyMutedStatus fills in. Loading, copying,
 * swapping and resetting call MixingPartEdited last, once the new values are in place.
 */
#include "MixableObject.h"

#include "DSPUtility.h"
#include "EditNotice.h"
#include "NodeValues.h"
#include "SerializationNode.h"
#include "VAccelerate.h"

#include <algorithm>
#include <cmath>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
// The status is 0 for not muted, 1 for muted and 2 while no verdict has been set since the last
// change.
constexpr int kStatusNotComputed = 2;

// Serves both as the largest per-sample step that counts as constant and as the largest distance
// from a factor of 1 that counts as unity.
constexpr float kRampThreshold = 1e-6f;

// Every effective-mute store raises the edit count: the voice manager keeps
// its pads' mute verdicts while the count stands.
void StoreMuteStatus(std::atomic<int>& status, int value) noexcept
{
    status.store(value, kRelaxed);
    EditNotice::Raise();
}

float Amplitude(float gain) noexcept
{
    return VDSP::DSPUtility::ConvertGainToAmpScaling(gain);
}

float LeftBalance(float pan) noexcept
{
    // Full level up to the centre, then a straight fall: pan 0.5 gives 1, 0.75 gives 0.5 and 1
    // gives 0.
    return std::min(2.0f - 2.0f * pan, 1.0f);
}

float RightBalance(float pan) noexcept
{
    // The mirror image: pan 0 gives 0, 0.25 gives 0.5, and from the centre up it stays at 1.
    return std::min(2.0f * pan, 1.0f);
}

// One block's start values and per-sample steps.
struct Ramp
{
    float gain;
    float pan;
    float gainStep;
    float panStep;
    bool IsConstant() const noexcept
    {
        // Gain and pan must both be steady. A gain change of 0.00005 over 64 samples is a step of
        // about 0.0000008 and counts as constant.
        return std::fabs(gainStep) <= kRampThreshold && std::fabs(panStep) <= kRampThreshold;
    }
};
} // namespace

// The last values equal the current ones, so a first block at the defaults has no ramp.
MixableObject::MixableObject() noexcept
    : m_lastGain(kDefaultGain)
    , m_gain(kDefaultGain)
    , m_pan(kDefaultPan)
    , m_lastPan(kDefaultPan)
    , m_muted(false)
    , m_soloed(false)
    , m_effectiveMuteStatus(kStatusNotComputed)
{
}

MixableObject::~MixableObject() = default;

void MixableObject::SetMuteStatus(bool muted) noexcept
{
    m_muted.store(muted, kRelaxed);
    // The old verdict may no longer fit the new flag, so it is dropped here rather than worked
    // out.
    StoreMuteStatus(m_effectiveMuteStatus, kStatusNotComputed);
}

void MixableObject::SetSoloStatus(bool soloed) noexcept
{
    m_soloed.store(soloed, kRelaxed);
    StoreMuteStatus(m_effectiveMuteStatus, kStatusNotComputed);
}

void MixableObject::SetEffectivelyMutedStatus(bool muted) noexcept
{
    StoreMuteStatus(m_effectiveMuteStatus, muted ? 1 : 0);
}

void MixableObject::InvertMuteStatus() noexcept
{
    SetMuteStatus(!IsMuted());
}

void MixableObject::InvertSoloStatus() noexcept
{
    SetSoloStatus(!IsSoloed());
}

float MixableObject::GetGain() const noexcept
{
    return m_gain.load(kRelaxed);
}

bool MixableObject::IsMuted() const noexcept
{
    return m_muted.load(kRelaxed);
}

bool MixableObject::IsEffectivelyMuted() const noexcept
{
    // A status of 2 also reads as not muted; GetEffectiveMuteStatus tells the two cases apart.
    return m_effectiveMuteStatus.load(kRelaxed) == 1;
}

bool MixableObject::IsSoloed() const noexcept
{
    return m_soloed.load(kRelaxed);
}

float MixableObject::GetPan() const noexcept
{
    return m_pan.load(kRelaxed);
}

int MixableObject::GetEffectiveMuteStatus() const noexcept
{
    return m_effectiveMuteStatus.load(kRelaxed);
}

void MixableObject::ResetLastGain() noexcept
{
    // Ends the ramp: the next block starts at the gain this one was heading for.
    m_lastGain.store(m_gain.load(kRelaxed), kRelaxed);
}

void MixableObject::ResetLastPan() noexcept
{
    m_lastPan.store(m_pan.load(kRelaxed), kRelaxed);
}

void MixableObject::ProcessLinearGain(float* left, float* right, const float* mono, int n) noexcept
{
    // Also keeps the division below away from zero.
    if (n <= 0) return;
    const float g0 = m_lastGain.load(kRelaxed), p0 = m_lastPan.load(kRelaxed);
    const float perSample = 1.0f / static_cast<float>(n);
    // From 0.5 to 0.75 over 64 samples the gain step is 0.00390625. The first sample uses 0.5 and
    // the last about 0.746; the target itself falls to the next block's start.
    const Ramp ramp{g0, p0, (m_gain.load(kRelaxed) - g0) * perSample, (m_pan.load(kRelaxed) - p0) * perSample};
    const auto count = static_cast<uint64_t>(n);
    if (ramp.IsConstant())
    {
        const float a = Amplitude(g0);
        // mono must not be the left buffer, because the second call reads it again after this one
        // has written left.
        VFoundation::VAccelerate::Multiply(left, mono, LeftBalance(p0) * a, count);
        VFoundation::VAccelerate::Multiply(right, mono, RightBalance(p0) * a, count);
        return;
    }
    float g = ramp.gain, p = ramp.pan;
    for (int i = 0; i < n; ++i)
    {
        // The ramp runs in gain units, so the conversion to amplitude is repeated for each sample.
        const float a = Amplitude(g), source = mono[i];
        left[i] = source * LeftBalance(p) * a;
        right[i] = source * RightBalance(p) * a;
        g += ramp.gainStep;
        p += ramp.panStep;
    }
}

void MixableObject::ProcessLinearGainInPlace(float* left, float* right, int n) noexcept
{
    if (n <= 0) return;
    const float g0 = m_lastGain.load(kRelaxed), p0 = m_lastPan.load(kRelaxed);
    const float perSample = 1.0f / static_cast<float>(n);
    const Ramp ramp{g0, p0, (m_gain.load(kRelaxed) - g0) * perSample, (m_pan.load(kRelaxed) - p0) * perSample};
    if (ramp.IsConstant())
    {
        // A steady block uses the starting values, so a change below the threshold takes effect
        // only once the last values are reset.
        const float a = Amplitude(g0);
        const float leftFactor = LeftBalance(p0) * a, rightFactor = RightBalance(p0) * a;
        // Near unity on both sides the samples stay untouched, which spares a centred channel at
        // full amplitude the whole pass.
        if (std::fabs(leftFactor - 1.0f) <= kRampThreshold && std::fabs(rightFactor - 1.0f) <= kRampThreshold) return;
        // One pass over both channels: a sub-block is too short to pay for two kernel calls.
        for (int i = 0; i < n; ++i)
        {
            left[i] *= leftFactor;
            right[i] *= rightFactor;
        }
        return;
    }
    float g = ramp.gain, p = ramp.pan;
    for (int i = 0; i < n; ++i)
    {
        const float a = Amplitude(g);
        left[i] *= LeftBalance(p) * a;
        right[i] *= RightBalance(p) * a;
        g += ramp.gainStep;
        p += ramp.panStep;
    }
}

void MixableObject::SerializeMixState(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString gain("Gain"), pan("Pan"), mute("Mute"), solo("Solo");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(gain, GetGain(), kDefaultGain, 16);
        node.SetAttribute(pan, GetPan(), kDefaultPan, 16);
        node.SetAttribute(mute, IsMuted(), false);
        node.SetAttribute(solo, IsSoloed(), false);
        return;
    }
    // An absent attribute gives the default. The last gain and pan are left alone, so the next
    // block glides from the old mix to the loaded one.
    m_gain.store(Unit(NodeValues::FloatOr(node, gain, kDefaultGain)), kRelaxed);
    m_pan.store(Unit(NodeValues::FloatOr(node, pan, kDefaultPan)), kRelaxed);
    m_muted.store(NodeValues::BoolOr(node, mute, false), kRelaxed);
    m_soloed.store(NodeValues::BoolOr(node, solo, false), kRelaxed);
    // The verdict is not streamed, so it has to be set anew after a load.
    StoreMuteStatus(m_effectiveMuteStatus, kStatusNotComputed);
    MixingPartEdited();
}

void MixableObject::CopyMixFrom(const MixableObject& other) noexcept
{
    if (&other == this) return;
    m_gain.store(other.m_gain.load(kRelaxed), kRelaxed);
    m_pan.store(other.m_pan.load(kRelaxed), kRelaxed);
    m_muted.store(other.m_muted.load(kRelaxed), kRelaxed);
    m_soloed.store(other.m_soloed.load(kRelaxed), kRelaxed);
    // Takes over the other's verdict as it stands, even when that is 2. The last gain and pan are
    // not copied, so this object ramps to its new mix.
    StoreMuteStatus(m_effectiveMuteStatus, other.m_effectiveMuteStatus.load(kRelaxed));
    MixingPartEdited();
}

void MixableObject::SwapMixWith(MixableObject& other) noexcept
{
    if (&other == this) return;
    // exchange puts this gain into other and returns other's old one: with 0.2 here and 0.8 there,
    // other gets 0.2 and this object stores 0.8. The lines below work the same way.
    m_gain.store(other.m_gain.exchange(m_gain.load(kRelaxed), kRelaxed), kRelaxed);
    m_pan.store(other.m_pan.exchange(m_pan.load(kRelaxed), kRelaxed), kRelaxed);
    m_muted.store(other.m_muted.exchange(m_muted.load(kRelaxed), kRelaxed), kRelaxed);
    m_soloed.store(other.m_soloed.exchange(m_soloed.load(kRelaxed), kRelaxed), kRelaxed);
    // Stored directly rather than through StoreMuteStatus, so the single Raise below covers both
    // objects.
    m_effectiveMuteStatus.store(other.m_effectiveMuteStatus.exchange(m_effectiveMuteStatus.load(kRelaxed), kRelaxed),
                                kRelaxed);
    EditNotice::Raise();
    MixingPartEdited();
    other.MixingPartEdited();
}

void MixableObject::ResetMixState() noexcept
{
    m_gain.store(kDefaultGain, kRelaxed);
    // Unlike a load or a copy, a reset moves the last values too, so the next block starts at the
    // defaults without a ramp.
    m_lastGain.store(kDefaultGain, kRelaxed);
    m_pan.store(kDefaultPan, kRelaxed);
    m_lastPan.store(kDefaultPan, kRelaxed);
    m_muted.store(false, kRelaxed);
    m_soloed.store(false, kRelaxed);
    StoreMuteStatus(m_effectiveMuteStatus, kStatusNotComputed);
    MixingPartEdited();
}
