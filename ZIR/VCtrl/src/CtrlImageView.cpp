/*
 * Shows one image over the default fill and registers as an importer of image files while it is in
 * a root. Images arrive from Serialize, a drop or a direct call, and all go through SetImage,
 * which clears the cached layers. A desktop file is first turned into an image by
 * CreateObjectFromFile. m_supportsDrops switches off that conversion and the drop handling, while
 * the registration stays in place.
 */
#include "CtrlImageView.h"

#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "VColour.h"

#include <filesystem>
#include <system_error>

namespace VCtrl {

using VFoundation::SString;

namespace {

constexpr const char* kImageExtensions[] = {"png", "jpg", "jpeg"};

// With an error code, exists returns false on a failed lookup where the plain overload would
// throw.
bool FileExists(const SString& path)
{
    std::error_code error;
    return !path.IsEmpty() && std::filesystem::exists(std::filesystem::path(path.StdString()), error);
}

} // namespace

V_IMPLEMENT_CLASS(CtrlImageView, Ctrl)

CtrlImageView::CtrlImageView(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass())
{
    // The fill carries the style's shadow: invalidations must cover it.
    SetDrawShadow(true);
}

CtrlImageView::~CtrlImageView()
{
    RegisterWithDragMapper(false);
    m_image = nullptr;
}

// Undoes an earlier registration first, so a repeated call does not leave two. It uses the
// remembered root and not GetRoot, which may give another answer by then. The mapper is handed
// this as a bare pointer, which is why the destructor calls here as well.
void CtrlImageView::RegisterWithDragMapper(bool on)
{
    if (m_mappedRoot)
    {
        for (const char* extension : kImageExtensions)
            m_mappedRoot->GetDragMapper().UnregisterFileImportMapper(this, VString(extension), nullptr, this);
        m_mappedRoot = nullptr;
    }
    if (!on) return;
    m_mappedRoot = GetRoot();
    if (!m_mappedRoot) return;
    for (const char* extension : kImageExtensions)
        m_mappedRoot->GetDragMapper().RegisterFileImportMapper(this, VString(extension), nullptr, this);
}

void CtrlImageView::ConnectedToRoot()
{
    Ctrl::ConnectedToRoot();
    RegisterWithDragMapper(true);
}

void CtrlImageView::AboutToBeDisconnectedFromRoot()
{
    // Comes before the base call, while the view still belongs to the root.
    RegisterWithDragMapper(false);
    Ctrl::AboutToBeDisconnectedFromRoot();
}

VObjectRef<VObject> CtrlImageView::CreateObjectFromFile(Ctrl*, VString const& path)
{
    if (!m_supportsDrops) return {};
    VObjectRef<VImage> image = VImage::LoadImage(SString(path));
    return image ? VObjectRef<VObject>(image) : VObjectRef<VObject>();
}

// The alpha argument is the control's own and returns to 1 when left out; m_imageAlpha is separate
// and stays. Layer descriptions hold only the image's name, so the cache is cleared in case the
// new image has the same one. A null image empties the view.
void CtrlImageView::SetImage(const VObjectRef<VImage>& image, float alpha)
{
    m_image = image;
    SetAlpha(alpha);
    ClearCachedImages();
    Invalidate();
}

void CtrlImageView::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    ValueKeys::Serialize(node, "optStretchImage", m_stretch, mode, true);
    ValueKeys::Serialize(node, "realImageAlpha", m_imageAlpha, mode, 1.0f);
    ValueKeys::Serialize(node, "optSupportsDnD", m_supportsDrops, mode, true);
    const SString key("image");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(key, m_image ? m_image->GetName() : SString());
        return;
    }
    if (!node.HasAttributeNamed(key)) return;
    SString path = node.GetAttributeAsString(key);
    if (path.IsEmpty()) return;
    // The path is tried as written first, then below the default folder. If neither exists, or the
    // file does not load, the current image stays.
    if (!FileExists(path))
    {
        SString inFolder = VImage::DefaultImageResourcePath();
        inFolder.AppendPathComponent(path);
        if (!FileExists(inFolder)) return;
        path = inFolder;
    }
    if (VObjectRef<VImage> image = VImage::LoadImage(path)) SetImage(image);
}

GraphicsRect CtrlImageView::ImageDestination() const
{
    const GraphicsRect bounds = GetBoundsAsGraphicsRect(false);
    if (m_stretch || !m_image) return bounds;
    // Centres in whole pixels without scaling. An image 40 wide in a view 100 wide starts at 30;
    // one 140 wide starts at -20 and sticks out by 20 on both sides.
    const int iw = static_cast<int>(m_image->GetWidth());
    const int ih = static_cast<int>(m_image->GetHeight());
    return GraphicsRect(bounds.x + static_cast<float>((Width() - iw) / 2),
                        bounds.y + static_cast<float>((Height() - ih) / 2), static_cast<float>(std::max(0, iw)),
                        static_cast<float>(std::max(0, ih)));
}

void CtrlImageView::Draw(GraphicsContext& context) { DrawLayer(context, 0); }

void CtrlImageView::DrawLayer(GraphicsContext& context, int)
{
    DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, true);
    if (!m_image) return;
    const GraphicsRect source(0.0f, 0.0f, static_cast<float>(m_image->GetWidth()),
                              static_cast<float>(m_image->GetHeight()));
    context.DrawImage(*m_image, source, ImageDestination(), m_imageAlpha);
}

Ctrl::LayerStateInfo CtrlImageView::GetLayerStateInfo() const
{
    const SString description = GetDefaultLayerStateInfoDescription();
    if (description.IsEmpty()) return {};
    const std::string name = m_image ? m_image->GetName().StdString() : std::string("empty");
    return {{SString(description.StdString() + name), TRect<int>(0, 0, Width(), Height())}};
}

bool CtrlImageView::CanAcceptDraggedObject(ICtrlDragSource* source, VObject* object)
{
    if (m_supportsDrops && (dynamic_cast<VImage*>(object) || dynamic_cast<VString*>(object))) return true;
    return Ctrl::CanAcceptDraggedObject(source, object);
}

// A drop taken here does not reach the base, so no object-dropped event is sent for it. With drops
// off, or for another kind of object, the base sends that event if drag events are allowed.
bool CtrlImageView::OnDroppedObject(const TPoint<int>& point, int modifiers, VObject* object,
                                    ICtrlDragSource* source)
{
    if (!object) return false;
    if (m_supportsDrops)
    {
        if (auto* text = dynamic_cast<VString*>(object))
        {
            // Only regular files up to the size cap are read.
            SetImage(VImage::LoadImage(SString(*text)));
            return true;
        }
        if (auto* image = dynamic_cast<VImage*>(object))
        {
            SetImage(VObjectRef<VImage>(image));
            return true;
        }
    }
    return Ctrl::OnDroppedObject(point, modifiers, object, source);
}

} // namespace VCtrl
