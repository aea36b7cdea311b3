/*
 * Keeps counted references in a vector and reports a failed allocation in the add and insert
 * methods as false instead of throwing. A slot may hold an empty reference: adding, sorting and
 * copying carry it along, while storing skips it. AddObject tests the element's class at run time
 * and is the way restored objects come in; the typed methods leave that test to the compiler. Copy
 * shares the elements with the new array, whereas DeepCopy asks each element for a copy. Nothing
 * here locks, so callers must keep changes and reads of one array from overlapping.
 */
#pragma once

// Typed arrays of counted references. Each instantiation is a class of its own,
// named "VObjectArray_" + the element class name, so arrays can be made by name
// and stored in files like any other object.

#include "VObject.h"
#include "SerializationNode.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace VFoundation {

// Knows nothing of the element type; each instantiation names it as parent when its class record
// is made in TheClass.
class VObjectArrayBase : public VCopyableObject
{
public:
    V_DECLARE_CLASS(VObjectArrayBase)

    explicit VObjectArrayBase(VClass* cls = nullptr) : VCopyableObject(cls ? cls : VObjectArrayBase::TheClass()) {}
    VObjectArrayBase(const VObjectArrayBase&) = default;
    VObjectArrayBase& operator=(const VObjectArrayBase&) = default;
};

template <class T>
class VObjectArrayTmpl : public VObjectArrayBase
{
public:
    using Ref = VObjectRef<T>;
    using ComparisonFn = bool (*)(const T*, const T*);

    // The capacity is only a hint, since later adds grow the vector anyway. A derived class passes
    // its own record in cls; with null the object gets this instantiation's record.
    explicit VObjectArrayTmpl(uint64_t initialCapacity = 0, VClass* cls = nullptr)
        : VObjectArrayBase(cls ? cls : TheClass())
    {
        try
        {
            objects.reserve(static_cast<size_t>(initialCapacity));
        }
        catch (const std::exception&)
        {
            // starts empty with nothing reserved
        }
    }

    VObjectArrayTmpl(const VObjectArrayTmpl& other) : VObjectArrayBase(other)
    {
        try
        {
            // Saves regrowth during AddObjects. If it fails the copy can still go on, because
            // push_back allocates for itself.
            objects.reserve(other.objects.size());
        }
        catch (const std::exception&)
        {
        }
        AddObjects(other);
    }

    VObjectArrayTmpl& operator=(const VObjectArrayTmpl& other)
    {
        // Without this test, assigning an array to itself would empty the source before it is
        // read.
        if (this != &other)
        {
            RemoveAllObjects();
            AddObjects(other);
        }
        return *this;
    }

    ~VObjectArrayTmpl() override { RemoveAllObjects(); }

    static VClassHolder ms_theClass;

    static VClass* TheClass()
    {
        // Once the holder is filled, calls end here and the name is not built again.
        if (VClass* c = ms_theClass.load(std::memory_order_acquire)) return c;
        VClass* element = T::TheClass();
        // With an element class named "VString" this gives "VObjectArray_VString". The element's
        // record is fetched first because its name is part of this one.
        const std::string name = std::string("VObjectArray_") + (element && element->Name() ? element->Name() : "");
        return VClass::MakeTemplateClassRecord(ms_theClass, name.c_str(), &VObjectArrayBase::TheClass, &New);
    }

    static VObjectRef<VObject> New() { return VObjectRefCast<VObject>(MakeRef<VObjectArrayTmpl>(0)); }
    static VObjectRef<VObjectArrayTmpl> NewTyped() { return MakeRef<VObjectArrayTmpl>(0); }

    // --- accessors
    uint64_t Count() const { return objects.size(); }
    uint64_t GetCount() const { return objects.size(); }
    bool IsEmpty() const { return objects.empty(); }
    uint64_t Capacity() const { return objects.capacity(); }
    // Here and in operator[], i must be below Count(); nothing checks it. ObjectPtrAtIndex does
    // check and returns null when out of range, which looks the same as an empty slot.
    const Ref& ObjectAtIndex(uint64_t i) const { return objects[static_cast<size_t>(i)]; }
    const Ref& operator[](uint64_t i) const { return objects[static_cast<size_t>(i)]; }
    T* ObjectPtrAtIndex(uint64_t i) const { return i < objects.size() ? objects[static_cast<size_t>(i)].get() : nullptr; }
    auto begin() const { return objects.begin(); }
    auto end() const { return objects.end(); }

    // Releases the slots from the last to the first; the capacity stays.
    void RemoveAllObjects()
    {
        while (!objects.empty()) objects.pop_back();
    }

    // An empty reference is accepted and takes up a slot. False means either an object of the
    // wrong class or a failed allocation, and the array is unchanged in both cases.
    bool AddObject(const VObjectRef<VObject>& object)
    {
        if (object && !object->IsKindOfClass(T::TheClass())) return false;
        try
        {
            objects.push_back(VObjectRefCast<T>(object));
        }
        catch (const std::exception&)
        {
            return false;
        }
        return true;
    }

    // Typed append: no kind check needed, the compiler has made it.
    bool AddObjectTyped(const Ref& object)
    {
        try
        {
            objects.push_back(object);
        }
        catch (const std::exception&)
        {
            return false;
        }
        return true;
    }

    // Stops at the first failed allocation and keeps what was appended so far, so false can mean
    // that a leading part of other is already in.
    bool AddObjects(const VObjectArrayTmpl& other)
    {
        const size_t n = other.objects.size(); // fixed up front: appending an array to itself doubles it
        for (size_t i = 0; i < n; ++i)
        {
            try
            {
                // Read by index, not through an iterator: when other is this array, push_back may
                // move the storage being read.
                objects.push_back(other.objects[i]);
            }
            catch (const std::exception&)
            {
                return false;
            }
        }
        return true;
    }

    // Compares addresses, not contents, and removes the first match only: taking a out of [a, b,
    // a] leaves [b, a]. Empty slots can't be removed this way, as null is refused; use
    // RemoveObjectAtIndex for them.
    bool RemoveObject(const T* object)
    {
        if (!object) return false;
        for (auto it = objects.begin(); it != objects.end(); ++it)
        {
            if (it->get() == object)
            {
                Ref held = std::move(*it); // released after the slots have moved down
                objects.erase(it);
                return true;
            }
        }
        return false;
    }

    bool RemoveObjectAtIndex(uint64_t index)
    {
        if (index >= objects.size()) return false;
        // If this was the last reference, the element's destructor runs when held goes out of
        // scope, after erase has finished and the array is one shorter.
        Ref held = std::move(objects[static_cast<size_t>(index)]);
        objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }

    bool ReplaceObjectAtIndexTyped(const Ref& object, uint64_t index)
    {
        if (index >= objects.size()) return false;
        objects[static_cast<size_t>(index)] = object;
        return true;
    }

    bool InsertObjectAtIndexTyped(const Ref& object, uint64_t index)
    {
        // Unlike replacing, inserting allows index == size, which appends: with three elements, 3
        // is accepted and 4 refused.
        if (index > objects.size()) return false;
        try
        {
            objects.insert(objects.begin() + static_cast<std::ptrdiff_t>(index), object);
        }
        catch (const std::exception&)
        {
            return false;
        }
        return true;
    }

    // Shallow: the new array has its own slots but refers to the same elements, so a change to an
    // element shows in both.
    VObjectRef<VObject> Copy() const override
    {
        VObjectRef<VObjectArrayTmpl> copy = MakeRef<VObjectArrayTmpl>(0);
        copy->objects = objects;
        return VObjectRefCast<VObject>(copy);
    }

    // Goes one level down. An element that is itself an array is copied through its Copy, so the
    // inner elements stay shared.
    VObjectRef<VObjectArrayTmpl> DeepCopy() const
    {
        VObjectRef<VObjectArrayTmpl> copy = MakeRef<VObjectArrayTmpl>(0);
        copy->DeepCopyContents(*this);
        return copy;
    }

    void DeepCopyContents(const VObjectArrayTmpl& source)
    {
        // Clearing comes next, so copying from itself would otherwise lose the content.
        if (&source == this) return;
        RemoveAllObjects();
        for (const Ref& element : source.objects)
        {
            // Stays empty for an empty element or one that CopyOf cannot copy. It is pushed all
            // the same, so later elements keep their index.
            Ref copied;
            if (element) copied = VObjectRefCast<T>(CopyOf(*element));
            try
            {
                objects.push_back(std::move(copied));
            }
            catch (const std::exception&)
            {
            }
        }
    }

    // less must be a strict ordering (false for equal elements) and must cope with null, because
    // empty slots are passed to it as null pointers. Equal elements may change places.
    void SortWithComparisonFn(ComparisonFn less)
    {
        std::sort(objects.begin(), objects.end(), [less](const Ref& a, const Ref& b) { return less(a.get(), b.get()); });
    }

    // Same demands on less as above, but elements that compare equal keep their relative order.
    void StableSortWithComparisonFn(ComparisonFn less)
    {
        std::stable_sort(objects.begin(), objects.end(),
                         [less](const Ref& a, const Ref& b) { return less(a.get(), b.get()); });
    }

    // Stores one child per non-empty element. The count is that of the children written, not
    // Count(): [a, empty, b] stores two children and 2, and the gap is gone after restoring.
    void SerializeToData(SerializationNode& node) override
    {
        uint64_t written = 0;
        for (const Ref& element : objects)
        {
            if (!element) continue;
            node.SerializeChild("", static_cast<VObject&>(*element), ISerializable::kSerializeStore);
            ++written;
        }
        node.SetAttribute("count", written); // no default: the count is always written
    }

    // Goes by the children present and does not read "count". Restored objects are appended to
    // what the array already holds. Children with an unknown or unsuitable class, or whose object
    // can't be made, are skipped and the rest still load.
    void SerializeFromData(SerializationNode& node) override
    {
        VClass* elementClass = T::TheClass();
        for (size_t i = 0; i < node.GetChildCount(); ++i)
        {
            SerializationNode* child = node.GetChildAtIndex(i);
            if (!child) continue;
            // The record comes from the child's own class name, so an element of a subclass of T
            // is restored as that subclass.
            VClass* record = VClass::ClassForClassName(child->GetClassName().CString());
            // A file must not get a class constructed that this array could never hold.
            if (!record || !record->IsSubClassOfClass(elementClass)) continue;
            VObjectRef<VObject> object = record->NewInstance();
            if (!object) continue;
            object->Serialize(*child, ISerializable::kSerializeRestore);
            AddObject(object);
        }
    }

private:
    static VObjectRef<VObject> CopyOf(const T& element)
    {
        // When T is known to be copyable, Copy is called directly. Otherwise, as with VObject
        // elements, the actual object is asked at run time, and one that isn't copyable gives an
        // empty reference.
        if constexpr (std::is_base_of_v<VCopyableObject, T>)
            return element.Copy();
        else if (auto* copyable = dynamic_cast<const VCopyableObject*>(static_cast<const VObject*>(&element)))
            return copyable->Copy();
        else
            return {};
    }

    std::vector<Ref> objects;
};

// One holder per element type, null until TheClass first fills it.
template <class T>
VClassHolder VObjectArrayTmpl<T>::ms_theClass{nullptr};

using VObjectArray = VObjectArrayTmpl<VObject>;

} // namespace VFoundation
