#pragma once
// The undo and redo stacks. Empty until undo and redo are built.

class UndoManager
{
public:
    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;
};
