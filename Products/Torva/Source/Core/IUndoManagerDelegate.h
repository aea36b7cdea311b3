#pragma once
// What the undo manager holds the main object by. Nothing is asked of it yet.

class IUndoManagerDelegate
{
public:
    virtual ~IUndoManagerDelegate() = default;
};
