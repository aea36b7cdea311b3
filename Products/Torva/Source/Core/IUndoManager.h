#pragma once
// What the editor panels, the undo allocator and the loading jobs hold the
// undo manager by. Editor side: the editor thread and the loading job, one
// at a time; the audio thread never calls it.

#include "SString.h"
#include "VObject.h"
#include "VValue.h"

#include <cstdint>

class IRedoProvider;
class UndoObject;

class IUndoManager
{
public:
    virtual ~IUndoManager() = default;

    // The newest undo entry, not popped; `entry` stays as it was when there is none.
    virtual void Peek(VFoundation::VObjectRef<UndoObject>& entry) = 0;
    // No fired entry is waiting for the audio side's answer.
    virtual bool IsReady() = 0;
    // The answer has been awaited for more than 15 seconds.
    virtual bool IsUnresponsive() = 0;
    // Pops undo entries up to and including the newest of that class (or a
    // class derived from it).
    virtual void DoClearToKindOfClass(const VFoundation::VClass* cls) = 0;
    virtual void DoClear() = 0;
    // DoClear, and every entry still held in the stacks' storage goes too.
    virtual void DoForceClear() = 0;
    // The provider is being destroyed: every entry that names it keeps its
    // undo and yields no redo entry when fired.
    virtual void ForgetRedoProvider(IRedoProvider* provider) = 0;
    // Remembers the present number of undo entries.
    virtual void DoAddClearMarker() = 0;
    // Drops the undo entries recorded since the marker; then no marker.
    virtual void DoClearToMarker() = 0;
    virtual void DoUndo() = 0;
    virtual void DoRedo() = 0;
    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual int GetNumUndoSteps() = 0;
    virtual int GetNumRedoSteps() = 0;
    // Index 0 is the newest entry; empty past the oldest.
    virtual VFoundation::SString GetUndoDescription(unsigned index) = 0;
    virtual VFoundation::SString GetRedoDescription(unsigned index) = 0;

    // Records an edit: empties the redo stack and pushes the entry. False
    // without an entry or when the stack could not take it.
    virtual bool AddUndoObject(const VFoundation::VObjectRef<UndoObject>& entry) = 0;
    // An entry of one main-class message with these indices and values,
    // recorded; false when no entry could be made.
    virtual bool AddUndoObject(IRedoProvider* provider, const VFoundation::SString& description, uint32_t type,
                               int32_t index0, int32_t index1, int32_t index2, const VFoundation::SValue& value0,
                               const VFoundation::SValue& value1, const VFoundation::SValue& value2) = 0;
    virtual bool AddUndoObject(IRedoProvider* provider, const VFoundation::SString& description, uint32_t type,
                               int32_t index0, int32_t index1, int32_t index2, int32_t index3, int32_t index4,
                               int32_t index5, const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                               const VFoundation::SValue& value2) = 0;
    // Makes such an entry without recording it; `entry` stays as it was when
    // the port has no message to give.
    virtual void GetUndoObject(VFoundation::VObjectRef<UndoObject>& entry, IRedoProvider* provider,
                               const VFoundation::SString& description, uint32_t type, int32_t index0,
                               int32_t index1, int32_t index2, const VFoundation::SValue& value0,
                               const VFoundation::SValue& value1, const VFoundation::SValue& value2) = 0;
    virtual void GetUndoObject(VFoundation::VObjectRef<UndoObject>& entry, IRedoProvider* provider,
                               const VFoundation::SString& description, uint32_t type, int32_t index0,
                               int32_t index1, int32_t index2, int32_t index3, int32_t index4, int32_t index5,
                               const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                               const VFoundation::SValue& value2) = 0;
    // The existing entry's description, type and indices with new values.
    virtual void GetUndoObject(VFoundation::VObjectRef<UndoObject>& entry, IRedoProvider* provider,
                               const UndoObject& existing, const VFoundation::SValue& value0,
                               const VFoundation::SValue& value1, const VFoundation::SValue& value2) = 0;
};
