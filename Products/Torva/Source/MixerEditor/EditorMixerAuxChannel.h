#pragma once
// The mixer strip of one of the four global aux buses (its control id):
// return gain, mute, solo, the pre/post switch of the sends into it, its
// output and its name, with its meter and effect lights. It is a panel of
// its own, not a channel strip: no modulation, and it builds its undo
// entries itself as their redo provider. Editor thread only: the engine
// mixer page forwards its messages and ticks.

#include "ConversionFunctions.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "EditorMixerChannel.h"
#include "ILearnDelegate.h"
#include "IRedoProvider.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class Binding;
class GlobalAux;
class UndoObject;

namespace VCtrl {
class CtrlButton;
class CtrlEvent;
class CtrlMultiChannelDBMeter;
class CtrlPopupButton;
class CtrlSlider;
class CtrlTextBox;
} // namespace VCtrl

namespace VFoundation {
class SerializationNode;
}

namespace VMessaging {
class Message;
}

class EditorMixerAuxChannel : public VCtrl::CtrlPanel,
                              public EditorDelegateUser,
                              public IRedoProvider,
                              public ILearnDelegate
{
public:
    V_DECLARE_CLASS(EditorMixerAuxChannel)

    static constexpr int kNumberOfBuses = 4;
    static constexpr int kNumberOfIndicators = 6;
    // Item i of the output list stands for location i + 1: a bus has no parent.
    static constexpr int kNumberOfOutputItems = 37;
    static constexpr float kUnityGain = 0.7937005f;
    // The chain address of a global aux bus.
    static constexpr int kAuxChainOwner = -4;

    using Layouts = EditorMixerChannel::Layouts;

    EditorMixerAuxChannel();
    ~EditorMixerAuxChannel() override;

    // The meter: fed only with a delegate and while the whole hierarchy is visible.
    virtual void ATC_Tick();
    // The placeholder name, a refresh, then the four learnable controls.
    void SetDelegate(IEditorDelegate* delegate) override;
    // Refreshes on the whole-state notices and on this bus's own; the
    // effect lights on every message.
    virtual void HandleMessage(VMessaging::Message* message);
    // Every control from the bus, a dragged gain slider excepted.
    virtual void UpdateChannel();
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // The first entry of the aux table whose threshold is at least the
    // height, with index its position; past the last one the first entry
    // with index = entry count.
    virtual const std::vector<SizePosition>& GetSizingForVerticalHeight(int height, unsigned long& index) const;

    // The parsed "AuxChannel.skin"; the first strip built so fills the table.
    void LoadSkin(VFoundation::SerializationNode& node);
    // A call with the stored flag does nothing.
    void SetSelected(bool selected);
    // Lights indicator i when slot i of the bus's chain holds an effect;
    // only when forced or on e_updateEffectChain and e_updateAll.
    void UpdateEffectIndicators(VMessaging::Message* message, bool force);
    // The entry for a control's current model value; empty without a bus or
    // for a control that records none.
    VFoundation::VObjectRef<UndoObject> GetUndoObject(VCtrl::Ctrl* control);
    // The name label's text and the kind of the entry.
    void SetUndoDescription(VFoundation::VObjectRef<UndoObject>& entry);
    // Fills the process-wide table once, from this strip and the two layout skins.
    void CollectChannelSizes();

    // The gain's reset, typed entry, menu and double click.
    void ResetGain();
    void StartGainEntry();
    void ShowGainMenu(const VCtrl::TPoint<int>& point);
    void GainDoubleClicked();
    VFoundation::VString GainToolTip() const;

    int BusIndex() const { return ID(); }
    VCtrl::CtrlTextBox* GetNameLabel() const { return m_nameLabel; }
    VCtrl::CtrlSlider* GetGainSlider() const { return m_gainSlider; }
    VCtrl::CtrlButton* GetMuteButton() const { return m_muteButton; }
    VCtrl::CtrlButton* GetSoloButton() const { return m_soloButton; }
    VCtrl::CtrlButton* GetPrePostButton() const { return m_prePostButton; }
    VCtrl::CtrlMultiChannelDBMeter* GetMeter() const { return m_meter; }
    VCtrl::CtrlPopupButton* GetOutputPopup() const { return m_outputPopup; }
    VCtrl::CtrlButton* GetEffectIndicator(int index) const;
    unsigned long GetLayoutIndex() const { return m_layoutIndex; }
    bool IsSelected() const { return m_selected; }
    static const Layouts& GetChannelSizes() { return ms_channelSizes; }

private:
    friend struct EditorMixerAuxChannelTestAccess;

    GlobalAux* GetBus() const;
    void ConnectControls();
    void GainChanged();
    void ButtonChanged(VCtrl::CtrlButton* button, uint32_t type);
    void OutputChanged();
    void NameChanged();
    void RecordUndo(VCtrl::Ctrl* control);
    // From the port's pool only: skipped when it has none left.
    bool Post(uint32_t type, const VFoundation::SValue& value);
    // The bus's name, or "Aux %d" while it has none.
    VFoundation::SString DisplayName() const;
    VFoundation::SString Placeholder() const;
    void ApplyLayoutForHeight();

    std::map<VCtrl::Ctrl*, ConversionFunctions> m_conversions;
    VCtrl::CtrlTextBox* m_nameLabel = nullptr;
    VCtrl::CtrlSlider* m_gainSlider = nullptr;
    VCtrl::CtrlButton* m_muteButton = nullptr;
    VCtrl::CtrlButton* m_soloButton = nullptr;
    VCtrl::CtrlButton* m_prePostButton = nullptr;
    VCtrl::CtrlMultiChannelDBMeter* m_meter = nullptr;
    VCtrl::CtrlPopupButton* m_outputPopup = nullptr;
    std::array<VCtrl::CtrlButton*, kNumberOfIndicators> m_effectIndicators{};
    unsigned long m_layoutIndex = 0;
    bool m_selected = false;
    // Reused by every tick: the meter takes a list.
    std::vector<float> m_levels;

    static Layouts ms_channelSizes;
};
