#pragma once
// The drag-and-drop broker of one root's tree: drags between its controls,
// paths (and texts) dragged in from the desktop turned into objects by the
// registered import mappers, and dragged objects written out to files by
// the export mappers, through a job on the thread "ExportThread" when the
// files take time. Editor thread, except where a member says otherwise.

#include "TRect.h"
#include "VJob.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"
#include "VThread.h"

#include <memory>
#include <vector>

namespace VCtrl {

class Ctrl;
class CtrlRoot;
class GuiJobListener;
class VMouseCursor;

using VFoundation::VClass;
using VFoundation::VJob;
using VFoundation::VObject;
using VFoundation::VObjectArrayTmpl;
using VFoundation::VObjectRef;
using VFoundation::VString;

class IDragSource
{
public:
    virtual ~IDragSource() = default;
    virtual void DragEnded(VObject const*) {}
    virtual void DragAborted(VObject const*) {}
    virtual void DragJobCreated(VJob*) {}
};

class ICtrlDragSource : public IDragSource
{
public:
    virtual Ctrl* GetCtrl() const = 0;
    // Shown while the object is over no control that accepts it.
    virtual VMouseCursor* GetDragCursor(ICtrlDragSource const* source, VObject const* object) const = 0;
};

class IFileImportMapper
{
public:
    virtual ~IFileImportMapper() = default;
    // A new object made from the file for that control, or null.
    virtual VObjectRef<VObject> CreateObjectFromFile(Ctrl* control, VString const& path) = 0;
};

class IFileExportMapper
{
public:
    virtual ~IFileExportMapper() = default;
    // Fills files with the paths standing for the object; may write a
    // four-character type code and hand back a job that must run before the
    // files exist. False or no files: nothing leaves the window.
    virtual bool CreateFilesFromObject(ICtrlDragSource* source, VObject* object, int* typeCode,
                                       VObjectArrayTmpl<VString>& files, VObjectRef<VJob>& job) = 0;
};

class VDragSource
{
public:
    virtual ~VDragSource() = default;
};

class CDragMapper : public IDragSource, public VFoundation::IVJobDelegate
{
public:
    explicit CDragMapper(CtrlRoot* owner = nullptr);
    // Ends a running export first: the job is asked to abort and its thread
    // waited for, so it never outlives the mapper.
    ~CDragMapper() override;
    CDragMapper(const CDragMapper&) = delete;
    CDragMapper& operator=(const CDragMapper&) = delete;

    void SetOwner(CtrlRoot* owner) { m_owner = owner; }
    CtrlRoot* GetOwner() const { return m_owner; }

    // --- Registration: with a control for it alone, else with a control
    // class for that class, else everywhere. Lookups take the first match in
    // registration order. Extensions match ignoring case; a folder matches
    // any extension.
    void RegisterFileImportMapper(IFileImportMapper* mapper, const VString& extension, VClass* controlClass,
                                  Ctrl* control);
    // Removes every entry with the same control or class, mapper and extension.
    void UnregisterFileImportMapper(IFileImportMapper* mapper, const VString& extension, VClass* controlClass,
                                    Ctrl* control);
    void RegisterFileExportMapper(IFileExportMapper* mapper, VClass* objectClass, VClass* controlClass,
                                  Ctrl* control);
    // Removes every entry with the same control or class, mapper and object
    // class; a mapper going away calls it before it goes.
    void UnregisterFileExportMapper(IFileExportMapper* mapper, VClass* objectClass, VClass* controlClass,
                                    Ctrl* control);

    // --- Internal drags, from the root's mouse handlers (root coordinates).
    // False for a null object.
    bool DoMappedDrag(ICtrlDragSource* source, VObject* object);
    // True when the move belongs to a drag; false once a drag out started.
    bool OnDragMoveLL(const TPoint<int>& point, int modifiers, bool insideRoot);
    bool OnDropLL(const TPoint<int>& point, int modifiers);
    bool OnDragCancelLL(const TPoint<int>& point, int modifiers);

    // --- Drags from outside, from the host view. The first count strings are
    // taken. Only the first pathCount of those name files; the rest are
    // texts, offered in the array of several strings but never handed to an
    // import mapper as a file.
    void OnDragEnter(const TPoint<int>& point, const VObjectArrayTmpl<VString>& strings, int count);
    void OnDragEnter(const TPoint<int>& point, const VObjectArrayTmpl<VString>& strings, int count, int pathCount);
    bool OnDragMove(const TPoint<int>& point, int modifiers);
    bool OnDrop(const TPoint<int>& point, int modifiers);
    // The drag left the view, or ended there.
    void OnDragExit(const TPoint<int>& point);

    // The object a control would receive: the dragged object, or the one the
    // mappers make from the path at the index (cached for the operation).
    VObjectRef<VObject> GetObjectForControl(Ctrl* control, int index);
    // The dragged object in an array of its own, or a deep copy of the paths.
    VObjectRef<VObject> GetObjectsForControl(Ctrl* control);

    // --- IDragSource: forward to the source, end the operation, arrow cursor.
    void DragEnded(VObject const* object) override;
    void DragAborted(VObject const* object) override;
    void DragJobCreated(VJob* job) override;

    // --- The export job's notices, delivered on the user-interface tick.
    void JobQueued(VFoundation::VJobServer*, VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VJob*) override {}
    void JobCompleted(VFoundation::VJobServer* server, VJob* job) override;
    void JobAborted(VFoundation::VJobServer* server, VJob* job) override;
    void JobReleasing(VFoundation::VJobServer*, VJob*) override {}

    VObject* GetDraggedObject() const { return m_draggedObject.get(); }
    ICtrlDragSource* GetDragSource() const { return m_source; }
    Ctrl* GetDropTarget() const { return m_dropTarget.get(); }
    int GetDraggedFileCount() const { return m_draggedFileCount; }
    VJob* GetExportJob() const { return m_exportJob.get(); }
    int GetExportTypeCode() const { return m_exportTypeCode; }
    bool IsAwaitingThreshold() const { return m_thresholdWait; }

private:
    struct SCtrlImportRegistration
    {
        Ctrl* owner;
        IFileImportMapper* mapper;
        VString extension;
    };
    struct SClassImportRegistration
    {
        VClass* owner; // a control class
        IFileImportMapper* mapper;
        VString extension;
    };
    struct SGlobalImportRegistration
    {
        IFileImportMapper* mapper;
        VString extension;
    };
    struct SCtrlImportInstance
    {
        Ctrl* owner;
        VObjectRef<VObject> object;
        VString path;
    };
    struct SClassImportInstance
    {
        VClass* owner; // a control class
        VObjectRef<VObject> object;
        VString path;
    };
    struct SGlobalImportInstance
    {
        VObjectRef<VObject> object;
        VString path;
    };
    struct SCtrlExportRegistration
    {
        Ctrl* control;
        IFileExportMapper* mapper;
        VClass* objectClass;
    };
    struct SClassExportRegistration
    {
        VClass* controlClass;
        IFileExportMapper* mapper;
        VClass* objectClass;
    };
    struct SGlobalExportRegistration
    {
        IFileExportMapper* mapper;
        VClass* objectClass;
    };

    // The object a control would receive, by the number of things dragged.
    VObjectRef<VObject> ObjectFor(Ctrl* control);
    bool HasSomethingDragged() const { return m_draggedObject || m_draggedFileCount != 0; }
    void OnDragEnterCtrl(Ctrl* control, const TPoint<int>& point);
    void OnDragExitCtrl(Ctrl* control, const TPoint<int>& point);
    void RemoveObjectsForControl(Ctrl* control);
    void RemoveAllObjects();
    bool StartSystemDrag();
    bool DragOut();
    void ClearAtEndOfOperation();
    void EndExport(VJob* job, bool completed);
    void WaitForExportThread();
    static TPoint<int> InCtrl(const TPoint<int>& point, const Ctrl* control);

    // Export thread.
    static void* FnDragJobThread(void* thread);
    void RunExportJobForThread();

    std::vector<SCtrlImportRegistration> m_ctrlImports;
    std::vector<SClassImportRegistration> m_classImports;
    std::vector<SGlobalImportRegistration> m_globalImports;
    std::vector<SCtrlImportInstance> m_ctrlInstances;
    std::vector<SClassImportInstance> m_classInstances;
    std::vector<SGlobalImportInstance> m_globalInstances;
    std::vector<SCtrlExportRegistration> m_ctrlExports;
    std::vector<SClassExportRegistration> m_classExports;
    std::vector<SGlobalExportRegistration> m_globalExports;
    CtrlRoot* m_owner = nullptr;
    VObjectRef<VObject> m_draggedObject;
    VObjectArrayTmpl<VFoundation::VCopyableObject> m_draggedPaths;
    int m_draggedPathCount = 0; // of m_draggedPaths, the leading ones that name files
    // Whether each of those is a folder, asked once as the drag enters.
    std::vector<bool> m_pathIsFolder;
    VObjectRef<Ctrl> m_dropTarget;
    int m_draggedFileCount = 0;
    ICtrlDragSource* m_source = nullptr;
    VObjectArrayTmpl<VString> m_exportFiles;
    int m_exportTypeCode = 0;
    VObjectRef<VJob> m_exportJob;
    TPoint<int> m_mouseDownPoint;
    bool m_thresholdWait = false;
    bool m_dragOutAllowed = false;
    IFileExportMapper* m_exportMapper = nullptr;
    // Made with the first export job: a root that never exports stays off the tick.
    std::unique_ptr<GuiJobListener> m_jobListener;
    VObjectRef<VFoundation::VThread> m_exportThread;
    // The job the export thread runs: written only while no thread runs.
    VObjectRef<VJob> m_threadJob;
    VDragSource m_dragSource;
};

} // namespace VCtrl
