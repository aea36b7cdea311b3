#pragma once
// A fraction 0..1 as a horizontal bar, or as an arc round a circle when the
// control is square. Indeterminate, a segment (or a 30° arc) runs round on a
// looping 2.5 s animation of the root, started once the bar is in a root.
// Editor thread.

#include "Ctrl.h"

#include <memory>

namespace VCtrl {

class Animation;

class CtrlProgressBar : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlProgressBar)

    static constexpr float kLoopSeconds = 2.5f;

    explicit CtrlProgressBar(VClass* cls = nullptr);
    // Takes its animation out of the root.
    ~CtrlProgressBar() override;

    // "optIsIndeterminate"; the value is not stored.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void Draw(GraphicsContext& context) override;
    // Layer 0 the background, any other the bar.
    void DrawLayer(GraphicsContext& context, int layer) override;
    // Starts the pending animation.
    void ConnectedToRoot() override;
    // Takes the animation out of the root.
    void AboutToBeDisconnectedFromRoot() override;
    float FloatValue() const override { return m_value; }
    // Limited to 0..1, no number reads as 0; redraws when it moved. No event.
    void SetValue(float value) override;
    float GetValue() const { return m_value; }
    LayerStateInfo GetLayerStateInfo() const override;

    void DrawBackground(GraphicsContext& context);
    void DrawBar(GraphicsContext& context);
    // Indeterminate bars only: without a root it waits for one; with one the
    // running animation (if any) leaves the root and a new one of the
    // duration starts, restarting itself at every end.
    void StartAnimation(float seconds);

    bool IsIndeterminate() const { return m_indeterminate; }
    void SetIndeterminate(bool indeterminate) { m_indeterminate = indeterminate; }
    // On: the 2.5 s loop, unless one runs or waits already, so a caller
    // repeating its state every update does not restart the loop. Off: the
    // loop stops at once and the next SetValue shows the fraction.
    void SetIsIndeterminate(bool on);
    bool IsAnimationPending() const { return m_animationPending; }
    const std::shared_ptr<Animation>& GetAnimation() const { return m_animation; }

private:
    // The value in both this bar and the base control, so owners reading
    // either see the same.
    void StoreValue(float value);
    void StopAnimation();

    bool m_animationPending = false;
    std::shared_ptr<Animation> m_animation;
    float m_value = 0.5f;
    bool m_indeterminate = false;
};

} // namespace VCtrl
