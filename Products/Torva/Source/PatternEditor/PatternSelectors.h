#pragma once
// The strip of the current engine's 24 pattern slots (in the pattern
// toolbar and on the scenes page, as "Selectors"). It follows the engine
// and its selected pattern through the editor-side notices, posts the
// selection a press makes, and holds the slot menu and the conversion
// panel. It also draws the slot drags' cursors and renders a pattern to a
// WAV file that its pop-up offers as a file drag. Editor thread, except the
// job notices.

#include "CAutoTimerCallback.h"
#include "CDragMapper.h"
#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "IEditorDelegate.h"
#include "Message.h"
#include "PatternSelector.h"
#include "VJob.h"
#include "VMouseCursor.h"

#include <array>
#include <atomic>
#include <cstdint>

class ExportJob;
class ISerializationDelegate;
class PatternConvertor;

namespace VCtrl {
class CtrlAnchorPanel;
class CtrlButton;
class CtrlLabel;
class CtrlProgressBar;
} // namespace VCtrl

class PatternSelectors : public VCtrl::CtrlPanel,
                         public EditorDelegateUser,
                         public VMessaging::IMessageHandler,
                         public VCtrl::ICtrlDragSource,
                         public VCtrl::IFileExportMapper,
                         public VFoundation::IVJobDelegate,
                         public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(PatternSelectors)

    static constexpr unsigned kNumberOfSlots = 24;
    static constexpr const char kSkinFolder[] = "Patterns";
    static constexpr const char kSkinName[] = "PatternSelectors.skin";
    static constexpr int kRenameWidth = 150;
    static constexpr int kRenameHeight = 20;
    // What the rename keeps of a typed name.
    static constexpr unsigned kMaxNameLength = 63;

    // Loads the skin and binds Key0 .. Key23; slot 0 starts on.
    explicit PatternSelectors(VFoundation::VClass* cls = nullptr);
    ~PatternSelectors() override;

    // Registers the strip for the editor-side notices, hands the delegate
    // to every slot and selects the engine's current pattern.
    void SetDelegate(IEditorDelegate* delegate) override;
    void SetSerializationDelegate(ISerializationDelegate* delegate);
    void HandleMessage(VMessaging::Message* message) override;

    // Switches exactly that slot on and restyles; posts nothing.
    void DoSelectPattern(unsigned slot);
    // Selects the slot and posts e_selectPattern.
    void DoSendPatternChangeMessage(unsigned slot);
    // (current engine, -1, -1, slot, -1, -1), no values.
    void DoSendMessage(uint32_t type, unsigned slot);
    bool IsPatternLocked(unsigned slot) const;
    // The state of every slot: marked, then current or on, then empty
    // without a delegate, then filled or empty from the pattern.
    void UpdateStyles();

    // --- the slot menu
    void DoShowRightClickMenu(unsigned slot, const VCtrl::TPoint<int>& point);
    void DoCopy(bool cut, unsigned slot);
    void DoPaste(unsigned slot);
    void DoSendQuantizeTimingMessage(unsigned slot);
    void DoShowRenameBox(unsigned slot);
    // The conversion panel, made on first use and kept.
    void DoShowConvertor();
    PatternConvertor* GetConvertor() const { return m_convertor.get(); }

    // --- slot drags (PatternSlotDrag.cpp)
    enum DragCursorKind : unsigned
    {
        kSwapCursor = 0,
        kCopyCursor,
        kMoveCursor,
        kNumDragCursors,
    };
    // The three cursors of a drag of that button pressed at the point (its
    // own coordinates); one that cannot be drawn keeps its last picture.
    void MakeDragCursors(PatternSelector* button, const VCtrl::TPoint<int>& point);
    VCtrl::VMouseCursor* GetDragCursorOfKind(DragCursorKind kind) const
    {
        return kind < kNumDragCursors ? m_dragCursors[kind].get() : nullptr;
    }
    VCtrl::VImage* GetDragCursorImage(DragCursorKind kind) const
    {
        return kind < kNumDragCursors ? m_dragCursorImages[kind].get() : nullptr;
    }
    // By the root's keys now: option and shift move, option copies, else
    // swap; none while an export is held.
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource const* source,
                                       VFoundation::VObject const* object) const override;
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;

    // Paths dragged out of the window (the rendered file) are registered
    // before the slots', so this mapper is the one found for them.
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    // Lists the dragged path, or every path of a dragged array.
    bool CreateFilesFromObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, int* typeCode,
                               VFoundation::VObjectArrayTmpl<VFoundation::VString>& files,
                               VFoundation::VObjectRef<VFoundation::VJob>& job) override;

    // --- the audio drag-out (PatternAudioExport.cpp)
    static constexpr const char kExportSkinName[] = "ExportAnchor.skin";
    static constexpr const char kExportServerName[] = "ExportServer";
    static constexpr const char kUsageCategory[] = "data.export.pattern-as-audio";
    static constexpr const char kPreparingText[] = "Data being prepared for export, please wait...";
    static constexpr const char kReadyText[] = "Data ready for drag and drop...";
    static constexpr const char kInitFailedText[] = "Failed to initalize multi audio export";
    static constexpr int kMaxTailSeconds = 60;
    static constexpr int kPointerSize = 20;
    // The slot menu's item: renders the current engine's selected pattern.
    void DoExportAsAudio();
    // The temporary folder's path for the slot's pattern under a name not
    // yet taken there; empty without a pattern.
    VFoundation::SString GetSafePatternName(const VFoundation::SString& extension, int slot) const;
    // The pop-up's drag button pressed: the rendered file goes as a drag.
    void DoStartFileDrag();
    // Cancel: the job is asked to stop and the pop-up goes.
    void DoCancelExport();
    bool IsExportHeld() const { return m_exportJob != nullptr; }
    ExportJob* GetExportJob() const { return m_exportJob.get(); }
    VFoundation::VJobServer* GetExportServer() const { return m_exportServer.get(); }
    VCtrl::CtrlAnchorPanel* GetExportPopup() const { return m_exportPopup.get(); }
    const VFoundation::SString& GetExportPath() const { return m_exportPath; }
    VCtrl::Ctrl* GetCtrl() const override { return const_cast<PatternSelectors*>(this); }
    void DragEnded(VFoundation::VObject const* object) override;
    void DragAborted(VFoundation::VObject const* object) override;
    void DragJobCreated(VFoundation::VJob*) override {}
    // Worker thread: only the flag of the held job is set.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VFoundation::VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    // Progress and completion of the held job.
    void ATC_Tick() override;

    int GetMarkedSlot() const { return m_markedSlot; }
    void SetMarkedSlot(int slot) { m_markedSlot = slot; }
    PatternSelector* GetSelector(unsigned slot) const { return slot < kNumberOfSlots ? m_selectors[slot] : nullptr; }

private:
    void LoadSkin();
    // The mark goes, the lights follow.
    void ClearMark();
    IEditorDelegate::Port* GetPort() const;
    void RegisterWithDragMapper(bool on);
    void BuildExportPopup();
    // Back to idle: the job goes, the pop-up hides, the mark clears.
    void EndExport();
    void StopExportServer();

    std::array<PatternSelector*, kNumberOfSlots> m_selectors{};
    int m_markedSlot = -1;
    VFoundation::VObjectRef<PatternConvertor> m_convertor;
    IEditorDelegate::Port* m_registeredWith = nullptr;

    std::array<VFoundation::VObjectRef<VCtrl::VMouseCursor>, kNumDragCursors> m_dragCursors{};
    std::array<VFoundation::VObjectRef<VCtrl::VImage>, kNumDragCursors> m_dragCursorImages{};
    VCtrl::CtrlRoot* m_mappedRoot = nullptr;

    VFoundation::VObjectRef<VFoundation::VJobServer> m_exportServer;
    VFoundation::VObjectRef<ExportJob> m_exportJob;
    // The held job as the worker compares it: a notice of an earlier job is
    // stale.
    std::atomic<VFoundation::VJob*> m_heldJob{nullptr};
    std::atomic<bool> m_exportFinished{false};
    std::atomic<bool> m_exportAborted{false};
    VFoundation::VObjectRef<VCtrl::CtrlAnchorPanel> m_exportPopup;
    VCtrl::CtrlProgressBar* m_exportProgress = nullptr;
    VCtrl::CtrlLabel* m_exportLabel = nullptr;
    VCtrl::CtrlButton* m_exportDragButton = nullptr;
    VCtrl::CtrlButton* m_exportCancel = nullptr;
    VFoundation::SString m_exportPath;
    bool m_exportCancelled = false;
    // The held job has written its file.
    bool m_exportReady = false;
};
