#include "RetroRecorder.h"

#include "LifecycleTrace.h"

RetroRecorder::RetroRecorder()
{
    LifecycleTrace::Record("+RetroRecorder");
}

RetroRecorder::~RetroRecorder()
{
    LifecycleTrace::Record("-RetroRecorder");
}
