/*
 * Checks a lock flag three ways: by calls on the audio thread's terms, through its stored
 * attribute, and from two threads at once. A counting subclass passes Lock and UnLock on to the
 * base, so the first test sees both the resulting state and which operations reach the overrides.
 * The storage tests write to a node and read back from one, and the last test polls the flag while
 * another thread flips it.
 */
#include "LockableObject.h"

#include "ScopedRealtimeCheck.h"
#include "SerializationNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using VFoundation::ISerializable;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// Counts the calls that SetLockState must route through the virtual slots.
class CountingLockable : public LockableObject
{
public:
    void Lock() noexcept override
    {
        ++m_locks;
        LockableObject::Lock();
    }
    void UnLock() noexcept override
    {
        ++m_unlocks;
        LockableObject::UnLock();
    }
    int m_locks = 0;
    int m_unlocks = 0;
};

} // namespace

TEST(LockableObject, LockOperationsOnTheAudioThread)
{
    CountingLockable a;
    LockableObject b;
    EXPECT_FALSE(a.IsObjectLocked());
    {
        TorvaTest::ScopedRealtimeCheck check("lock operations");
        a.SetLockState(true);
        a.SetLockState(true);
        EXPECT_TRUE(a.IsObjectLocked());
        a.InvertLockState();
        a.InvertLockState();
        EXPECT_TRUE(a.IsObjectLocked());

        b.CopyLockFrom(a);
        EXPECT_TRUE(b.IsObjectLocked());
        // With a unlocked and b still locked, the swap has to change both objects.
        a.UnLock();
        a.SwapLockWith(b);
        EXPECT_TRUE(a.IsObjectLocked());
        EXPECT_FALSE(b.IsObjectLocked());
        a.SwapLockWith(a);
        EXPECT_TRUE(a.IsObjectLocked());
        a.ResetLockState();
        EXPECT_FALSE(a.IsObjectLocked());
        a.SetLockState(false);
    }
    // The two SetLockState(true) calls count although the second changes nothing. The two unlocks
    // are the direct UnLock and SetLockState(false); inverting, copying, swapping and resetting
    // add none.
    EXPECT_EQ(a.m_locks, 2);
    EXPECT_EQ(a.m_unlocks, 2);

    b.Lock();
    const LockableObject copy(b);
    EXPECT_TRUE(copy.IsObjectLocked());
}

TEST(LockableObject, LockStateIsStoredOnlyWhenLocked)
{
    LockableObject locked, unlocked;
    locked.Lock();
    SerializationNode node;
    SerializationNode* lockedNode = node.AddChildNode("Pad", "a");
    SerializationNode* unlockedNode = node.AddChildNode("Pad", "b");
    locked.SerializeLockState(*lockedNode, ISerializable::kSerializeStore);
    unlocked.SerializeLockState(*unlockedNode, ISerializable::kSerializeStore);
    node.RemoveDefaultAttributes(true);
    EXPECT_EQ(lockedNode->GetAttributeAsString("LockState"), SString("true"));
    EXPECT_FALSE(unlockedNode->HasAttributeNamed("LockState"));
}

TEST(LockableObject, OnlyTheTextTrueRestoresALock)
{
    struct Case
    {
        const char* text; // null: no attribute
        bool locked;
    };
    const Case cases[] = {{"true", true}, {nullptr, false}, {"false", false}, {"True", false},
                          {"1", false},   {"yes", false},   {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        SerializationNode node;
        if (c.text) node.SetAttribute("LockState", c.text);
        LockableObject object;
        // Starts in the opposite state, so a restore that leaves the flag alone fails in both
        // directions, even with no attribute.
        object.SetLockState(!c.locked);
        object.SerializeLockState(node, ISerializable::kSerializeRestore);
        EXPECT_EQ(object.IsObjectLocked(), c.locked);
    }
}

TEST(LockableObject, TheEditorReadsWhileTheAudioThreadToggles)
{
    LockableObject object;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 100000; ++i)
            object.InvertLockState();
        done.store(true);
    });
    long seenLocked = 0;
    while (!done.load())
        seenLocked += object.IsObjectLocked() ? 1 : 0;
    audio.join();
    // An even number of flips leaves it as it started.
    EXPECT_FALSE(object.IsObjectLocked());
    // The count depends on thread scheduling, so it is recorded and not asserted.
    RecordProperty("ReadsSeenLocked", static_cast<int>(seenLocked));
}
