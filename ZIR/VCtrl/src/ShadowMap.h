#pragma once
// The drop shadow a style asks for, as a shape's drawing needs it. For now
// only what the graphics context copies and hands on; Update from a style
// comes with the control styles' shadow attributes.

#include "CtrlStyle.h"
#include "GraphicsRect.h"
#include "SColour.h"
#include "SString.h"
#include "TRect.h"

#include <map>
#include <vector>

namespace VCtrl {

class ShadowMap
{
public:
    enum ShadowStyle : int
    {
        Blurred = 0,
        Solid = 1,
    };

    ShadowMap() = default;
    ShadowMap(const ShadowMap&) = default;
    ShadowMap& operator=(const ShadowMap&) = default;
    virtual ~ShadowMap() = default;

    // One offset per faint copy ("Blurred"); "Solid" uses the first only.
    const std::vector<GraphicsPoint>& GetTranslations() const { return m_translations; }
    float GetSize() const { return m_size; }
    ShadowStyle GetStyle() const { return m_style; }
    const SColour& GetShadowColour() const { return m_colour; }

    // Refreshes the map from the style's shadow attributes; true when it
    // changed.
    bool Update(const CtrlStyle* style);
    // The rect grown by the style's shadow; the rect itself until shadows
    // are read from styles.
    static TRect<int> GetRectForShadowing(const CtrlStyle* style, const TRect<int>& rect);
    // The drawable shadow data as Update computes it from a style.
    void SetShadowData(const std::vector<GraphicsPoint>& translations, float size, ShadowStyle style,
                       const SColour& colour);

    // "Blurred" or "Solid".
    static VFoundation::SString ToString(ShadowStyle style);
    // The names of a comma-separated list, numbered from 0.
    static std::map<int, VFoundation::SString> CreateShadowStyleMap();

private:
    std::vector<GraphicsPoint> m_translations;
    float m_size = 0.0f;
    ShadowStyle m_style = Blurred;
    SColour m_colour;
};

} // namespace VCtrl
