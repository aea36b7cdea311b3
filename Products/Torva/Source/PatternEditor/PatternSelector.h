#pragma once
// One pattern slot of the strip: a button whose light tells whether the slot
// holds notes, is playing or has its menu open, with the lock glyph over a
// locked pattern and a pulsing frame while something hovers over it. A
// press reports at once (SendOnMouseDown) so that the slot switches on the
// beat the musician hit; Gate and Shot patterns also play while it is held.
// Its control ID is its slot. Editor thread.

#include "CAutoTimerCallback.h"
#include "CDragMapper.h"
#include "CtrlButton.h"
#include "EditorDelegateUser.h"
#include "ICtrlToolTipProvider.h"
#include "VColour.h"

#include <cstdint>

class ISerializationDelegate;
class PatternSelectors;
class StepPattern;

class PatternSelector : public VCtrl::CtrlButton,
                        public VCtrl::CAutoTimerCallback,
                        public EditorDelegateUser,
                        public VCtrl::ICtrlToolTipProvider,
                        public VCtrl::ICtrlDragSource,
                        public VCtrl::IFileImportMapper,
                        public VCtrl::IFileExportMapper
{
public:
    V_DECLARE_CLASS(PatternSelector)

    enum ESelectorState : int32_t
    {
        kSelectorEmpty = 0,
        kSelectorFilled,
        kSelectorCurrent,
        kSelectorMarked,
    };
    // The layer-1 cache suffix of each state.
    static const char* SuffixOf(ESelectorState state);
    static constexpr int kHighlightStep = 25;
    static constexpr int kHighlightTop = 120;
    static constexpr double kNoPhaseResync = -999.0;
    // The lock glyph of the icon font, U+E915.
    static constexpr const char kLockGlyph[] = "\xEE\xA4\x95";

    explicit PatternSelector(VFoundation::VClass* cls = nullptr);
    ~PatternSelector() override;

    // A skin never turns the press report or the light cache off: the slot
    // switches on the press and shares its light images.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Stores the state, sets the on-value to (state == current) and redraws
    // only when either changed.
    void SetSelectorState(ESelectorState state);
    ESelectorState GetSelectorState() const { return m_state; }
    // The light's colour in a state (the marked one from the style).
    VCtrl::SColour LightColour(ESelectorState state) const;

    void SetSerializationDelegate(ISerializationDelegate* delegate) { m_serializationDelegate = delegate; }
    ISerializationDelegate* GetSerializationDelegate() const { return m_serializationDelegate; }

    // The pulsing frame (a drag over the slot sets it).
    void SetHighlight(bool on);
    bool IsHighlighted() const { return m_highlight; }
    int GetHighlightAlpha() const { return m_highlightAlpha; }

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool IsMouseDown() const { return m_mouseDown; }

    // --- the drop target (PatternSlotDrag.cpp): another slot swaps, copies
    // (option) or moves (option and shift) onto this one; one pattern file
    // from the browser's list, or a path, loads into this slot.
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool DragEnter(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                   int modifiers) override;
    bool DragMove(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, const VCtrl::TPoint<int>& point,
                  int modifiers) override;
    bool DragExit(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    bool OnDroppedObject(const VCtrl::TPoint<int>& point, int modifiers, VFoundation::VObject* object,
                         VCtrl::ICtrlDragSource* source) override;
    bool IsDragOver() const { return m_dragOver; }
    // A press moved more than kDragDistance starts a drag of this slot,
    // which pulses until the drag ends.
    static constexpr int kDragDistance = 5;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool IsDragStarted() const { return m_dragStarted; }
    // --- as the drag's source
    VCtrl::Ctrl* GetCtrl() const override { return const_cast<PatternSelector*>(this); }
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource const* source,
                                       VFoundation::VObject const* object) const override;
    void DragEnded(VFoundation::VObject const* object) override;
    void DragAborted(VFoundation::VObject const* object) override;
    // A dropped pattern, bank or MIDI file becomes its path.
    VFoundation::VObjectRef<VFoundation::VObject> CreateObjectFromFile(VCtrl::Ctrl* control,
                                                                       VFoundation::VString const& path) override;
    // A slot dragged out of the window: a MIDI file of the pattern of the
    // slot the drag started from, in the private temporary folder, written
    // under a passing name and renamed into place so that no drag ever
    // carries half a file.
    bool CreateFilesFromObject(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object, int* typeCode,
                               VFoundation::VObjectArrayTmpl<VFoundation::VString>& files,
                               VFoundation::VObjectRef<VFoundation::VJob>& job) override;
    static constexpr int kMidiFileType = 0x4D696469; // 'Midi'
    // The pattern's name as a file name: "/", "\" and ":" become "_".
    static VFoundation::SString SafeName(const VFoundation::SString& name);
    // The nearest strip above, or null.
    PatternSelectors* Strip() const;

    // 0 the button, 1 the light, 2 the lock, above that the highlight.
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    void Draw(VCtrl::GraphicsContext& context) override;
    // The button's keys, then the light cached per state and size, then two
    // layers drawn every time.
    LayerStateInfo GetLayerStateInfo() const override;

    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    // The highlight pulse: 0, 25, 50, 75, 100, 0, ...
    void ATC_Tick() override;

    // "<name> | Steps: <n> | Res: <res> | MIDI: <key> (Note: <note>)".
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;
    VFoundation::SString ToolTipText() const;

    // Slot operations of the current engine, each recording its engine undo
    // entry before it posts. Copy's flag asks for the entry. Copy and move
    // onto a locked slot do nothing: they would overwrite what the user
    // locked. A swap only moves patterns and goes ahead.
    void CopyPattern(int from, int to, bool makeUndo);
    void MovePattern(int from, int to);
    void SwapPattern(int from, int to);

    int Slot() const { return ID(); }
    bool IsSlotLocked(int slot) const;

private:
    void UpdateTicking();
    // The current engine's pattern in this slot, or null.
    StepPattern* SlotPattern() const;
    bool IsGatedOrShot() const;
    void PostStartOrStop(uint32_t type);
    void SetDragOver(bool on);
    void RegisterWithDragMapper(bool on);

    ISerializationDelegate* m_serializationDelegate = nullptr;
    ESelectorState m_state = kSelectorEmpty;
    bool m_highlight = false;
    int m_highlightAlpha = 0;
    VCtrl::VColour m_highlightColour;
    bool m_mouseDown = false;
    bool m_dragOver = false;
    bool m_dragStarted = false;
    VCtrl::TPoint<int> m_pressPoint;
    VCtrl::CtrlRoot* m_mappedRoot = nullptr;
};
