#pragma once
// What the musician locked in an object being replaced travels into the new
// one: its content and its lock. The loaders run this on their job thread,
// on a new object nothing else sees yet.

#include "StepPattern.h"
#include "Track.h"

#include <atomic>

namespace LockCarryOver {

template <class T>
void KeepIfLocked(const T* old, T* fresh)
{
    if (!old || !fresh || !old->IsObjectLocked()) return;
    fresh->CopyFrom(*old, true);
    fresh->SetLockState(true);
}

// The locked tracks; with an abort flag it is looked at after each track,
// and false means it was raised.
inline bool KeepLockedTracks(const StepPattern& from, StepPattern& to, const std::atomic<bool>* abort = nullptr)
{
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
    {
        KeepIfLocked(from.GetTrackPtr(t), to.GetTrackPtr(t));
        if (abort && abort->load()) return false;
    }
    return true;
}

} // namespace LockCarryOver
