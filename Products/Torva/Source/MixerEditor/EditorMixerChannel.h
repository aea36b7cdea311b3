#pragma once
// The body every engine, pad and layer strip of the mixer shares: name, gain
// fader, pan knob, hidden pitch knob, mute and solo, four aux sends, the
// output popup, a stereo meter and six effect lights, with the fader's and
// knob's texts, reset, typed entry and menu, the modulation display of the
// editor's current source, and three layouts switched by the strip's
// height. What a control's change does to the model is the kind's. Editor
// thread only: the mixer page forwards its messages and ticks.

#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "MixerStripLayout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace VCtrl {
class CtrlButton;
class CtrlEvent;
class CtrlMultiChannelDBMeter;
class CtrlPopupButton;
class CtrlQuellixKnob;
class CtrlQuellixSlider;
class CtrlTextBox;
class QuellixBase;
} // namespace VCtrl

class ILearnDelegate;

namespace VFoundation {
class SerializationNode;
}

namespace VMessaging {
class Message;
}

class EditorMixerChannel : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(EditorMixerChannel)

    enum DisplayMode
    {
        kShowGain = 0,
        kShowSends = 1,
        kShowNeither = 2,
    };

    static constexpr int kNumberOfSends = 4;
    static constexpr int kNumberOfIndicators = 6;
    // Heights up to which each layout holds: the strip's own skin, "Mid", "Large".
    static constexpr int kLayoutThresholds[3] = {275, 380, 18000};

    using Layouts = MixerStripLayout::Layouts;
    using EffectIdentity = std::tuple<int, int, int>;

    ~EditorMixerChannel() override;

    // The meter: fed only with a delegate and while the whole hierarchy is
    // visible. Kinds call it from their own tick.
    virtual void ATC_Tick();
    // Then UpdateChannel.
    void SetDelegate(IEditorDelegate* delegate) override;
    // Source changes, aux names, effect lights; kinds call it after their cases.
    virtual void HandleMessage(VMessaging::Message* message);
    virtual void UpdateChannel() = 0;
    virtual void SetSelected(bool selected, bool primary);
    // The file of that name in the resource folder's "Mixer"; leaves the
    // layout table alone.
    virtual void LoadSkin(const VFoundation::SString& name);
    // An already parsed strip skin; the first strip built so fills the table.
    virtual void LoadSkin(VFoundation::SerializationNode& node);
    virtual void ConnectControls();
    virtual void GetOutputLevels(float& left, float& right) = 0;
    // (engine, pad, layer) as IEditorDelegate::GetEffectChain takes them.
    virtual EffectIdentity GetEffectIdentity() = 0;
    virtual bool CanInteractWithQuellixSource() = 0;
    virtual float GetDefaultValueForControl(VCtrl::Ctrl* control) const;
    virtual void RemoveAllQuellixFromControl(VCtrl::Ctrl* control) = 0;
    // The first entry whose threshold is at least the height, with index its
    // position; past the last one the first entry with index = entry count.
    virtual const std::vector<SizePosition>& GetSizingForVerticalHeight(int height, unsigned long& index) const;

    // Called by the mixer pages when the mode buttons change.
    void SetDisplayMode(DisplayMode mode);
    // Lights indicator i when slot i holds an effect; only when forced or on
    // e_updateEffectChain and e_updateAll, and never without a chain.
    void UpdateEffectIndicators(VMessaging::Message* message, bool force);
    // Fills the process-wide table once, from this strip and the two layout skins.
    void CollectChannelSizes();

    // --- what the kinds, pages and tests read
    VCtrl::CtrlTextBox* GetNameLabel() const { return m_nameLabel; }
    VCtrl::CtrlQuellixSlider* GetGainSlider() const { return m_gainSlider; }
    VCtrl::CtrlQuellixKnob* GetPanKnob() const { return m_panKnob; }
    VCtrl::CtrlQuellixKnob* GetPitchKnob() const { return m_pitchKnob; }
    VCtrl::CtrlButton* GetMuteButton() const { return m_muteButton; }
    VCtrl::CtrlButton* GetSoloButton() const { return m_soloButton; }
    VCtrl::CtrlMultiChannelDBMeter* GetMeter() const { return m_meter; }
    VCtrl::CtrlPopupButton* GetOutputPopup() const { return m_outputPopup; }
    VCtrl::CtrlQuellixKnob* GetSendKnob(int index) const;
    VCtrl::CtrlButton* GetEffectIndicator(int index) const;
    int32_t GetQuellixSource() const { return m_quellixSource; }
    unsigned long GetLayoutIndex() const { return m_layoutIndex; }
    const std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>>& GetModulatableControls() const { return m_quellixControls; }
    static const Layouts& GetChannelSizes() { return ms_channelSizes; }

    // --- shared by the strip kinds
    // Which of a modulatable control's two values a value-changed event sends.
    struct Parts
    {
        bool base;
        bool depth;
    };
    // Source 0's column is the base value itself: a depth sent there would
    // put the depth in place of the value, so no depth goes without a source.
    static Parts PartsToSend(int userValue, int source);
    static VCtrl::QuellixBase* AsQuellix(VCtrl::Ctrl* control);
    // A modulation control raises its press twice: once carrying the part
    // it drags, then the plain press; one entry per press.
    static bool IsPartEvent(const VCtrl::CtrlEvent& event);

    // The reset, typed entry and menu of a control in the conversion map.
    void ResetControl(VCtrl::Ctrl* control);
    void StartTypedEntry(VCtrl::Ctrl* control);
    void ShowContextMenu(VCtrl::Ctrl* control, const VCtrl::TPoint<int>& point);
    void DoubleClicked(VCtrl::Ctrl* control);
    // The tooltip text of a control in the conversion map; empty otherwise.
    VFoundation::VString ToolTipFor(VCtrl::Ctrl* control) const;

protected:
    explicit EditorMixerChannel(VFoundation::VClass* cls);

    // The description function of the fader and pan knob.
    VFoundation::SString DescriptionFor(const VFoundation::SString& description);
    void ApplyLayoutForHeight();
    // The conversion, the double click, the menu and the tooltip; a
    // modulatable control also joins the modulation display list.
    void EnterConversion(VCtrl::Ctrl* control, ConversionFunctions conversion, const VFoundation::SString& name,
                         bool modulatable = true);

    // --- what the engine, pad and layer strips connect alike
    // The send knob's index, or -1.
    int SendIndexOf(const VCtrl::Ctrl* control) const;
    // The pitch knob (when withPitch), gain, mute, solo, pan and the sends,
    // in that order, learnable for owner.
    void RegisterLearnableControls(ILearnDelegate* owner, bool withPitch);
    // A strip parameter: its id, its changes to ParameterChanged, the
    // undo entry of a plain press (with a delegate only) and its highlight
    // while the pointer is over it.
    void ConnectParameter(VCtrl::Ctrl* control, int id, std::function<void(VCtrl::Ctrl* control)> undoAtPress);
    // Each send knob likewise, with its percent conversion, outside the
    // modulation display list.
    void ConnectSends(std::function<void(int send)> undoAtPress);
    // Mute, solo and the name label to their handlers.
    void ConnectSwitchesAndName();
    // No source highlighted.
    void ClearHighlight();
    // What a value-changed event of a modulatable control sends: post gets
    // the base value with source 0, then the depth with the current source,
    // each as PartsToSend allows.
    void SendValueAndDepth(const VCtrl::CtrlEvent& event, VCtrl::QuellixBase* control,
                           const std::function<void(float value, int source)>& post) const;
    // What those changes do to the model is the kind's; none by default.
    virtual void ParameterChanged(const VCtrl::CtrlEvent&) {}
    virtual void SendChanged(int, const VCtrl::CtrlEvent&) {}
    virtual void HighlightParameter(VCtrl::Ctrl*) {}
    virtual void HighlightSend(int) {}
    virtual void MuteChanged() {}
    virtual void SoloChanged() {}
    virtual void NameChanged() {}

    std::map<VCtrl::Ctrl*, ConversionFunctions> m_conversions;
    std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> m_quellixControls;
    VCtrl::CtrlTextBox* m_nameLabel = nullptr;
    VCtrl::CtrlQuellixSlider* m_gainSlider = nullptr;
    VCtrl::CtrlQuellixKnob* m_panKnob = nullptr;
    VCtrl::CtrlQuellixKnob* m_pitchKnob = nullptr;
    VCtrl::CtrlButton* m_muteButton = nullptr;
    VCtrl::CtrlButton* m_soloButton = nullptr;
    VCtrl::CtrlMultiChannelDBMeter* m_meter = nullptr;
    VCtrl::CtrlPopupButton* m_outputPopup = nullptr;
    int32_t m_quellixSource = 0;
    std::array<VCtrl::CtrlQuellixKnob*, kNumberOfSends> m_sendKnobs{};
    std::array<VCtrl::CtrlButton*, kNumberOfIndicators> m_effectIndicators{};
    unsigned long m_layoutIndex = 0;
    // Reused by every tick: the meter takes a list.
    std::vector<float> m_levels;

    static Layouts ms_channelSizes;

private:
    friend struct EditorMixerChannelTestAccess;
};
