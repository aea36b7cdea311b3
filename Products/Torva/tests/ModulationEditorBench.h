#pragma once
// The effect-editor bench with what the modulation editors need besides: a
// real modulator put into a real slot through the instrument's own
// e_setModulationSource handler, one source editor hosted on the root as
// the slot list will host it (on a test skin until the per-type skins
// exist), the audio side's notices forwarded to it, and the tap widened to
// the one-index messages the editors post.
//
//     InsertModulator(2, Modulator::kLFO);
//     HostEditor(2);
//     Drive().Drag(KnobCentreOf(1), Shifted(KnobCentreOf(1), -20));
//     Settle();
//     EXPECT_EQ(ParameterPosts().size(), 2u);

#include "EffectEditorBench.h"

#include "Modulator.h"
#include "QuellixChildPanel.h"
#include "QuellixDisplayPanel.h"
#include "QuellixTriggerPanel.h"

namespace TorvaTest {

// The frame on a skin file of the tests' own.
class TestQuellixChildPanel : public QuellixChildPanel
{
public:
    explicit TestQuellixChildPanel(const VFoundation::SString& path) : QuellixChildPanel(VFoundation::SString())
    {
        LoadSkinFile(path);
    }
    using QuellixChildPanel::ShowOptionsMenu;
    using QuellixChildPanel::ShowTriggerPanel;
};

class ModulationEditorBench : public EffectEditorBench
{
protected:
    using ParameterMessage = VMessaging::TMessage<1, 4>;
    static constexpr const char* kTestSkin = TORVA_SOURCE_ROOT "/Products/Torva/tests/fixtures/QuellixTestPanel.skin";

    void Opened() override
    {
        EffectEditorBench::Opened();
        IEditorDelegate::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(ParameterMessage::TheClass(), &m_recorder, port->SynthHandlers());
    }
    void TearDown() override
    {
        DropEditor();
        if (m_torva)
        {
            IEditorDelegate::Port* port = m_torva->GetMessagePort();
            if (auto* list = port->SynthHandlers().Find(ParameterMessage::TheClass())) std::erase(*list, &m_recorder);
        }
        EffectEditorBench::TearDown();
    }

    // A new modulator of the type into the slot through e_setModulationSource.
    Modulator* InsertModulator(int slot, Modulator::ModulatorType type)
    {
        VFoundation::VObjectRef<Modulator> modulator = Modulator::AllocateModulator(type);
        EXPECT_TRUE(modulator);
        if (!modulator) return nullptr;
        modulator->SetSampleRate(44100.0f, 44100.0f, 1);
        EXPECT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSource, -1, -1, -1, -1, -1, -1,
                                                VFoundation::SValue(slot), VFoundation::SValue(modulator.get()), {}));
        Settle();
        m_recorder.seen.clear();
        return SlotModulator(slot);
    }
    Modulator* SlotModulator(int slot) const { return m_torva->GetModulator(slot).get(); }

    // The editor as the slot list sets it up, on the root at (20, 120).
    TestQuellixChildPanel& HostEditor(int slot)
    {
        DropEditor();
        m_child = VFoundation::MakeRef<TestQuellixChildPanel>(VFoundation::SString(kTestSkin));
        m_child->Init(slot, VCtrl::TRect<int>(20, 120, m_child->Width(), m_child->Height()), &Root());
        m_child->SetDelegate(m_torva);
        m_child->SetID(slot);
        m_child->SetQuellixSource(m_source);
        // Over the pages, under the popups and menus the root holds.
        m_child->SetZOrder(1000);
        Root().SortChildrenByZOrder(false);
        return *m_child;
    }
    void DropEditor()
    {
        if (!m_child) return;
        if (m_child->GetParent()) m_child->GetParent()->RemoveChild(m_child.get());
        m_child.reset();
    }
    void SelectModulationSource(Defines::QuellixSources source)
    {
        m_source = source;
        if (m_child) m_child->SetQuellixSource(source);
    }

    VCtrl::Ctrl* EditorControl(int index) const { return m_child ? m_child->GetControl(index) : nullptr; }
    VCtrl::CtrlQuellixKnob* EditorKnob(int index) const
    {
        return dynamic_cast<VCtrl::CtrlQuellixKnob*>(EditorControl(index));
    }
    VCtrl::TPoint<int> KnobCentreOf(int index) const { return RootDriver::CentreOf(*EditorControl(index)); }
    VCtrl::TPoint<int> KnobRingOf(int index) const
    {
        const VCtrl::TPoint<int> centre = KnobCentreOf(index);
        return {centre.x + EditorKnob(index)->GetNormalRect().width / 2 + 3, centre.y};
    }

    // The e_setModulationSourceParameter messages the audio side drained.
    std::vector<PostedMessage> ParameterPosts() const { return m_recorder.Of(MessageType::e_setModulationSourceParameter); }
    static int PostSlot(const PostedMessage& p) { return p.values.at(0).ValueAsInt(); }
    static int PostParameter(const PostedMessage& p) { return p.values.at(1).ValueAsInt(); }
    static int PostColumn(const PostedMessage& p) { return p.values.at(2).ValueAsInt(); }
    static float PostValue(const PostedMessage& p) { return p.values.at(3).ValueAsFloat(); }

    // The slot list's part: every editor-side message reaches the editor.
    void HandleMessage(VMessaging::Message* message) override
    {
        if (m_child) m_child->HandleMessage(message);
        EffectEditorBench::HandleMessage(message);
    }

    VFoundation::VObjectRef<TestQuellixChildPanel> m_child;
};

} // namespace TorvaTest
