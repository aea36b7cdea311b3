/*
 * Checks the object model from the outside: class records and their registry, reference counts,
 * casts, typed arrays, exceptions and registry tear-down. The small classes in objectmodeltest
 * each get a record through the class macros, and a record comes into being on the first
 * TheClass() call. Records, creation counts and singletons are shared by the whole process, so
 * tests compare with counts read beforehand or first ask for the records they need. Checks that
 * destroy the registry are plain functions returning 0 on success, which death tests run in a
 * child process as its exit status.
 */
#include "StderrCapture.h"
#include "VEmail.h"
#include "VException.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VCriticalSection.h"
#include "VThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace VFoundation;

// Named, not anonymous: the class macros define functions a test may not call.
namespace objectmodeltest {

// Raised by the TestAnimal destructor, so dogs and cats count too. It is not set back between
// tests; compare it with a value read just before.
int g_animalsDestroyed = 0;

// The constructor argument carries the record of the most derived class down to VObject. A TestDog
// passes TestDog::TheClass() through here, while a plain TestAnimal passes null and gets its own
// record. Without the argument a dog would be counted and named as an animal.
class TestAnimal : public VObject
{
public:
    V_DECLARE_CLASS(TestAnimal)
    explicit TestAnimal(VClass* cls = nullptr) : VObject(cls ? cls : TestAnimal::TheClass()) {}
    ~TestAnimal() override { ++g_animalsDestroyed; }
};
V_IMPLEMENT_CLASS(TestAnimal, VObject)

class TestDog : public TestAnimal
{
public:
    V_DECLARE_CLASS(TestDog)
    explicit TestDog(VClass* cls = nullptr) : TestAnimal(cls ? cls : TestDog::TheClass()) {}
};
V_IMPLEMENT_CLASS(TestDog, TestAnimal)

class TestCat : public TestAnimal
{
public:
    V_DECLARE_CLASS(TestCat)
    explicit TestCat(VClass* cls = nullptr) : TestAnimal(cls ? cls : TestCat::TheClass()) {}
};
V_IMPLEMENT_CLASS(TestCat, TestAnimal)

// VObject is not the first base here, so the object's address and its VObject
// part differ.
struct TestLeadingBase
{
    virtual ~TestLeadingBase() = default;
    // Takes up room ahead of the VObject part. The values let a test see that a pointer cast to
    // VObject and back lands on the right address.
    double payload[3] = {1, 2, 3};
};

// The order of the bases matters: with VObject first, both parts could start at one address and
// the cast test would no longer test a shifted pointer.
class TestSecondBase : public TestLeadingBase, public VObject
{
public:
    V_DECLARE_CLASS(TestSecondBase)
    explicit TestSecondBase(VClass* cls = nullptr) : VObject(cls ? cls : TestSecondBase::TheClass()) {}
};
V_IMPLEMENT_CLASS(TestSecondBase, VObject)

class TestCopyable : public VCopyableObject
{
public:
    V_DECLARE_CLASS(TestCopyable)
    explicit TestCopyable(int v = 0, VClass* cls = nullptr) : VCopyableObject(cls ? cls : TestCopyable::TheClass()), value(v) {}
    // Makes a new object with the same value, so a changed copy leaves its source alone. The deep
    // copy test depends on this.
    VObjectRef<VObject> Copy() const override { return VObjectRefCast<VObject>(MakeRef<TestCopyable>(value)); }
    int value;
};
// The parent named here is VObject although the C++ base is VCopyableObject. An array of
// VCopyableObject likewise goes by VObject's name, as the template test below shows.
V_IMPLEMENT_CLASS(TestCopyable, VObject)

// Made only for the concurrent first-use test: nothing else may touch it.
class TestRaced : public VObject
{
public:
    V_DECLARE_CLASS(TestRaced)
    TestRaced() : VObject(TestRaced::TheClass()) {}
};
V_IMPLEMENT_CLASS(TestRaced, VObject)

class TestOrphan : public VObject
{
public:
    V_DECLARE_CLASS(TestOrphan)
    TestOrphan() : VObject(TestOrphan::TheClass()) {}
};
V_IMPLEMENT_CLASS(TestOrphan, VObject)

// Its initialise hook makes a shared default that instances lean on, as the
// DSP ports' default converter is.
class TestHooked : public VObject
{
public:
    V_DECLARE_CLASS(TestHooked)
    TestHooked() : VObject(TestHooked::TheClass()) {}
    static inline int initialised = 0;
    static inline int uninitialised = 0;
    static inline VObjectRef<TestCat> shared;
};
// The hooks run with the life of the registry, not of single instances: initialise when the record
// is made or adopted, uninitialise when the registry is destroyed.
V_IMPLEMENT_CLASS_WITH_HOOKS(TestHooked, VObject)
void TestHooked::InitializeClass()
{
    ++initialised;
    // Needs TestCat's record, so this hook may register a second class while the first is still
    // being set up.
    shared = MakeRef<TestCat>();
}
void TestHooked::UninitializeClass()
{
    ++uninitialised;
    // Gives up the hook's reference, so that the cat does not outlive the tear-down and the next
    // initialise starts from an empty one.
    shared.reset();
}

class TestTableClass : public VObject
{
public:
    V_DECLARE_CLASS(TestTableClass)
    TestTableClass() : VObject(TestTableClass::TheClass()) {}
};
V_IMPLEMENT_CLASS(TestTableClass, VObject)

} // namespace objectmodeltest

using namespace objectmodeltest;

TEST(ObjectModel, CountsStartAtZeroAndTheLastReleaseDestroys)
{
    // A plain new leaves the count at 0, unlike MakeRef, whose result already holds 1.
    auto* animal = new TestAnimal();
    EXPECT_EQ(animal->RetainCount(), 0);
    animal->Release(); // a count of 0 is left alone
    EXPECT_EQ(animal->RetainCount(), 0);
    animal->Retain();
    EXPECT_EQ(animal->RetainCount(), 1);
    const int before = g_animalsDestroyed;
    // Takes the count from 1 to 0 and deletes the object, so from here only the global counter may
    // be read, not the pointer.
    animal->Release();
    EXPECT_EQ(g_animalsDestroyed, before + 1);
}

TEST(ObjectModel, OnlyTheMostDerivedRecordCounts)
{
    VClass* animal = TestAnimal::TheClass();
    VClass* dog = TestDog::TheClass();
    VClass* object = VObject::TheClass();
    // Earlier tests in the same process may have made animals and dogs, so only the change from
    // these values means anything.
    const int animalCreated = animal->CreatedCount(), animalExisting = animal->ExistingCount();
    const int dogCreated = dog->CreatedCount(), dogExisting = dog->ExistingCount();
    const int objectCreated = object->CreatedCount();
    {
        VObjectRef<TestDog> d = MakeRef<TestDog>();
        EXPECT_EQ(d->RetainCount(), 1);
        EXPECT_EQ(dog->CreatedCount(), dogCreated + 1);
        EXPECT_EQ(dog->ExistingCount(), dogExisting + 1);
        // A dog is an animal in C++, yet the base records stay as they were: one object adds to
        // one record.
        EXPECT_EQ(animal->CreatedCount(), animalCreated);
        EXPECT_EQ(object->CreatedCount(), objectCreated);
        EXPECT_STREQ(d->ClassName(), "TestDog");
    }
    // Leaving the block drops the only reference. The existing count falls back, while the created
    // count would stay one higher.
    EXPECT_EQ(dog->ExistingCount(), dogExisting);
    EXPECT_EQ(animal->ExistingCount(), animalExisting);
}

TEST(ObjectModel, RecordsDescribeTheirClass)
{
    VClass* dog = TestDog::TheClass();
    EXPECT_STREQ(dog->Name(), "TestDog");
    EXPECT_EQ(dog->Parent(), TestAnimal::TheClass());
    EXPECT_EQ(TestAnimal::TheClass()->Parent(), VObject::TheClass());
    EXPECT_EQ(dog->Version(), 1);
    EXPECT_EQ(dog->InstanceSize(), sizeof(TestDog));
    // The holder is the address of the static pointer through which the class finds its record.
    // Tear-down uses the same pointer to show whether the record still exists.
    EXPECT_EQ(dog->Holder(), &TestDog::ms_theClass);
    EXPECT_EQ(VObject::TheClass()->Parent(), nullptr);
    EXPECT_FALSE(VObject::TheClass()->HasFactory());
    ASSERT_NE(VClass::TheClass(), nullptr);
    EXPECT_STREQ(VClass::TheClass()->Name(), "VClass");
}

TEST(ObjectModel, LookupByExactNameOnly)
{
    // A lookup by name finds registered records only, and a record is registered on first use, so
    // the cat must be asked for first.
    TestCat::TheClass();
    struct Case
    {
        const char* name;
        bool found;
    } cases[] = {
        {"TestCat", true}, {"testcat", false}, {"TESTCAT", false}, {"TestCa", false},
        {"TestCat ", false}, {"", false}, {"VObject", true}, {"VCriticalSection", true},
    };
    // The cases cover other letter case, a cut-off name and a trailing blank: a search that
    // ignored case or matched prefixes would fail here.
    for (const Case& c : cases)
    {
        VClass* found = VClass::ClassForClassName(c.name);
        EXPECT_EQ(found != nullptr, c.found) << c.name;
        if (found)
        {
            EXPECT_STREQ(found->Name(), c.name);
        }
    }
    EXPECT_EQ(VClass::ClassForClassName(nullptr), nullptr);
}

TEST(ObjectModel, LookupRightAfterARegistrationFindsIt)
{
    VClass::ClassForClassName("VObject"); // sorted now
    // Registers itself on construction and is not deleted here, since the registry goes on listing
    // it for the rest of the process.
    VClass* fresh = new VClass("TestLateRegistration", VObject::TheClass(), nullptr, 1, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(VClass::ClassForClassName("TestLateRegistration"), fresh);
    // Registered records are listed in the registry.
    bool listed = false;
    for (size_t i = 0; i < VClass::ClassesCount(); ++i)
        listed = listed || VClass::ClassAtIndex(static_cast<int>(i)) == fresh;
    EXPECT_TRUE(listed);
    // The valid indexes run from 0 to the count less one; one step outside at either end gives
    // null instead of a bad read.
    EXPECT_EQ(VClass::ClassAtIndex(-1), nullptr);
    EXPECT_EQ(VClass::ClassAtIndex(static_cast<int>(VClass::ClassesCount())), nullptr);
}

TEST(ObjectModel, KindMemberAndSubclasses)
{
    VObjectRef<TestDog> dog = MakeRef<TestDog>();
    EXPECT_TRUE(dog->IsKindOfClass(VObject::TheClass()));
    EXPECT_TRUE(dog->IsKindOfClass(TestAnimal::TheClass()));
    EXPECT_FALSE(dog->IsKindOfClass(TestCat::TheClass()));
    // Kind follows the parent chain, so a dog is also an animal and an object. Membership accepts
    // the object's own record alone.
    EXPECT_TRUE(dog->IsMemberOfClass(TestDog::TheClass()));
    EXPECT_FALSE(dog->IsMemberOfClass(TestAnimal::TheClass()));

    // No cat is made in this test, so its record has to be registered before the subclasses are
    // listed.
    TestCat::TheClass();
    // Starts with two nulls on purpose: the last check shows that what the vector held before does
    // not survive the call.
    std::vector<VClass*> subclasses{nullptr, nullptr};
    TestAnimal::TheClass()->SubClassesArray(subclasses);
    auto has = [&](VClass* c) { return std::find(subclasses.begin(), subclasses.end(), c) != subclasses.end(); };
    // A class is listed among its own subclasses, which is also why a class without children shows
    // 1 in the class table's last column.
    EXPECT_TRUE(has(TestAnimal::TheClass()));
    EXPECT_TRUE(has(TestDog::TheClass()));
    EXPECT_TRUE(has(TestCat::TheClass()));
    EXPECT_FALSE(has(VObject::TheClass()));
    EXPECT_FALSE(has(nullptr));
}

TEST(ObjectModel, NewInstanceByName)
{
    // The lookup gives null if no earlier test has used TestDog, as when this test runs alone.
    // TheClass() then registers the record, so the outcome does not depend on test order.
    VObjectRef<VObject> made = VClass::ClassForClassName("TestDog") ? VClass::ClassForClassName("TestDog")->NewInstance()
                                                                     : TestDog::TheClass()->NewInstance();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->RetainCount(), 1);
    EXPECT_STREQ(made->ClassName(), "TestDog");
    // A class that cannot be made by name answers with an empty reference, so callers must test
    // the result.
    EXPECT_FALSE(VObject::TheClass()->NewInstance());
    EXPECT_FALSE(VObjectArrayBase::TheClass()->NewInstance());
    EXPECT_TRUE(TestDog::NewTyped());
}

TEST(ObjectModel, SingletonsLiveUntilDestroyed)
{
    VObject* first = VClass::Singleton(TestCat::TheClass());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(VClass::Singleton(TestCat::TheClass()), first);
    EXPECT_EQ(VClass::Singleton(VObject::TheClass()), nullptr); // no factory
    // After this call first points to a destroyed object. It is not compared with second, because
    // a new cat may well get the same address.
    VClass::DestroySingletons();
    VObject* second = VClass::Singleton(TestCat::TheClass());
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(VClass::Singleton(TestCat::TheClass()), second);
    // Leaves no singleton behind for the tests that follow.
    VClass::DestroySingletons();
}

TEST(ObjectModel, ASingletonAskedOnEightThreadsAtOnceIsOneObject)
{
    // Instances of the plug-in are made on several host threads at once, each
    // asking for the shared renderers.
    VClass::DestroySingletons();
    constexpr int kThreads = 8;
    // A starting gate: each thread takes one off and spins until the count is 0, so the eight
    // requests come as close together as possible. Started one by one, the first could finish
    // before the last began.
    std::atomic<int> waiting{kThreads};
    std::vector<VObject*> got(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            // Each thread writes its own element of a vector that does not grow, so no lock is
            // needed; the joins make the results visible to the test.
            got[static_cast<size_t>(t)] = VClass::Singleton(TestCat::TheClass());
        });
    for (auto& thread : threads) thread.join();
    // Needed because eight nulls would also be equal to each other.
    ASSERT_NE(got[0], nullptr);
    for (VObject* object : got) EXPECT_EQ(object, got[0]);
    VClass::DestroySingletons();
}

TEST(ObjectModel, TemplateInstantiationsWithOneNameShareARecord)
{
    VClass* objects = VObjectArrayTmpl<VObject>::TheClass();
    EXPECT_STREQ(objects->Name(), "VObjectArray_VObject");
    // The record is found by name, and both element types give "VObjectArray_VObject", so two C++
    // types end up with one record.
    EXPECT_EQ(VObjectArrayTmpl<VCopyableObject>::TheClass(), objects);
    EXPECT_EQ(objects->Parent(), VObjectArrayBase::TheClass());
    // Such a record belongs to no single C++ type, so it has neither an instance size nor a
    // holder.
    EXPECT_EQ(objects->InstanceSize(), 0u);
    EXPECT_EQ(objects->Holder(), nullptr);
    EXPECT_STREQ(VObjectArrayTmpl<TestDog>::TheClass()->Name(), "VObjectArray_TestDog");
    EXPECT_EQ(VClass::ClassForClassName("VObjectArray_TestDog"), VObjectArrayTmpl<TestDog>::TheClass());
}

TEST(ObjectModel, FirstUseFromManyThreadsMakesOneRecord)
{
    std::atomic<bool> go{false};
    std::vector<VClass*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = TestRaced::TheClass();
        });
    go = true;
    for (auto& t : threads) t.join();
    for (VClass* c : seen) EXPECT_EQ(c, seen[0]);
    // Equal pointers alone would not show a duplicate left in the registry by a thread that lost
    // the race, so the records with this name are counted too.
    size_t named = 0;
    for (size_t i = 0; i < VClass::ClassesCount(); ++i)
        if (std::string(VClass::ClassAtIndex(static_cast<int>(i))->Name()) == "TestRaced") ++named;
    EXPECT_EQ(named, 1u);
}

// --- references

TEST(ObjectReferences, CastsFollowTheClassRecords)
{
    VObjectRef<VObject> empty;
    EXPECT_FALSE(VObjectRefCast<VObject>(empty));
    EXPECT_FALSE(VObjectRefCast<TestDog>(empty));

    VObjectRef<TestDog> dog = MakeRef<TestDog>();
    VObjectRef<VObject> asObject = VObjectRefCast<VObject>(dog);
    ASSERT_TRUE(asObject);
    // One count for dog and one for asObject: a cast reference owns the object like any other.
    EXPECT_EQ(dog->RetainCount(), 2);

    // The temporary made by the cast adds a count and drops it at the end of the statement, which
    // is why the count is still 2 below.
    EXPECT_EQ(VObjectRefCast<TestDog>(asObject).get(), dog.get());
    EXPECT_EQ(VObjectRefCast<TestAnimal>(asObject).get(), dog.get());
    EXPECT_FALSE(VObjectRefCast<TestCat>(asObject));
    EXPECT_EQ(dog->RetainCount(), 2); // failed and dropped casts leave the count alone

    VObjectRef<TestAnimal> animal = MakeRef<TestAnimal>();
    EXPECT_FALSE(VObjectRefCast<TestDog>(animal)); // a base object is not a subclass
    EXPECT_EQ(VObjectRefCast<TestAnimal>(dog).get(), dog.get());
}

TEST(ObjectReferences, AssignmentKeepsCountsRight)
{
    VObjectRef<TestAnimal> a = MakeRef<TestAnimal>();
    // The only count is at stake: releasing the old object before retaining the new one would take
    // it from 1 to 0 and destroy it.
    a = a;
    EXPECT_EQ(a->RetainCount(), 1);
    VObjectRef<TestAnimal> same = a;
    a = same;
    EXPECT_EQ(a->RetainCount(), 2);
    same.reset();

    // B lives only through A: assigning B's reference over A's must keep B.
    struct Holder : TestAnimal
    {
        VObjectRef<TestAnimal> inner = MakeRef<TestAnimal>();
    };
    VObjectRef<TestAnimal> outer(new Holder());
    // This refers to a member inside the object that outer owns, so it is dead as soon as that
    // object goes.
    VObjectRef<TestAnimal>& innerRef = static_cast<Holder*>(outer.get())->inner;
    TestAnimal* inner = innerRef.get();
    // The inner animal must be retained before the Holder is released. The Holder's end then drops
    // its own count, 2 to 1, and outer holds the one that remains. After this line innerRef must
    // not be used.
    outer = innerRef;
    EXPECT_EQ(outer.get(), inner);
    EXPECT_EQ(outer->RetainCount(), 1);

    VObjectRef<TestAnimal> moved = std::move(outer);
    EXPECT_FALSE(outer);
    EXPECT_EQ(moved->RetainCount(), 1);
    VObjectRef<TestAnimal> other = moved;
    other = std::move(moved); // both held the same object: one count goes
    EXPECT_EQ(other->RetainCount(), 1);
}

TEST(ObjectReferences, ObjectPartNotFirstSharesOneCount)
{
    VObjectRef<TestSecondBase> typed = MakeRef<TestSecondBase>();
    VObjectRef<VObject> root = VObjectRefCast<VObject>(typed);
    // The two references hold different addresses for one object, so comparing raw pointers of
    // different types as void* does not tell whether they are the same object.
    EXPECT_NE(static_cast<void*>(typed.get()), static_cast<void*>(root.get()));
    EXPECT_EQ(root->RetainCount(), 2);
    // The way back has to undo the shift between the VObject part and the whole object; taking the
    // address over as it is would misread the payload.
    VObjectRef<TestSecondBase> back = VObjectRefCast<TestSecondBase>(root);
    EXPECT_EQ(back.get(), typed.get());
    EXPECT_EQ(typed->RetainCount(), 3);
    EXPECT_EQ(typed->payload[2], 3.0);
    root.reset();
    back.reset();
    EXPECT_EQ(typed->RetainCount(), 1);
}

// --- typed arrays

TEST(ObjectArrays, AddChecksTheElementClass)
{
    VObjectArrayTmpl<TestAnimal> animals;
    EXPECT_TRUE(animals.AddObject(VObjectRefCast<VObject>(MakeRef<TestDog>())));
    EXPECT_TRUE(animals.AddObject(VObjectRef<VObject>()));
    // The element class is checked at run time, since the argument is a plain VObject reference. A
    // refused object takes up no slot, whereas an empty reference does, so the count is 2.
    EXPECT_FALSE(animals.AddObject(VObjectRefCast<VObject>(MakeRef<TestSecondBase>())));
    EXPECT_EQ(animals.Count(), 2u);
    EXPECT_FALSE(animals[1]);
    EXPECT_STREQ(animals.ClassName(), "VObjectArray_TestAnimal");
}

TEST(ObjectArrays, RemoveReplaceAndCopies)
{
    VObjectArrayTmpl<TestCopyable> values;
    VObjectRef<TestCopyable> twice = MakeRef<TestCopyable>(7);
    values.AddObjectTyped(twice);
    values.AddObjectTyped(MakeRef<TestCopyable>(8));
    values.AddObjectTyped(twice);

    EXPECT_FALSE(values.RemoveObject(nullptr));
    VObjectRef<TestCopyable> stranger = MakeRef<TestCopyable>(1);
    EXPECT_FALSE(values.RemoveObject(stranger.get()));
    // The array holds 7, 8, 7 with the same object at both ends. Only the first match goes,
    // leaving 8, 7.
    EXPECT_TRUE(values.RemoveObject(twice.get()));
    ASSERT_EQ(values.Count(), 2u);
    EXPECT_EQ(values[0]->value, 8);
    EXPECT_EQ(values[1].get(), twice.get());

    // With two elements the last valid index is 1. An index equal to the count is refused and does
    // not append.
    EXPECT_FALSE(values.ReplaceObjectAtIndexTyped(stranger, values.Count()));
    EXPECT_TRUE(values.ReplaceObjectAtIndexTyped(stranger, 0));
    EXPECT_EQ(values[0].get(), stranger.get());

    auto shallow = VObjectRefCast<VObjectArrayTmpl<TestCopyable>>(values.Copy());
    ASSERT_TRUE(shallow);
    // Copy shares the elements: slot 0 of both arrays is stranger, so the 42 written here shows up
    // in the original.
    shallow->ObjectAtIndex(0)->value = 42;
    EXPECT_EQ(values[0]->value, 42);

    auto deep = values.DeepCopy();
    // DeepCopy has elements of its own, so the 5 stays in the copy and the original keeps 42.
    deep->ObjectAtIndex(0)->value = 5;
    EXPECT_EQ(values[0]->value, 42);
    EXPECT_EQ(deep->Count(), 2u);
    EXPECT_NE(deep->ObjectAtIndex(1).get(), twice.get());
}

TEST(ObjectArrays, StableSortKeepsEqualElementsInOrder)
{
    VObjectArrayTmpl<TestCopyable> values;
    const int keys[] = {3, 1, 3, 2, 1, 3};
    std::vector<TestCopyable*> order;
    for (int k : keys)
    {
        auto v = MakeRef<TestCopyable>(k);
        // Raw pointers are enough to remember the order, because the array keeps the objects alive
        // after v is gone.
        order.push_back(v.get());
        values.AddObjectTyped(v);
    }
    values.StableSortWithComparisonFn([](const TestCopyable* a, const TestCopyable* b) { return a->value < b->value; });
    // Keys 3, 1, 3, 2, 1, 3 sort to the 1s from places 1 and 4, the 2 from place 3, then the 3s
    // from 0, 2 and 5. Equal keys keep their order of insertion.
    const std::vector<TestCopyable*> expected = {order[1], order[4], order[3], order[0], order[2], order[5]};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(values[i].get(), expected[i]) << i;
    // Looping by const reference adds no count, so 1 means that the sort neither lost a reference
    // nor kept an extra one.
    for (const auto& v : values) EXPECT_EQ(v->RetainCount(), 1);
}

// --- exceptions

TEST(Exceptions, CarryCodeSourceTextAndStack)
{
    VObjectRef<TestDog> dog = MakeRef<TestDog>();
    try
    {
        try
        {
            throw VException(6, dog.get(), "RiffWav Bad chunk length", -1);
        }
        catch (VException& e)
        {
            e.AppendStackTrace("VRiffWav::ReadChunk", -1);
            // Throws a copy rather than the caught object, to show that the stack lines gathered
            // so far are copied along with code and text.
            throw VException(e);
        }
    }
    catch (VException& e)
    {
        e.AppendStackTrace("VSound::Load", 3);
        EXPECT_EQ(e.Code(), 6);
        EXPECT_STREQ(e.ClassNameOfSource().CString(), "TestDog");
        EXPECT_STREQ(e.Text().CString(), "RiffWav Bad chunk length");
        // Lines stand in the order they were appended, innermost first. A stage of -1 is left out
        // of its line.
        EXPECT_STREQ(e.StackTrace().CString(), "VRiffWav::ReadChunk()\nVSound::Load() [stage: 3]\n");
        EXPECT_EQ(e.Line(), -1);
    }
    VException bare(0, nullptr, nullptr, -1);
    EXPECT_TRUE(bare.ClassNameOfSource().IsEmpty());
    EXPECT_TRUE(bare.Text().IsEmpty());
    EXPECT_TRUE(VExceptionManager::ExceptionHasOccured());
    EXPECT_STREQ(VException::TheClass()->Name(), "VException");
}

TEST(Exceptions, FirstProductNameWins)
{
    // The first name stays for the life of the process, so another test that set a different name
    // earlier would make this one fail.
    VException::SetProductName("Torva2");
    VException::SetProductName("Other");
    ASSERT_NE(VException::ProductName(), nullptr);
    EXPECT_STREQ(VException::ProductName()->CString(), "Torva2");
}

// --- registry tear-down: run in a child process, since it ends this process's registry

namespace {

int CheckOrphanedRecordOutlivesRegistry()
{
    int failures = 0;
    auto check = [&](bool ok) { failures += ok ? 0 : 1; };
    VObjectRef<TestOrphan> survivor = MakeRef<TestOrphan>();
    VClass* record = TestOrphan::TheClass();
    // Puts a record without a holder into the registry, so that tear-down has to deal with that
    // case as well.
    VObjectArrayTmpl<VObject>::TheClass();
    check(VClass::DestroyClassRegistry());
    check(!VClass::DestroyClassRegistry()); // none left
    check(VClass::ClassesCount() == 0);
    // The surviving instance still needs its record, so tear-down leaves it in place, marks it
    // orphaned and keeps the holder pointing to it.
    check(TestOrphan::ms_theClass.load() == record);
    check(record->IsOrphaned());
    survivor.reset(); // the last instance frees its record
    // The holder must be cleared together with the record; a stale pointer here would be handed
    // out by the next TheClass().
    check(TestOrphan::ms_theClass.load() == nullptr);
    check(TestCat::ms_theClass.load() == nullptr); // destroyed with the registry
    VClass* fresh = TestCat::TheClass();          // makes a new registry
    check(fresh != nullptr && VClass::ClassForClassName("TestCat") == fresh);
    check(VClass::ClassForClassName("VCriticalSection") != nullptr);
    return failures;
}

// A record whose instances outlive the registry has had its uninitialise hook
// run; the next registry adopts it and must initialise it again, else a
// second start of the library finds its shared state gone.
int CheckAdoptedRecordIsInitialisedAgain()
{
    int failures = 0;
    auto check = [&](bool ok) { failures += ok ? 0 : 1; };
    VObjectRef<TestHooked> survivor = MakeRef<TestHooked>();
    // The exact counts hold because TestHooked is used nowhere but in this function, which runs in
    // its own process.
    check(TestHooked::initialised == 1 && TestHooked::shared);
    check(VClass::DestroyClassRegistry());
    check(TestHooked::uninitialised == 1 && !TestHooked::shared);
    TestTableClass::TheClass(); // the next start makes a registry
    // The new registry takes over the old record instead of making a second one, which would leave
    // the survivor with a record other than its class's.
    check(TestHooked::TheClass() == survivor->Class());
    check(TestHooked::initialised == 2 && TestHooked::shared);
    // The registry is alive this time, so the record stays registered and its hook runs at the
    // tear-down that follows.
    survivor.reset();
    check(VClass::DestroyClassRegistry());
    check(TestHooked::uninitialised == 2); // the record's end does not undo it twice
    return failures;
}

using StderrToFile = TorvaTest::StderrCapture;

// Builds one expected line of the class table. MaxSim is fixed at 0, and names are set to the
// right in 32 places. A line takes 96 characters and a line break, well inside the buffer.
std::string Row(int i, const char* name, int created, int existing, long size, int subCreated, int subClasses)
{
    char line[256];
    std::snprintf(line, sizeof line, "| %03d | %32s | %6d | %6d | %6d | %6li | %6d | %6d |\n", i, name, created,
                  existing, 0, size, subCreated, subClasses);
    return line;
}

int CheckClassTableOfAFreshRegistry()
{
    // Makes sure that there is a registry to destroy, whatever ran before.
    TestCat::TheClass();
    VClass::DestroyClassRegistry();
    // A fresh registry holds the record that made it, its lock's class and VClass.
    TestTableClass::TheClass();
    StderrToFile capture;
    VClass::DumpClassDetails(false, false);
    const std::string table = capture.Finish();
    const char* border = "+-----+----------------------------------+--------+--------+--------+--------+--------+--------+\n";
    char totals[128];
    // The totals are the sums of the rows below: 0, 2 and 1 make 3, both for created and for
    // existing.
    std::snprintf(totals, sizeof totals, "Total created: %6d  existing: %6d  size: VObject: %3li\n", 3, 3,
                  static_cast<long>(sizeof(VObject)));
    // Rows are expected in name order. TestTableClass has a record but no instance, hence its
    // zeros.
    const std::string expected =
        std::string("\n3 classes\n\n") + border +
        "| Num | Classname                        | Create | Exist  | MaxSim | Size   | SubCr  | SubCls |\n" + border +
        Row(0, "TestTableClass", 0, 0, sizeof(TestTableClass), 0, 1) + Row(1, "VClass", 2, 2, sizeof(VClass), 2, 1) +
        Row(2, "VCriticalSection", 1, 1, static_cast<long>(sizeof(VCriticalSection)), 1, 1) + border + totals;
    // Records that outlived an earlier registry in this process are adopted
    // by the fresh one; the exact table holds when there are none.
    if (VClass::ClassesCount() != 3)
        return table.find(border + std::string("| Num | Classname")) != std::string::npos &&
                       table.find("|                   TestTableClass |") != std::string::npos
                   ? 0
                   : 1;
    if (table != expected)
    {
        // The parent process sees only the exit status, so both tables are printed to make a
        // mismatch readable.
        std::fprintf(stdout, "got:\n%s\nexpected:\n%s\n", table.c_str(), expected.c_str());
        return 1;
    }
    StderrToFile captureLive;
    VClass::DumpClassDetails(true, false); // rows only for live classes, totals over all
    const std::string live = captureLive.Finish();
    // TestTableClass has no live instance and drops out, the lock's class has one and stays, and
    // the totals line is the same as in the full table.
    if (live.find("TestTableClass") != std::string::npos || live.find("VCriticalSection") == std::string::npos ||
        live.find(totals) == std::string::npos)
        return 1;
    return 0;
}

} // namespace

TEST(ClassRegistryTeardown, InstancesOutlivingTheRegistryKeepTheirRecord)
{
    EXPECT_EXIT(std::exit(CheckOrphanedRecordOutlivesRegistry()), testing::ExitedWithCode(0), "");
}

TEST(ClassRegistryTeardown, AnAdoptedRecordIsInitialisedAgain)
{
    EXPECT_EXIT(std::exit(CheckAdoptedRecordIsInitialisedAgain()), testing::ExitedWithCode(0), "");
}

TEST(ClassRegistryTeardown, ClassTableOfAFreshRegistry)
{
    EXPECT_EXIT(std::exit(CheckClassTableOfAFreshRegistry()), testing::ExitedWithCode(0), "");
}

#ifndef NDEBUG
TEST(ForbiddenThreadCheck, AllocatingOnTheMarkedThreadAborts)
{
    // The mark is shared by the whole process, so the test starts from none and takes its own away
    // again.
    VObject::SetForbiddenObjectCreationThreadID(nullptr);
    VObject__CheckIsNotForbiddenThreadID_Release(); // no marker: nothing happens
    void* otherThread = nullptr;
    std::thread other([&] { otherThread = VThread::GetCurrentThreadID(); });
    other.join();
    VObject::SetForbiddenObjectCreationThreadID(otherThread);
    VObject__CheckIsNotForbiddenThreadID_Release(); // another thread is marked: nothing happens
    VObject::SetForbiddenObjectCreationThreadID(nullptr);
    // The statement runs in a child process, so the mark set inside it never reaches this one, and
    // later tests can go on making objects here.
    EXPECT_DEATH(
        {
            VObject::SetForbiddenObjectCreationThreadID(VThread::GetCurrentThreadID());
            VObject__CheckIsNotForbiddenThreadID_Release();
        },
        "forbidden thread");
}
#endif

TEST(Exceptions, ReportingAndMailSendNothing)
{
    // Turns reporting on, so that the report below is not skipped merely because reporting is off.
    // The setting is not put back.
    VExceptionManager::SetExceptionReportingEnabled(true);
    EXPECT_TRUE(VExceptionManager::ExceptionReportingEnabled());
    VException e(4, nullptr, "~SynthBase", -1);
    VExceptionManager::ReportException(e);
    VEmail::SEmailDescription mail;
    EXPECT_TRUE(mail.address.IsEmpty());
    EXPECT_EQ(mail.attachments.Count(), 0u);
    EXPECT_FALSE(VEmail::SendEmail(mail));
}

TEST(ObjectArrays, StoreSkipsEmptySlotsAndRestoreKeepsOnlyItsKind)
{
    VObjectArrayTmpl<TestAnimal> animals;
    animals.AddObjectTyped(MakeRef<TestDog>());
    animals.AddObjectTyped(VObjectRef<TestAnimal>());
    animals.AddObjectTyped(MakeRef<TestCat>());
    SerializationNode node("VObjectArray_TestAnimal");
    animals.Serialize(node, ISerializable::kSerializeStore);
    // Three slots were added, but the empty one is not written: two children, and a stored count
    // of 2 to match.
    ASSERT_EQ(node.GetChildCount(), 2u);
    EXPECT_STREQ(node.GetChildAtIndex(0)->GetClassName().CString(), "TestDog");
    EXPECT_STREQ(node.GetChildAtIndex(0)->GetInstanceName().CString(), "");
    EXPECT_STREQ(node.GetChildAtIndex(1)->GetClassName().CString(), "TestCat");
    EXPECT_EQ(node.GetAttribute<uint64_t>("count"), 2u);

    // A file naming an unknown class and a class of another kind.
    node.AddChildNode("NoSuchClass", "");
    node.AddChildNode("TestSecondBase", "");
    // The kind has to be checked on the class record before an instance is made. Making one and
    // throwing it away would give the same array but raise this count.
    const int secondBasesBefore = TestSecondBase::TheClass()->CreatedCount();
    VObjectArrayTmpl<TestAnimal> restored;
    restored.AddObjectTyped(MakeRef<TestAnimal>());
    // Of the four children, the unknown name and the wrong kind are skipped without ending the
    // restore. The one animal already held plus the dog and the cat make 3.
    restored.Serialize(node, ISerializable::kSerializeRestore);
    ASSERT_EQ(restored.Count(), 3u); // appended after what it held
    EXPECT_STREQ(restored[1]->ClassName(), "TestDog");
    EXPECT_STREQ(restored[2]->ClassName(), "TestCat");
    EXPECT_EQ(TestSecondBase::TheClass()->CreatedCount(), secondBasesBefore); // never constructed
}
