#pragma once
// The four sends of an object to the global aux buses: each a row of 29
// floats (base level 0 .. 1, then one depth per modulation source). The audio
// thread sets cells while editor timers read them, through atomic views.

#include "DSPUtility.h"
#include "Defines.h"
#include "ISerializable.h"

#include <atomic>
#include <cstdint>

namespace VFoundation {
class SerializationNode;
}

class AuxSendingObject
{
public:
    static constexpr int kNumberOfAuxSends = 4;

    AuxSendingObject() noexcept;
    virtual ~AuxSendingObject();
    AuxSendingObject(const AuxSendingObject&) = delete;
    AuxSendingObject& operator=(const AuxSendingObject&) = delete;

    // One cell, limited like every parameter cell; a send outside 0 .. 3 is
    // ignored. Audio thread.
    void SetAuxSend(unsigned send, float value, Defines::QuellixSources column) noexcept;
    // 0 for a send outside 0 .. 3. Any thread.
    float GetAuxSend(unsigned send, Defines::QuellixSources column) const noexcept;
    // Bit i (1 .. 28) set when the depth of column i is not 0: kept by every
    // writer of the row, so the audio thread reads it without a scan. Any
    // thread.
    uint32_t GetAuxSendModulationBitField(unsigned send) const noexcept;
    // Bit s set when some cell of send s is not 0 (exactly): kept like the
    // bit fields, so a stage whose sends are all clear skips them. Any thread.
    uint32_t GetSetAuxSends() const noexcept { return m_setSends.load(std::memory_order_relaxed); }

    // "AuxSend%d" and "AuxSend%d_<source>", default 0. Editor and job threads.
    void SerializeAuxSends(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);

    // Adds the stereo input, scaled by the send level, into the bus: the
    // send's smoothing gain ramps from where it was to the level over n
    // samples (stepFactor 1 / n) through the scratch pair. A level of 0 or
    // less adds nothing and leaves the smoothing gain where it was. The
    // caller computes the level from the send's row. Audio thread.
    void ProcessAuxSend(unsigned send, const float* inLeft, const float* inRight, float* busLeft, float* busRight,
                        float* scratchLeft, float* scratchRight, float level, int n, float stepFactor) noexcept;
    // The smoothing gain's current amplitude; 0 for a send outside 0 .. 3. Audio thread.
    float GetAuxSendSmoothedGain(unsigned send) const noexcept;

    // The rows only; the smoothing gains keep their state. Audio thread.
    void CopyAuxSendsFrom(const AuxSendingObject& other) noexcept;
    void SwapAuxSendsWith(AuxSendingObject& other) noexcept;
    // Zeroes the rows and the smoothing gains. Audio thread.
    void ResetAuxSends() noexcept;
    // True when every cell is 0. Any thread.
    bool AreAuxSendsDefault() const noexcept;

protected:
    // After every write of a cell (copies, swaps, resets and restores too),
    // as the location's.
    virtual void MixingPartEdited() noexcept {}

private:
    void UpdateSendFlags(int send) noexcept;

    float m_sends[kNumberOfAuxSends][Defines::kNumberOfQuellixSources];
    std::atomic<uint32_t> m_modulationBits[kNumberOfAuxSends] = {};
    std::atomic<uint32_t> m_setSends{0};
    VDSP::Gain m_sendGains[kNumberOfAuxSends];
};
