#include "StepSequencer.h"

#include "LifecycleTrace.h"

StepSequencer::StepSequencer()
{
    LifecycleTrace::Record("+StepSequencer");
}

StepSequencer::~StepSequencer()
{
    LifecycleTrace::Record("-StepSequencer");
}
