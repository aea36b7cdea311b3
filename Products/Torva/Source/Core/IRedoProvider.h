#pragma once
// Builds the entry that reverses firing another one. It is asked just before
// that entry is applied, so what it copies is the model as it still stands.

#include "VObject.h"

class UndoObject;

class IRedoProvider
{
public:
    virtual ~IRedoProvider() = default;
    // An entry that puts the model back as it is now, carrying the given
    // entry's description; empty when there is nothing to record. Editor side.
    virtual VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) = 0;
};
