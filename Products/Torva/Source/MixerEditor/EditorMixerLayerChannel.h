#pragma once
// The mixer strip of one layer of the current pad: gain and pan with their
// modulation, four aux sends, mute, solo, output and name, and the routing
// menu of the output popup. The layer is always (the current engine, the
// current pad, the strip's id), looked up when a handler runs, so the strip
// follows the current pad without being made again. Its parameter message
// carries the parameter before the value, unlike the pad's. A cleared name
// falls back to the sample's own. Every edit is a message for that layer;
// spreading it over selected layers or pads is the audio side's. Undo is
// recorded at the press, before the drag. Editor thread only: the layer
// mixer page forwards its messages and ticks.

#include "EditorMixerChannel.h"
#include "ILearnDelegate.h"

#include <cstdint>

class Binding;
class Layer;

class EditorMixerLayerChannel : public EditorMixerChannel, public ILearnDelegate
{
public:
    V_DECLARE_CLASS(EditorMixerLayerChannel)

    static constexpr int kNumberOfLayers = 8;

    EditorMixerLayerChannel();
    ~EditorMixerLayerChannel() override;

    // Then the placeholder "Layer %d" in the name label until the next refresh.
    void SetID(int id) override;
    // The meter, then the live modulation positions.
    void ATC_Tick() override;
    // Refreshes, then registers the learnable controls.
    void SetDelegate(IEditorDelegate* delegate) override;
    void HandleMessage(VMessaging::Message* message) override;
    void UpdateChannel() override;
    void ConnectControls() override;
    void GetOutputLevels(float& left, float& right) override;
    EffectIdentity GetEffectIdentity() override;
    // Every source moves a layer, the voice sources included.
    bool CanInteractWithQuellixSource() override;
    // 28 messages, one per source, with no undo entry.
    void RemoveAllQuellixFromControl(VCtrl::Ctrl* control) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;

    // Value and depth of send knob `send` from the layer; the enabled state stays.
    void UpdateSend(unsigned send);

    int LayerIndex() const { return ID(); }
    // The routing menu's three items, as its rows run them.
    void RouteAllToParent();
    void RouteAllToMaster();
    void RouteSequentially();
    // At a point of the output popup.
    void ShowOutputMenu(const VCtrl::TPoint<int>& point);

private:
    int EngineIndex() const;
    int PadIndex() const;
    VFoundation::VObjectRef<Layer> GetLayer() const;
    void ParameterChanged(const VCtrl::CtrlEvent& event) override;
    void SendChanged(int send, const VCtrl::CtrlEvent& event) override;
    void MuteChanged() override;
    void SoloChanged() override;
    void OutputChanged();
    void NameChanged() override;
    void HighlightParameter(VCtrl::Ctrl* control) override;
    void HighlightSend(int send) override;
    // One pad entry, then every layer of the pad alone to its location.
    void RouteEach(const char* description, int (*location)(int layer));
    bool PostToSynth(uint32_t type, int layer, const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                     const VFoundation::SValue& value2);
};
