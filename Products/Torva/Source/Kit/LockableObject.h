#pragma once
// The lock flag of pads, layers, step patterns and pattern tracks. The code
// that tests the flag decides what it protects. The audio thread changes it
// (lock messages) while editor timers read it, so the flag is atomic.

#include "ISerializable.h"

#include <atomic>

namespace VFoundation {
class SerializationNode;
}

class LockableObject
{
public:
    // Unlocked.
    LockableObject() noexcept;
    LockableObject(const LockableObject& other) noexcept;
    LockableObject& operator=(const LockableObject& other) noexcept;
    virtual ~LockableObject();

    // Audio thread (and the owner before it is shared).
    virtual void Lock() noexcept;
    // Audio thread.
    virtual void UnLock() noexcept;
    // Audio thread.
    virtual void InvertLockState() noexcept;
    // Any thread.
    virtual bool IsObjectLocked() const noexcept;

    // Lock() for true, UnLock() for false. Audio thread.
    void SetLockState(bool locked) noexcept;

    // "LockState": "true" when locked, left out when unlocked. A restore gives
    // locked for the text "true" only. Editor and job threads.
    void SerializeLockState(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);

    // For the owners' copy, exchange and reset. Audio thread.
    void CopyLockFrom(const LockableObject& other) noexcept;
    void SwapLockWith(LockableObject& other) noexcept;
    void ResetLockState() noexcept;

    static constexpr const char kLockStateAttributeName[] = "LockState";

private:
    std::atomic<bool> m_locked;
};
