#pragma once
// The mixer strip of the master channel: the overall gain, a global
// transpose in whole semitones, the master meter and the master chain's
// effect lights, on a skin of its own. It builds its undo entries itself as
// their redo provider and feeds its meter from its own timer, once per
// user-interface tick. Editor thread only: the engine mixer page forwards
// the master notices and the selection.

#include "CAutoTimerCallback.h"
#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "EditorMixerChannel.h"
#include "ILearnDelegate.h"
#include "IRedoProvider.h"

#include <array>
#include <map>
#include <vector>

class Binding;
class UndoObject;

namespace VCtrl {
class CtrlButton;
class CtrlKnob;
class CtrlMultiChannelDBMeter;
class CtrlSlider;
} // namespace VCtrl

namespace VMessaging {
class Message;
}

class EditorMixerMasterChannel : public VCtrl::CtrlPanel,
                                 public VCtrl::CAutoTimerCallback,
                                 public EditorDelegateUser,
                                 public IRedoProvider,
                                 public ILearnDelegate
{
public:
    V_DECLARE_CLASS(EditorMixerMasterChannel)

    static constexpr int kNumberOfIndicators = 6;
    static constexpr float kCentrePitch = 0.5f;
    // The chain address of the master channel.
    static constexpr int kMasterChainOwner = -3;
    static constexpr const char kPitchUndo[] = "Master channel pitch";

    using SizePosition = ::SizePosition;
    using Layouts = EditorMixerChannel::Layouts;

    // Registers the timer and builds the skin.
    EditorMixerMasterChannel();
    ~EditorMixerMasterChannel() override;

    // The meter: fed only with a delegate and while the whole hierarchy is visible.
    void ATC_Tick() override;
    // The current gain and pitch, then the two learnable controls.
    void SetDelegate(IEditorDelegate* delegate) override;
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    virtual const std::vector<SizePosition>& GetSizingForVerticalHeight(int height, unsigned long& index) const;

    // "MasterChannel.skin" from the resource folder's "Mixer"; the constructor's.
    void LoadSkin();
    // e_updateAll, e_updateMasterGain and e_updateMasterPitch set the
    // controls not being dragged, posting nothing; every message may relight
    // the effect indicators.
    void HandleMessage(VMessaging::Message* message);
    // A call with the stored flag does nothing.
    void SetSelected(bool selected);
    void UpdateEffectIndicators(VMessaging::Message* message, bool force);
    // The entry that returns the control to the value; empty for another control.
    VFoundation::VObjectRef<UndoObject> GetUndoObject(VCtrl::Ctrl* control, float value);
    void CollectChannelSizes();

    // Posts the centre and sets the knob: no entry, no value event.
    void ResetPitch();
    void StartPitchEntry();
    void ShowPitchMenu(const VCtrl::TPoint<int>& point);
    VFoundation::VString PitchToolTip() const;

    // "%+d" whole semitones, halves away from zero.
    static VFoundation::SString PitchToText(float value);
    // The leading decimal number (none reads 0), clamped to the pitch limits.
    static float TextToPitch(const VFoundation::SString& text);

    VCtrl::CtrlSlider* GetGainSlider() const { return m_gainSlider; }
    VCtrl::CtrlKnob* GetPitchKnob() const { return m_pitchKnob; }
    VCtrl::CtrlMultiChannelDBMeter* GetMeter() const { return m_meter; }
    VCtrl::CtrlButton* GetEffectIndicator(int index) const;
    unsigned long GetLayoutIndex() const { return m_layoutIndex; }
    bool IsSelected() const { return m_selected; }
    static const Layouts& GetChannelSizes() { return ms_channelSizes; }

private:
    friend struct EditorMixerMasterChannelTestAccess;

    void GainChanged();
    void PitchChanged();
    void RecordGainUndo();
    void RecordPitchUndo();
    void ApplyLayoutForHeight();

    std::map<VCtrl::Ctrl*, ConversionFunctions> m_conversions;
    VCtrl::CtrlSlider* m_gainSlider = nullptr;
    VCtrl::CtrlMultiChannelDBMeter* m_meter = nullptr;
    bool m_selected = false;
    VCtrl::CtrlKnob* m_pitchKnob = nullptr;
    std::array<VCtrl::CtrlButton*, kNumberOfIndicators> m_effectIndicators{};
    unsigned long m_layoutIndex = 0;
    // Reused by every tick: the meter takes a list.
    std::vector<float> m_levels;

    static Layouts ms_channelSizes;
};
