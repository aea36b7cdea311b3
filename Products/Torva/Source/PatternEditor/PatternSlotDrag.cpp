// The slots in drag and drop: slots dragged onto each other with the
// strip's drawn cursors, one pattern file from the browser's list, paths
// from the desktop or the window, and a slot dragged out as a MIDI file.
#include "PatternSelector.h"
#include "PatternSelectors.h"

#include "AllocationManager.h"
#include "ApplicationFolders.h"
#include "BrowserDragList.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CursorUtilities.h"
#include "Defines.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "IEditorDelegate.h"
#include "ISerializationDelegate.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "StepPattern.h"
#include "VImage.h"
#include "VFileManager.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VString.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

// One pattern file, as the browser's list carries it.
BrowserDragList* OnePatternFile(VObject* object)
{
    auto* list = dynamic_cast<BrowserDragList*>(object);
    if (!list || !list->GetList() || list->GetList()->Count() != 1 || !list->IsListAllPatternFiles()) return nullptr;
    return list;
}

} // namespace

// --- the drag of this slot

bool PatternSelector::OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers)
{
    if (!m_mouseDown || m_dragStarted) return CtrlButton::OnMouseMove(point, modifiers);
    if (std::abs(point.x - m_pressPoint.x) <= kDragDistance && std::abs(point.y - m_pressPoint.y) <= kDragDistance)
        return true;
    m_dragStarted = true;
    SetHighlight(true);
    Invalidate();
    if (PatternSelectors* strip = Strip()) strip->MakeDragCursors(this, m_pressPoint);
    if (IsModal()) ResignModal();
    StartDragFromSourceWithObject(this, this);
    return true;
}

PatternSelectors* PatternSelector::Strip() const
{
    return static_cast<PatternSelectors*>(GetParentWithClass(PatternSelectors::TheClass()));
}

VCtrl::VMouseCursor* PatternSelector::GetDragCursor(VCtrl::ICtrlDragSource* source, VObject* object)
{
    return static_cast<const PatternSelector*>(this)->GetDragCursor(source, object);
}

VCtrl::VMouseCursor* PatternSelector::GetDragCursor(VCtrl::ICtrlDragSource const* source, VObject const* object) const
{
    if (const PatternSelectors* strip = Strip()) return strip->GetDragCursor(source, object);
    return VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kHandCursor);
}

void PatternSelector::DragEnded(VObject const*)
{
    // The drag took the release: a held Gate or Shot pattern stops here.
    if (m_mouseDown && IsGatedOrShot()) PostStartOrStop(MessageType::e_stopPattern);
    m_mouseDown = false;
    m_dragStarted = false;
    SetDragOver(false);
}

void PatternSelector::DragAborted(VObject const* object)
{
    DragEnded(object);
}

// --- the drop target

void PatternSelector::SetDragOver(bool on)
{
    m_dragOver = on;
    SetHighlight(on);
    Invalidate();
}

bool PatternSelector::CanAcceptDraggedObject(VCtrl::ICtrlDragSource* source, VObject* object)
{
    if (auto* slot = dynamic_cast<PatternSelector*>(object))
        return slot != this && !(source && source->GetCtrl() == this);
    return OnePatternFile(object) || dynamic_cast<VFoundation::VString*>(object);
}

bool PatternSelector::DragEnter(VCtrl::ICtrlDragSource* source, VObject* object, const VCtrl::TPoint<int>& point,
                                int modifiers)
{
    return DragMove(source, object, point, modifiers);
}

bool PatternSelector::DragMove(VCtrl::ICtrlDragSource* source, VObject* object, const VCtrl::TPoint<int>&, int)
{
    if (auto* slot = dynamic_cast<PatternSelector*>(object))
    {
        if (slot == this) return true;
        if (!m_dragOver) SetDragOver(true);
        if (source) VCtrl::VMouse::SetCursor(source->GetDragCursor(source, object));
        return true;
    }
    if (dynamic_cast<VFoundation::VString*>(object))
    {
        if (!m_dragOver) SetDragOver(true);
        return true;
    }
    if (OnePatternFile(object))
    {
        if (!m_dragOver) SetDragOver(true);
        if (source) VCtrl::VMouse::SetCursor(source->GetDragCursor(source, object));
        return true;
    }
    return false;
}

bool PatternSelector::DragExit(VCtrl::ICtrlDragSource* source, VObject* object)
{
    // The dragged slot keeps pulsing for its whole drag.
    const bool own = object == this || (source && source->GetCtrl() == this);
    if (!own && m_dragOver) SetDragOver(false);
    return true;
}

bool PatternSelector::OnDroppedObject(const VCtrl::TPoint<int>&, int, VObject* object, VCtrl::ICtrlDragSource*)
{
    // Released on the slot it started from: nothing to do.
    if (object == this) return true;
    if (auto* from = dynamic_cast<PatternSelector*>(object))
    {
        const VCtrl::CtrlRoot* root = GetRoot();
        const int modifiers = root ? (root->GetModifiers() | root->GetLastModifiers()) : 0;
        const bool option = (modifiers & CtrlEvent::kOption) != 0;
        const bool shift = (modifiers & CtrlEvent::kShift) != 0;
        if (option && shift)
            MovePattern(from->Slot(), Slot());
        else if (option)
            CopyPattern(from->Slot(), Slot(), true);
        else
            SwapPattern(from->Slot(), Slot());
        SetValue(true);
        NotifyListeners(CtrlEvent::eValueChanged);
        from->SetDragOver(false);
        SetDragOver(false);
        return true;
    }
    if (BrowserDragList* list = OnePatternFile(object))
    {
        list->SetDropEngineIndex(m_delegate ? m_delegate->GetCurrentEngineIndex() : 0);
        list->SetFirstDropIndex(Slot());
        SetDragOver(false);
        return true;
    }
    if (auto* path = dynamic_cast<VFoundation::VString*>(object))
    {
        if (AllocationManager* loader = m_delegate ? m_delegate->GetAllocationManager() : nullptr)
            loader->DoLoadFile(*path, m_delegate->GetCurrentEngineIndex(), -1, -1, Slot(), false, true, false, false);
        // Offered to the ancestors as well, which map no such file.
        return false;
    }
    return false;
}

// --- the drag mapper: files in, the slot out as MIDI

void PatternSelector::RegisterWithDragMapper(bool on)
{
    // Taken back before the slot leaves its root: the mapper never keeps a
    // slot that has gone.
    static const char* const kImports[] = {Defines::kFileExtensionMIDI, Defines::kFileExtensionPattern,
                                           Defines::kFileExtensionPatternBank};
    if (m_mappedRoot)
    {
        VCtrl::CDragMapper& mapper = m_mappedRoot->GetDragMapper();
        mapper.UnregisterFileExportMapper(this, PatternSelector::TheClass(), nullptr, nullptr);
        mapper.UnregisterFileExportMapper(this, VString::TheClass(), nullptr, nullptr);
        for (const char* extension : kImports) mapper.UnregisterFileImportMapper(this, VString(extension), nullptr, this);
    }
    m_mappedRoot = nullptr;
    if (!on || !GetRoot()) return;
    m_mappedRoot = GetRoot();
    VCtrl::CDragMapper& mapper = m_mappedRoot->GetDragMapper();
    mapper.RegisterFileExportMapper(this, PatternSelector::TheClass(), nullptr, nullptr);
    mapper.RegisterFileExportMapper(this, VString::TheClass(), nullptr, nullptr);
    for (const char* extension : kImports) mapper.RegisterFileImportMapper(this, VString(extension), nullptr, this);
}

VObjectRef<VObject> PatternSelector::CreateObjectFromFile(VCtrl::Ctrl*, VString const& path)
{
    return VFoundation::VObjectRefCast<VObject>(VString::NewString(path.CString()));
}

SString PatternSelector::SafeName(const SString& name)
{
    SString safe(name);
    safe.ReplaceChar('/', '_');
    safe.ReplaceChar('\\', '_');
    safe.ReplaceChar(':', '_');
    return safe;
}

bool PatternSelector::CreateFilesFromObject(VCtrl::ICtrlDragSource* source, VObject* object, int* typeCode,
                                            VFoundation::VObjectArrayTmpl<VString>& files, VObjectRef<VFoundation::VJob>& job)
{
    files.RemoveAllObjects();
    job = nullptr;
    if (!source || !object) return false;
    // Whichever slot's mapper is asked, the file is the dragged slot's.
    auto* from = dynamic_cast<PatternSelector*>(source->GetCtrl());
    if (!from || !from->m_delegate) return false;
    ISerializationDelegate* writer = from->GetSerializationDelegate();
    const StepPattern* pattern = from->SlotPattern();
    if (!writer || !pattern) return false;

    SString path = VFoundation::ApplicationFolders::GetTempFolder();
    SString name = SafeName(SString(pattern->GetNameOfPattern().CString()));
    name.AppendPathExtension(Defines::kFileExtensionMIDI);
    path.AppendPathComponent(name);
    // Written aside, then renamed over any earlier file of the name, so the
    // drag never offers a file still being written.
    const SString passing = SString::WithFormat<4096>("%s.%d.partial", path.CString(), static_cast<int>(getpid()));
    const bool written = writer->SerializePatternAsMIDI(passing, from->m_delegate->GetCurrentEngineIndex(), from->Slot()) &&
                         std::rename(passing.CString(), path.CString()) == 0;
    if (!written)
    {
        // A path with no file, or with an earlier pattern's, must not leave.
        std::remove(passing.CString());
        return false;
    }
    files.AddObjectTyped(VString::NewString(path.CString()));
    if (typeCode) *typeCode = kMidiFileType;
    return true;
}

// --- the strip's drag cursors

void PatternSelectors::MakeDragCursors(PatternSelector* button, const TPoint<int>& point)
{
    if (!button) return;
    static const CursorUtilities::DrawSign kSigns[kNumDragCursors] = {&CursorUtilities::DrawCursorSwapSign,
                                                                      &CursorUtilities::DrawCursorCopyPlusSign,
                                                                      &CursorUtilities::DrawCursorMoveSign};
    const int w = button->Width();
    const int h = button->Height();
    const TRect<int> sign(2, h - w - 2, w - 4, w - 4);
    for (unsigned kind = 0; kind < kNumDragCursors; ++kind)
    {
        CursorUtilities::DragCursor made = CursorUtilities::MakeControlDragCursor(*button, point, kSigns[kind], sign);
        // A picture that cannot be made keeps the cursor of the last drag.
        if (!made.cursor) continue;
        m_dragCursorImages[kind] = made.image;
        m_dragCursors[kind] = made.cursor;
    }
}

VCtrl::VMouseCursor* PatternSelectors::GetDragCursor(VCtrl::ICtrlDragSource* source, VObject* object)
{
    return static_cast<const PatternSelectors*>(this)->GetDragCursor(source, object);
}

VCtrl::VMouseCursor* PatternSelectors::GetDragCursor(VCtrl::ICtrlDragSource const*, VObject const*) const
{
    if (IsExportHeld()) return nullptr;
    // The keys held now, or those the root was last told of (a host may give
    // no live keys).
    const VCtrl::CtrlRoot* root = GetRoot();
    const int modifiers = root ? (root->GetModifiers() | root->GetLastModifiers()) : 0;
    DragCursorKind kind = kSwapCursor;
    if ((modifiers & CtrlEvent::kOption) != 0) kind = (modifiers & CtrlEvent::kShift) != 0 ? kMoveCursor : kCopyCursor;
    if (VCtrl::VMouseCursor* cursor = m_dragCursors[kind].get()) return cursor;
    // Before the first slot drag (a file dragged in) the system's hand.
    return VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kHandCursor);
}

// --- the strip's mapper for dragged paths

void PatternSelectors::ConnectedToRoot()
{
    // Before the slots: for paths this mapper is found first.
    RegisterWithDragMapper(true);
    CtrlPanel::ConnectedToRoot();
}

void PatternSelectors::AboutToBeDisconnectedFromRoot()
{
    RegisterWithDragMapper(false);
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

void PatternSelectors::RegisterWithDragMapper(bool on)
{
    using Paths = VFoundation::VObjectArrayTmpl<VString>;
    if (m_mappedRoot)
    {
        m_mappedRoot->GetDragMapper().UnregisterFileExportMapper(this, VString::TheClass(), nullptr, nullptr);
        m_mappedRoot->GetDragMapper().UnregisterFileExportMapper(this, Paths::TheClass(), nullptr, nullptr);
    }
    m_mappedRoot = nullptr;
    if (!on || !GetRoot()) return;
    m_mappedRoot = GetRoot();
    m_mappedRoot->GetDragMapper().RegisterFileExportMapper(this, VString::TheClass(), nullptr, nullptr);
    m_mappedRoot->GetDragMapper().RegisterFileExportMapper(this, Paths::TheClass(), nullptr, nullptr);
}

bool PatternSelectors::CreateFilesFromObject(VCtrl::ICtrlDragSource*, VObject* object, int*,
                                             VFoundation::VObjectArrayTmpl<VString>& files, VObjectRef<VFoundation::VJob>& job)
{
    job = nullptr;
    if (!object) return false;
    if (auto* path = dynamic_cast<VString*>(object))
        files.AddObjectTyped(VString::NewString(path->CString()));
    else if (auto* paths = dynamic_cast<VFoundation::VObjectArrayTmpl<VString>*>(object))
        for (const VObjectRef<VString>& each : *paths)
            if (each) files.AddObjectTyped(VString::NewString(each->CString()));
    return true;
}
