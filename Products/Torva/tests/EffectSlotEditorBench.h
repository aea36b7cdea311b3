#pragma once
// The slot editor's chain host on the effect editor bench: it builds the
// slot editor in the chain editor's call order, forwards the editor-side
// messages and rebuilds it on the chain's answers as the chain editor will.
//
//     ShowSlot(kKinds[0].identity, Effect::kDelay);
//     Drive().Click(RootDriver::CentreOf(*Slot().GetTypeButton()));
//     SettleSlot();

#include "EffectEditorBench.h"

#include "CtrlButton.h"
#include "CtrlQuellixKnob.h"
#include "EffectPanel.h"

#include <string>
#include <vector>

namespace TorvaTest {

inline constexpr unsigned kSlot = 2;

struct SlotKind
{
    const char* name;
    SlotIdentity identity;
};
// One slot of every kind of chain.
inline const SlotKind kKinds[] = {
    {"layer", {Defines::kLayerEffectChain, 0, 2, 1}},
    {"pad", {Defines::kPadEffectChain, 1, 3, -1}},
    {"engine", {Defines::kEngineEffectChain, 2, -1, -1}},
    {"aux", {Defines::kAuxBusEffectChain, -4, 1, -1}},
    {"master", {Defines::kMasterEffectChain, -3, -1, -1}},
};

class EffectSlotEditorTest : public EffectEditorBench
{
protected:
    void TearDown() override
    {
        DropSlot();
        EffectEditorBench::TearDown();
    }

    // The effect into the slot, then the slot editor for it.
    EffectPanel* ShowSlot(const SlotIdentity& identity, Effect::EEffectType type)
    {
        SetSlot(identity, kSlot, type);
        DropPanel();
        BuildSlot();
        m_recorder.seen.clear();
        return m_slotEditor.get();
    }
    // The chain editor's call order.
    void BuildSlot()
    {
        DropSlot();
        m_slotEditor = EffectPanel::NewTyped();
        m_slotEditor->SetIdentity(m_identity.kind, m_identity.engine, m_identity.pad, m_identity.layer);
        m_slotEditor->SetDelegate(m_torva);
        m_slotEditor->SetID(static_cast<int>(m_slot));
        m_slotEditor->SetRect(20, 120, 504, 300);
        Root().AddChild(m_slotEditor.get());
        m_slotEditor->SetZOrder(30000);
        Root().SortChildrenByZOrder(false);
        VFoundation::VObjectRef<Effect> effect = GetSlotEffectRef();
        m_slotEditor->UpdateToShowCurrentEffect(effect);
        m_slotEditor->SetQuellixSource(m_source);
        if (effect && effect->IsFolded()) m_slotEditor->SetIconicState(true);
        ++m_builds;
    }
    void DropSlot()
    {
        if (!m_slotEditor) return;
        if (m_slotEditor->GetParent()) m_slotEditor->GetParent()->RemoveChild(m_slotEditor.get());
        m_slotEditor.reset();
    }
    void HandleMessage(VMessaging::Message* message) override
    {
        EffectEditorBench::HandleMessage(message);
        if (!m_slotEditor) return;
        switch (message->GetMessageType())
        {
        case MessageType::e_quellixSourceChanged:
        case MessageType::e_quellixSourceEntered:
        case MessageType::e_quellixSourceExited:
        case MessageType::e_updateMIDILearnStateChanged:
        case MessageType::e_updateEffect:
        case MessageType::e_updateEffectParameter: m_slotEditor->HandleMessage(message); break;
        case MessageType::e_updateEffectChain:
            if (message->GetMessageIndex(0) == m_identity.engine && message->GetMessageIndex(1) == m_identity.pad &&
                message->GetMessageIndex(2) == m_identity.layer)
                m_rebuild = true;
            break;
        case MessageType::e_effectInserted:
        case MessageType::e_updateAll: m_rebuild = true; break;
        default: break;
        }
    }
    // Delivers the audio side's answers, then rebuilds as the chain editor
    // would (never inside a message of the slot editor's own).
    void SettleSlot()
    {
        Settle();
        if (m_rebuild)
        {
            m_rebuild = false;
            BuildSlot();
        }
    }

    EffectPanel& Slot() const { return *m_slotEditor; }
    std::vector<PostedMessage> Posts(uint32_t type) const { return m_recorder.Of(type); }
    // Through the real handler, as the knobs post it.
    void SetRow(uint32_t type, float value, Defines::QuellixSources source)
    {
        ASSERT_TRUE(Slot().DoSendEffectFloatMessageChange(type, value, static_cast<unsigned>(source)));
        Settle();
    }
    // An answer of the audio side as it reaches the editor.
    VFoundation::VObjectRef<VMessaging::Message> Update(uint32_t type, std::vector<int32_t> indices, int value)
    {
        auto message = VFoundation::VObjectRefCast<VMessaging::Message>(EffectMessage::NewTyped());
        message->SetMessageType(type);
        for (size_t i = 0; i < indices.size(); ++i) message->SetMessageIndex(static_cast<unsigned>(i), indices[i]);
        message->SetMessageValue(0, VFoundation::SValue(value));
        return message;
    }
    std::vector<int32_t> SlotIndices() const
    {
        return {m_identity.engine, m_identity.pad, m_identity.layer, static_cast<int32_t>(m_slot)};
    }

    VFoundation::VObjectRef<EffectPanel> m_slotEditor;
    bool m_rebuild = false;
    int m_builds = 0;
};

} // namespace TorvaTest
