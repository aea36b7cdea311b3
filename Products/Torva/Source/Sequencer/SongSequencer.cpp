#include "SongSequencer.h"

#include "LifecycleTrace.h"

SongSequencer::SongSequencer()
{
    LifecycleTrace::Record("+SongSequencer");
}

SongSequencer::~SongSequencer()
{
    LifecycleTrace::Record("-SongSequencer");
}
