#include "UndoManager.h"

#include "LifecycleTrace.h"

UndoManager::UndoManager()
{
    LifecycleTrace::Record("+UndoManager");
}

UndoManager::~UndoManager()
{
    LifecycleTrace::Record("-UndoManager");
}
