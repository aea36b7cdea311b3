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
