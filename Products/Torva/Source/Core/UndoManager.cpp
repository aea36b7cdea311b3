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

void UndoManager::DoClear() {}
void UndoManager::DoForceClear() {}
void UndoManager::DoAddClearMarker() {}
void UndoManager::DoClearToMarker() {}
