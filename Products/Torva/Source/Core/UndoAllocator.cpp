#include "UndoAllocator.h"

#include "LifecycleTrace.h"

UndoAllocator::UndoAllocator()
{
    LifecycleTrace::Record("+UndoAllocator");
}

UndoAllocator::~UndoAllocator()
{
    LifecycleTrace::Record("-UndoAllocator");
}

bool UndoAllocator::CreateEngineUndo(const VFoundation::SString&, int) { return false; }
bool UndoAllocator::CreatePatternBankUndo(const VFoundation::SString&, int) { return false; }
bool UndoAllocator::CreatePadUndo(const VFoundation::SString&, int, int) { return false; }
bool UndoAllocator::CreateLayerUndo(const VFoundation::SString&, int, int, int) { return false; }
bool UndoAllocator::CreatePatternUndo(const VFoundation::SString&, int, int) { return false; }
