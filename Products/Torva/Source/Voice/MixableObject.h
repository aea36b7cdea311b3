#pragma once
// The channel-strip part of engines, pads, layers and tracks: gain (cubic
// scale, 0.7937005 is unity), pan, mute, solo and the effective-mute status
// the main object computes. The audio thread sets these while editor timers
// read them, so every field is atomic.

#include "ISerializable.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace VFoundation {
class SerializationNode;
}

class MixableObject
{
public:
    static constexpr float kDefaultGain = 0.7937005f;
    static constexpr float kDefaultPan = 0.5f;

    MixableObject() noexcept;
    virtual ~MixableObject();
    MixableObject(const MixableObject&) = delete;
    MixableObject& operator=(const MixableObject&) = delete;

    // Limited to 0 .. 1; the last gain stays for the next ramp. Inline: every
    // stage sets it once a sub-block. Audio thread.
    void SetGain(float gain) noexcept { m_gain.store(Unit(gain), std::memory_order_relaxed); }
    // Both set the effective-mute status to "not computed". Audio thread.
    virtual void SetMuteStatus(bool muted) noexcept;
    virtual void SetSoloStatus(bool soloed) noexcept;
    // Audio thread.
    virtual void SetEffectivelyMutedStatus(bool muted) noexcept;
    virtual void InvertMuteStatus() noexcept;
    virtual void InvertSoloStatus() noexcept;
    // Any thread.
    virtual float GetGain() const noexcept;
    virtual bool IsMuted() const noexcept;
    // True only once computed as muted.
    virtual bool IsEffectivelyMuted() const noexcept;
    virtual bool IsSoloed() const noexcept;

    // Limited to 0 .. 1. Audio thread.
    void SetPan(float pan) noexcept { m_pan.store(Unit(pan), std::memory_order_relaxed); }
    // Any thread.
    float GetPan() const noexcept;
    // 0 audible, 1 effectively muted, 2 not computed since the last change.
    int GetEffectiveMuteStatus() const noexcept;
    // The block's ramp starts from the targets. Audio thread.
    void ResetLastGain() noexcept;
    void ResetLastPan() noexcept;

    // Ramp from the last gain and pan to the targets over n samples: the
    // first sample uses the last values, the targets are reached at the next
    // block's start. Amplitude 2 g^3, balance min(2 - 2p, 1) and min(2p, 1).
    // Neither form moves the last values. Audio thread.
    void ProcessLinearGain(float* left, float* right, const float* mono, int n) noexcept;
    // In place; left untouched at unity. Audio thread.
    void ProcessLinearGain(float* left, float* right, int n) noexcept
    {
        if (IsNeutral()) return;
        ProcessLinearGainInPlace(left, right, n);
    }
    // Held at the defaults, where 2 g^3 and both balances are exactly 1:
    // the in-place pass and both resets change nothing. Audio thread.
    bool IsNeutral() const noexcept
    {
        return m_gain.load(std::memory_order_relaxed) == kDefaultGain &&
               m_lastGain.load(std::memory_order_relaxed) == kDefaultGain &&
               m_pan.load(std::memory_order_relaxed) == kDefaultPan &&
               m_lastPan.load(std::memory_order_relaxed) == kDefaultPan;
    }

    // "Gain", "Pan" (16 digits, defaults 0.7937005 and 0.5), "Mute", "Solo".
    // A restore ends with the status "not computed". Editor and job threads.
    void SerializeMixState(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);

    // Gain, pan, mute, solo and the status; the last gain and pan stay. Audio thread.
    void CopyMixFrom(const MixableObject& other) noexcept;
    void SwapMixWith(MixableObject& other) noexcept;
    void ResetMixState() noexcept;

protected:
    // After a copy, swap, reset or restore of the fader, as the location's;
    // the stages' own SetGain, SetPan and resets do not call it.
    virtual void MixingPartEdited() noexcept {}

private:
    // NaN is 0.
    static float Unit(float value) noexcept { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }
    void ProcessLinearGainInPlace(float* left, float* right, int n) noexcept;

    std::atomic<float> m_lastGain;
    std::atomic<float> m_gain;
    std::atomic<float> m_pan;
    std::atomic<float> m_lastPan;
    std::atomic<bool> m_muted;
    std::atomic<bool> m_soloed;
    std::atomic<int> m_effectiveMuteStatus;
};
