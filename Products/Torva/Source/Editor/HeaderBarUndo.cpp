// The header bar's undo and redo: the buttons, the history menus and the
// steps asked for while the undo manager waits for the audio side's answer,
// which the tick runs one at a time once it is ready again.
#include "HeaderBar.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "Torva.h"
#include "UndoManager.h"

#include <algorithm>

using VCtrl::CtrlEvent;
using VFoundation::SString;

bool HeaderBar::IsSlicing() const
{
    return m_torva && m_torva->IsSlicerOpen();
}

void HeaderBar::UndoRequest()
{
    Request(false);
}

void HeaderBar::RedoRequest()
{
    Request(true);
}

void HeaderBar::Request(bool redo)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo || IsSlicing() || !(redo ? undo->CanRedo() : undo->CanUndo())) return;
    if (!undo->IsReady())
        ++(redo ? m_pendingRedoCount : m_pendingUndoCount);
    else if (redo)
        undo->DoRedo();
    else
        undo->DoUndo();
}

void HeaderBar::RefreshUndo(bool learn)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo) return;
    const bool slicing = IsSlicing();
    const bool canUndo = undo->CanUndo() && !slicing;
    const bool canRedo = undo->CanRedo() && !slicing;
    // Learn mode keeps both enabled as learn targets. SetEnabled repaints
    // only on a change, so an idle tick draws nothing.
    if (m_undoButton) m_undoButton->SetEnabled(canUndo || learn);
    if (m_redoButton) m_redoButton->SetEnabled(canRedo || learn);
    if (m_undoHistory) m_undoHistory->SetEnabled(canUndo && !learn);
    if (m_redoHistory) m_redoHistory->SetEnabled(canRedo && !learn);
    PendingUndoStep();
}

void HeaderBar::PendingUndoStep()
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo || m_showingUndoAlert || (m_pendingUndoCount == 0 && m_pendingRedoCount == 0)) return;
    if (undo->IsReady())
    {
        // One step per call, every waiting undo before the first redo; a
        // step the manager can no longer do is dropped.
        if (m_pendingUndoCount != 0)
        {
            --m_pendingUndoCount;
            if (undo->CanUndo()) undo->DoUndo();
        }
        else
        {
            --m_pendingRedoCount;
            if (undo->CanRedo()) undo->DoRedo();
        }
        return;
    }
    if (!undo->IsUnresponsive()) return;
    m_pendingUndoCount = 0;
    m_pendingRedoCount = 0;
    struct Showing
    {
        bool& flag;
        explicit Showing(bool& f) : flag(f) { flag = true; }
        ~Showing() { flag = false; }
    } showing(m_showingUndoAlert);
    VCtrl::FileDialog::AlertBox(kUndoUnresponsiveAlert);
}

void HeaderBar::DoShowUndoRedoMenu(const VCtrl::TPoint<int>&, bool redo)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    VCtrl::CtrlRoot* root = GetRoot();
    if (!undo || !root) return;
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    if (m_undoButton) m_undoButton->SetValue(false);
    if (!(redo ? undo->CanRedo() : undo->CanUndo()))
    {
        menu->AddItem(SString(redo ? "No redo actions available" : "No undo actions available"),
                      [](const CtrlEvent&) {}, false, nullptr);
    }
    else
    {
        const int steps = std::min(redo ? undo->GetNumRedoSteps() : undo->GetNumUndoSteps(), kUndoHistorySteps);
        for (int i = 0; i < steps; ++i)
        {
            const auto index = static_cast<unsigned>(i);
            // Item i is i + 1 requests: the first fires, the rest wait for
            // the audio side's answers.
            menu->AddItem(redo ? undo->GetRedoDescription(index) : undo->GetUndoDescription(index),
                          [this, redo, i](const CtrlEvent&) {
                              for (int k = 0; k <= i; ++k) Request(redo);
                          },
                          true, nullptr);
            if (i == 0 && steps > 1) menu->AddDivider();
        }
    }
    menu->SetIsAttachedMenu();
    VCtrl::CtrlButton* button = redo ? m_redoHistory : m_undoHistory;
    VCtrl::Ctrl* parent = m_undoHistory ? m_undoHistory->GetParent() : nullptr;
    if (!button || !parent) return;
    const VCtrl::TRect<int> rect = button->GetRect();
    menu->Appear(VCtrl::TPoint<int>(rect.x, rect.y + rect.height), parent, 0);
}
