#pragma once
// The colour callout: a preview, "RGBA" and "Hex" fields, sliders and
// steppers for each component, the standard colours, the 20 most recently
// picked colours and 20 favourites. Recents and favourites live in the
// application's preference store ("RecCol%d", "FavCol%d"), shared by every
// picker. Dragging the preview onto a favourite stores the colour there.
// Each change the user makes is one value changed; owners then read
// GetColour. Editor thread.

#include "CDragMapper.h"
#include "CtrlAnchorPanel.h"
#include "RecentItemList.h"
#include "SColour.h"

#include <array>

namespace VCtrl {

class CtrlButton;
class CtrlLabeller;
class CtrlMatrix;
class CtrlSlider;
class CtrlTextBox;
class CtrlValueStepper;

class CtrlColourPicker : public CtrlAnchorPanel, public ICtrlDragSource
{
public:
    V_DECLARE_CLASS(CtrlColourPicker)

    // The size owners open the picker at.
    inline static const TSize<int> kColourPickerSize{300, 300};
    static constexpr int kSwatchCount = 20;

    explicit CtrlColourPicker(VClass* cls = nullptr);
    ~CtrlColourPicker() override;

    // The callout's background, then the purple outline of the favourite
    // under a drag.
    void Draw(GraphicsContext& context) override;
    VMouseCursor* GetDragCursor(ICtrlDragSource* source, VObject* object) override;
    // Only this picker's own drag.
    bool CanAcceptDraggedObject(ICtrlDragSource* source, VObject* object) override;
    bool DragMove(ICtrlDragSource* source, VObject* object, const TPoint<int>& point, int modifiers) override;
    bool OnDroppedObject(const TPoint<int>& point, int modifiers, VObject* object, ICtrlDragSource* source) override;
    // The callout's Appear, then the content over the inner area.
    void Appear(const TRect<int>& rect, Ctrl* owner, int point, AxisResizeEdge edge, int dimension) override;

    // --- ICtrlDragSource
    Ctrl* GetCtrl() const override;
    VMouseCursor* GetDragCursor(ICtrlDragSource const* source, VObject const* object) const override;
    // A drag that ends anywhere leaves no outline behind.
    void DragEnded(VObject const* object) override;
    void DragAborted(VObject const* object) override;

    // Builds every child and reads the recents and favourites from the store.
    void LoadSkin();
    // Shows the colour everywhere, without an event; with addToRecent it
    // also enters the recent list.
    void SetColour(const SColour& colour, bool addToRecent);
    const SColour& GetColour() const { return m_colour; }
    // Moves the colour to the front of the recents, recolours their swatches
    // and stores the whole list.
    void AddToRecentList(const SColour& colour);
    // The favourite whose swatch holds the point (picker coordinates), or -1.
    int FavouriteForPoint(const TPoint<int>& point) const;

    // "RGBA"/"Hex" text read as the fields do on a commit.
    static SColour ColourFromHexText(const VFoundation::SString& text);
    static SColour ColourFromComponentText(const VFoundation::SString& text);
    static VFoundation::SString HexText(const SColour& colour);

    const RecentItemList<SColour, kSwatchCount>& GetRecentColours() const { return m_recentColours; }
    CtrlButton& GetRecentSwatch(int index) const { return *m_recentButtons[index]; }
    CtrlButton& GetFavouriteSwatch(int index) const { return *m_favouriteButtons[index]; }
    CtrlMatrix& GetSystemGrid() const { return *m_systemGrid; }
    CtrlMatrix& GetRecentRow() const { return *m_recentRow; }
    CtrlMatrix& GetFavouriteRow() const { return *m_favouriteRow; }
    CtrlLabeller& GetContent() const { return *m_content; }
    CtrlSlider& GetSlider(int component) const { return *m_sliders[component]; }
    CtrlValueStepper& GetStepper(int component) const { return *m_steppers[component]; }
    CtrlTextBox& GetRGBAField() const { return *m_rgbaField; }
    CtrlTextBox& GetHexField() const { return *m_hexField; }
    CtrlPanel& GetPreview() const { return *m_preview; }
    int GetHighlightedFavourite() const { return m_highlightedFavourite; }

private:
    VObjectRef<CtrlMatrix> MakeGrid(const char* name, const TRect<int>& rect, unsigned rows);
    VObjectRef<CtrlButton> MakeSwatch(CtrlMatrix& grid);
    static void PaintSwatch(CtrlButton& swatch, const SColour& colour);
    // The user's change: shown, maybe entered into the recents, then told.
    void TakeColour(const SColour& colour, bool addToRecent);
    SColour SliderColour() const;
    SColour StepperColour() const;
    void ShowRecentColours();
    TRect<int> FavouriteRect(int index) const;
    bool IsOwnDrag(const ICtrlDragSource* source) const { return source == this; }

    RecentItemList<SColour, kSwatchCount> m_recentColours;
    std::array<VObjectRef<CtrlButton>, kSwatchCount> m_recentButtons;
    std::array<VObjectRef<CtrlButton>, kSwatchCount> m_favouriteButtons;
    VObjectRef<CtrlLabeller> m_content;
    std::array<VObjectRef<CtrlSlider>, 4> m_sliders;
    std::array<VObjectRef<CtrlValueStepper>, 4> m_steppers;
    VObjectRef<CtrlTextBox> m_rgbaField;
    VObjectRef<CtrlTextBox> m_hexField;
    VObjectRef<CtrlPanel> m_preview;
    VObjectRef<CtrlMatrix> m_systemGrid;
    VObjectRef<CtrlMatrix> m_recentRow;
    VObjectRef<CtrlMatrix> m_favouriteRow;
    SColour m_colour;
    int m_highlightedFavourite = -1;
};

} // namespace VCtrl
