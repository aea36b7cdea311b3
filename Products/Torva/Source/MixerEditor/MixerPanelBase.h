#pragma once
// The common body of the three mixer pages: a scrolling row of channel
// strips, the Mix / Sends / Effects switch that decides what every strip of
// the page shows, the effect chain editor of one strip and the popup that
// picks whose chain it shows. The base loads the page skin, lays the page out
// for tall and short pages, turns the wheel over the row into scrolling,
// keeps the parsed strip skin the pages build their strips from, and makes
// the mode buttons learnable. Which strips exist and what the chain editor
// shows is the pages'. Editor thread only.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "GuiCallback.h"
#include "ILearnDelegate.h"
#include "SerializationNode.h"

#include <functional>
#include <vector>

class Binding;
class EffectChainPanel;

namespace VCtrl {
class CtrlAutoStackBox;
class CtrlButton;
class CtrlButtonGroup;
class CtrlEvent;
class CtrlPopupButton;
class CtrlScrollContainer;
class CtrlStyle;
} // namespace VCtrl

namespace VMessaging {
class Message;
}

class MixerPanelBase : public VCtrl::CtrlPanel, public EditorDelegateUser, public ILearnDelegate
{
public:
    V_DECLARE_CLASS(MixerPanelBase)

    // The display modes, in the order of the mode buttons.
    enum Mode
    {
        kMix = 0,
        kSends = 1,
        kEffects = 2,
    };
    // A page taller than this shows the chain editor above the strips.
    static constexpr int kTallThreshold = 384;
    static constexpr int kEffectPanelHeight = 200;
    static constexpr float kWheelGestureSeconds = 0.5f;

    using StyleList = std::vector<VFoundation::VObjectRef<VCtrl::CtrlStyle>>;
    using EventFunction = std::function<void(const VCtrl::CtrlEvent&)>;

    ~MixerPanelBase() override;

    // The binding of a mode button: Mix for the first, Sends for the second,
    // Effects for anything else. Pages set the page number and their path.
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // Stores the delegate and registers the mode buttons that exist as
    // learnable (no binding asked for yet).
    void SetDelegate(IEditorDelegate* delegate) override;
    virtual void ConstructMixerChannels(const StyleList& styles) = 0;
    // The mode group's value to the page's strips.
    virtual void UpdateDisplayMode() = 0;
    // The user chose an item of the effect view popup.
    virtual void UpdateVisibleEffect() = 0;

    // "MixerChannelEvenStyle" and "MixerChannelOddStyle", empty where missing.
    static StyleList GetChannelColours();
    // The wheel handler the pages install on every strip (event 512).
    EventFunction GetScrollFun();

    // The mode group's value; Mix without a group.
    int GetDisplayMode() const;
    bool IsWheelGestureActive() const { return m_wheelGestureActive; }

    // --- what the pages and tests read
    EffectChainPanel* GetEffectChainPanel() const { return m_effectPanel; }
    VCtrl::CtrlButtonGroup* GetModeGroup() const { return m_modeGroup; }
    VCtrl::CtrlButton* GetModeButton(int index) const;
    VCtrl::CtrlPopupButton* GetEffectViewPopup() const { return m_effectViewPopup; }
    VCtrl::CtrlScrollContainer* GetChannelScroller() const { return m_channelScroller; }
    VCtrl::CtrlAutoStackBox* GetChannelStack() const { return m_channelStack.get(); }
    // The scroller's parent: the channel area of the skin.
    VCtrl::Ctrl* GetChannelArea() const;
    VFoundation::SerializationNode& GetChannelSkinNode() { return m_channelSkinNode; }

protected:
    explicit MixerPanelBase(VFoundation::VClass* cls);

    // The page's skin and its controls; the strip skin only the first time.
    void LoadSkin();
    // Tall or short, then the strips' modes and the stack's height.
    void LayoutPage();
    // The three mode-switch messages for this page number; false for other types.
    bool HandleModeSwitch(VMessaging::Message* message, int pageNumber);
    // After the strips were made at construction: layout on, scroll step.
    void FinishChannelRow();
    // The stack's height: the scroller's, less the bar when the row overflows.
    void FitStackHeight();
    // Every slider and modulation slider of the page.
    void SetSlidersTakeWheel(bool take);
    // The skin path "Mixer/<name>" in the resource folder.
    static VFoundation::SString MixerSkinPath(const char* name);

    VFoundation::SerializationNode m_channelSkinNode;
    bool m_channelSkinLoaded = false;
    EffectChainPanel* m_effectPanel = nullptr;
    VCtrl::CtrlButtonGroup* m_modeGroup = nullptr;
    VCtrl::CtrlPopupButton* m_effectViewPopup = nullptr;
    VCtrl::CtrlScrollContainer* m_channelScroller = nullptr;
    VFoundation::VObjectRef<VCtrl::CtrlAutoStackBox> m_channelStack;
    VCtrl::GuiCallback m_wheelTimer;
    bool m_wheelGestureActive = false;
    bool m_wheelSeen = false;

private:
    void ScrollByWheel(const VCtrl::CtrlEvent& event);
    void WheelTimerRun();
};
