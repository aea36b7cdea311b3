#pragma once
// One image on the control's default fill, stretched over the control or
// centred at its own size, with an overall alpha. The image comes from the
// skin or from a drop: an image object, a text naming an image file, or an
// image file dragged from the desktop (mapped to an image while the view is
// in a root). Editor thread.

#include "CDragMapper.h"
#include "Ctrl.h"
#include "VImage.h"

namespace VCtrl {

class CtrlImageView : public Ctrl, public IFileImportMapper
{
public:
    V_DECLARE_CLASS(CtrlImageView)

    explicit CtrlImageView(VClass* cls = nullptr);
    ~CtrlImageView() override;

    // "optStretchImage", "realImageAlpha", "optSupportsDnD", then "image"
    // (always written; on restore a bare name is also looked for in the
    // default image folder).
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void Draw(GraphicsContext& context) override;
    // The same for every layer: the fill, then the image.
    void DrawLayer(GraphicsContext& context, int layer) override;
    LayerStateInfo GetLayerStateInfo() const override;
    bool CanAcceptDraggedObject(ICtrlDragSource* source, VObject* object) override;
    // An image, or a text read as a path (bounded read; nothing loaded
    // leaves the view empty). Others go to the base.
    bool OnDroppedObject(const TPoint<int>& point, int modifiers, VObject* object, ICtrlDragSource* source) override;
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;

    // Desktop files of the image extensions become images for this view.
    VObjectRef<VObject> CreateObjectFromFile(Ctrl* control, VString const& path) override;

    // Replaces the image, sets the control's alpha, clears the cached
    // layers and redraws.
    void SetImage(const VObjectRef<VImage>& image, float alpha = 1.0f);
    const VObjectRef<VImage>& GetImage() const { return m_image; }
    // Where the image goes in the control's coordinates.
    GraphicsRect ImageDestination() const;

    float m_imageAlpha = 1.0f;
    bool m_stretch = true;
    bool m_supportsDrops = true;

private:
    void RegisterWithDragMapper(bool on);

    VObjectRef<VImage> m_image;
    CtrlRoot* m_mappedRoot = nullptr; // not retained: the root outlives its children
};

} // namespace VCtrl
