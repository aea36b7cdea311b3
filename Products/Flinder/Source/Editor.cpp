#include "Editor.h"

#include "Flinder.h"

V_IMPLEMENT_CLASS_RECORD(Editor, SynthEditorBase, "Editor")
V_IMPLEMENT_CLASS_NO_FACTORY(Editor)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(Editor)

namespace {

VFoundation::VObjectRef<VCtrl::CtrlRoot> MakeRoot()
{
    return VFoundation::VObjectRef<VCtrl::CtrlRoot>(
        new VCtrl::CtrlRoot(nullptr, {0, 0, Editor::kWidth, Editor::kHeight}, nullptr));
}

} // namespace

Editor::Editor(Flinder* flinder) : SynthEditorBase(flinder, TheClass(), MakeRoot()), m_flinder(flinder) {}

Editor::~Editor() = default;
