#pragma once

// The object model: counted objects, their class records and the registry that
// creates objects by class name, counted references and checked casts.

#include "ISerializable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace VFoundation {

class VObject;
class VClass;
class VCriticalSection;
template <class T, class TPtr = T*> class VObjectRef;

using VClassFactory = VObjectRef<VObject> (*)();
using VClassHook = void (*)();
// The static slot that remembers a class's record; cleared when the record dies.
using VClassHolder = std::atomic<VClass*>;

// Called by allocating operations of the library before they allocate. A no-op
// in release builds; debug and test builds abort when it is called on the thread
// marked as forbidden (see VObject::SetForbiddenObjectCreationThreadID).
void VObject__CheckIsNotForbiddenThreadID_Release();

class VObject : public ISerializable
{
public:
    explicit VObject(VClass* cls = nullptr);
    // A copy is a new object: it counts in the source's class and starts at 0.
    VObject(const VObject& other);
    ~VObject() override;

    void Retain() const;
    void Release() const;
    int32_t RetainCount() const { return referenceCount.load(std::memory_order_relaxed); }

    const char* ClassName() const;
    VClass* Class() const { return classRecord; }

    // Copies nothing: the target keeps its own record and count.
    VObject& operator=(const VObject&) { return *this; }

    void Serialize(SerializationNode& node, ESerializationMode mode) override;
    virtual bool IsEqual(const VObject& other) const;
    virtual void SerializeToData(SerializationNode& node);
    virtual void SerializeFromData(SerializationNode& node);

    bool IsMemberOfClass(const VClass* cls) const;
    bool IsKindOfClass(const VClass* cls) const;

    static VClass* TheClass();
    static void InitializeVObject();
    static void UninitializeVObject();

    static void SetForbiddenObjectCreationThreadID(void* threadID);
    static void* GetForbiddenObjectCreationThreadID();

    static VClassHolder ms_theClass;

private:
    VClass* classRecord;
    mutable std::atomic<int32_t> referenceCount;

    static std::atomic<void*> ms_forbiddenObjectCreationThreadID;
};

// The abstract base of everything that can copy itself. It has no record of its
// own: it reports VObject's.
class VCopyableObject : public VObject
{
public:
    explicit VCopyableObject(VClass* cls = nullptr) : VObject(cls) {}
    VCopyableObject(const VCopyableObject&) = default;
    VCopyableObject& operator=(const VCopyableObject&) = default;

    virtual VObjectRef<VObject> Copy() const = 0;

    static VClass* TheClass() { return VObject::TheClass(); }
};

class VClass
{
public:
    VClass(const char* name, VClass* parent, VClassFactory factory, int version,
           VClassHook initializeHook, VClassHook uninitializeHook, unsigned long instanceSize,
           VClassHolder* holder);
    // An uninitialise hook's exception leaves as a VException.
    ~VClass() noexcept(false);
    VClass(const VClass&) = delete;
    VClass& operator=(const VClass&) = delete;

    VObjectRef<VObject> NewInstance() const;
    bool IsSubClassOfClass(const VClass* other) const;
    void SubClassesArray(std::vector<VClass*>& out) const;

    const char* Name() const { return name; }
    VClass* Parent() const { return parent; }
    int Version() const { return version; }
    int32_t CreatedCount() const { return createdCount.load(std::memory_order_relaxed); }
    int32_t ExistingCount() const { return existingCount.load(std::memory_order_relaxed); }
    int32_t MaxSimultaneousCount() const { return maxSimultaneousCount; }
    unsigned long InstanceSize() const { return instanceSize; }
    bool IsOrphaned() const { return orphaned; }
    VClassHolder* Holder() const { return holder; }
    bool HasFactory() const { return factory != nullptr; }
    // Null when the class has none.
    VClassHook UninitializeHook() const { return uninitializeHook; }

    static VClass* TheClass();
    static VClass* ClassForClassName(const char* name);
    static void SortClassArray();
    static size_t ClassesCount();
    static VClass* ClassAtIndex(int i);
    // Every record in registry order, copied under the registry's lock.
    static void AllClassesArray(std::vector<VClass*>& out);
    static VObject* Singleton(VClass* cls);
    static void DestroySingletons();
    static bool AddClassSubstitution(const char* name, VClass* cls);
    static void DumpClassDetails(bool onlyLiveClasses, bool compactFormat);
    static bool DestroyClassRegistry();

    // The lazy TheClass() of every class: makes the record once, even when two
    // threads ask first at the same time. `parentOf` makes the parent first.
    static VClass* MakeClassRecord(VClassHolder& holder, const char* name, VClass* (*parentOf)(),
                                   VClassFactory factory, VClassHook initializeHook,
                                   VClassHook uninitializeHook, unsigned long instanceSize);
    // The record of a template instantiation: adopts a registered record of the
    // same name, otherwise makes one without holder and with instance size 0.
    static VClass* MakeTemplateClassRecord(VClassHolder& slot, const char* name, VClass* (*parentOf)(),
                                           VClassFactory factory);

private:
    friend class VObject;
    void ConstructorCommonInitialize();
    void AdoptOrphanedRecords();
    void DidConstructInstance();
    // Returns true when the record must be destroyed now (orphaned, last instance).
    bool DidDestroyInstance();

    bool orphaned;
    // The uninitialise hook ran while instances outlived the registry: the
    // next registry that adopts the record runs its initialise hook again.
    bool hookUndone = false;
    char* name;
    std::atomic<int32_t> createdCount;
    std::atomic<int32_t> existingCount;
    int32_t maxSimultaneousCount;
    int32_t version;
    VClass* parent;
    VClassHolder* holder;
    VClassFactory factory;
    VClassHook initializeHook;
    VClassHook uninitializeHook;
    unsigned long instanceSize;

    static VClass* ms_classVClass;
    static bool ms_bClassArrayIsSorted;
    static bool ms_bStartUp;
};

// ---------------------------------------------------------------------------
// Counted references

template <class T, class TPtr>
class VObjectRef
{
public:
    using element_type = T;

    VObjectRef() noexcept : ptr(nullptr) {}
    VObjectRef(std::nullptr_t) noexcept : ptr(nullptr) {}
    VObjectRef(T* p) : ptr(p) { RetainPtr(ptr); }
    VObjectRef(const VObjectRef& other) : ptr(other.ptr) { RetainPtr(ptr); }
    VObjectRef(VObjectRef&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    // Implicit up-conversion between references of related classes.
    template <class U, class UPtr, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    VObjectRef(const VObjectRef<U, UPtr>& other) : ptr(other.get()) { RetainPtr(ptr); }
    template <class U, class UPtr, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    VObjectRef(VObjectRef<U, UPtr>&& other) noexcept : ptr(other.Detach()) {}
    ~VObjectRef() { ReleasePtr(ptr); }

    VObjectRef& operator=(const VObjectRef& other)
    {
        if (ptr != other.ptr)
        {
            T* old = ptr;
            ptr = other.ptr;
            RetainPtr(ptr); // before the release: the new object may live only through the old one
            ReleasePtr(old);
        }
        return *this;
    }
    VObjectRef& operator=(VObjectRef&& other) noexcept
    {
        if (this != &other)
        {
            T* old = ptr;
            ptr = other.ptr;
            other.ptr = nullptr;
            ReleasePtr(old); // also right when both held the same object: one count goes
        }
        return *this;
    }
    VObjectRef& operator=(std::nullptr_t) { reset(); return *this; }

    void reset()
    {
        T* old = ptr;
        ptr = nullptr;
        ReleasePtr(old);
    }
    void Release() { reset(); }

    T* get() const noexcept { return ptr; }
    T* Get() const noexcept { return ptr; }
    T* operator->() const noexcept { return ptr; }
    T& operator*() const noexcept { return *ptr; }
    explicit operator bool() const noexcept { return ptr != nullptr; }
    bool IsEmpty() const noexcept { return ptr == nullptr; }

    // Gives up the pointer without releasing it.
    T* Detach() noexcept
    {
        T* p = ptr;
        ptr = nullptr;
        return p;
    }
    // Takes over a pointer whose count is already owned by the caller.
    static VObjectRef Adopt(T* p) noexcept
    {
        VObjectRef r;
        r.ptr = p;
        return r;
    }

    template <class U, class UPtr>
    bool operator==(const VObjectRef<U, UPtr>& other) const noexcept
    {
        return static_cast<const void*>(AsObject(ptr)) == static_cast<const void*>(other.AsObjectPtr());
    }
    bool operator==(std::nullptr_t) const noexcept { return ptr == nullptr; }

    const VObject* AsObjectPtr() const noexcept { return AsObject(ptr); }

private:
    static const VObject* AsObject(const T* p) noexcept { return p ? static_cast<const VObject*>(p) : nullptr; }
    static void RetainPtr(T* p)
    {
        if (p) static_cast<const VObject*>(p)->Retain();
    }
    static void ReleasePtr(T* p)
    {
        if (p) static_cast<const VObject*>(p)->Release();
    }

    T* ptr;
};

template <class T, class... Args>
VObjectRef<T> MakeRef(Args&&... arguments)
{
    return VObjectRef<T>(new T(std::forward<Args>(arguments)...));
}

template <class To, class From, class FromPtr>
VObjectRef<To> VObjectRefCast(const VObjectRef<From, FromPtr>& source)
{
    From* p = source.get();
    if (!p) return VObjectRef<To>();
    VClass* toClass = To::TheClass();
    VClass* fromClass = From::TheClass();
    if constexpr (std::is_convertible_v<From*, To*>)
    {
        if (fromClass && fromClass->IsSubClassOfClass(toClass)) return VObjectRef<To>(static_cast<To*>(p));
    }
    const VObject* object = static_cast<const VObject*>(p);
    VClass* own = object->Class();
    if (own && toClass && own->IsSubClassOfClass(toClass))
    {
        if constexpr (std::is_base_of_v<From, To>)
            return VObjectRef<To>(static_cast<To*>(p));
        else if constexpr (std::is_convertible_v<From*, To*>)
            return VObjectRef<To>(static_cast<To*>(p));
        else
            return VObjectRef<To>(dynamic_cast<To*>(p));
    }
    return VObjectRef<To>();
}

// ---------------------------------------------------------------------------
// Class-record conventions
//
// In the public part of a class body:      V_DECLARE_CLASS(X)
// In the .cpp, inside the class's namespace: V_IMPLEMENT_CLASS(X, Parent)
// Variants: _NAMED (record name differs from the C++ name), ABSTRACT (factory
// gives an empty reference), _WITH_HOOKS (the class defines InitializeClass and
// UninitializeClass itself).

#define V_DECLARE_CLASS(X)                                                                   \
    static ::VFoundation::VClassHolder ms_theClass;                                          \
    static ::VFoundation::VClass* TheClass();                                                \
    static ::VFoundation::VObjectRef<::VFoundation::VObject> New();                          \
    static ::VFoundation::VObjectRef<X> NewTyped();                                          \
    static void InitializeClass();                                                           \
    static void UninitializeClass();

#define V_IMPLEMENT_CLASS_RECORD(X, Parent, NameText)                                        \
    ::VFoundation::VClassHolder X::ms_theClass{nullptr};                                     \
    ::VFoundation::VClass* X::TheClass()                                                     \
    {                                                                                        \
        if (::VFoundation::VClass* c = ms_theClass.load(std::memory_order_acquire)) return c; \
        return ::VFoundation::VClass::MakeClassRecord(ms_theClass, NameText, &Parent::TheClass, \
                                                      &X::New, &X::InitializeClass,          \
                                                      &X::UninitializeClass, sizeof(X));     \
    }                                                                                        \
    ::VFoundation::VObjectRef<X> X::NewTyped()                                               \
    {                                                                                        \
        return ::VFoundation::VObjectRefCast<X>(X::New());                                   \
    }

#define V_IMPLEMENT_CLASS_FACTORY(X)                                                         \
    ::VFoundation::VObjectRef<::VFoundation::VObject> X::New()                               \
    {                                                                                        \
        return ::VFoundation::VObjectRefCast<::VFoundation::VObject>(::VFoundation::MakeRef<X>()); \
    }

#define V_IMPLEMENT_CLASS_NO_FACTORY(X)                                                      \
    ::VFoundation::VObjectRef<::VFoundation::VObject> X::New() { return {}; }

#define V_IMPLEMENT_CLASS_EMPTY_HOOKS(X)                                                     \
    void X::InitializeClass() {}                                                             \
    void X::UninitializeClass() {}

#define V_IMPLEMENT_CLASS_NAMED(X, Parent, NameText)                                         \
    V_IMPLEMENT_CLASS_RECORD(X, Parent, NameText)                                            \
    V_IMPLEMENT_CLASS_FACTORY(X)                                                             \
    V_IMPLEMENT_CLASS_EMPTY_HOOKS(X)

#define V_IMPLEMENT_CLASS(X, Parent) V_IMPLEMENT_CLASS_NAMED(X, Parent, #X)

#define V_IMPLEMENT_CLASS_WITH_HOOKS(X, Parent)                                              \
    V_IMPLEMENT_CLASS_RECORD(X, Parent, #X)                                                  \
    V_IMPLEMENT_CLASS_FACTORY(X)

#define V_IMPLEMENT_ABSTRACT_CLASS(X, Parent)                                                \
    V_IMPLEMENT_CLASS_RECORD(X, Parent, #X)                                                  \
    V_IMPLEMENT_CLASS_NO_FACTORY(X)                                                          \
    V_IMPLEMENT_CLASS_EMPTY_HOOKS(X)

} // namespace VFoundation
