#pragma once
// One pad tile of the pad panel: plays its pad (or, by the engine's pad
// mode, the current pad transposed or at a velocity, an engine's mute or
// solo, or one step of the current pad's track), asks its panel to select
// it, starts pad drags, and shows the pad's name, mute, solo, lock, colour
// label, eight layer indicators and a short flash when played. It changes
// the model only by messages. Editor thread.

#include "CAutoTimerCallback.h"
#include "CDragMapper.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "EditorDelegateUser.h"
#include "SColour.h"

#include <array>

class EditorPads;
class IBrowserDelegate;
class BrowserController;
namespace VCtrl {
class CtrlButton;
class CtrlLabel;
class CtrlMatrix;
} // namespace VCtrl
namespace VFoundation {
class SerializationNode;
}
namespace VMessaging {
class Message;
}

class EditorPad : public VCtrl::CtrlPanel,
                  public VCtrl::CAutoTimerCallback,
                  public EditorDelegateUser,
                  public VCtrl::ICtrlDragSource
{
public:
    V_DECLARE_CLASS(EditorPad)

    static constexpr unsigned kNumLayerIndicators = 8;
    static constexpr float kFlashAlpha = 0.65f;
    static constexpr float kFlashOnceAlpha = 0.85f;
    static constexpr const char kSkinFolder[] = "Pad Editor";
    static constexpr const char kSkinName[] = "Pad.skin";

    EditorPad();
    ~EditorPad() override;

    // Initialises from the "Pad.skin" node and connects the children.
    void LoadSkin(VFoundation::SerializationNode& node);

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const VCtrl::TPoint<int>& point, int modifiers) override;
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    // Stores the id as the pad index, then UpdatePad.
    bool Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener = nullptr) override;
    // The enclosing panel's drag cursor, else the system hand.
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource* source, VFoundation::VObject* object) override;
    VCtrl::VMouseCursor* GetDragCursor(VCtrl::ICtrlDragSource const* source,
                                       VFoundation::VObject const* object) const override;
    // Three layers: the ground by style with the flash on it, the children
    // (the labels over the flash), the overlay (mute or solo shade, sampler
    // target).
    LayerStateInfo GetLayerStateInfo() const override;
    void ATC_Tick() override;
    void DragEnded(VFoundation::VObject const* object) override;
    void DragAborted(VFoundation::VObject const* object) override;
    VCtrl::Ctrl* GetCtrl() const override { return const_cast<EditorPad*>(this); }

    void SetBrowserDelegate(BrowserController* browser) { m_browser = browser; }
    BrowserController* GetBrowserDelegate() const { return m_browser; }

    // Labels and indicators from the model.
    void UpdatePad();
    void UpdateLayerIndicators();
    // Forwarded by the panel: 1, 407, 414, 415.
    void HandleMessage(VMessaging::Message* message);
    void SetSelected(bool selected, bool current);
    // The x0x look of this tile's step.
    void SetStyleAsStepState();

    void DoFlash();
    void FlashIfNotAlreadyFlashing();
    void DoFlashLoop();
    void EndFlashLoop();

    // Engine undo first, then the messages.
    void CopyAndPastePad(int from, int to, bool move);
    void SwapPads(int a, int b);

    // What a click at that point plays, 0 to 1.
    float VelocityForPoint(const VCtrl::TPoint<int>& point) const;
    void TriggerSound(float velocity, int pad, bool flag);
    void UnTriggerSound();

    unsigned GetPadIndex() const { return m_padIndex; }
    bool IsSelected() const { return m_selected; }
    bool IsCurrent() const { return m_current; }
    bool IsFlashing() const { return m_flashing; }
    bool IsFlashLooping() const { return m_flashLoop; }
    bool IsDragging() const { return m_dragging; }
    bool IsVelocityFromHeight() const { return m_velocityFromHeight; }
    float GetFlashAlpha() const { return m_flashAlpha; }
    // The strength the flash is drawn at, where the labels read on it.
    float GetDrawnFlashAlpha() const { return m_drawnFlashAlpha; }
    const VCtrl::SColour& GetFlashColour() const { return m_flashColour; }
    VCtrl::CtrlLabel* GetNameLabel() const { return m_nameLabel; }
    VCtrl::CtrlLabel* GetStepLabel() const { return m_stepLabel; }
    VCtrl::CtrlButton* GetLayerIndicator(unsigned i) const { return i < kNumLayerIndicators ? m_layerIndicators[i] : nullptr; }
    VCtrl::CtrlButton* GetMuteIndicator() const { return m_mute; }
    VCtrl::CtrlButton* GetSoloIndicator() const { return m_solo; }
    VCtrl::CtrlButton* GetLockIndicator() const { return m_lock; }
    VCtrl::CtrlButton* GetColourIndicator() const { return m_colour; }
    VCtrl::CtrlPanel* GetOverlay() const { return m_overlay; }
    // The box of the colour label and the mute, solo and lock marks.
    VCtrl::CtrlMatrix* GetIndicatorBox() const { return m_indicatorBox; }

private:
    void ConnectControls();
    void Resized();
    // The marks in one column where four cells of legible height fit beside
    // the layer indicators, else two by two; the layer indicators give way
    // when not even that fits over them.
    void LayOutIndicators(VCtrl::Ctrl* layers);
    // The name's line between the top and the layer indicators (or the
    // tile's bottom), where its whole height fits.
    void LayOutName(const VCtrl::Ctrl* layers);
    void UpdateStepLabelVisibility();
    // The labels' looks (their own or their flash looks) and the drawn
    // strength of the flash, from the flash's strength now.
    void UpdateFlashInk();
    void ApplyLabelLooks();
    VCtrl::SColour InkOf(const char* look);
    int PadMode() const;
    bool HasEngine() const;
    int RootModifiers() const;
    void NotifySelect();
    EditorPads* Panel() const;
    VCtrl::CtrlStyle::StyleRef Look(const char* name);
    void ApplyLook(VCtrl::Ctrl* control, const char* cacheId, const char* style);
    bool EngineSwitchOn() const;

    unsigned m_padIndex = 0;
    bool m_mouseDown = false;
    VCtrl::TPoint<int> m_mouseDownPoint{0, 0};
    bool m_dragging = false;
    bool m_selected = false;
    bool m_current = false;
    bool m_flashing = false;
    bool m_flashLoop = false;
    bool m_fadingOut = true;
    float m_flashAlpha = 1.0f;
    float m_drawnFlashAlpha = 0.0f;
    bool m_flashInk = false;
    VCtrl::SColour m_flashColour;
    // The labels' resting looks.
    const char* m_nameLook = "PadNameLabelStyle";
    const char* m_stepLook = "PadStepNameLabelStyle";
    bool m_velocityFromHeight = false;
    BrowserController* m_browser = nullptr;

    std::array<VCtrl::CtrlButton*, kNumLayerIndicators> m_layerIndicators{};
    VCtrl::CtrlLabel* m_nameLabel = nullptr;
    VCtrl::CtrlButton* m_mute = nullptr;
    VCtrl::CtrlButton* m_solo = nullptr;
    VCtrl::CtrlButton* m_lock = nullptr;
    VCtrl::CtrlButton* m_colour = nullptr;
    VCtrl::CtrlLabel* m_stepLabel = nullptr;
    VCtrl::CtrlPanel* m_overlay = nullptr;
    VCtrl::CtrlMatrix* m_indicatorBox = nullptr;

    // Found by name on first use, held while the tile lives.
    struct HeldLook
    {
        const char* name;
        VCtrl::CtrlStyle::StyleRef style;
    };
    std::array<HeldLook, 21> m_looks{};
};
