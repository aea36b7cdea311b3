#pragma once
// The pad panel ("PadsPanel" in the root skin): the current engine's pad
// tiles in banks of 16 or all 64, the bank selector, the pad-mode popup,
// the note erase, note repeat and full-level switches, and the sampler page
// it hosts in its splitter's first pane in the Sampler pad mode. Bank, pad
// mode and selection change only by the audio side's echo of their message.
// Editor thread.

#include "AudioFileDropRegistration.h"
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
#include <vector>

class BrowserController;
class BrowserDragList;
class EditorPad;
class IAllocationManager;
class EditorSamplerPanel;
namespace VCtrl {
class CtrlButton;
class CtrlButtonGroup;
class CtrlKnob;
class CtrlMatrix;
class CtrlOptionMenu;
class CtrlRoot;
class CtrlPopupButton;
class CtrlSplitterPanel;
class VImage;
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

    // The three cursors of a dragged tile, in the order they are made.
    enum DragCursorKind : unsigned
    {
        kSwapCursor = 0,
        kCopyCursor,
        kMoveCursor,
        kNumDragCursors,
    };
    static constexpr const char kNoLayerText[] = "No available layers on selected pad!";
    static constexpr const char kPasteFailedText[] = "Failed to paste the pads, because of a clipboard error?";

    void Draw(VCtrl::GraphicsContext& context) override;

    // --- drops: desktop files, browser lists and pad tiles
    // Registers the panel with the root's drag mapper for every audio extension.
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                   int modifiers) override;
    bool DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                  int modifiers) override;
    bool DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool OnDroppedObject(const VCtrl::TPoint<int>& point, int modifiers, VFoundation::VObject* object,
                         VCtrl::ICtrlDragSource* source) override;
    // By the root's modifiers: option and shift move, option copies, else swap.
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    // The tile under a point of the panel (each tile 2 pixels smaller), or null.
    EditorPad* GetTileAt(const VCtrl::TPoint<int>& point) const;
    bool IsPadLocked(const VCtrl::TPoint<int>& point) const;
    void DoFlashPadsAtPosition(const VCtrl::TPoint<int>& point);
    // Drops load through this manager instead of the delegate's (null: the
    // delegate's again), so a test sees every load asked for.
    void SetAllocationManager(IAllocationManager* manager) { m_allocationOverride = manager; }

    // --- the shell's calls, in this order
    void SetDelegate(IEditorDelegate* delegate) override;
    void SetBrowserDelegate(BrowserController* browser);
    // Handed to the sampler page untouched.
    void SetWaveDisplay(VCtrl::Ctrl* display);
    void PostMessagingInitialized();
    void ATC_Tick_After_Messages();

    void HandleMessage(VMessaging::Message* message) override;
    // The learn prototype of the six learnable controls; any other control
    // gets the bare prototype.
    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // A desktop file as its path.
    VFoundation::VObjectRef<VFoundation::VObject> CreateObjectFromFile(VCtrl::Ctrl* control,
                                                                       const VFoundation::VString& path) override;

    // --- menus, in the root's shared option menu
    // Clipboard, mute and solo for the 16 pads of bank 0 to 3; the point is
    // the bank button's.
    void OpenBankMenu(int bank, const VCtrl::TPoint<int>& point);
    void OpenRepeatRateMenu();
    // The erase, repeat and full-level groups hidden at the moment.
    void OpenOptionsMenu();
    // Step flashing in the x0x mode.
    void ATC_Tick() override;

    void LayoutPads();
    void UpdateToMatchEngine();
    void UpdatePadMode();
    void UpdateControlVisibilityToMatchPadMode();
    void UpdatePadsForX0XMode();
    void SelectPad(unsigned pad);
    // Swap, copy and move cursors showing the tile, with the hot spot at the
    // tile's grab point; made again at every tile drag.
    void MakeDragCursors(EditorPad* pad, const VCtrl::TPoint<int>& point);
    VCtrl::VMouseCursor* GetDragCursorOfKind(DragCursorKind kind) const
    {
        return kind < kNumDragCursors ? m_dragCursors[kind].get() : nullptr;
    }
    VCtrl::VImage* GetDragCursorImage(DragCursorKind kind) const
    {
        return kind < kNumDragCursors ? m_dragCursorImages[kind].get() : nullptr;
    }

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
    bool PostPad(uint32_t type, int pad, const VFoundation::SValue& value);
    void RegisterWithDragMapper(bool on);
    int RootModifiers() const;
    IAllocationManager* LoadingManager() const;
    bool IsAutoSliceOn() const;
    bool IsSlicedDrop(VCtrl::ICtrlDragSource* source, const VFoundation::SString& path) const;
    void FlashRange(int first, int count);
    void FlashAll();
    void EndAllFlashLoops();
    int FirstEmptyLayer(int pad) const;
    void LoadPath(const VFoundation::VString& path, int pad, int layer, bool single);
    bool AcceptsBrowserList(const BrowserDragList& list) const;
    void FillRepeatRates(VCtrl::CtrlOptionMenu& menu);
    void BankEdit(int bank, const char* undo, uint32_t type, bool value, bool both);
    template <class F>
    void ForEachPad(F&& f) const
    {
        for (const VFoundation::VObjectRef<EditorPad>& pad : m_pads)
            if (pad) f(*pad);
    }

    BrowserController* m_browser = nullptr;
    std::array<VFoundation::VObjectRef<EditorPad>, kNumPads> m_pads{};
    VFoundation::VObjectRef<EditorSamplerPanel> m_sampler;
    VCtrl::CtrlSplitterPanel* m_splitter = nullptr;
    std::array<VFoundation::VObjectRef<VCtrl::VMouseCursor>, kNumDragCursors> m_dragCursors{};
    std::array<VFoundation::VObjectRef<VCtrl::VImage>, kNumDragCursors> m_dragCursorImages{};
    IAllocationManager* m_allocationOverride = nullptr;
    AudioFileDropRegistration m_audioDrops;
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
