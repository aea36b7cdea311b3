/*
 * Keeps a lock flag in one relaxed atomic, so reading it says nothing about the order of other
 * writes. SetLockState goes through the virtual Lock and UnLock and so reaches overrides, whereas
 * restore, copy, swap and reset write the flag directly and bypass them.
 */
#include "LockableObject.h"

#include "SerializationNode.h"

using VFoundation::SerializationNode;
using VFoundation::SString;

LockableObject::LockableObject() noexcept : m_locked(false) {}

LockableObject::LockableObject(const LockableObject& other) noexcept : m_locked(other.IsObjectLocked()) {}

LockableObject& LockableObject::operator=(const LockableObject& other) noexcept
{
    CopyLockFrom(other);
    return *this;
}

LockableObject::~LockableObject() = default;

void LockableObject::Lock() noexcept
{
    m_locked.store(true, std::memory_order_relaxed);
}

void LockableObject::UnLock() noexcept
{
    m_locked.store(false, std::memory_order_relaxed);
}

void LockableObject::InvertLockState() noexcept
{
    bool locked = m_locked.load(std::memory_order_relaxed);
    // A failed exchange reloads locked, so each retry negates the newest value and no concurrent
    // change is lost.
    while (!m_locked.compare_exchange_weak(locked, !locked, std::memory_order_relaxed))
    {
    }
}

bool LockableObject::IsObjectLocked() const noexcept
{
    return m_locked.load(std::memory_order_relaxed);
}

void LockableObject::SetLockState(bool locked) noexcept
{
    if (locked)
        Lock();
    else
        UnLock();
}

void LockableObject::SerializeLockState(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    bool locked = IsObjectLocked();
    node.SerializeAttribute(SString(kLockStateAttributeName), locked, mode, false);
    // Only a restore writes back; storing leaves the flag untouched.
    if (!VFoundation::IsStoring(mode)) m_locked.store(locked, std::memory_order_relaxed);
}

void LockableObject::CopyLockFrom(const LockableObject& other) noexcept
{
    m_locked.store(other.IsObjectLocked(), std::memory_order_relaxed);
}

void LockableObject::SwapLockWith(LockableObject& other) noexcept
{
    if (&other == this) return;
    const bool mine = IsObjectLocked();
    // Each flag changes atomically, but the pair does not: for a moment both objects can hold the
    // value that was this object's.
    m_locked.store(other.m_locked.exchange(mine, std::memory_order_relaxed), std::memory_order_relaxed);
}

void LockableObject::ResetLockState() noexcept
{
    m_locked.store(false, std::memory_order_relaxed);
}
