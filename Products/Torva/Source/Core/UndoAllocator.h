#pragma once
// Builds the undo entries of editor edits. Empty until undo and redo are built.

class UndoAllocator
{
public:
    UndoAllocator();
    ~UndoAllocator();
    UndoAllocator(const UndoAllocator&) = delete;
    UndoAllocator& operator=(const UndoAllocator&) = delete;
};
