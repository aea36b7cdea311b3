/*
 * Implements counted objects, the records that describe their classes, and the registry that finds
 * records by name. An object counts itself into its class's record when built and out again when
 * it dies. Records are made lazily, parent before child, and join the registry from their own
 * constructor; the first one also builds the registry. Tear-down takes two steps,
 * DestroyClassRegistry and then UninitializeVObject, and records that must outlive it wait on an
 * orphan list for the next registry. One recursive mutex serialises the making of records, a
 * critical section guards the registry's list, and a second recursive mutex guards the singletons.
 */
#include "VObject.h"

#include "SString.h"
#include "VCriticalSection.h"
#include "VException.h"
#include "VLog.h"
#include "VThread.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace VFoundation {

// ---------------------------------------------------------------------------
// Registry state

namespace {

// Null means there is no registry, both before the first record and after DestroyClassRegistry.
// The list is in name order only while ms_bClassArrayIsSorted is true.
std::vector<VClass*>* s_classArray = nullptr;
VCriticalSection* s_classArrayCritSection = nullptr; // the registry's one reference
// Exists only during registry start-up. It catches records made while the critical section is
// being built, since the section is itself an object that needs a class record.
std::vector<VClass*>* s_pPendingClasses = nullptr;
std::map<VClass*, VObjectRef<VObject>>* ms_singletonMap = nullptr;
std::map<std::string, VClass*>* s_classSubstitution = nullptr;
// Records whose instances outlived a destroyed registry. While their class
// still remembers them, the next registry adopts them again, so a library that
// is stopped and started in one process still finds every class by name.
std::vector<VClass*>* s_orphanedRecords = nullptr;

// The list is deleted as soon as it is empty, because UninitializeVObject reads a non-null list as
// a sign that some record still needs VObject's record as its parent.
void ForgetOrphan(VClass* record)
{
    if (!s_orphanedRecords) return;
    std::erase(*s_orphanedRecords, record);
    if (s_orphanedRecords->empty())
    {
        delete s_orphanedRecords;
        s_orphanedRecords = nullptr;
    }
}
// Set when VObject's record is made and reset by UninitializeVObject; in between, TheClass refuses
// to make a second one.
bool s_bStartup = false;

// Serialises the lazy making of class records, so that two threads asking a
// class's TheClass() first at the same time make one record. Recursive: making
// a record makes its parent's record first.
std::recursive_mutex& ClassRecordCreationMutex()
{
    // A function-local static is built on first use, so static initialisers elsewhere that ask for
    // a class record find the mutex ready.
    static std::recursive_mutex mutex;
    return mutex;
}

// Holds the registry's section for a scope. It remembers the pointer it entered, so it leaves that
// same section even if the static changes meanwhile. While no section exists it does nothing.
// Methods here nest it, as DumpClassDetails does through SortClassArray, so the section must let
// one thread enter repeatedly.
class RegistryLock
{
public:
    RegistryLock() : section(s_classArrayCritSection)
    {
        if (section) section->Enter();
    }
    ~RegistryLock()
    {
        if (section) section->Leave();
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    VCriticalSection* section;
};

// Orders by name in byte order and puts records without a name last. Two nameless records compare
// as equal, which keeps this a valid ordering for the sort.
bool NameLess(const VClass* a, const VClass* b)
{
    if (!a || !a->Name()) return false;
    if (!b || !b->Name()) return true;
    return std::strcmp(a->Name(), b->Name()) < 0;
}

} // namespace

VClass* VClass::ms_classVClass = nullptr;
// Each append clears this and each sort sets it. Erasing a record keeps the order of the rest, so
// removal leaves it alone.
bool VClass::ms_bClassArrayIsSorted = false;
// True while ConstructorCommonInitialize builds the registry. Records constructed inside that step
// see it and do not start a second registry.
bool VClass::ms_bStartUp = false;

// ---------------------------------------------------------------------------
// VObject

VClassHolder VObject::ms_theClass{nullptr};
// Null means that no thread is forbidden.
std::atomic<void*> VObject::ms_forbiddenObjectCreationThreadID{nullptr};

void VObject__CheckIsNotForbiddenThreadID_Release()
{
#ifndef NDEBUG
    // Debug and test builds catch allocation on the audio thread at once.
    void* forbidden = VObject::GetForbiddenObjectCreationThreadID();
    if (forbidden && forbidden == VThread::GetCurrentThreadID())
    {
        std::fputs("VObject__CheckIsNotForbiddenThreadID_Release: allocation on the forbidden thread\n", stderr);
        std::abort();
    }
#endif
}

// The count starts at zero, so nobody owns a new object until the first Retain; MakeRef takes it
// from 0 to 1. The record is null when VObject::TheClass() gives none, and such an instance goes
// uncounted.
VObject::VObject(VClass* cls) : classRecord(cls ? cls : VObject::TheClass()), referenceCount(0)
{
    if (classRecord) classRecord->DidConstructInstance();
}

VObject::VObject(const VObject& other) : ISerializable(other), classRecord(other.classRecord), referenceCount(0)
{
    if (classRecord) classRecord->DidConstructInstance();
}

// The base destructor runs after the derived ones, so the instance is counted out only when its
// derived parts are gone. If it was the last instance of an orphaned record, no registry is left
// to delete that record, so it is deleted here. Its slot is emptied first, so that TheClass()
// cannot hand out a dying record.
VObject::~VObject()
{
    if (classRecord && classRecord->DidDestroyInstance())
    {
        VClass* record = classRecord;
        if (VClassHolder* h = record->holder) h->store(nullptr, std::memory_order_release);
        record->holder = nullptr;
        try
        {
            delete record;
        }
        catch (const VException& e)
        {
            // An object's destruction cannot pass it on.
            VLog::Trace("~VObject: %s\n", e.Text().CString());
        }
    }
}

void VObject::Retain() const
{
    // Relaxed order is enough, because whoever retains can already reach the object and nothing is
    // published by the count.
    referenceCount.fetch_add(1, std::memory_order_relaxed);
}

// An object at count zero, such as one on the stack that was never retained, is left alone and not
// driven to -1. Otherwise the call that takes the count from 1 to 0 deletes the object; the
// acquire-release order lets the destructor see what other threads wrote before their own
// releases.
void VObject::Release() const
{
    if (referenceCount.load(std::memory_order_relaxed) == 0) return;
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

const char* VObject::ClassName() const
{
    return classRecord ? classRecord->name : nullptr;
}

void VObject::Serialize(SerializationNode& node, ESerializationMode mode)
{
    if (IsStoring(mode)) SerializeToData(node);
    else SerializeFromData(node);
}

// Equality is identity unless a derived class overrides this.
bool VObject::IsEqual(const VObject& other) const { return &other == this; }
void VObject::SerializeToData(SerializationNode&) {}
void VObject::SerializeFromData(SerializationNode&) {}

// Matches the exact class only; IsKindOfClass also accepts ancestors.
bool VObject::IsMemberOfClass(const VClass* cls) const { return classRecord == cls; }

bool VObject::IsKindOfClass(const VClass* cls) const
{
    return classRecord && classRecord->IsSubClassOfClass(cls);
}

// The first load avoids the mutex once the record exists, and the second catches a record made
// while this thread waited. The result can be null if the slot is empty while s_bStartup is still
// set, so callers have to allow for that.
VClass* VObject::TheClass()
{
    if (VClass* c = ms_theClass.load(std::memory_order_acquire)) return c;
    std::lock_guard<std::recursive_mutex> guard(ClassRecordCreationMutex());
    if (VClass* c = ms_theClass.load(std::memory_order_acquire)) return c;
    if (s_bStartup) return nullptr; // made once per library lifetime
    s_bStartup = true;
    // The constructor stores the record in its holder before it registers, so
    // the registry lock's class finds it as its parent.
    return new VClass("VObject", nullptr, nullptr, 1, nullptr, nullptr, sizeof(VObject), &ms_theClass);
}

void VObject::InitializeVObject() {}

void VObject::UninitializeVObject()
{
    std::lock_guard<std::recursive_mutex> guard(ClassRecordCreationMutex());
    VClass* c = ms_theClass.load(std::memory_order_acquire);
    if (c && s_orphanedRecords)
    {
        // Records that outlived the registry still name this one as their
        // parent: it stays, and the next registry adopts it with them.
        if (std::find(s_orphanedRecords->begin(), s_orphanedRecords->end(), c) == s_orphanedRecords->end())
            s_orphanedRecords->push_back(c);
        // Both the slot and s_bStartup stay set, so TheClass() goes on returning this same record.
        return;
    }
    if (c)
    {
        c->holder = nullptr;
        ms_theClass.store(nullptr, std::memory_order_release);
        delete c;
    }
    ms_theClass.store(nullptr, std::memory_order_release);
    s_bStartup = false;
}

void VObject::SetForbiddenObjectCreationThreadID(void* threadID)
{
    ms_forbiddenObjectCreationThreadID.store(threadID, std::memory_order_relaxed);
}

void* VObject::GetForbiddenObjectCreationThreadID()
{
    return ms_forbiddenObjectCreationThreadID.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// VClass

VClass::VClass(const char* className, VClass* parentRecord, VClassFactory factoryFunction, int versionNumber,
               VClassHook initialize, VClassHook uninitialize, unsigned long size, VClassHolder* holderVariable)
    : orphaned(false),
      name(SString::strdup(className ? className : "")),
      createdCount(0),
      existingCount(0),
      maxSimultaneousCount(0),
      version(versionNumber),
      parent(parentRecord),
      holder(holderVariable),
      factory(factoryFunction),
      initializeHook(initialize),
      uninitializeHook(uninitialize),
      instanceSize(size)
{
    if (holder) holder->store(this, std::memory_order_release);
    ConstructorCommonInitialize();
}

// Registers this record, building the registry first if there is none. With one pending record and
// no orphans, the VClass record enters the new list directly, the pending one is moved in after it
// and this one comes last; the VClass record's count then stands at 2, as it does not count
// itself.
void VClass::ConstructorCommonInitialize()
{
    if (!s_classArray && !ms_bStartUp)
    {
        ms_bStartUp = true;
        s_pPendingClasses = new std::vector<VClass*>();
        VCriticalSection* section = new VCriticalSection();
        // The new section has a count of zero; this takes the one reference that
        // DestroyClassRegistry later gives back.
        section->Retain();
        s_classArrayCritSection = section;
        s_classArray = new std::vector<VClass*>();
        if (!ms_classVClass)
        {
            // Constructed while ms_classVClass is still null, so it is not counted as an instance
            // of itself.
            VClass* vclass = new VClass("VClass", nullptr, nullptr, 1, nullptr, nullptr, sizeof(VClass), nullptr);
            ms_classVClass = vclass;
        }
        for (VClass* pending : *s_pPendingClasses)
        {
            if (std::find(s_classArray->begin(), s_classArray->end(), pending) != s_classArray->end()) continue;
            s_classArray->push_back(pending);
            ms_bClassArrayIsSorted = false;
            // The pending record was constructed before there was a VClass record to count it, so
            // the counting is made up for here.
            ms_classVClass->createdCount.fetch_add(1, std::memory_order_relaxed);
            ms_classVClass->existingCount.fetch_add(1, std::memory_order_relaxed);
        }
        delete s_pPendingClasses;
        s_pPendingClasses = nullptr;
        ms_bStartUp = false;
        // Comes after start-up is over, because the initialise hooks run by it may make further
        // records, which need a finished registry.
        AdoptOrphanedRecords();
    }

    if (s_classArray)
    {
        RegistryLock lock;
        if (std::find(s_classArray->begin(), s_classArray->end(), this) == s_classArray->end())
        {
            s_classArray->push_back(this);
            ms_bClassArrayIsSorted = false;
        }
    }
    else if (s_pPendingClasses)
    {
        if (std::find(s_pPendingClasses->begin(), s_pPendingClasses->end(), this) == s_pPendingClasses->end())
            s_pPendingClasses->push_back(this);
    }

    if (ms_classVClass)
    {
        ms_classVClass->createdCount.fetch_add(1, std::memory_order_relaxed);
        ms_classVClass->existingCount.fetch_add(1, std::memory_order_relaxed);
    }
}

void VClass::AdoptOrphanedRecords()
{
    if (!s_orphanedRecords) return;
    // A copy, because ForgetOrphan edits the list during the loop and deletes it when the last
    // entry goes.
    const std::vector<VClass*> orphans = *s_orphanedRecords;
    std::vector<VClass*> undone;
    for (VClass* orphan : orphans)
    {
        if (orphan == this) continue;
        // The class no longer remembers this record, so it must not return to the registry; it
        // stays on the orphan list. Records without a slot pass this test.
        if (orphan->holder && orphan->holder->load(std::memory_order_acquire) != orphan) continue;
        orphan->orphaned = false; // the registry owns it again
        ForgetOrphan(orphan);
        // Hooks are put off until the loop has listed the adopted records, so a hook can find the
        // other classes by name.
        if (orphan->hookUndone) undone.push_back(orphan);
        RegistryLock lock;
        if (std::find(s_classArray->begin(), s_classArray->end(), orphan) != s_classArray->end()) continue;
        s_classArray->push_back(orphan);
        ms_bClassArrayIsSorted = false;
        if (ms_classVClass)
        {
            ms_classVClass->createdCount.fetch_add(1, std::memory_order_relaxed);
            ms_classVClass->existingCount.fetch_add(1, std::memory_order_relaxed);
        }
    }
    // Oldest first, as they were first made: a hook may lean on an older class.
    for (auto it = undone.rbegin(); it != undone.rend(); ++it)
    {
        VClass* record = *it;
        // With the flag down, ~VClass will again run the uninitialise hook that pairs with the
        // call below.
        record->hookUndone = false;
        if (record->initializeHook) record->initializeHook();
    }
}

void VClass::DidConstructInstance()
{
    createdCount.fetch_add(1, std::memory_order_relaxed);
    existingCount.fetch_add(1, std::memory_order_relaxed);
}

// fetch_sub gives the old value, hence the extra -1: the last of the instances sees 1 and gets 0.
// True tells ~VObject to delete the record, which happens only for an orphaned one; a record owned
// by the registry may drop to zero and rise again.
bool VClass::DidDestroyInstance()
{
    const int32_t left = existingCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    return orphaned && left <= 0;
}

// Takes the record off the VClass count, the orphan list and the registry, empties its slot, and
// only then runs the uninitialise hook, so the hook no longer finds this record by name or slot.
// Whatever the hook throws leaves as a VException, which callers must expect from a delete.
VClass::~VClass() noexcept(false)
{
    if (ms_classVClass)
    {
        const int32_t left = ms_classVClass->existingCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 1 && this != ms_classVClass)
        {
            VClass* vclass = ms_classVClass;
            // Cleared before the delete so that the nested destructor skips this counting block.
            ms_classVClass = nullptr;
            if (s_classArray) std::erase(*s_classArray, vclass);
            delete vclass;
        }
    }
    if (this == ms_classVClass) ms_classVClass = nullptr;
    // Without this the next registry would adopt a pointer to freed memory.
    ForgetOrphan(this);

    char message[256];
    // Built now because the name is freed before the hook runs, and the catch-all handler below
    // still needs it.
    if (name) std::snprintf(message, sizeof message, "~VClass: %s", name);
    else std::snprintf(message, sizeof message, "~VClass: %s", "<unknown>\n");

    // A record that dies outside registry tear-down must not stay listed.
    if (s_classArray)
    {
        RegistryLock lock;
        std::erase(*s_classArray, this);
    }

    delete[] name;
    name = nullptr;
    if (holder && holder->load(std::memory_order_acquire)) holder->store(nullptr, std::memory_order_release);
    holder = nullptr;

    // hookUndone means DestroyClassRegistry has already run this hook, and it must not run twice
    // for one initialisation.
    if (uninitializeHook && !hookUndone)
    {
        try
        {
            uninitializeHook();
        }
        catch (const VException& e)
        {
            throw VException(e);
        }
        catch (...)
        {
            throw VException(0, nullptr, message, -1);
        }
    }
}

VObjectRef<VObject> VClass::NewInstance() const
{
    // A record without a factory gives an empty reference, as does an abstract class through the
    // factory it supplies.
    if (!factory) return {};
    return factory();
}

// A class counts as a subclass of itself. A null argument gives false, because the walk stops at
// the null parent before comparing it.
bool VClass::IsSubClassOfClass(const VClass* other) const
{
    for (const VClass* c = this; c; c = c->parent)
        if (c == other) return true;
    return false;
}

void VClass::SubClassesArray(std::vector<VClass*>& out) const
{
    RegistryLock lock;
    out.clear();
    if (!s_classArray) return;
    for (VClass* c : *s_classArray)
        if (c->IsSubClassOfClass(this)) out.push_back(c);
}

VClass* VClass::TheClass() { return ms_classVClass; }

// Sorts only if something was appended since the last sort, then searches by halves. The sort is
// stable, so among records of equal name the one that stood first in the list is found.
VClass* VClass::ClassForClassName(const char* wanted)
{
    if (!wanted || !s_classArray) return nullptr;
    RegistryLock lock;
    if (!ms_bClassArrayIsSorted)
    {
        std::stable_sort(s_classArray->begin(), s_classArray->end(), NameLess);
        ms_bClassArrayIsSorted = true;
    }
    // Finds the first name not less than the wanted one, which may be a different, later name; the
    // comparison after it settles that.
    auto it = std::lower_bound(s_classArray->begin(), s_classArray->end(), wanted,
                               [](const VClass* c, const char* n) { return std::strcmp(c->name, n) < 0; });
    if (it != s_classArray->end() && std::strcmp((*it)->name, wanted) == 0) return *it;
    return nullptr;
}

void VClass::SortClassArray()
{
    if (!s_classArray) return;
    RegistryLock lock;
    std::stable_sort(s_classArray->begin(), s_classArray->end(), NameLess);
    ms_bClassArrayIsSorted = true;
}

void VClass::AllClassesArray(std::vector<VClass*>& out)
{
    out.clear();
    if (!s_classArray) return;
    RegistryLock lock;
    if (s_classArray) out.assign(s_classArray->begin(), s_classArray->end());
}

size_t VClass::ClassesCount() { return s_classArray ? s_classArray->size() : 0; }

// Out-of-range indexes give null. An index holds only for the current order, which a lookup by
// name can change by sorting.
VClass* VClass::ClassAtIndex(int i)
{
    if (!s_classArray || i < 0 || static_cast<size_t>(i) >= s_classArray->size()) return nullptr;
    return (*s_classArray)[static_cast<size_t>(i)];
}

namespace {
// Instances are made on several threads at once (each builds its editor's
// controls). Recursive: a singleton's constructor may ask for another. In the
// module's own storage and never destroyed: a late caller at exit still finds
// it, and an unloaded plug-in leaves no heap block behind.
std::recursive_mutex& SingletonMutex()
{
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    static std::recursive_mutex* mutex = new (storage) std::recursive_mutex;
    return *mutex;
}
} // namespace

// Makes the instance on first request and returns a borrowed pointer; the map's reference keeps
// the object alive until DestroySingletons. The factory runs with the mutex held, so two threads
// cannot make two instances.
VObject* VClass::Singleton(VClass* cls)
{
    if (!cls) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(SingletonMutex());
    if (!ms_singletonMap) ms_singletonMap = new std::map<VClass*, VObjectRef<VObject>>();
    auto it = ms_singletonMap->find(cls);
    if (it != ms_singletonMap->end()) return it->second.get();
    VObjectRef<VObject> instance = cls->NewInstance();
    // Nothing is stored for an empty result, so a later call tries the factory again.
    if (!instance) return nullptr;
    VObject* result = instance.get();
    ms_singletonMap->emplace(cls, std::move(instance));
    return result;
}

void VClass::DestroySingletons()
{
    std::map<VClass*, VObjectRef<VObject>>* map = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(SingletonMutex());
        map = ms_singletonMap;
        ms_singletonMap = nullptr;
    }
    // Outside the lock: a destructor may ask for a singleton again.
    delete map;
}

// A repeated name replaces its earlier class. The table does not own the records and lives until
// DestroyClassRegistry.
bool VClass::AddClassSubstitution(const char* substituteName, VClass* cls)
{
    if (!s_classSubstitution) s_classSubstitution = new std::map<std::string, VClass*>();
    (*s_classSubstitution)[substituteName ? substituteName : ""] = cls;
    return true;
}

// Prints the classes in name order while holding the registry's lock, which the sort and
// SubClassesArray enter again.
void VClass::DumpClassDetails(bool onlyLiveClasses, bool compactFormat)
{
    if (!s_classArray) return;
    RegistryLock lock;
    SortClassArray();

    if (compactFormat)
    {
        VLog::Divider();
        VLog::Trace("%s", "  Num , Classname                        , Create , Exist  , MaxSim , Size   , SubCr  , SubCls  \n");
    }
    else
    {
        VLog::Trace("%s", "\n");
        VLog::Trace("%zu classes\n", s_classArray->size());
        VLog::Trace("%s", "\n");
    }
    const char* border = "+-----+----------------------------------+--------+--------+--------+--------+--------+--------+\n";
    if (!compactFormat)
    {
        VLog::Trace("%s", border);
        VLog::Trace("%s", "| Num | Classname                        | Create | Exist  | MaxSim | Size   | SubCr  | SubCls |\n");
        VLog::Trace("%s", border);
    }

    int totalCreated = 0;
    int totalExisting = 0;
    std::vector<VClass*> subclasses;
    // Copy: SubClassesArray may not reorder, but rows must follow one snapshot.
    const std::vector<VClass*> rows = *s_classArray;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        VClass* c = rows[i];
        // Totals are added before the filter, so they also cover classes that onlyLiveClasses
        // hides. Row numbers are positions in the full list, so a filtered table has gaps in them.
        totalCreated += c->CreatedCount();
        totalExisting += c->ExistingCount();
        if (onlyLiveClasses && c->ExistingCount() <= 0) continue;
        c->SubClassesArray(subclasses);
        int subCreated = 0;
        // The list includes the class itself: a class with 3 objects created and one subclass with
        // 5 shows 8 under SubCr and 2 under SubCls.
        for (VClass* s : subclasses) subCreated += s->CreatedCount();
        if (compactFormat)
            VLog::Trace("  %03zu , %32s , %6d , %6d , %6d , %6li , %6d , %6d  \n", i, c->name, c->CreatedCount(),
                        c->ExistingCount(), c->maxSimultaneousCount, static_cast<long>(c->instanceSize), subCreated,
                        static_cast<int>(subclasses.size()));
        else
            VLog::Trace("| %03d | %32s | %6d | %6d | %6d | %6li | %6d | %6d |\n", static_cast<int>(i), c->name,
                        c->CreatedCount(), c->ExistingCount(), c->maxSimultaneousCount,
                        static_cast<long>(c->instanceSize), subCreated, static_cast<int>(subclasses.size()));
    }
    if (!compactFormat)
    {
        VLog::Trace("%s", border);
        VLog::Trace("Total created: %6d  existing: %6d  size: VObject: %3li\n", totalCreated, totalExisting,
                    static_cast<long>(sizeof(VObject)));
    }
}

// Sorts the records into those to delete, those kept for the next registry and survivors that
// still have instances, then dismantles the registry. Returns false when there was none. VObject's
// record, if without instances, is left for UninitializeVObject.
bool VClass::DestroyClassRegistry()
{
    if (!s_classArray) return false;
    std::vector<VClass*> survivors;
    {
        RegistryLock lock;
        // Goes first, so that objects held only as singletons do not make their classes look alive
        // below.
        DestroySingletons();
        VClass* sectionClass = VCriticalSection::ms_theClass.load(std::memory_order_acquire);
        VClass* objectClass = VObject::ms_theClass.load(std::memory_order_acquire);
        VClass* vclassRecord = ms_classVClass;

        // Decide first, destroy afterwards: a record that stays alive must keep
        // every record on its parent chain alive with it.
        std::vector<VClass*> kept;     // stay, and the next registry adopts them
        std::vector<VClass*> toDelete; // in the order they were decided
        const std::vector<VClass*> snapshot = *s_classArray;
        for (size_t i = snapshot.size(); i-- > 0;)
        {
            VClass* r = snapshot[i];
            if (r == vclassRecord) continue;
            if (!r->holder)
            {
                kept.push_back(r); // template records, remembered by their instantiation
                continue;
            }
            if (!r->holder->load(std::memory_order_acquire))
            {
                kept.push_back(r);
                continue;
            }
            if (r->ExistingCount() > 0)
            {
                // The single remaining instance is the registry's own lock, still held here. Its
                // record becomes a survivor without its hook being run, and normally dies when the
                // section is released further down.
                if (r == sectionClass && r->ExistingCount() == 1)
                {
                    survivors.push_back(r);
                    continue;
                }
                if (r->uninitializeHook)
                {
                    // The hook may let go of instances the class itself holds, which is why the
                    // count is read again afterwards. The flag stops ~VClass from running it a
                    // second time.
                    r->uninitializeHook();
                    r->hookUndone = true;
                }
                if (r->ExistingCount() > 0)
                {
                    survivors.push_back(r);
                    continue;
                }
            }
            else if (r == objectClass)
            {
                continue; // goes last, in UninitializeVObject
            }
            toDelete.push_back(r);
        }

        auto isIn = [](const std::vector<VClass*>& list, const VClass* r) {
            return std::find(list.begin(), list.end(), r) != list.end();
        };
        std::vector<VClass*> alive = kept;
        alive.insert(alive.end(), survivors.begin(), survivors.end());
        // Indexed because alive grows inside the loop. Say C derives from B and B from A, and only
        // C has an instance: C is a survivor, while A and B move from toDelete to kept, so C's
        // parent pointers stay valid.
        for (size_t i = 0; i < alive.size(); ++i)
        {
            for (VClass* p = alive[i]->parent; p; p = p->parent)
            {
                if (isIn(toDelete, p))
                {
                    std::erase(toDelete, p);
                    kept.push_back(p);
                    alive.push_back(p);
                }
                else if (isIn(survivors, p) && !isIn(kept, p))
                {
                    kept.push_back(p); // an ancestor must not die with its last instance
                }
            }
        }

        for (VClass* r : toDelete)
        {
            r->holder->store(nullptr, std::memory_order_release);
            r->holder = nullptr;
            delete r;
        }
        // Made only after the deletions, because each ~VClass calls ForgetOrphan, which would
        // delete a list that is still empty.
        if (!s_orphanedRecords && (!kept.empty() || !survivors.empty())) s_orphanedRecords = new std::vector<VClass*>();
        for (VClass* r : survivors)
        {
            // Only a survivor that is nobody's needed ancestor may die with its last instance. One
            // that is also in kept is added by the loop below instead, so it is listed once.
            r->orphaned = !isIn(kept, r);
            if (r->orphaned) s_orphanedRecords->push_back(r);
        }
        for (VClass* r : kept) s_orphanedRecords->push_back(r);
    }

    std::vector<VClass*>* array = s_classArray;
    VCriticalSection* section = s_classArrayCritSection;
    s_classArray = nullptr;
    s_classArrayCritSection = nullptr;
    delete array;
    // Must follow the end of the locked block, whose guard still had to leave this section. If
    // this is the last reference, ~VObject also deletes the orphaned section record, which can
    // empty the orphan list and so let UninitializeVObject delete VObject's record.
    if (section) section->Release();
    delete s_classSubstitution;
    s_classSubstitution = nullptr;
    // May already be null, since ~VClass deletes the VClass record itself when its count falls to
    // one.
    if (ms_classVClass)
    {
        VClass* vclass = ms_classVClass;
        ms_classVClass = nullptr;
        delete vclass;
    }
    ms_bClassArrayIsSorted = false;
    return true;
}

// ---------------------------------------------------------------------------
// Lazy records

VClass* VClass::MakeClassRecord(VClassHolder& slot, const char* className, VClass* (*parentOf)(),
                                VClassFactory factoryFunction, VClassHook initialize, VClassHook uninitialize,
                                unsigned long size)
{
    // Recursive, because parentOf usually comes back here for the parent's record.
    std::lock_guard<std::recursive_mutex> guard(ClassRecordCreationMutex());
    if (VClass* c = slot.load(std::memory_order_acquire)) return c;
    VClass* parentRecord = parentOf ? parentOf() : nullptr;
    if (VClass* c = slot.load(std::memory_order_acquire)) return c; // made while making the parent
    VClass* record = new VClass(className, parentRecord, factoryFunction, 1, initialize, uninitialize, size, &slot);
    // Runs after the constructor has filled the slot, so a hook that calls the class's own
    // TheClass() gets this record and does not make another.
    if (record->initializeHook) record->initializeHook();
    return record;
}

// Several slots can share one record, matched by name; an adopted record keeps its own factory and
// parent, and the ones passed here go unused.
VClass* VClass::MakeTemplateClassRecord(VClassHolder& slot, const char* className, VClass* (*parentOf)(),
                                        VClassFactory factoryFunction)
{
    std::lock_guard<std::recursive_mutex> guard(ClassRecordCreationMutex());
    if (VClass* c = slot.load(std::memory_order_acquire)) return c;
    VClass* parentRecord = parentOf ? parentOf() : nullptr;
    if (VClass* existing = ClassForClassName(className))
    {
        slot.store(existing, std::memory_order_release);
        return existing;
    }
    // The record gets no holder, so its death would not clear the slots that point to it.
    // DestroyClassRegistry therefore keeps records without a holder and does not delete them.
    VClass* record = new VClass(className, parentRecord, factoryFunction, 1, nullptr, nullptr, 0, nullptr);
    slot.store(record, std::memory_order_release);
    return record;
}

} // namespace VFoundation
