// CtrlPanel: controls from a skin file, found by name, with change handlers.
#include "Ctrl.h"

#include "SerializationNode.h"
#include "VXMLFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace VCtrl {

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlPanel, Ctrl)

// A border and no shadow.
VObjectRef<CtrlStyle> CtrlPanel::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawBorder, true);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

namespace {

// Skins nest a few levels; a deeper or larger tree is no skin of ours.
constexpr int kMaxSkinDepth = 32;

int IntAttribute(const SerializationNode& node, const char* name, int fallback)
{
    SString text;
    if (!node.GetAttributeAsStringIfExists(SString(name), text)) return fallback;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.CString(), &end, 10);
    if (end == text.CString() || errno == ERANGE || value < INT_MIN || value > INT_MAX) return fallback;
    return static_cast<int>(value);
}

VObjectRef<Ctrl> MakeControl(const SString& className)
{
    VClass* cls = VClass::ClassForClassName(className.CString());
    if (cls && cls->IsSubClassOfClass(Ctrl::TheClass()))
        if (VObjectRef<Ctrl> made = VFoundation::VObjectRefCast<Ctrl>(cls->NewInstance())) return made;
    return Ctrl::NewTyped();
}

bool Build(const SerializationNode& node, Ctrl& parent, std::map<std::string, VObjectRef<Ctrl>>& named, int depth)
{
    if (depth > kMaxSkinDepth) return false;
    for (size_t i = 0; i < node.GetChildCount(); ++i)
    {
        const SerializationNode* child = node.GetChildAtIndex(i);
        if (!child) continue;
        VObjectRef<Ctrl> control = MakeControl(child->GetClassName());
        control->Init(0,
                      {IntAttribute(*child, "x", 0), IntAttribute(*child, "y", 0), IntAttribute(*child, "width", 0),
                       IntAttribute(*child, "height", 0)},
                      &parent);
        control->SetVisible(child->GetAttributeAsString(SString("visible"), SString("true")).StdString() != "false");
        control->SetDisplayName(child->GetAttributeAsString(SString("displayName")));
        const std::string name = child->GetInstanceName().StdString();
        control->SetName(name);
        if (!name.empty()) named.emplace(name, control);
        if (!Build(*child, *control, named, depth + 1)) return false;
    }
    return true;
}

} // namespace

bool CtrlPanel::InitializeSkinFromXMLDefinitionFileNamed(const SString& path)
{
    SerializationNode root;
    if (!VFoundation::VXMLFile::Load(path, root) || root.GetChildCount() == 0 || !root.GetChildAtIndex(0))
        return false;
    VObjectRef<CtrlPanel> scratch = CtrlPanel::NewTyped();
    std::map<std::string, VObjectRef<Ctrl>> named;
    if (!Build(*root.GetChildAtIndex(0), *scratch, named, 0)) return false;

    RemoveAllChildren();
    m_handlers.clear();
    const std::vector<VObjectRef<Ctrl>> built(scratch->Children().begin(), scratch->Children().end());
    for (const VObjectRef<Ctrl>& control : built) AddChild(control.get());
    m_named = std::move(named);
    return true;
}

Ctrl* CtrlPanel::FindNamedControl(const std::string& name) const
{
    const auto found = m_named.find(name);
    return found == m_named.end() ? nullptr : found->second.get();
}

bool CtrlPanel::SetChangeHandler(const std::string& name, ChangeHandler handler)
{
    Ctrl* control = FindNamedControl(name);
    if (!control) return false;
    m_handlers[control] = std::move(handler);
    return true;
}

bool CtrlPanel::ControlValueChanged(Ctrl& control)
{
    const auto found = m_handlers.find(&control);
    if (found == m_handlers.end() || !found->second) return false;
    found->second(control);
    return true;
}

} // namespace VCtrl
