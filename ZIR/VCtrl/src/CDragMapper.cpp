/*
 * Runs one drag at a time as a state machine over shared members: a dragged object or a list of
 * strings, the source, the drop target and an export job. An internal drag starts in DoMappedDrag,
 * waits for the threshold in OnDragMoveLL, then reaches OnDrop through OnDragMove or leaves the
 * window through StartSystemDrag. A drag from outside enters at OnDragEnter and shares OnDragMove
 * and OnDrop, its objects made on demand by import mappers. An export job runs on its own thread
 * and returns to EndExport, which starts the native drag. Finishing a drag tells the source first
 * and clears the members afterwards.
 */
#include "CDragMapper.h"

#include "CocoaConvert.h"
#include "CtrlRoot.h"
#include "GuiJobListener.h"
#include "VFileManager.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace VCtrl {

namespace {

// Distance in root coordinates that the mouse must exceed, not just reach, before a press counts
// as a drag.
constexpr float kDragThreshold = 10.0f;

void ShowArrow()
{
    VMouse::SetCursor(VMouseCursor::SystemCursor(VMouseCursor::kArrowCursor));
}

} // namespace

CDragMapper::CDragMapper(CtrlRoot* owner) : m_owner(owner) {}

CDragMapper::~CDragMapper()
{
    // An editor closed during an export: the thread must end before anything
    // it reaches (the job, the listener) goes, and its notices with it.
    if (m_threadJob) m_threadJob->RequestAbort();
    // After a cancelled drag m_exportJob is null while m_threadJob still runs, so both are asked;
    // in a normal export they are the same job and the second request repeats the first.
    if (m_exportJob) m_exportJob->RequestAbort();
    WaitForExportThread();
    // Goes only after the thread has ended, because the thread's last act is to call the listener.
    m_jobListener.reset();
}

// --- Registration ---------------------------------------------------------------

void CDragMapper::RegisterFileImportMapper(IFileImportMapper* mapper, const VString& extension, VClass* controlClass,
                                           Ctrl* control)
{
    // Removing an equal entry first keeps the list free of duplicates. It also moves a mapper
    // registered again to the end, behind others that match the same extension.
    UnregisterFileImportMapper(mapper, extension, controlClass, control);
    if (control) m_ctrlImports.push_back({control, mapper, extension});
    else if (controlClass) m_classImports.push_back({controlClass, mapper, extension});
    else m_globalImports.push_back({mapper, extension});
}

void CDragMapper::UnregisterFileImportMapper(IFileImportMapper* mapper, const VString& extension,
                                             VClass* controlClass, Ctrl* control)
{
    // The extension is compared here with the string's own equality, while the lookup in
    // GetObjectForControl ignores case.
    const auto same = [&](const auto& entry) { return entry.mapper == mapper && entry.extension == extension; };
    if (control)
        std::erase_if(m_ctrlImports, [&](const auto& e) { return e.owner == control && same(e); });
    else if (controlClass)
        std::erase_if(m_classImports, [&](const auto& e) { return e.owner == controlClass && same(e); });
    else std::erase_if(m_globalImports, same);
}

void CDragMapper::RegisterFileExportMapper(IFileExportMapper* mapper, VClass* objectClass, VClass* controlClass,
                                           Ctrl* control)
{
    // Repeated entries are kept here, unlike on the import side. They do no harm, since the lookup
    // stops at the first match and unregistering erases every copy.
    if (control) m_ctrlExports.push_back({control, mapper, objectClass});
    else if (controlClass) m_classExports.push_back({controlClass, mapper, objectClass});
    else m_globalExports.push_back({mapper, objectClass});
}

void CDragMapper::UnregisterFileExportMapper(IFileExportMapper* mapper, VClass* objectClass, VClass* controlClass,
                                             Ctrl* control)
{
    const auto same = [&](const auto& entry) { return entry.mapper == mapper && entry.objectClass == objectClass; };
    if (control)
        std::erase_if(m_ctrlExports, [&](const auto& e) { return e.control == control && same(e); });
    else if (controlClass)
        std::erase_if(m_classExports, [&](const auto& e) { return e.controlClass == controlClass && same(e); });
    else std::erase_if(m_globalExports, same);
    // A drag under way forgets a mapper that is going away.
    if (m_exportMapper == mapper) m_exportMapper = nullptr;
}

// --- Internal drags -------------------------------------------------------------

bool CDragMapper::DoMappedDrag(ICtrlDragSource* source, VObject* object)
{
    // Nothing has been changed yet at this point, so a null object leaves the previous state as it
    // was.
    if (!object) return false;
    m_source = source;
    m_mouseDownPoint = m_owner ? m_owner->GetMouseDownPoint(nullptr) : TPoint<int>();
    // The press is not a drag yet: OnDragMoveLL swallows moves until the threshold is passed, and
    // a release before that is treated as a click.
    m_thresholdWait = true;
    m_dragOutAllowed = true;
    m_exportMapper = nullptr;
    m_exportJob = nullptr;
    m_draggedObject = object;

    Ctrl* sourceCtrl = source ? source->GetCtrl() : nullptr;
    VClass* objectClass = object->Class();
    // The export mapper is chosen once, here, from the narrowest scope to the widest. A mapper
    // registered while the drag is under way is therefore not picked up until the next one.
    for (const SCtrlExportRegistration& r : m_ctrlExports)
        if (sourceCtrl && r.control == sourceCtrl && r.objectClass == objectClass)
        {
            m_exportMapper = r.mapper;
            return true;
        }
    // Classes are compared by pointer, so an entry for a base class does not match a control or an
    // object of a subclass.
    for (const SClassExportRegistration& r : m_classExports)
        if (sourceCtrl && r.controlClass == sourceCtrl->Class() && r.objectClass == objectClass)
        {
            m_exportMapper = r.mapper;
            return true;
        }
    for (const SGlobalExportRegistration& r : m_globalExports)
        if (r.objectClass == objectClass)
        {
            m_exportMapper = r.mapper;
            return true;
        }
    // Without an export mapper the drag is still valid, but it stays inside the window because
    // StartSystemDrag refuses it.
    return true;
}

bool CDragMapper::OnDragMoveLL(const TPoint<int>& point, int modifiers, bool insideRoot)
{
    if (m_thresholdWait)
    {
        const int dx = point.x - m_mouseDownPoint.x;
        const int dy = point.y - m_mouseDownPoint.y;
        // A move of 6 by 8 gives exactly 10 and still waits; 8 by 7 gives about 10.6 and starts
        // the drag. The test is not made again after that, so returning to the start point does
        // not turn the drag back into a click.
        if (!(std::sqrt(static_cast<float>(dx * dx + dy * dy)) > kDragThreshold)) return true;
        m_thresholdWait = false;
    }
    else if (m_dragOutAllowed && !insideRoot && StartSystemDrag())
    {
        return false;
    }
    // The move that passes the threshold arrives here directly, so a drag out can begin on the
    // next move at the earliest, even when this one is already outside the root.
    return OnDragMove(point, modifiers);
}

bool CDragMapper::OnDropLL(const TPoint<int>& point, int modifiers)
{
    if (m_exportJob)
    {
        // The job reads the flag; its own end finishes the operation.
        m_exportJob->RequestAbort();
        return false;
    }
    // The button is up, so no later move may start a native drag for this press.
    m_dragOutAllowed = false;
    if (m_thresholdWait)
    {
        // A click, not a drag.
        const VObjectRef<VObject> object = m_draggedObject;
        if (m_source) m_source->DragAborted(object.get());
        ClearAtEndOfOperation();
        ShowArrow();
        return false;
    }
    return OnDrop(point, modifiers);
}

bool CDragMapper::OnDragCancelLL(const TPoint<int>&, int)
{
    // Cleared even when nothing is dragged, so that a cancelled press cannot lead to a drag out.
    m_dragOutAllowed = false;
    if (!HasSomethingDragged()) return false;
    const VObjectRef<VObject> object = m_draggedObject;
    if (m_source) m_source->DragAborted(object.get());
    // This also lets go of a running export: its thread goes on, but EndExport no longer
    // recognises the job and will not start a native drag for it.
    ClearAtEndOfOperation();
    ShowArrow();
    return true;
}

// --- The drag over the tree -----------------------------------------------------

TPoint<int> CDragMapper::InCtrl(const TPoint<int>& point, const Ctrl* control)
{
    // With the control at an absolute offset of (100, 30), the root point (120, 45) becomes (20,
    // 15).
    const TPoint<int> offset = control->AbsoluteOffset();
    return {point.x - offset.x, point.y - offset.y};
}

bool CDragMapper::OnDragMove(const TPoint<int>& point, int modifiers)
{
    // While an export runs the drag is frozen: targets, cursor and cached objects stay as they are
    // until EndExport.
    if (m_exportJob || !HasSomethingDragged() || !m_owner) return false;
    // The root answers itself when no control is under the point.
    Ctrl* hitCtrl = m_owner->DrillDownToChildAtPoint(point, CtrlEvent::eMouseMove);
    if (!hitCtrl || hitCtrl == m_owner)
    {
        if (m_dropTarget)
        {
            const VObjectRef<Ctrl> old = m_dropTarget;
            // The member is emptied before the control is told, and the local reference keeps the
            // control alive through the call.
            m_dropTarget = nullptr;
            OnDragExitCtrl(old.get(), InCtrl(point, old.get()));
        }
        return true;
    }
    const VObjectRef<Ctrl> hit = hitCtrl;
    const VObjectRef<VObject> object = m_draggedObject;
    VObjectRef<Ctrl> target;
    if (object && m_source)
    {
        VMouseCursor* cursor = nullptr;
        // Climbs from the control under the point to the nearest ancestor that accepts the object.
        // The root itself is never asked.
        for (Ctrl* c = hit.get(); c && c != m_owner; c = c->GetParent())
            if (c->CanAcceptDraggedObject(m_source, object.get()))
            {
                target = c;
                cursor = c->GetDragCursor(m_source, object.get());
                break;
            }
        if (!target)
        {
            cursor = m_source->GetDragCursor(m_source, object.get());
            // With no taker the control under the point still becomes the target, so it gets the
            // enter, move and drop calls while the source's cursor is shown.
            target = hit;
        }
        VMouse::SetCursor(cursor);
    }
    else
    {
        // For a drag from outside the object depends on who is asked, so each ancestor is offered
        // what the mappers make for it. If none accepts, the target stays null and the cursor is
        // not touched.
        for (Ctrl* c = hit.get(); c && c != m_owner; c = c->GetParent())
        {
            const VObjectRef<VObject> offered = ObjectFor(c);
            if (offered && c->CanAcceptDraggedObject(nullptr, offered.get()))
            {
                target = c;
                VMouse::SetCursor(c->GetDragCursor(nullptr, offered.get()));
                break;
            }
        }
    }
    if (target != m_dropTarget)
    {
        const VObjectRef<Ctrl> old = m_dropTarget;
        // Exit comes before enter, and m_dropTarget changes only after both, so during these calls
        // GetDropTarget still returns the old control.
        if (old) OnDragExitCtrl(old.get(), InCtrl(point, old.get()));
        if (target) OnDragEnterCtrl(target.get(), InCtrl(point, target.get()));
        m_dropTarget = target;
    }
    // An internal drag sends its moves from the accepting control upwards. A drag from outside
    // starts at the control under the point, even when an ancestor is the target.
    Ctrl* start = object && m_source ? target.get() : hit.get();
    // A disabled start control silences the move altogether; a disabled ancestor further up is
    // merely skipped.
    if (start && start->IsEnabled())
    {
        for (Ctrl* c = start; c && c != m_owner; c = c->GetParent())
        {
            if (!c->IsEnabled()) continue;
            const VObjectRef<VObject> offered = ObjectFor(c);
            if (!offered) continue;
            c->DragMove(m_source, offered.get(), InCtrl(point, c), modifiers);
            break;
        }
    }
    return true;
}

void CDragMapper::OnDragEnterCtrl(Ctrl* control, const TPoint<int>& point)
{
    if (!control->IsEnabled()) return;
    // The object usually comes from the cache that the accept test has just filled. A null one
    // means that the control hears nothing of the drag.
    const VObjectRef<VObject> offered = ObjectFor(control);
    if (offered) control->DragEnter(m_source, offered.get(), point, 0);
}

void CDragMapper::OnDragExitCtrl(Ctrl* control, const TPoint<int>&)
{
    if (control->IsEnabled())
    {
        const VObjectRef<VObject> offered = ObjectFor(control);
        if (offered) control->DragExit(m_source, offered.get());
    }
    // Entered again, the control asks its mappers afresh.
    RemoveObjectsForControl(control);
}

bool CDragMapper::OnDrop(const TPoint<int>& point, int modifiers)
{
    if (!HasSomethingDragged())
    {
        // A release with nothing dragged still closes the source's side, with a null object.
        if (m_source) m_source->DragEnded(nullptr);
        return false;
    }
    // Brings the target up to date with the release point, which may differ from the last move, so
    // enter and exit calls can still happen here.
    OnDragMove(point, modifiers);
    const VObjectRef<VObject> object = m_draggedObject;
    ICtrlDragSource* source = m_source;
    if (const VObjectRef<Ctrl> target = m_dropTarget)
    {
        TPoint<int> local = InCtrl(point, target.get());
        // The step adds the control's origin before climbing, which keeps the point local to each
        // parent: (5, 7) in a child at (20, 30) becomes (25, 37). A continue runs the step too, so
        // disabled controls are counted in the offset.
        for (Ctrl* c = target.get(); c && c != m_owner; local = {local.x + c->Origin().x, local.y + c->Origin().y}, c = c->GetParent())
        {
            if (!c->IsEnabled()) continue;
            if (object)
            {
                // The first control that returns true takes the drop and ends the climb; the
                // others above it are not asked.
                if (c->OnDroppedObject(local, modifiers, object.get(), source)) break;
                continue;
            }
            const VObjectRef<VObject> offered = ObjectFor(c);
            if (offered && c->OnDroppedObject(local, modifiers, offered.get(), nullptr)) break;
        }
    }
    // Sent whether or not a control took the object, and before the clearing below drops m_source.
    if (object && source) source->DragEnded(object.get());
    if (const VObjectRef<Ctrl> target = m_dropTarget) OnDragExitCtrl(target.get(), InCtrl(point, target.get()));
    ClearAtEndOfOperation();
    ShowArrow();
    return true;
}

// --- Drags from outside ---------------------------------------------------------

void CDragMapper::OnDragEnter(const TPoint<int>& point, const VObjectArrayTmpl<VString>& strings, int count)
{
    // Without a separate path count, all the strings taken are treated as file names.
    OnDragEnter(point, strings, count, count);
}

void CDragMapper::OnDragEnter(const TPoint<int>& point, const VObjectArrayTmpl<VString>& strings, int count,
                              int pathCount)
{
    if (m_exportJob) return;
    // An entry without an exit before it starts over rather than mixing two drags' strings.
    m_draggedPaths.RemoveAllObjects();
    RemoveAllObjects();
    // A count of 5 with 3 strings takes 3, and a negative count takes none. The cap of 1048576
    // keeps the 64-bit count within int before the cast.
    const int taken = std::clamp(count, 0, static_cast<int>(std::min<uint64_t>(strings.Count(), 1u << 20)));
    for (int i = 0; i < taken; ++i)
    {
        const VString* text = strings.ObjectPtrAtIndex(static_cast<uint64_t>(i));
        // Holds its own copies, as the caller's array need not outlast the call. A null entry
        // becomes an empty string so that indexes still line up.
        m_draggedPaths.AddObject(VFoundation::MakeRef<VString>(text ? VString(*text) : VString("")));
    }
    m_draggedFileCount = taken;
    m_draggedPathCount = std::clamp(pathCount, 0, taken);
    m_pathIsFolder.clear();
    for (int i = 0; i < m_draggedPathCount; ++i)
    {
        const auto* path = dynamic_cast<const VString*>(m_draggedPaths.ObjectPtrAtIndex(uint64_t(i)));
        // One flag is pushed per leading path, so the index into m_pathIsFolder is the index into
        // m_draggedPaths.
        m_pathIsFolder.push_back(path && VFoundation::VFileManager::DirectoryExistsAtPath(*path));
    }
    // Forgets the old target without an exit call; the move below then enters whatever lies under
    // the point.
    m_dropTarget = nullptr;
    OnDragMove(point, m_owner ? m_owner->GetModifiers() : 0);
}

void CDragMapper::OnDragExit(const TPoint<int>& point)
{
    // The entry was ignored too.
    if (m_exportJob) return;
    if (const VObjectRef<Ctrl> target = m_dropTarget) OnDragExitCtrl(target.get(), InCtrl(point, target.get()));
    ClearAtEndOfOperation();
}

// --- Objects from files ---------------------------------------------------------

VObjectRef<VObject> CDragMapper::ObjectFor(Ctrl* control)
{
    // One file goes through the mappers as index 0, while three strings are offered together as an
    // array. A single text yields null, since its path count is 0 and index 0 is already out of
    // range.
    if (m_draggedObject || m_draggedFileCount == 1) return GetObjectForControl(control, 0);
    return GetObjectsForControl(control);
}

VObjectRef<VObject> CDragMapper::GetObjectForControl(Ctrl* control, int index)
{
    // For an internal drag the index is ignored and the mappers are not consulted.
    if (m_draggedObject) return m_draggedObject;
    // Texts never reach an import mapper as files.
    if (index < 0 || index >= m_draggedPathCount) return {};
    const VString* pathString = dynamic_cast<const VString*>(m_draggedPaths.ObjectPtrAtIndex(uint64_t(index)));
    if (!pathString) return {};
    const VString& path = *pathString;
    const VFoundation::SString extension = path.GetPathExtension();
    const bool folder = size_t(index) < m_pathIsFolder.size() && m_pathIsFolder[size_t(index)];
    const auto matches = [&](const VFoundation::SString& other) {
        return folder || other.IsEqualCaseInsensitive(extension);
    };
    const auto make = [&](IFileImportMapper* mapper) {
        return mapper ? mapper->CreateObjectFromFile(control, path) : VObjectRef<VObject>();
    };

    // One owner's cache, then its registrations; none found: nothing.
    const auto fromLists = [&](auto& instances, const auto& registrations, auto* owner) -> std::optional<VObjectRef<VObject>> {
        // An empty optional means that no entry applied and the wider scope may be tried. A null
        // object inside the optional means that a mapper matched but made nothing, and the search
        // ends there. Such failures are not cached, so the mapper is asked again on the next
        // lookup.
        for (const auto& cached : instances)
            if (cached.owner == owner && matches(cached.path.GetPathExtension())) return cached.object;
        for (const auto& r : registrations)
            if (r.owner == owner && matches(r.extension))
            {
                VObjectRef<VObject> object = make(r.mapper);
                if (object) instances.push_back({owner, object, path});
                return object;
            }
        return std::nullopt;
    };
    if (control)
    {
        if (auto found = fromLists(m_ctrlInstances, m_ctrlImports, control)) return *found;
        // Class entries are cached under the class, so controls of the same class share one object
        // during the operation.
        if (auto found = fromLists(m_classInstances, m_classImports, control->Class())) return *found;
    }
    // This cache is keyed by the whole path, where the two above compare extensions only.
    for (const SGlobalImportInstance& cached : m_globalInstances)
        if (folder || cached.path.IsEqualCaseInsensitive(path)) return cached.object;
    for (const SGlobalImportRegistration& r : m_globalImports)
        if (matches(r.extension))
        {
            VObjectRef<VObject> object = make(r.mapper);
            if (object) m_globalInstances.push_back({object, path});
            return object;
        }
    return {};
}

VObjectRef<VObject> CDragMapper::GetObjectsForControl(Ctrl*)
{
    if (m_draggedObject)
    {
        const VObjectRef<VObjectArrayTmpl<VObject>> one = VObjectArrayTmpl<VObject>::NewTyped();
        one->AddObjectTyped(m_draggedObject);
        return VFoundation::VObjectRefCast<VObject>(one);
    }
    // Each call makes a new array, so a receiver that changes its copy does not disturb the
    // strings of the running drag.
    return VFoundation::VObjectRefCast<VObject>(m_draggedPaths.DeepCopy());
}

void CDragMapper::RemoveObjectsForControl(Ctrl* control)
{
    // Drops only what was made for this one control; class and global objects last until the
    // operation ends.
    std::erase_if(m_ctrlInstances, [control](const SCtrlImportInstance& i) { return i.owner == control; });
}

void CDragMapper::RemoveAllObjects()
{
    m_ctrlInstances.clear();
    m_classInstances.clear();
    m_globalInstances.clear();
}

// --- Dragging out ---------------------------------------------------------------

bool CDragMapper::DragOut()
{
    std::vector<std::string> paths;
    for (const VObjectRef<VString>& file : m_exportFiles)
        if (file) paths.push_back(file->StdString());
    return CocoaConvert::DoDragOut(paths, m_owner ? m_owner->GetHostView() : nullptr, TPoint<int>(0, 0));
}

bool CDragMapper::StartSystemDrag()
{
    // A drag out without a job forgets the object while the button is still
    // held: later moves outside have nothing to write.
    if (!m_exportMapper || !m_draggedObject) return false;
    // A refusal below leaves m_dragOutAllowed set, so the mapper may be asked again on the next
    // move outside. The list is emptied first so that files from an earlier attempt do not add up.
    m_exportFiles.RemoveAllObjects();
    VObjectRef<VJob> job;
    if (!m_exportMapper->CreateFilesFromObject(m_source, m_draggedObject.get(), &m_exportTypeCode, m_exportFiles,
                                               job) ||
        m_exportFiles.IsEmpty())
        return false;
    if (job)
    {
        m_exportJob = job;
        if (m_source) m_source->DragJobCreated(job.get());
        // A cancelled export may still be running. Its thread must end before m_threadJob is
        // replaced, because the thread reads that member without a lock. This blocks the editor
        // thread until then.
        WaitForExportThread();
        // Has to exist before the thread starts, since the thread reports through it.
        if (!m_jobListener) m_jobListener = std::make_unique<GuiJobListener>(this);
        m_threadJob = job;
        m_exportThread = VFoundation::VThread::StartThread(&CDragMapper::FnDragJobThread, this, "ExportThread");
        m_dragOutAllowed = false;
        if (!m_exportThread)
        {
            // No thread: the job never runs, so it ends here as failed.
            m_threadJob = nullptr;
            EndExport(job.get(), false);
        }
        // True although no native drag has begun yet: the files do not exist until the job is
        // done, and EndExport starts the drag then.
        return true;
    }
    const bool started = DragOut();
    const VObjectRef<VObject> object = m_draggedObject;
    if (m_source)
    {
        // A native drag that did not start is reported to the source as an abort, so it hears
        // exactly one of the two.
        if (started) m_source->DragEnded(object.get());
        else m_source->DragAborted(object.get());
    }
    m_exportFiles.RemoveAllObjects();
    m_draggedObject = nullptr;
    m_exportJob = nullptr;
    m_source = nullptr;
    m_draggedFileCount = 0;
    if (m_owner) m_owner->SetModalCtrl(nullptr);
    return true;
}

void* CDragMapper::FnDragJobThread(void* thread)
{
    auto* self = static_cast<VFoundation::VThread*>(thread);
    static_cast<CDragMapper*>(self->GetThreadData())->RunExportJobForThread();
    // Comes after the last use of the mapper, which may be destroyed once WaitForExportThread
    // returns.
    self->MarkThreadComplete();
    return nullptr;
}

void CDragMapper::RunExportJobForThread()
{
    // The raw pointer stays valid because m_threadJob holds the job until the thread has been
    // joined, even when a cancel has cleared m_exportJob.
    VJob* job = m_threadJob.get();
    job->SetState(nullptr, VJob::kStateQueued);
    job->SetState(nullptr, VJob::kStateRunning);
    bool done = false;
    try
    {
        done = job->DoJob();
    }
    catch (...)
    {
        // A job that throws has failed; the thread must still report.
        done = false;
    }
    // The final state is set before the notice goes out, so whoever receives the notice finds the
    // job already settled.
    job->SetState(nullptr, done ? VJob::kStateCompleted : VJob::kStateAborted);
    VFoundation::VThread::Sleep(100);
    // Goes through the listener rather than straight to EndExport, which touches the source, the
    // root and other members that belong to the editor thread.
    if (done) m_jobListener->JobCompleted(nullptr, job);
    else m_jobListener->JobAborted(nullptr, job);
}

void CDragMapper::WaitForExportThread()
{
    // Does nothing when no thread was started. It must not be called on the export thread, which
    // would then wait for itself.
    if (m_exportThread)
    {
        m_exportThread->WaitForCompletion();
        m_exportThread = nullptr;
    }
    m_threadJob = nullptr;
}

void CDragMapper::JobCompleted(VFoundation::VJobServer*, VJob* job) { EndExport(job, true); }

void CDragMapper::JobAborted(VFoundation::VJobServer*, VJob* job) { EndExport(job, false); }

void CDragMapper::EndExport(VJob* job, bool completed)
{
    // Joined even for a cancelled export, so that its thread and job are released. Afterwards the
    // job may be gone, and for a stale notice only its address is compared below.
    if (m_exportThread && job == m_threadJob.get()) WaitForExportThread();
    // A notice of an export the operation has already let go of.
    if (!job || job != m_exportJob.get()) return;
    const VObjectRef<VObject> object = m_draggedObject;
    // A failed job never reaches DragOut, and a finished one whose native drag does not start
    // counts as aborted as well.
    const bool started = completed && DragOut();
    if (m_source)
    {
        if (started) m_source->DragEnded(object.get());
        else m_source->DragAborted(object.get());
    }
    ClearAtEndOfOperation();
    if (m_owner) m_owner->SetModalCtrl(nullptr);
}

// --- Ending an operation --------------------------------------------------------

void CDragMapper::ClearAtEndOfOperation()
{
    // The export thread, its job and the listener are left alone on purpose: a cancelled job may
    // still be using them. The export mapper and the drag-out flag also stay, and DoMappedDrag
    // sets them afresh.
    m_thresholdWait = false;
    m_source = nullptr;
    m_dropTarget = nullptr;
    m_draggedPaths.RemoveAllObjects();
    m_draggedPathCount = 0;
    m_pathIsFolder.clear();
    RemoveAllObjects();
    m_draggedFileCount = 0;
    m_draggedObject = nullptr;
    m_exportFiles.RemoveAllObjects();
    m_exportJob = nullptr;
}

void CDragMapper::DragEnded(VObject const* object)
{
    // Told while m_source is still set, as the clearing below forgets it.
    if (m_source) m_source->DragEnded(object);
    ClearAtEndOfOperation();
    ShowArrow();
}

void CDragMapper::DragAborted(VObject const* object)
{
    if (m_source) m_source->DragAborted(object);
    ClearAtEndOfOperation();
    ShowArrow();
}

void CDragMapper::DragJobCreated(VJob* job)
{
    // Only passes the news on; the operation continues until the job ends.
    if (m_source) m_source->DragJobCreated(job);
}

} // namespace VCtrl
