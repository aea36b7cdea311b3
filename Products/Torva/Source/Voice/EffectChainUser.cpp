/*
 * Holds one effect chain from construction on, stores it only when it has something to say, and
 * exchanges it by moving references.
 */
#include "EffectChainUser.h"

#include "EditNotice.h"

#include "SerializationNode.h"

using VFoundation::SerializationNode;
using VFoundation::SString;

EffectChainUser::EffectChainUser(VDSP::SongInfo* songInfo) : m_effectChain(VFoundation::MakeRef<EffectChain>(songInfo))
{
}

EffectChainUser::~EffectChainUser() = default;

void EffectChainUser::SerializeEffectChain(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString name(kEffectChainChildName);
    if (VFoundation::IsStoring(mode))
    {
        if (!m_effectChain->IsInDefaultState()) node.AddChildNode(name, *m_effectChain);
        return;
    }
    // A missing child stands for a default chain, so effects from before the restore must go.
    if (!node.RestoreChildNode(name, *m_effectChain)) m_effectChain->ClearEffectChain();
}

void EffectChainUser::SwapEffectChain(VFoundation::VObjectRef<EffectChain>& incoming,
                                      VFoundation::VObjectRef<EffectChain>& outgoing) noexcept
{
    // Keeps m_effectChain from becoming empty, as the getters dereference it untested.
    if (!incoming) return;
    // Must precede the moves, which take away the chain these indices come from.
    incoming->SetIdentity(m_effectChain->GetEngineIndex(), m_effectChain->GetPadIndex(),
                          m_effectChain->GetLayerIndex());
    outgoing = std::move(m_effectChain);
    m_effectChain = std::move(incoming);
    EditNotice::Raise();
}
