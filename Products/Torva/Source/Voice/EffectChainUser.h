#pragma once
// The part of a layer, pad, engine, aux bus or master channel that owns its
// effect chain: made with its owner, released with it.

#include "EffectChain.h"
#include "ISerializable.h"
#include "VObject.h"

namespace VDSP {
class SongInfo;
}

class EffectChainUser
{
public:
    explicit EffectChainUser(VDSP::SongInfo* songInfo);
    virtual ~EffectChainUser();
    EffectChainUser(const EffectChainUser&) = delete;
    EffectChainUser& operator=(const EffectChainUser&) = delete;

    // Always a chain. Any thread.
    EffectChain& GetEffectChain() noexcept { return *m_effectChain; }
    const EffectChain& GetEffectChain() const noexcept { return *m_effectChain; }
    const VFoundation::VObjectRef<EffectChain>& GetEffectChainRef() const noexcept { return m_effectChain; }
    // The owner takes the incoming chain, with the old one's identity, and
    // outgoing the old one; nothing for an empty incoming reference. Audio
    // thread.
    void SwapEffectChain(VFoundation::VObjectRef<EffectChain>& incoming,
                         VFoundation::VObjectRef<EffectChain>& outgoing) noexcept;

    // Store: the child "EffectChain" only when the chain is not in its default
    // state. Restore: from that child, or the chain cleared when there is
    // none. Editor and job threads.
    void SerializeEffectChain(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);

    static constexpr const char kEffectChainChildName[] = "EffectChain";

private:
    VFoundation::VObjectRef<EffectChain> m_effectChain;
};
