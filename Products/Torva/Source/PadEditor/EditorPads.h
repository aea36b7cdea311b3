#pragma once
// The pad panel ("PadsPanel" in the root skin): the current engine's pad
// tiles in banks of 16 or all 64, the bank selector, the pad-mode popup,
// the note erase, note repeat and full-level switches, and the sampler page
// it hosts in its splitter's first pane in the Sampler pad mode. Bank, pad
// mode and selection change only by the audio side's echo of their message.
// Editor thread.

#include "CAutoTimerCallback.h"
#include "CDragMapper.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "EditorPad.h"
#include "EditorSamplerPanel.h"
#include "ILearnDelegate.h"
#include "MessagePort.h"
#include "VMouseCursor.h"

#include <array>
#include <cstdint>

class BrowserController;
class EditorPad;
class EditorSamplerPanel;
namespace VCtrl {
class CtrlButton;
class CtrlButtonGroup;
class CtrlKnob;
class CtrlMatrix;
class CtrlPopupButton;
class CtrlSplitterPanel;
class VMouseCursor;
} // namespace VCtrl

class EditorPads : public VCtrl::CtrlPanel,
                   public VMessaging::IMessageHandler,
                   public EditorDelegateUser,
                   public VCtrl::IFileImportMapper,
                   public VCtrl::CAutoTimerCallback,
                   public ILearnDelegate
{
public:
    V_DECLARE_CLASS(EditorPads)

    static constexpr unsigned kNumPads = 64;
    static constexpr unsigned kBankSize = 16;
    static constexpr int kSamplerSplit = 80;
    static constexpr const char kSkinFolder[] = "Pad Editor";
    static constexpr const char kSkinName[] = "PadsPanel.skin";

    EditorPads();
    ~EditorPads() override;

    void Draw(VCtrl::GraphicsContext& context) override;
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;

    // --- the shell's calls, in this order
    void SetDelegate(IEditorDelegate* delegate) override;
    void SetBrowserDelegate(BrowserController* browser);
    // Handed to the sampler page untouched.
    void SetWaveDisplay(VCtrl::Ctrl* display);
    void PostMessagingInitialized();
    void ATC_Tick_After_Messages();

    void HandleMessage(VMessaging::Message* message) override;
    // Bindings come with the panel's menus; none yet.
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // File drops come with the pad drops; none yet.
    VFoundation::VObjectRef<VFoundation::VObject> CreateObjectFromFile(VCtrl::Ctrl* control,
                                                                       const VFoundation::VString& path) override;
    // Step flashing in the x0x mode.
    void ATC_Tick() override;

    void LayoutPads();
    void UpdateToMatchEngine();
    void UpdatePadMode();
    void UpdateControlVisibilityToMatchPadMode();
    void UpdatePadsForX0XMode();
    void SelectPad(unsigned pad);
    // The pad drag cursors are made with the pad drops; until then the tile
    // keeps the system's hand.
    void MakeDragCursors(EditorPad* pad, const VCtrl::TPoint<int>& point);

    // --- what tests and the tiles reach
    EditorPad* GetPad(unsigned pad) const { return pad < kNumPads ? m_pads[pad].get() : nullptr; }
    EditorSamplerPanel* GetSamplerPanel() const { return m_sampler.get(); }
    VCtrl::CtrlSplitterPanel* GetSplitter() const { return m_splitter; }
    VCtrl::CtrlMatrix* GetMatrix() const { return m_matrix; }
    VCtrl::CtrlButtonGroup* GetBankSelector() const { return m_bank; }
    VCtrl::CtrlPopupButton* GetPadModePopup() const { return m_padMode; }
    VCtrl::CtrlButton* GetEraseButton() const { return m_erase; }
    VCtrl::CtrlButton* GetRepeatButton() const { return m_repeat; }
    VCtrl::CtrlButton* GetRepeatCountButton() const { return m_repeatCount; }
    VCtrl::CtrlButton* GetFullLevelButton() const { return m_fullLevel; }
    VCtrl::CtrlKnob* GetFullLevelKnob() const { return m_fullLevelKnob; }
    VCtrl::CtrlButton* GetOptionsButton() const { return m_options; }
    BrowserController* GetBrowserDelegate() const { return m_browser; }
    int GetAppliedPadMode() const { return m_appliedMode; }
    int GetShownFirst() const { return m_shownFirst; }
    int GetShownEnd() const { return m_shownEnd; }
    // How often "Pad.skin" was read.
    int GetPadSkinLoads() const { return m_padSkinLoads; }

private:
    void LoadSkin();
    void ShowSelection();
    void ApplyWidthRule();
    void PadModeChosen();
    void BankChosen();
    void KnobDoubleClicked();
    bool Post(uint32_t type, const VFoundation::SValue& value);
    template <class F>
    void ForEachPad(F&& f) const;

    BrowserController* m_browser = nullptr;
    std::array<VFoundation::VObjectRef<EditorPad>, kNumPads> m_pads{};
    VFoundation::VObjectRef<EditorSamplerPanel> m_sampler;
    VCtrl::CtrlSplitterPanel* m_splitter = nullptr;
    std::array<VFoundation::VObjectRef<VCtrl::VMouseCursor>, 3> m_dragCursors{};
    int m_appliedMode = 0;
    VCtrl::CtrlButton* m_erase = nullptr;
    VCtrl::CtrlButton* m_repeat = nullptr;
    VCtrl::CtrlButton* m_repeatCount = nullptr;
    VCtrl::CtrlPopupButton* m_padMode = nullptr;
    VCtrl::CtrlButton* m_fullLevel = nullptr;
    VCtrl::CtrlKnob* m_fullLevelKnob = nullptr;
    VCtrl::CtrlButtonGroup* m_bank = nullptr;
    VCtrl::CtrlMatrix* m_matrix = nullptr;
    VCtrl::CtrlButton* m_options = nullptr;
    int m_shownFirst = -1;
    int m_shownEnd = -1;
    int m_padSkinLoads = 0;
    VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>* m_registeredWith = nullptr;
};
