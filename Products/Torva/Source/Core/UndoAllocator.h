#pragma once
// Builds the undo entries of editor edits. Until undo and redo are built the
// snapshot calls record nothing and answer false, so the loaders can call them.

#include "SString.h"

class UndoAllocator
{
public:
    UndoAllocator();
    ~UndoAllocator();
    UndoAllocator(const UndoAllocator&) = delete;
    UndoAllocator& operator=(const UndoAllocator&) = delete;

    // Editor thread or a load job's worker; true when an entry was recorded.
    bool CreateEngineUndo(const VFoundation::SString& description, int engine);
    bool CreatePatternBankUndo(const VFoundation::SString& description, int engine);
    bool CreatePadUndo(const VFoundation::SString& description, int engine, int pad);
    bool CreateLayerUndo(const VFoundation::SString& description, int engine, int pad, int layer);
    bool CreatePatternUndo(const VFoundation::SString& description, int engine, int pattern);
};
