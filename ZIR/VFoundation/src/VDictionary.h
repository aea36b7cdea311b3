#pragma once
// A counted map from key objects to objects, ordered by the keys' contents.
// Dictionaries have no class record of their own: they report VObject's.

#include "VObject.h"

#include <map>

namespace VFoundation {

template <class K, class V>
class VDictionary : public VCopyableObject
{
public:
    // Orders by the keys' contents; an empty key comes before every other.
    struct KeyLess
    {
        bool operator()(const VObjectRef<K>& a, const VObjectRef<K>& b) const
        {
            if (!a || !b)
                return !a && b;
            return *a < *b;
        }
    };
    using Entries = std::map<VObjectRef<K>, VObjectRef<V>, KeyLess>;

    VDictionary() : VCopyableObject(VObject::TheClass()) {}
    VDictionary(const VDictionary& other) : VCopyableObject(VObject::TheClass()), entries(other.entries) {}
    VDictionary& operator=(const VDictionary& other)
    {
        if (this != &other)
            entries = other.entries;
        return *this;
    }
    ~VDictionary() override = default;

    void Serialize(SerializationNode&, ESerializationMode) override {}

    // Adds the entry unless an equal key is present; then nothing changes.
    void SetObjectForKey(VObjectRef<K> key, VObjectRef<V> object)
    {
        entries.try_emplace(std::move(key), std::move(object));
    }

    // Adds copies of the source's keys and objects; keys already present keep
    // their objects.
    void DeepCopyContents(const VDictionary& source)
    {
        for (const auto& [key, object] : source.entries)
        {
            VObjectRef<K> keyCopy = key ? VObjectRefCast<K>(key->Copy()) : VObjectRef<K>();
            VObjectRef<V> objectCopy = object ? VObjectRefCast<V>(object->Copy()) : VObjectRef<V>();
            SetObjectForKey(std::move(keyCopy), std::move(objectCopy));
        }
    }

    // A new dictionary sharing this one's keys and objects.
    VObjectRef<VObject> Copy() const override
    {
        return VObjectRefCast<VObject>(MakeRef<VDictionary>(*this));
    }

    Entries entries;
};

} // namespace VFoundation
