#pragma once
// The editor-page bench with what effect editors need besides: a real effect
// put into a real chain through the instrument's own e_setEffect handler,
// the type's editor (the slot editor's factory) hosted alone on the root at
// a slot identity that hears the audio side's answers as the slot editor
// does, the real chain editor hosted where a mixer page holds it, and the
// tap widened to the four-index messages the effect panels post.
//
//     SetSlot({Defines::kLayerEffectChain, 0, 0, 0}, 2, Effect::kDelay);
//     Drive().Drag(KnobCentre(1), RingPoint(1));
//     Settle();
//     EXPECT_EQ(EffectPosts().size(), 1u);
//
//     PutEffect(identity, 0, Effect::kDelay);
//     EffectChainPanel& chain = ShowChain(identity);

#include "EditorPageBench.h"

#include "CtrlQuellixKnob.h"
#include "Effect.h"
#include "EffectChain.h"
#include "EffectChainPanel.h"
#include "EffectPanel.h"
#include "EffectParameterPanel.h"
#include "EffectSkinTable.h"
#include "Layer.h"
#include "MessageType.h"
#include "PanelPicture.h"

#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "Styles.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace TorvaTest {

struct SlotIdentity
{
    Defines::GUIEffectType kind;
    int engine;
    int pad;
    int layer;
};

// --- layout and pictures of effect editors

// The slot's body follows the window as the chain editor will place it:
// right of the utility column, over the lower part of the page.
inline void FollowTheWindow(VCtrl::Ctrl& panel)
{
    panel.SetAxisResizeMode(VCtrl::Ctrl::Top, VCtrl::Ctrl::FixedNear, 420.0f);
    panel.SetAxisResizeMode(VCtrl::Ctrl::Left, VCtrl::Ctrl::FixedNear, 380.0f);
    panel.SetAxisResizeMode(VCtrl::Ctrl::AxisResizeEdge::Bottom, VCtrl::Ctrl::FixedNear, 20.0f);
    panel.SetAxisResizeMode(VCtrl::Ctrl::AxisResizeEdge::Right, VCtrl::Ctrl::FixedNear, 20.0f);
}

inline bool Inside(const VCtrl::TRect<int>& inner, const VCtrl::TRect<int>& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() && inner.Bottom() <= outer.Bottom();
}

inline std::string Describe(const VCtrl::TRect<int>& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// Every control and its name inside the panel, none over another; knobs
// square and centred over their names; the cells and rows spread over the
// whole panel, not left at the skin's size.
inline void ExpectFillsItsSlot(const EffectParameterPanel& panel, int rightInset = 0)
{
    const VCtrl::TRect<int> slot = panel.AbsRect();
    const int count = panel.GetBoundControlCount();
    std::vector<VCtrl::TRect<int>> taken;
    int right = slot.x;
    int bottom = slot.y;
    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE("Control" + std::to_string(i + 1));
        VCtrl::Ctrl* control = panel.GetBoundControl(i);
        ASSERT_NE(control, nullptr);
        VCtrl::Ctrl* name = panel.GetChildWithName(VFoundation::SString("Name" + std::to_string(i + 1)), true);
        // The Vari-EQ's gain label has a name of its own.
        if (!name) name = panel.GetChildWithName(VFoundation::SString("VarLab"), true);
        ASSERT_NE(name, nullptr);
        const VCtrl::TRect<int> c = control->AbsRect();
        const VCtrl::TRect<int> n = name->AbsRect();
        EXPECT_FALSE(c.IsEmpty()) << Describe(c);
        EXPECT_EQ(n.height, 16) << Describe(n);
        EXPECT_TRUE(Inside(c, slot)) << Describe(c) << " in " << Describe(slot);
        EXPECT_TRUE(Inside(n, slot)) << Describe(n) << " in " << Describe(slot);
        EXPECT_LE(c.Bottom(), n.y) << "the name stands under its control";
        if (dynamic_cast<VCtrl::CtrlQuellixKnob*>(control))
        {
            EXPECT_EQ(c.Size(), VCtrl::TSize<int>(52, 52)) << "a knob stays square";
            EXPECT_LE(std::abs((c.x + c.width / 2) - (n.x + n.width / 2)), 1) << "centred over its name";
        }
        for (const VCtrl::TRect<int>& other : taken)
        {
            EXPECT_TRUE(c.Intersection(other).IsEmpty()) << Describe(c) << " over " << Describe(other);
            EXPECT_TRUE(n.Intersection(other).IsEmpty()) << Describe(n) << " over " << Describe(other);
        }
        taken.push_back(c);
        taken.push_back(n);
        right = std::max(right, n.Right());
        bottom = std::max(bottom, n.Bottom());
    }
    // Six cells to a row, a slice's remainder and the margins left over.
    const int cells = count > 6 ? 6 : std::max(count, 1);
    EXPECT_GE(right, slot.Right() - rightInset - cells) << "the cells spread over the width";
    EXPECT_GE(bottom, slot.Bottom() - 4 - 2) << "the rows spread over the height";
}

// The panel alone, drawn as the root would draw it at that scale, over the
// effect page's own ground (the panel itself is transparent).
inline VFoundation::VObjectRef<VCtrl::VImage> DrawPanel(VCtrl::Ctrl& panel, float scale)
{
    return DrawOnGround(panel, scale, "PanelDark");
}

class EffectEditorBench : public EditorPageBench, public VMessaging::IMessageHandler
{
protected:
    using EffectMessage = VMessaging::TMessage<4, 4>;

    void Opened() override
    {
        EditorPageBench::Opened();
        IEditorDelegate::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(EffectMessage::TheClass(), &m_recorder, port->SynthHandlers());
        port->RegisterHandler(Message::TheClass(), this, port->EditorHandlers());
    }
    void TearDown() override
    {
        DropPanel();
        DropChain();
        if (m_torva)
        {
            IEditorDelegate::Port* port = m_torva->GetMessagePort();
            if (auto* list = port->SynthHandlers().Find(EffectMessage::TheClass())) std::erase(*list, &m_recorder);
            if (auto* list = port->EditorHandlers().Find(Message::TheClass()))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
        }
        EditorPageBench::TearDown();
    }

    // A fresh effect of the type (its default preset loaded) into the slot
    // through e_setEffect; then the panel of its type is hosted for it.
    Effect* SetSlot(const SlotIdentity& identity, unsigned slot, Effect::EEffectType type)
    {
        VFoundation::VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
        effect->SetEffect(type, m_torva->GetSongInfo(), true);
        return SetSlotEffect(identity, slot, effect);
    }
    // An effect made by the test (probe nodes, say) into the slot the same way.
    Effect* SetSlotEffect(const SlotIdentity& identity, unsigned slot, const VFoundation::VObjectRef<Effect>& effect)
    {
        const Effect::EEffectType type = effect->GetEffectType();
        PutEffect(identity, slot, effect);
        HostPanel(type);
        m_recorder.seen.clear();
        return GetSlotEffect();
    }
    // A fresh effect of the type into the slot through e_setEffect, no panel.
    Effect* PutEffect(const SlotIdentity& identity, unsigned slot, Effect::EEffectType type)
    {
        VFoundation::VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
        effect->SetEffect(type, m_torva->GetSongInfo(), true);
        PutEffect(identity, slot, effect);
        return GetSlotEffect();
    }
    void PutEffect(const SlotIdentity& identity, unsigned slot, const VFoundation::VObjectRef<Effect>& effect)
    {
        m_identity = identity;
        m_slot = slot;
        // A layer chain needs its layer; an empty one is seated first, through the handler.
        if (identity.kind == Defines::kLayerEffectChain && !m_torva->GetLayerPtr(identity.engine, identity.pad, identity.layer))
        {
            VFoundation::VObjectRef<Layer> layer =
                VFoundation::MakeRef<Layer>(identity.engine, identity.pad, identity.layer, m_torva, nullptr);
            EXPECT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setLayer, identity.engine, identity.pad,
                                                    identity.layer, -1, -1, -1, VFoundation::SValue(layer.get()), {},
                                                    {}));
            Settle();
        }
        EXPECT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setEffect, identity.engine, identity.pad,
                                                identity.layer, -1, -1, -1, VFoundation::SValue(static_cast<int>(slot)),
                                                VFoundation::SValue(effect.get()), {}));
        Settle();
        if (!GetSlotEffect()) ADD_FAILURE() << "the slot holds no effect after e_setEffect";
    }
    Effect* GetSlotEffect() const
    {
        return m_torva->GetEffect(m_identity.engine, m_identity.pad, m_identity.layer, static_cast<int>(m_slot)).get();
    }
    VFoundation::VObjectRef<EffectChain> GetSlotChain() const
    {
        return m_torva->GetEffectChain(m_identity.engine, m_identity.pad, m_identity.layer);
    }

    // The panel of the type's editor (the slot editor's factory) as the slot
    // editor sets it up, on the root at (20, 120): a curve display taller, a
    // dynamics editor wider for its meter.
    void HostPanel(Effect::EEffectType type)
    {
        DropPanel();
        m_panel = EffectPanel::GetEffectPanel(static_cast<unsigned>(type));
        if (!m_panel) return;
        m_panel->SetIdentity(m_identity.kind, m_identity.engine, m_identity.pad, m_identity.layer, m_slot);
        m_panel->SetDelegate(m_torva);
        m_panel->SetID(666);
        m_panel->SetRect(20, 120, HostWidth(type), HostHeight(type));
        Root().AddChild(m_panel.get());
        // Over the pages, as the slot editor's body is where it shows.
        m_panel->SetZOrder(30000);
        Root().SortChildrenByZOrder(false);
        m_panel->UpdateToMatchEffect(m_torva->GetEffect(m_identity.engine, m_identity.pad, m_identity.layer,
                                                        static_cast<int>(m_slot)),
                                     false, -1);
        m_panel->SetQuellixSource(m_source);
        m_panel->RebindControls();
    }
    static int HostWidth(Effect::EEffectType type)
    {
        const EffectSkinTable::Entry& entry = EffectSkinTable::Get(type);
        return entry.kind == EffectSkinTable::EditorKind::kCustom && entry.curves == 0 ? 600 : 504;
    }
    static int HostHeight(Effect::EEffectType type)
    {
        const EffectSkinTable::Entry& entry = EffectSkinTable::Get(type);
        return entry.kind == EffectSkinTable::EditorKind::kCurveDisplay || entry.curves > 0 ? 272 : 148;
    }
    // The chain editor as a mixer page holds it: made by its class record,
    // over the pages in the lower part of the window, given its minimum
    // dimension, the delegate, then the identity.
    EffectChainPanel& ShowChain(const SlotIdentity& identity, const VCtrl::TRect<int>& rect = {0, 420, 1400, 300})
    {
        DropChain();
        VFoundation::VClass* record = VFoundation::VClass::ClassForClassName("EffectChainPanel");
        EXPECT_EQ(record, EffectChainPanel::TheClass()) << "the class table names the chain editor";
        m_chainEditor = VFoundation::VObjectRefCast<EffectChainPanel>(record ? record->NewInstance() : EffectChainPanel::NewTyped());
        m_chainEditor->SetRect(rect.x, rect.y, rect.width, rect.height);
        Root().AddChild(m_chainEditor.get());
        m_chainEditor->SetZOrder(30000);
        Root().SortChildrenByZOrder(false);
        m_chainEditor->SetMinDimension(200);
        m_chainEditor->SetDelegate(m_torva);
        m_chainEditor->SetIdentity(identity.kind, identity.engine, identity.pad, identity.layer);
        m_identity = identity;
        return *m_chainEditor;
    }
    void DropChain()
    {
        if (!m_chainEditor) return;
        if (m_chainEditor->GetParent()) m_chainEditor->GetParent()->RemoveChild(m_chainEditor.get());
        m_chainEditor.reset();
    }
    EffectChainPanel& Chain() const { return *m_chainEditor; }

    void DropPanel()
    {
        if (!m_panel) return;
        m_panel->RemoveBoundControls();
        if (m_panel->GetParent()) m_panel->GetParent()->RemoveChild(m_panel.get());
        m_panel.reset();
    }
    // The current source, as the source buttons make it: the panel shows it
    // and reloads its depths.
    void SelectSource(Defines::QuellixSources source)
    {
        m_source = source;
        if (!m_panel) return;
        m_panel->SetQuellixSource(source);
        m_panel->UpdateToMatchEffect(GetSlotEffectRef(), false, -1);
    }
    VFoundation::VObjectRef<Effect> GetSlotEffectRef() const
    {
        return m_torva->GetEffect(m_identity.engine, m_identity.pad, m_identity.layer, static_cast<int>(m_slot));
    }
    // A depth of the source on the parameter, set through the handler as the
    // panel would set it.
    void ModulateSlot(Defines::QuellixSources source, unsigned parameter, float depth)
    {
        IEditorDelegate::Port* port = m_torva->GetMessagePort();
        VFoundation::VObjectRef<VMessaging::Message> message = port->GetAllocatableMessage(EffectMessage::TheClass());
        ASSERT_TRUE(message);
        message->SetMessageType(MessageType::e_setFXParameter);
        message->SetMessageIndicies({m_identity.engine, m_identity.pad, m_identity.layer, static_cast<int32_t>(m_slot)});
        message->SetMessageValues({VFoundation::VValue(static_cast<int>(parameter)),
                                   VFoundation::VValue(static_cast<int>(source)), VFoundation::VValue(depth)});
        ASSERT_TRUE(port->PostMessageToSynth(message));
        Settle();
        m_recorder.seen.clear();
    }

    VCtrl::Ctrl* Control(int index) const { return m_panel ? m_panel->GetBoundControl(index) : nullptr; }
    VCtrl::CtrlQuellixKnob* Knob(int index) const { return dynamic_cast<VCtrl::CtrlQuellixKnob*>(Control(index)); }
    VCtrl::TPoint<int> KnobCentre(int index) const { return RootDriver::CentreOf(*Control(index)); }
    // A point on the knob's outer ring, right of its inner disc.
    VCtrl::TPoint<int> RingPoint(int index) const
    {
        const VCtrl::TPoint<int> centre = KnobCentre(index);
        return {centre.x + Knob(index)->GetNormalRect().width / 2 + 3, centre.y};
    }

    // The e_setFXParameter messages the audio side drained, in order.
    std::vector<PostedMessage> EffectPosts() const { return m_recorder.Of(MessageType::e_setFXParameter); }
    static int Parameter(const PostedMessage& p) { return p.values.at(0).ValueAsInt(); }
    static int Column(const PostedMessage& p) { return p.values.at(1).ValueAsInt(); }
    static float Value(const PostedMessage& p) { return p.values.at(2).ValueAsFloat(); }

    // The slot editor's part: the audio side's answer refreshes the panel.
    void HandleMessage(VMessaging::Message* message) override
    {
        if (message->GetMessageType() == MessageType::e_highlightQuellixSource)
            m_highlights.push_back(message->GetMessageValue(0).ValueAsInt());
        if (!m_panel || message->GetMessageType() != MessageType::e_updateEffectParameter) return;
        if (message->GetMessageIndex(0) != m_identity.engine || message->GetMessageIndex(1) != m_identity.pad ||
            message->GetMessageIndex(2) != m_identity.layer ||
            message->GetMessageIndex(3) != static_cast<int32_t>(m_slot))
            return;
        const int which = message->GetMessageValue(0).ValueAsInt();
        ++m_answers;
        m_panel->UpdateToMatchEffect(GetSlotEffectRef(), true, which >= 0 && which < 501 ? which : -1);
    }

    SlotIdentity m_identity{Defines::kLayerEffectChain, 0, 0, 0};
    unsigned m_slot = 0;
    Defines::QuellixSources m_source = Defines::ActualParameter;
    VFoundation::VObjectRef<EffectParameterPanel> m_panel;
    VFoundation::VObjectRef<EffectChainPanel> m_chainEditor;
    int m_answers = 0;
    std::vector<int> m_highlights;
};

} // namespace TorvaTest
