#pragma once
// One pattern slot of the strip: a button whose light tells whether the slot
// holds notes, is playing or has its menu open, with the lock glyph over a
// locked pattern and a pulsing frame while something hovers over it. A
// press reports at once (SendOnMouseDown) so that the slot switches on the
// beat the musician hit; Gate and Shot patterns also play while it is held.
// Its control ID is its slot. Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlButton.h"
#include "EditorDelegateUser.h"
#include "ICtrlToolTipProvider.h"
#include "VColour.h"

#include <cstdint>

class ISerializationDelegate;
class StepPattern;

class PatternSelector : public VCtrl::CtrlButton,
                        public VCtrl::CAutoTimerCallback,
                        public EditorDelegateUser,
                        public VCtrl::ICtrlToolTipProvider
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

    ISerializationDelegate* m_serializationDelegate = nullptr;
    ESelectorState m_state = kSelectorEmpty;
    bool m_highlight = false;
    int m_highlightAlpha = 0;
    VCtrl::VColour m_highlightColour;
    bool m_mouseDown = false;
    VCtrl::TPoint<int> m_pressPoint;
};
