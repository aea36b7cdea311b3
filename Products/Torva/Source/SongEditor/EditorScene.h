#pragma once
// One slot of the scenes page: the name of the scene it shows, the note that
// triggers it (the scene index as a MIDI note), snapshot, clear and select,
// and a short mark while a change to it waits (cued, blinking) or has just
// happened (activated, fading once). The slot holds no scene data: the page
// tells it what it shows and hears every action. Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "ICtrlListener.h"
#include "VString.h"

class EditorScenePanel;
namespace VCtrl {
class CtrlButton;
class CtrlLabel;
} // namespace VCtrl

class EditorScene : public VCtrl::CtrlPanel, public VCtrl::ICtrlListener, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(EditorScene)

    enum class Activity
    {
        kNone,
        kCued,
        kActivated,
    };
    // What the menu's custom events carry as their user id.
    enum MenuChoice : int
    {
        kCut = 0,
        kCopy = 1,
        kPaste = 2,
    };
    static constexpr unsigned kNoScene = 999;
    static constexpr float kFadeStep = 0.2f;
    static constexpr const char kSkinFolder[] = "Scene";
    static constexpr const char kSkinName[] = "Scene.skin";

    // Loads the slot's skin; the mark hidden, the tick paused.
    explicit EditorScene(EditorScenePanel* page);
    ~EditorScene() override;

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    // Layer 0 the slot's ground, layer 1 its children.
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    bool Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener = nullptr) override;
    // With a cache id: the ground once per state ("sel", "used", "nsel"),
    // the children uncached.
    LayerStateInfo GetLayerStateInfo() const override;
    void HandleControlEvent(const VCtrl::CtrlEvent& event) override;
    void ATC_Tick() override;

    // The scene's number and name, apart from the control's own id and name
    // (which the skin sets): these hide the control's setters on purpose.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif
    void SetID(unsigned id);
    void SetSelected(bool selected);
    // Only the slot's own style follows: its buttons keep theirs.
    void SetUsed(bool used);
    void SetName(const VFoundation::VString& name);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    void UpdateState();
    void FlushStyles();
    void StartCuedAnimation();
    void StartActivatedAnimation();
    void StopAnimation();
    void ShowMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* control);

    unsigned GetSceneID() const { return m_sceneID; }
    bool IsSelected() const { return m_selected; }
    bool IsUsed() const { return m_used; }
    const VFoundation::VString& GetSceneName() const { return m_name; }
    Activity GetActivity() const { return m_activity; }
    float GetActivityAlpha() const { return m_alpha; }
    VCtrl::CtrlButton* GetSnapshotButton() const { return m_snapshot; }
    VCtrl::CtrlButton* GetClearButton() const { return m_clear; }
    VCtrl::CtrlButton* GetSelectButton() const { return m_select; }
    VCtrl::CtrlLabel* GetNameLabel() const { return m_nameLabel; }
    VCtrl::CtrlLabel* GetActivityLabel() const { return m_activityLabel; }

    // The note name of a scene index in the process-wide naming style.
    static VFoundation::SString NoteNameOf(unsigned id);

private:
    void StartAnimation(Activity mode, const char* text);
    void SetActivityColour();
    VCtrl::CtrlStyle::StyleRef SlotStyle() const;

    // The looks of each state, found once and held while the slot lives.
    struct Looks
    {
        VCtrl::CtrlStyle::StyleRef slot;
        VCtrl::CtrlStyle::StyleRef button;
        VCtrl::CtrlStyle::StyleRef name;
    };
    const Looks& LooksFor() const;

    EditorScenePanel* m_page;
    unsigned m_sceneID = kNoScene;
    bool m_selected = false;
    bool m_used = false;
    VFoundation::VString m_name;
    Activity m_activity = Activity::kNone;
    float m_alpha = 0.0f;
    VCtrl::CtrlStyle::StyleRef m_activityStyle;
    Looks m_selectedLooks;
    Looks m_usedLooks;
    Looks m_emptyLooks;
    VCtrl::CtrlButton* m_snapshot = nullptr;
    VCtrl::CtrlButton* m_clear = nullptr;
    VCtrl::CtrlButton* m_select = nullptr;
    VCtrl::CtrlLabel* m_nameLabel = nullptr;
    VCtrl::CtrlLabel* m_activityLabel = nullptr;
};
