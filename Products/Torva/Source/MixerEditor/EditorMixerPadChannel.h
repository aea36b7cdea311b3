#pragma once
// The mixer strip of one pad of the current engine: gain, pan and pitch with
// their modulation, four aux sends, mute, solo, output and name, the routing
// menu of the output popup and the shared pad menu on the strip's surface.
// The pad is always (the current engine, the strip's id), looked up when a
// handler runs, so a change of engine needs no new strip. Every edit is a
// message for that pad; spreading it over the selected pads is the audio
// side's. Undo is recorded at the press, before the drag. Editor thread
// only: the pad mixer page forwards its messages and ticks.

#include "EditorMixerChannel.h"
#include "ILearnDelegate.h"

#include <cstdint>

class Binding;
class Pad;

class EditorMixerPadChannel : public EditorMixerChannel, public ILearnDelegate
{
public:
    V_DECLARE_CLASS(EditorMixerPadChannel)

    static constexpr int kNumberOfPads = 64;
    // Sequential routing gives pad i location i + 2; past this pad there is
    // no location left to give.
    static constexpr int kLastSequentialPad = 35;

    EditorMixerPadChannel();
    ~EditorMixerPadChannel() override;

    // Then the placeholder "Pad %d" in the name label until the next refresh.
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
    // Sources 0 to 4 act per voice and cannot move a pad's mix.
    bool CanInteractWithQuellixSource() override;
    float GetDefaultValueForControl(VCtrl::Ctrl* control) const override;
    // 28 messages, one per source, with no undo entry.
    void RemoveAllQuellixFromControl(VCtrl::Ctrl* control) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;

    int PadIndex() const { return ID(); }
    // The routing menu's three items, as its rows run them.
    void RouteAllToParent();
    void RouteAllToMaster();
    void RouteSequentially();
    void ShowOutputMenu();
    // A right press on the strip's own surface at a point of the strip.
    void ShowStripMenu(const VCtrl::TPoint<int>& point, int modifiers);

private:
    int EngineIndex() const;
    VFoundation::VObjectRef<Pad> GetPad() const;
    void ParameterChanged(const VCtrl::CtrlEvent& event) override;
    void SendChanged(int send, const VCtrl::CtrlEvent& event) override;
    void MuteChanged() override;
    void SoloChanged() override;
    void OutputChanged();
    void NameChanged() override;
    void HighlightParameter(VCtrl::Ctrl* control) override;
    void HighlightSend(int send) override;
    // One engine entry, then pads 0 .. last each alone to their location.
    void RouteEach(const char* description, int last, int (*location)(int pad));
    bool PostToSynth(uint32_t type, int pad, const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                     const VFoundation::SValue& value2);
};
