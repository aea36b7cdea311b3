#pragma once
// The drop shadow a style asks for, as the graphics context paints it: small
// offsets at which the shape is painted again with a faint colour, the
// colour, the size and the style. InnerShadowMap turns the same attributes
// into a gradient for a shadow inside a field. Maps are refreshed from a
// style before drawing and recompute only when a shadow value moves, never
// per frame. Editor thread only.

#include "CtrlStyle.h"
#include "GraphicsRect.h"
#include "SColour.h"
#include "SString.h"
#include "TRect.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace VCtrl {

class ShadowMap
{
public:
    enum ShadowStyle : uint8_t
    {
        Blurred = 0,
        Solid = 1,
    };

    ShadowMap() = default;
    ShadowMap(const ShadowMap&) = default;
    // Copies every value, then recomputes the colour from them (a colour set
    // with SetShadowData is kept as given).
    ShadowMap& operator=(const ShadowMap& other);
    virtual ~ShadowMap() = default;

    // The offsets sorted by x, then y, without near duplicates ("Blurred"
    // paints at each, "Solid" at the first only).
    const std::vector<GraphicsPoint>& GetTranslations() const { return m_translations; }
    float GetSize() const { return m_size; }
    ShadowStyle GetStyle() const { return m_style; }
    const SColour& GetShadowColour() const { return m_shadowColour; }
    float GetOpacity() const { return m_opacity; }
    float GetBlur() const { return m_blur; }
    // The unit vector of the shadow's angle and that vector times the distance.
    const std::pair<float, float>& GetDirection() const { return m_direction; }
    const std::pair<float, float>& GetOffset() const { return m_offset; }

    // Reads the five shadow values and the shadow style through the style's
    // lookup (a value that is not finite reads as the class default) and
    // recomputes when one of the five moved by 1e-6 or more; the style alone
    // is stored without recomputing. True when it recomputed; false for null.
    bool Update(const CtrlStyle* style);
    // The rect united with its drop shadow's rect when the style draws a
    // shadow, else the rect itself.
    static TRect<int> GetRectForShadowing(const CtrlStyle* style, const TRect<int>& rect);
    // Drawable data given directly, for drawing without a style.
    void SetShadowData(const std::vector<GraphicsPoint>& translations, float size, ShadowStyle style,
                       const SColour& colour);

    // "Blurred" or "Solid".
    static VFoundation::SString ToString(ShadowStyle style);
    // The names of a comma-separated list, numbered from 0.
    static std::map<int, VFoundation::SString> CreateShadowStyleMap();

    // At most this many rings, whatever blur a style sheet gives.
    static constexpr int kMaximumRings = 20;
    // How many times translations were worked out rather than reused.
    static size_t GetTranslationComputations();

protected:
    virtual void PreComputeShadowData();
    virtual void PreComputeShadowColour();
    // Direction and offset from the angle and distance.
    void ComputeDirectionAndOffset();
    // The translations of the blur and offset, from the seeded engine.
    void ComputeTranslations();

    SColour m_baseColour{0, 0, 0, 255};
    float m_opacity = -1.0f;
    float m_angle = -135.0f;
    float m_size = -5.0f;
    float m_distance = -5.0f;
    float m_blur = -0.25f;
    ShadowStyle m_style = Solid;
    std::pair<float, float> m_direction{0.0f, 0.0f};
    std::pair<float, float> m_offset{0.0f, 0.0f};
    std::vector<GraphicsPoint> m_translations;
    SColour m_shadowColour{0, 0, 0, 255};
    bool m_colourGiven = false;
};

class InnerShadowMap : public ShadowMap
{
public:
    using Stop = std::pair<float, SColour>;

    InnerShadowMap() = default;
    InnerShadowMap(const InnerShadowMap&) = default;
    InnerShadowMap& operator=(const InnerShadowMap& other);

    // Three stops: the shadow colour, half its alpha, transparent.
    const std::vector<Stop>& GetGradient() const { return m_gradient; }
    const GraphicsPoint& GetStartPoint() const { return m_startPoint; }
    const GraphicsPoint& GetEndPoint() const { return m_endPoint; }
    // Start where the direction leaves the rect, end where the opposite one does.
    void UpdateStartAndEndPoint(const TRect<int>& rect);
    // Where the direction from the rect's integer centre leaves it; the near
    // edges are taken at 0, so the rect is the control's own bounds.
    static GraphicsPoint ComputePointForVector(const std::pair<float, float>& vector, const TRect<int>& rect);

protected:
    void PreComputeShadowData() override;
    void PreComputeShadowColour() override;

private:
    std::vector<Stop> m_gradient;
    GraphicsPoint m_startPoint;
    GraphicsPoint m_endPoint;
};

} // namespace VCtrl
