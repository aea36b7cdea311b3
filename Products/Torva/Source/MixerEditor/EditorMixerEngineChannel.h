#pragma once
// The mixer strip of one of the eight engines: gain, pan and pitch with
// their modulation, four aux sends, mute, solo, output and name. Every edit
// is a message for the strip's own engine (its control id); spreading it over
// the selected engines is the audio side's. Undo is recorded at the press,
// before the drag. Editor thread only: the engine mixer page forwards its
// messages and ticks.

#include "EditorMixerChannel.h"
#include "ILearnDelegate.h"

#include <cstdint>

class Binding;
class Engine;

class EditorMixerEngineChannel : public EditorMixerChannel, public ILearnDelegate
{
public:
    V_DECLARE_CLASS(EditorMixerEngineChannel)

    // Item i of the output list stands for location i + 1: an engine has no parent.
    static constexpr int kNumberOfOutputItems = 37;
    static constexpr int kNumberOfEngines = 8;

    EditorMixerEngineChannel();
    ~EditorMixerEngineChannel() override;

    // Then the placeholder "Engine %d" in the name label until the next refresh.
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
    // Sources 0 to 4 act per voice and cannot move an engine.
    bool CanInteractWithQuellixSource() override;
    float GetDefaultValueForControl(VCtrl::Ctrl* control) const override;
    // 28 messages, one per source, with no undo entry.
    void RemoveAllQuellixFromControl(VCtrl::Ctrl* control) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;

    int EngineIndex() const { return ID(); }
    // The routing menu's two items, as its rows run them.
    void RouteAllToMaster();
    void RouteSequentially();
    void ShowOutputMenu();

private:
    Engine* GetEngine() const;
    void ParameterChanged(const VCtrl::CtrlEvent& event) override;
    void SendChanged(int send, const VCtrl::CtrlEvent& event) override;
    void MuteChanged() override;
    void SoloChanged() override;
    void OutputChanged();
    void NameChanged() override;
    void HighlightParameter(VCtrl::Ctrl* control) override;
    void HighlightSend(int send) override;
    // Base value and depth of one control from its row, unless it is being dragged.
    void RefreshControl(VCtrl::Ctrl* control, const float* row);
    // Each engine alone in turn: the audio side would apply every output to
    // the whole selection.
    void RouteEach(const char* description, int (*location)(int engine));
    bool PostToSynth(uint32_t type, int engine, const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                     const VFoundation::SValue& value2);
    // From the port's pool only: skipped when it has none left.
    bool PostPooledToSynth(uint32_t type, int engine, const VFoundation::SValue& value0,
                           const VFoundation::SValue& value1, const VFoundation::SValue& value2);
};
