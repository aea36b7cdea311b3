#pragma once
// The product logo, which doubles as the master output meter: drawn once in
// the base colour (colFill), then again in the level colour (colAltFill)
// with an opacity that follows the shown level. The header bar feeds it the
// level on every user-interface tick. Editor thread.

#include "Ctrl.h"

class TorvaLogo : public VCtrl::Ctrl
{
public:
    V_DECLARE_CLASS(TorvaLogo)

    // A rising level shows at once; a falling one loses 60 dB in 33.75 calls.
    static constexpr float kRiseCoefficient = 4.6415809e-34f;
    static constexpr float kFallCoefficient = 0.81491274f;
    // Smaller moves than this neither change the shown level nor redraw.
    static constexpr float kMinimumStep = 0.000001f;
    static constexpr float kLevelOpacity = 0.75f;
    static constexpr const char kBaseLayerSuffix[] = "back";

    explicit TorvaLogo(VFoundation::VClass* cls = nullptr);
    ~TorvaLogo() override;

    // Both layers, base first: the control draws under any renderer, not
    // only under the cached one that asks for its layers.
    void Draw(VCtrl::GraphicsContext& context) override;
    // Layer 0 the base, layer 1 the level.
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    // With a cache name: the base cached per size and style, the level drawn
    // on every redraw. None without one.
    LayerStateInfo GetLayerStateInfo() const override;

    // Smooths the shown level towards the target (0 silent, 1 full scale);
    // invalidates when the shown level moved.
    virtual void SetLevel(float level);

    // -1 until the first SetLevel.
    float GetShownLevel() const { return m_shownLevel; }
    // The level colour's opacity for the shown level, at most 1.
    float GetLevelOpacity() const;

private:
    void DrawLogo(VCtrl::GraphicsContext& context, const VCtrl::SColour& colour);

    float m_shownLevel = -1.0f;
    float m_riseCoefficient = -1.0f;
    float m_fallCoefficient = -1.0f;
};
