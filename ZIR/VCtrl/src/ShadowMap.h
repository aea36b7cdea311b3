#pragma once
// The drop shadow a style asks for, as a shape's drawing needs it. For now
// only what the graphics context copies and hands on; Update from a style
// comes with the control styles' shadow attributes.

#include "CtrlStyle.h"
#include "GraphicsRect.h"
#include "SColour.h"
#include "SString.h"

#include <map>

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

    const GraphicsPoint& GetTranslations() const { return m_translations; }
    const GraphicsSize& GetSize() const { return m_size; }
    ShadowStyle GetStyle() const { return m_style; }
    const SColour& GetShadowColour() const { return m_colour; }

    // Refreshes the map from the style's shadow attributes; true when it
    // changed.
    bool Update(const CtrlStyle* style);

    // "Blurred" or "Solid".
    static VFoundation::SString ToString(ShadowStyle style);
    // The names of a comma-separated list, numbered from 0.
    static std::map<int, VFoundation::SString> CreateShadowStyleMap();

private:
    GraphicsPoint m_translations;
    GraphicsSize m_size;
    ShadowStyle m_style = Blurred;
    SColour m_colour;
};

} // namespace VCtrl
