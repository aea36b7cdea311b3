#pragma once
// A menu row of colour swatches that reports the swatch clicked as a
// VColour user value, and the option menu that carries such rows (the
// colour-label sub menus). Editor thread.

#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"

#include <vector>

namespace VCtrl {

class CtrlColourOptionMenuItem : public CtrlOptionMenuItem
{
public:
    V_DECLARE_CLASS(CtrlColourOptionMenuItem)
    // The standard palette: 32 swatches in 4 rows of 8.
    CtrlColourOptionMenuItem();
    // One swatch per colour, row by row; rows only set the requested height.
    CtrlColourOptionMenuItem(const std::vector<SColour>& colours, unsigned rows, unsigned columns);
    ~CtrlColourOptionMenuItem() override;

    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    void Draw(GraphicsContext& context) override;
    // Nothing without a hovered swatch (a click in a gap).
    void FireEvent() override;
    TSize<int> GetRequestedTextSize() const override;

    int GetHoveredSwatch() const { return m_hoveredSwatch; }
    // In the row's coordinates.
    TRect<int> GetSwatchRect(size_t index) const;
    size_t GetSwatchCount() const { return m_swatchRects.size(); }
    const SColour& GetSwatchColour(size_t index) const { return m_swatchColours.at(index); }

private:
    void LayOutSwatches();

    std::vector<TRect<int>> m_swatchRects;
    std::vector<SColour> m_swatchColours;
    int m_hoveredSwatch = -1;
    unsigned m_rowCount = 0;
    unsigned m_columnCount = 0;
};

class CtrlColourOptionMenu : public CtrlOptionMenu
{
public:
    V_DECLARE_CLASS(CtrlColourOptionMenu)
    explicit CtrlColourOptionMenu(const VObjectRef<CtrlOptionMenuStyle>& style = {});
    ~CtrlColourOptionMenu() override;

    void AddColourMenuItem(const std::vector<SColour>& colours, unsigned rows, unsigned columns,
                           EventFunction callback);
    // The standard palette's colour; transparent outside 0 to 31.
    static SColour GetColourFromIndex(int index);
};

} // namespace VCtrl
