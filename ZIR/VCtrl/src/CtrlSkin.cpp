// Skins: a control's attributes and children in the serialization tree, and
// the loader that turns a skin file into named styles, colours, fonts and
// controls.
#include "Ctrl.h"

#include "VColour.h"
#include "VFileManager.h"
#include "VFont.h"
#include "VImage.h"
#include "VPath.h"
#include "VXMLFile.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace VCtrl {

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// These names are used for both writing and reading, so changing one makes existing skins lose
// that attribute.
const SString kRect("rect");
const SString kID("id");
const SString kDisplayName("displayName");
const SString kOverloadClass("overloadClass");
const SString kZOrder("zorder");
const SString kRenderer("renderer");
const SString kClipSelf("optClipSelf");
const SString kClipChildren("optClipChildren");
const SString kAlpha("realAlpha");
const SString kDrawingCacheUID("drawingCacheUID");
const SString kStyle("style");

// The order in which the edges are written. Entries of m_axisResize are found by the edge's own
// value, so this order doesn't affect which edge is which.
constexpr Ctrl::AxisResizeEdge kEdgeOrder[] = {Ctrl::Top, Ctrl::Left, Ctrl::AxisResizeEdge::Bottom,
                                               Ctrl::AxisResizeEdge::Right};

// Gives the mode's name, a space and four decimals, such as 12.5 as "12.5000"; finer differences
// are lost. ReadEdge splits at white space, so a mode name must not contain any.
SString EdgeText(int mode, float value)
{
    char buffer[128];
    const SString name = Ctrl::ToString(static_cast<Ctrl::AxisResizeMode>(mode));
    std::snprintf(buffer, sizeof buffer, "%s %0.4f", name.CString(), static_cast<double>(value));
    return SString(buffer);
}

Ctrl::AxisResizeInfo ReadEdge(const SString& text)
{
    std::istringstream in(text.StdString());
    std::string mode;
    std::string value;
    in >> mode >> value;
    Ctrl::AxisResizeInfo info;
    info.mode = Ctrl::StringToAxisResizeMode(SString(mode));
    info.value = SerializationNode::ReadFloat(SString(value)); // 0 when missing
    return info;
}

// Null stands for an empty or an unregistered name; callers must test for it before using the
// class.
VClass* RegisteredClass(const SString& name)
{
    return name.IsEmpty() ? nullptr : VClass::ClassForClassName(name.CString());
}

// The class must not be null. Callers check its base class first and still test the result, since
// no usable instance may come back.
template <class T>
VObjectRef<T> MakeInstance(VClass* cls)
{
    return VFoundation::VObjectRefCast<T>(cls->NewInstance());
}

} // namespace

// The third arguments are the defaults that SerializeFromData assumes for a missing attribute: id
// 0, z order 1, alpha 1 and both clip flags true. Change them in both places or a control comes
// back different from what was written.
void Ctrl::SerializeToData(SerializationNode& node)
{
    node.SetInstanceName(m_name);
    node.SetAttribute(kRect, SString(m_rect.GetAsString()));
    node.SetAttribute(kID, m_id, 0);
    node.SetAttribute(kDisplayName, m_displayName, "");
    node.SetAttribute(kOverloadClass, m_overloadClass, "");
    node.SetAttribute(kZOrder, m_zOrder, static_cast<int16_t>(1));
    node.SetAttribute(kRenderer, SString(m_renderer ? m_renderer->ClassName() : "GraphicsRenderer"),
                      "GraphicsRenderer");
    node.SetAttribute(kClipSelf, m_clipSelf, true);
    node.SetAttribute(kClipChildren, m_clipChildren, true);
    node.SetAttribute(kAlpha, m_alpha, 1.0f);
    if (!m_drawingCacheUID.IsEmpty()) node.SetAttribute(kDrawingCacheUID, m_drawingCacheUID);
    // A style is written by name alone, not by content. One without a name couldn't be found
    // again, so it is left out, as is the application style.
    if (m_style)
    {
        const SString& styleName = m_style->GetObjectName();
        if (!styleName.IsEmpty() && styleName.StdString() != CtrlStyle::kApplicationStyleName)
            node.SetAttribute(kStyle, styleName);
    }
    for (const VObjectRef<Ctrl>& child : Children())
    {
        // Dynamic children stay out of the tree, so loading it doesn't build them a second time
        // beside the ones made in code.
        if (child->IsDynamicCtrl()) continue;
        node.AddChildNode(child->GetName(), child.get());
    }
    const SString noneText = EdgeText(None, 0.0f);
    for (const AxisResizeEdge edge : kEdgeOrder)
    {
        const AxisResizeInfo& info = m_axisResize[edge];
        // None is always written with 0, so a read -1 goes back out as the default.
        node.SetAttribute(ToString(edge), info.mode == None ? noneText : EdgeText(info.mode, info.value),
                          noneText.CString());
    }
}

// Most missing attributes go back to their defaults instead of keeping the control's present
// value. Renderer and style are the exceptions and stay as they are, and so do the children if the
// node has none.
void Ctrl::SerializeFromData(SerializationNode& node)
{
    SetName(node.GetInstanceName());

    // The renderer first: one with a look of its own assigns its style, which
    // a "style" read below replaces again.
    SString text;
    if (node.GetAttributeAsStringIfExists(kRenderer, text))
    {
        // An unknown name, or a class that is no renderer, is passed over. The subclass test is
        // what makes the static_cast valid. The renderer is the class's singleton, so controls
        // naming the same class share it.
        VClass* cls = RegisteredClass(text);
        if (cls && cls->IsSubClassOfClass(GraphicsRenderer::TheClass()))
            if (auto* renderer = static_cast<GraphicsRenderer*>(VClass::Singleton(cls))) SetRenderer(renderer);
    }
    if (node.GetAttributeAsStringIfExists(kDrawingCacheUID, text))
        SetDrawingCacheUID(text);
    else
        m_drawingCacheUID = SString(); // the renderer stays as read
    if (node.GetAttributeAsStringIfExists(kStyle, text))
    {
        // The lookup finds styles that are already registered, so in a skin a style has to stand
        // before the controls that name it. An unknown name keeps the current style; a found one
        // replaces the control's own style as well.
        if (VObjectRef<CtrlStyle> style = CtrlStyle::FindStyleWithName(text))
        {
            m_ownStyle = nullptr;
            m_style = style;
        }
    }

    // Set before new children are built, so this call can't shift them from the rects in their own
    // nodes.
    TRect<int> rect;
    rect.SetWithString(node.GetAttributeAsString(kRect));
    SetRect(rect);
    m_id = node.HasAttributeNamed(kID) ? node.GetAttribute<int>(kID) : 0;
    m_displayName = node.GetAttributeAsString(kDisplayName);
    m_overloadClass = node.GetAttributeAsString(kOverloadClass);
    m_zOrder = node.HasAttributeNamed(kZOrder) ? node.GetAttribute<int16_t>(kZOrder) : static_cast<int16_t>(1);
    m_alpha = node.HasAttributeNamed(kAlpha) ? node.GetAttribute<float>(kAlpha) : 1.0f;
    m_clipSelf = true;
    node.GetAttributeIfExists(kClipSelf, m_clipSelf);
    m_clipChildren = true;
    node.GetAttributeIfExists(kClipChildren, m_clipChildren);

    for (AxisResizeInfo& info : m_axisResize) info = {None, 0.0f};
    // An edge the node doesn't mention gets None with -1, while one whose text lacks the number
    // gets 0 from ReadEdge.
    for (const AxisResizeEdge edge : kEdgeOrder)
    {
        if (node.GetAttributeAsStringIfExists(ToString(edge), text))
            m_axisResize[edge] = ReadEdge(text);
        else
            m_axisResize[edge] = {None, -1.0f};
    }

    // A node with children replaces the present ones completely, even if none of its entries can
    // be built; a node without children leaves them in place.
    if (node.GetChildCount() > 0)
    {
        RemoveAllChildren();
        for (size_t i = 0; i < node.GetChildCount(); ++i)
        {
            SerializationNode* childNode = node.GetChildAtIndex(i);
            if (!childNode) continue;
            VClass* cls = RegisteredClass(childNode->GetClassName());
            SString overload;
            // The overload class wins if it is registered; otherwise the node's own class is used.
            // That lets a skin naming a special class still load as the plain one where the
            // special class doesn't exist.
            if (childNode->GetAttributeAsStringIfExists(kOverloadClass, overload))
                if (VClass* special = RegisteredClass(overload)) cls = special;
            if (!cls) continue;
            if (cls->IsSubClassOfClass(CtrlStyle::TheClass()))
            {
                // A style inside a control node is read and has no effect.
                if (VObjectRef<CtrlStyle> style = MakeInstance<CtrlStyle>(cls))
                    style->Serialize(*childNode, VFoundation::ISerializable::kSerializeRestore);
                continue;
            }
            if (!cls->IsSubClassOfClass(Ctrl::TheClass())) continue;
            VObjectRef<Ctrl> child = MakeInstance<Ctrl>(cls);
            if (!child) continue;
            // The child reads its node before it gets a parent, so this control receives it with
            // its attributes and rect already in place.
            child->Serialize(*childNode, VFoundation::ISerializable::kSerializeRestore);
            child->SetParent(this);
        }
    }
    // Comes last because images cached before the load may show the old attributes or children.
    ClearCachedImages();
}

// Goes through the entries of a skin in order. Styles, colours and fonts are registered under
// their names for later entries to find; an unnamed one is dropped, since nothing could look it
// up. Control entries either become new children or are read into this control, depending on
// createChildren.
void Ctrl::SerializeFromNode(SerializationNode& node, bool createChildren)
{
    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        SerializationNode* childNode = node.GetChildAtIndex(i);
        if (!childNode) continue;
        VClass* cls = RegisteredClass(childNode->GetClassName());
        // An unregistered class costs just its own entry; the message goes to stderr and the loop
        // carries on.
        if (!cls)
        {
            std::fprintf(stderr, "Ctrl::SerializeFromNode Found class name %s in the node, but no matching VClass for that!\n",
                         childNode->GetClassName().CString());
            continue;
        }
        constexpr auto restore = VFoundation::ISerializable::kSerializeRestore;
        if (cls->IsSubClassOfClass(CtrlStyle::TheClass()))
        {
            VObjectRef<CtrlStyle> style = MakeInstance<CtrlStyle>(cls);
            if (!style) continue;
            style->Serialize(*childNode, restore);
            if (!style->GetObjectName().IsEmpty()) CtrlStyle::RegisterObject(style, CtrlStyle::kNameClashCopyContents);
        }
        else if (cls->IsSubClassOfClass(VColour::TheClass()))
        {
            VObjectRef<VColour> colour = MakeInstance<VColour>(cls);
            if (!colour) continue;
            // The new colour starts as black, so what its node doesn't set stays black. The casts
            // assign the colour part alone and leave the object's name and other state untouched.
            static_cast<SColour&>(*colour) = static_cast<const SColour&>(VColour::Black());
            colour->Serialize(*childNode, restore);
            if (!colour->GetObjectName().IsEmpty()) VColour::RegisterObject(colour, VColour::kNameClashCopyContents);
        }
        else if (cls->IsSubClassOfClass(VFont::TheClass()))
        {
            VObjectRef<VFont> font = MakeInstance<VFont>(cls);
            if (!font) continue;
            font->Serialize(*childNode, restore);
            if (!font->GetObjectName().IsEmpty()) VFont::RegisterObject(font, VFont::kNameClashCopyContents);
        }
        else if (cls->IsSubClassOfClass(Ctrl::TheClass()))
        {
            // With several control entries, each is read into this same control in turn, so a
            // later one overrides what an earlier one set.
            if (!createChildren)
            {
                // The node describes the control that loads the skin, whatever its class.
                Serialize(*childNode, restore);
                continue;
            }
            VObjectRef<Ctrl> child = MakeInstance<Ctrl>(cls);
            if (!child) continue;
            child->Serialize(*childNode, restore);
            child->SetParent(this);
        }
    }
}

// Loads a skin into this control while letting the caller hold on to its id, name and rect. The
// old children go first, even if the skin brings no new ones.
void Ctrl::InitializeSkinFromSerializationNode(SerializationNode& node, bool keepID, bool keepName, bool keepRect,
                                               bool createChildren)
{
    // Children still held elsewhere (an animation, a drag) must not keep a
    // parent that no longer holds them, nor stay the root's focus or modal
    // control: detach them properly before building.
    if (m_children && !m_children->IsEmpty()) RemoveAllChildren();
    // Copies, because reading the node may overwrite the members.
    const TRect<int> rect = m_rect;
    const SString name = m_name;
    const int id = m_id;
    SerializeFromNode(node, createChildren);
    // Put back after the load, when the children exist, so layout done by SetRect includes them.
    // With createChildren true the entries don't write to this control's own attributes, and the
    // flags merely set the values it already has.
    if (keepID) SetID(id);
    if (keepName) SetName(name);
    if (keepRect) SetRect(rect);
}

// Returns false if the file can't be loaded; the control then keeps its children and attributes,
// since nothing is touched before the load succeeds.
bool Ctrl::InitializeSkinFromXMLDefinitionFileNamed(const VFoundation::VString& path, bool keepID, bool keepName,
                                                    bool keepRect, bool createChildren)
{
    SString hostPath(path);
    VFoundation::VFileManager::MakePathUseHostSeparator(hostPath);
    // Image names in the skin's styles resolve next to the skin.
    const SString previousImageFolder = VImage::DefaultImageResourcePath();
    // The image folder is shared by the whole program, so it is saved and put back whether or not
    // the load worked. It must stay set until the nodes have been read, not just until the file is
    // parsed. A skin loaded from within another one gives the outer its folder back.
    VImage::SetDefaultImageResourcePath(VFoundation::VPath::GetDirectoryComponent(hostPath));
    // A bare container: the file's entries become its children, and its own name and attributes
    // are not applied to the control.
    SerializationNode root(SString("root"), SString(), 1);
    const bool loaded = VFoundation::VXMLFile::Load(hostPath, root);
    if (loaded) InitializeSkinFromSerializationNode(root, keepID, keepName, keepRect, createChildren);
    VImage::SetDefaultImageResourcePath(previousImageFolder);
    return loaded;
}

bool CtrlStyle::LoadStyleSheet(const VFoundation::VString& path)
{
    // The reader of skins builds the named objects; a control in a sheet is
    // made and thrown away with the temporary control.
    VObjectRef<Ctrl> reader = Ctrl::NewTyped();
    // Passing true for createChildren turns control entries into children of the reader, which go
    // with it, while registered styles, colours and fonts remain. The result tells whether the
    // file loaded, not whether every entry was understood.
    return reader->InitializeSkinFromXMLDefinitionFileNamed(path, false, false, false, true);
}

} // namespace VCtrl
