#pragma once
// The bench the mixer strips are proved on: the editor-page bench (the real
// instrument, its editor open headless on the built pack) with a strip built
// from the real skin node, hosted over the pages at a height, its delegate
// the instrument. Gestures go through Drive(); the editor side's messages
// (e_quellixSourceChanged and the update notices) reach the strip as the
// mixer page hands them on. Every strip kind runs the base tables on itself:
//
//     auto* strip = Strip<TestMixerChannel>("MixerChannel.skin", 0, 300);
//     Drive().DoubleClick(RootDriver::CentreOf(*strip->GetPanKnob()));
//     EXPECT_EQ(ValueEvents().back(), 666);
//
// The layout table is process-wide: ResetLayouts (in SetUp) lets each test
// fill it again from its first strip.

#include "EditorPageBench.h"

#include "CtrlButton.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlTextBox.h"
#include "EditorMixerChannel.h"
#include "Engine.h"
#include "MessageType.h"
#include "PanelPicture.h"
#include "Paths.h"
#include "SerializationNode.h"
#include "Styles.h"
#include "VXMLFile.h"

#include <memory>
#include <string>
#include <vector>

// The test-only door to the process-wide layout table.
struct EditorMixerChannelTestAccess
{
    static void ResetLayouts() { EditorMixerChannel::ms_channelSizes.clear(); }
};

namespace TorvaTest {

// A concrete strip of engine `engine`: the pure operations answered from
// that engine of the real instrument; the removals are recorded.
class TestMixerChannel : public EditorMixerChannel
{
public:
    explicit TestMixerChannel(int engine = 0) : EditorMixerChannel(nullptr), m_engine(engine) {}

    void UpdateChannel() override
    {
        ++updates;
        if (!m_delegate) return;
        if (m_nameLabel) m_nameLabel->SetValue(VFoundation::VString(VFoundation::SString::WithFormat<32>("E %d", m_engine + 1)));
    }
    void GetOutputLevels(float& left, float& right) override
    {
        ++levelReads;
        if (m_delegate) m_delegate->GetEngineOutputLevels(m_engine, left, right);
    }
    EffectIdentity GetEffectIdentity() override { return {m_engine, -1, -1}; }
    bool CanInteractWithQuellixSource() override { return interacts; }
    void RemoveAllQuellixFromControl(VCtrl::Ctrl* control) override { removed.push_back(control); }

    int EngineIndex() const { return m_engine; }

    bool interacts = true;
    int updates = 0;
    int levelReads = 0;
    std::vector<VCtrl::Ctrl*> removed;

private:
    int m_engine;
};

// A board of strips drawn off screen at the scale, on the mixer's ground.
inline VFoundation::VObjectRef<VCtrl::VImage> DrawStrips(VCtrl::Ctrl& board, float scale)
{
    return DrawOnGround(board, scale, "PanelDarkest");
}

class MixerBench : public EditorPageBench, public VMessaging::IMessageHandler
{
protected:
    void SetUp() override
    {
        EditorMixerChannelTestAccess::ResetLayouts();
        EditorPageBench::SetUp();
        // The shell's mixer pages built their strips when the editor opened.
        EditorMixerChannelTestAccess::ResetLayouts();
    }
    // The editor side's messages reach the strips as the mixer page hands them on.
    void Opened() override
    {
        EditorPageBench::Opened();
        IEditorDelegate::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(Message::TheClass(), this, port->EditorHandlers());
    }
    void TearDown() override
    {
        for (auto& strip : m_strips)
            if (strip->GetParent()) strip->GetParent()->RemoveChild(strip.get());
        m_strips.clear();
        if (m_torva)
            if (auto* list = m_torva->GetMessagePort()->EditorHandlers().Find(Message::TheClass()))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
        EditorPageBench::TearDown();
        EditorMixerChannelTestAccess::ResetLayouts();
    }
    void HandleMessage(VMessaging::Message* message) override
    {
        m_handed.push_back(message->GetMessageType());
        for (auto& strip : m_strips) strip->HandleMessage(message);
    }

    // The skin file of the resource pack's "Mixer", parsed as a page parses it.
    static std::unique_ptr<VFoundation::SerializationNode> SkinNode(const std::string& skin)
    {
        VFoundation::SString path = Paths::GetResourcePath();
        path.AppendPathComponent("Mixer");
        path.AppendPathComponent(VFoundation::SString(skin.c_str()));
        auto node = std::make_unique<VFoundation::SerializationNode>(VFoundation::SString("root"),
                                                                      VFoundation::SString(), 1);
        EXPECT_TRUE(VFoundation::VXMLFile::Load(path, *node)) << path.CString();
        return node;
    }

    // A strip of the kind built from the skin node, delegate set, on the
    // root over the pages at (x, 60) and the height; every value-changed
    // event it raises is recorded with its user value.
    template <class Kind, class... Args>
    Kind* Strip(const std::string& skin, int id, int height, int x = 40, Args&&... args)
    {
        auto strip = VFoundation::MakeRef<Kind>(std::forward<Args>(args)...);
        std::unique_ptr<VFoundation::SerializationNode> node = SkinNode(skin);
        strip->LoadSkin(*node);
        strip->SetID(id);
        strip->SetDelegate(m_torva);
        Root().AddChild(strip.get());
        strip->SetZOrder(30000);
        Root().SortChildrenByZOrder(false);
        strip->SetRect(x, 60, 84, height);
        Kind* raw = strip.get();
        Listen(raw);
        m_strips.push_back(strip);
        return raw;
    }

    // Value-changed events of the fader and pan knob (user value) and of the
    // strip itself (its press point). A kind's own handler of the control
    // still runs, after the record.
    void Listen(EditorMixerChannel* strip)
    {
        for (VCtrl::Ctrl* control :
             {static_cast<VCtrl::Ctrl*>(strip->GetGainSlider()), static_cast<VCtrl::Ctrl*>(strip->GetPanKnob())})
            if (control)
                control->SetListener(VCtrl::CtrlEvent::eValueChanged,
                                     [this, own = control->GetListenerForEvent(VCtrl::CtrlEvent::eValueChanged)](
                                         const VCtrl::CtrlEvent& e) {
                                         m_valueEvents.push_back(
                                             {e.GetSender(), e.GetUserValue().ValueAsInt(), e.GetPoint(), e.GetModifiers()});
                                         if (own) own(e);
                                     });
        strip->SetListener(VCtrl::CtrlEvent::eValueChanged, [this](const VCtrl::CtrlEvent& e) {
            m_valueEvents.push_back({e.GetSender(), e.GetUserValue().ValueAsInt(), e.GetPoint(), e.GetModifiers()});
        });
    }
    struct ValueEvent
    {
        VCtrl::Ctrl* sender;
        int userValue;
        VCtrl::TPoint<int> point;
        int modifiers;
    };
    std::vector<ValueEvent> ValueEventsOf(const VCtrl::Ctrl* sender) const
    {
        std::vector<ValueEvent> out;
        for (const ValueEvent& e : m_valueEvents)
            if (e.sender == sender) out.push_back(e);
        return out;
    }

    // Points on a modulation knob: its inner disc's centre, and its outer
    // ring right of the disc (the depth while a source shows).
    static VCtrl::TPoint<int> DiscPoint(const VCtrl::CtrlQuellixKnob& knob) { return RootDriver::CentreOf(knob); }
    static VCtrl::TPoint<int> RingPoint(const VCtrl::CtrlQuellixKnob& knob)
    {
        const VCtrl::TPoint<int> centre = RootDriver::CentreOf(knob);
        return {centre.x + knob.GetNormalRect().width / 2 + 2, centre.y};
    }
    // Upward drags: on the disc, on the ring, and on the disc with Option.
    void DiscDrag(const VCtrl::CtrlQuellixKnob& knob, int pixels = 20)
    {
        const VCtrl::TPoint<int> from = DiscPoint(knob);
        Drive().Drag(from, {from.x, from.y - pixels});
    }
    void RingDrag(const VCtrl::CtrlQuellixKnob& knob, int pixels = 20)
    {
        const VCtrl::TPoint<int> from = RingPoint(knob);
        Drive().Drag(from, {from.x, from.y - pixels});
    }
    void OptionDiscDrag(const VCtrl::CtrlQuellixKnob& knob, int pixels = 20)
    {
        Hold(VCtrl::CtrlEvent::kOption);
        DiscDrag(knob, pixels);
        Hold(0);
    }

    // A message of the main class handed to the strip as the mixer page
    // hands the editor side's messages on.
    void Hand(EditorMixerChannel* strip, uint32_t type, std::vector<int32_t> indices = {},
              std::vector<VFoundation::SValue> values = {})
    {
        VFoundation::VObjectRef<Message> message = VFoundation::MakeRef<Message>();
        message->SetMessageType(type);
        for (size_t i = 0; i < indices.size(); ++i) message->SetMessageIndex(static_cast<unsigned>(i), indices[i]);
        for (size_t i = 0; i < values.size(); ++i) message->SetMessageValue(static_cast<unsigned>(i), values[i]);
        strip->HandleMessage(message.get());
    }
    // The editor's source choice, posted to the editor side; the strips hear it.
    void ChooseSource(int source)
    {
        ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MessageType::e_quellixSourceChanged, {VFoundation::SValue(source)}));
        Settle();
    }
    // A source's polarity through the instrument's own handler.
    void SetUnipolar(int source, bool unipolar)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setModulationSourcePolarMode, -1, -1, -1, -1, -1, -1,
                                                VFoundation::SValue(source), VFoundation::SValue(unipolar), {}));
        Settle();
    }

    std::vector<VFoundation::VObjectRef<EditorMixerChannel>> m_strips;
    std::vector<ValueEvent> m_valueEvents;
    std::vector<uint32_t> m_handed;
};

} // namespace TorvaTest
