#include "Editor.h"
#include "Layer.h"

#include "LifecycleTrace.h"
#include "RootControl.h"
#include "Torva.h"

#include <cstring>

V_IMPLEMENT_CLASS_RECORD(Editor, SynthEditorBase, "Editor")
V_IMPLEMENT_CLASS_NO_FACTORY(Editor)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(Editor)

namespace {

VFoundation::VObjectRef<VCtrl::CtrlRoot> MakeRoot(const Torva* torva)
{
    char product[256] = {};
    char vendor[256] = {};
    if (torva)
    {
        torva->getHostProductString(product);
        torva->getHostVendorString(vendor);
    }
    const bool standalone = std::strcmp(product, "Standalone") == 0 && std::strcmp(vendor, "Vendrasil") == 0;
    return VFoundation::VObjectRef<VCtrl::CtrlRoot>(
        new RootControl(nullptr, {0, 0, Editor::kMinimumWidth, Editor::kMinimumHeight}, standalone));
}

} // namespace

Editor::Editor(Torva* torva) : SynthEditorBase(torva, TheClass(), MakeRoot(torva)), m_torva(torva)
{
    LifecycleTrace::Record("+Editor");
}

Editor::~Editor()
{
    LifecycleTrace::Record("-Editor");
}

void Editor::ShutdownEditor()
{
    if (m_shutDown) return;
    m_shutDown = true;
    LifecycleTrace::Record("Editor::ShutdownEditor");
    close();
    m_memory = nullptr;
    m_audioFiles = nullptr;
}

void Editor::GetMinimumWindowSize(int32_t& width, int32_t& height) const
{
    width = kMinimumWidth;
    height = kMinimumHeight;
}

void Editor::HostWindowWasResized(int32_t width, int32_t height)
{
    if (VCtrl::CtrlRoot* root = GetRootControl()) root->SetRectAndResizeParent(root->X(), root->Y(), width, height);
}

RootControl* Editor::GetRoot() const
{
    return static_cast<RootControl*>(GetRootControl());
}
