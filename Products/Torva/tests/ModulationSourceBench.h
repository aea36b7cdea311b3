#pragma once
// The modulation-editor bench with one of the real source editors hosted
// on the root, as the slot list will host it, on its own skin from the
// pack; the audio side's notices reach it as they reach the slot list's.
//
//     InsertModulator(2, Modulator::kMiniSequencer);
//     auto& seq = HostSource<QuellixSequencerPanel>(2);
//     Drive().Press(CellPoint(seq, 3, 0.5f));

#include "ModulationEditorBench.h"

#include "CToolTipProviderRequest.h"
#include "QuellixSequencerPanel.h"
#include "QuellixSourcePanels.h"

#include <string>

namespace TorvaTest {

class ModulationSourceBench : public ModulationEditorBench
{
protected:
    void TearDown() override
    {
        DropSource();
        ModulationEditorBench::TearDown();
    }

    // The editor on the root at (20, 120), as the slot list sets it up.
    QuellixChildPanel& HostSource(VFoundation::VObjectRef<QuellixChildPanel> editor, int slot)
    {
        DropSource();
        m_editor = std::move(editor);
        m_editor->Init(slot, VCtrl::TRect<int>(20, 120, m_editor->Width(), m_editor->Height()), &Root());
        m_editor->SetDelegate(m_torva);
        m_editor->SetID(slot);
        m_editor->SetQuellixSource(Defines::ActualParameter);
        m_editor->SetZOrder(1000);
        Root().SortChildrenByZOrder(false);
        return *m_editor;
    }
    // Made by its registered class name, as the slot list makes it.
    QuellixChildPanel* HostSource(const char* className, int slot)
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName(className);
        VFoundation::VObjectRef<QuellixChildPanel> editor =
            cls ? VFoundation::VObjectRefCast<QuellixChildPanel>(cls->NewInstance()) : VFoundation::VObjectRef<QuellixChildPanel>();
        if (!editor) return nullptr;
        return &HostSource(editor, slot);
    }
    template <class Editor>
    Editor& HostSource(int slot)
    {
        return static_cast<Editor&>(HostSource(VFoundation::VObjectRefCast<QuellixChildPanel>(VFoundation::MakeRef<Editor>()), slot));
    }
    void DropSource()
    {
        if (!m_editor) return;
        if (m_editor->GetParent()) m_editor->GetParent()->RemoveChild(m_editor.get());
        m_editor.reset();
    }

    std::string SourceToolTip(int control) const
    {
        VFoundation::VString text;
        VCtrl::TRect<int> rect;
        m_editor->GetToolTipText(
            VCtrl::CToolTipProviderRequest(VFoundation::VObjectRef<VCtrl::Ctrl>(m_editor->GetControl(control)), {}, 0, 0),
            text, rect);
        return text.StdString();
    }
    // A cell set through the handler, as an edit would; the notice reaches
    // the editor.
    void SetSourceCell(int slot, int parameter, float value)
    {
        ASSERT_TRUE(m_port->PostAllocatableMessageToSynth(MessageType::e_setModulationSourceParameter, {-1},
                                                          {slot, parameter, 0, value}, ParameterMessage::TheClass()));
        Settle();
        m_recorder.seen.clear();
    }

    void HandleMessage(VMessaging::Message* message) override
    {
        if (m_editor) m_editor->HandleMessage(message);
        ModulationEditorBench::HandleMessage(message);
    }

    VFoundation::VObjectRef<QuellixChildPanel> m_editor;
};

} // namespace TorvaTest
