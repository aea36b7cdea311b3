#pragma once
// The undo and redo stacks. Until undo and redo are built the history is
// always empty and the clearing calls do nothing.

class UndoManager
{
public:
    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Editor thread.
    void DoClear();
    void DoForceClear();
    void DoAddClearMarker();
    void DoClearToMarker();
};
