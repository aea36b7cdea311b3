#pragma once
// The four sends of an object to the global aux buses: each a row of 29
// floats (base level 0 .. 1, then one depth per modulation source). The audio
// thread sets cells while editor timers read them, through atomic views.

#include "Defines.h"
#include "ISerializable.h"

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
    // Bit i (1 .. 28) set when the depth of column i is not 0. Any thread.
    uint32_t GetAuxSendModulationBitField(unsigned send) const noexcept;

    // "AuxSend%d" and "AuxSend%d_<source>", default 0. Editor and job threads.
    void SerializeAuxSends(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);

    // Audio thread.
    void CopyAuxSendsFrom(const AuxSendingObject& other) noexcept;
    void SwapAuxSendsWith(AuxSendingObject& other) noexcept;
    void ResetAuxSends() noexcept;
    // True when every cell is 0. Any thread.
    bool AreAuxSendsDefault() const noexcept;

private:
    float m_sends[kNumberOfAuxSends][Defines::kNumberOfQuellixSources];
};
