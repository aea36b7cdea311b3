#pragma once
// A mixin that gives an object a name and keeps one process-wide registry of
// named objects per class. T derives from its object base first and from
// NamedObject<T> second.

#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"

#include <map>

namespace VFoundation {

template <class T>
class NamedObject
{
public:
    // What registering a name twice does; other values leave the entry alone.
    enum NameClashBehaviour : int
    {
        kNameClashReplace = 0,
        // The registered object stays and takes the new one's contents, so every
        // holder of it sees the new values.
        kNameClashCopyContents = 1,
    };

    using Registry = std::map<SString, VObjectRef<T>>;

    NamedObject() = default;
    NamedObject(const NamedObject&) = default;
    NamedObject& operator=(const NamedObject&) = default;
    virtual ~NamedObject() = default;

    // Changes the text of the present name object (seen by all its holders) or
    // makes one. The registry is not touched.
    void SetObjectName(const SString& text)
    {
        if (name)
            static_cast<SString&>(*name) = text;
        else
            name = MakeRef<VString>(text);
    }

    const SString& GetObjectName() const
    {
        if (name)
            return *name;
        return *VString::EmptyString();
    }

    static void RegisterObject(const VObjectRef<T>& object, NameClashBehaviour behaviour)
    {
        if (!object)
            return;
        const SString& objectName = NameOf(object);
        if (objectName.IsEmpty())
            return;
        if (!ms_namedObjects)
            ms_namedObjects = new Registry;
        auto found = ms_namedObjects->find(objectName);
        if (found == ms_namedObjects->end())
        {
            ms_namedObjects->emplace(SString(objectName), object);
            return;
        }
        switch (behaviour)
        {
        case kNameClashReplace:
            if (found->second.get() != object.get())
                found->second = object;
            break;
        case kNameClashCopyContents:
            if (found->second && found->second.get() != object.get())
                *found->second = *object;
            break;
        default:
            break;
        }
    }

    // Removes the entry of the object's name, whichever object it holds.
    static void UnregisterObject(const VObjectRef<T>& object)
    {
        if (!ms_namedObjects || !object)
            return;
        const SString& objectName = NameOf(object);
        if (objectName.IsEmpty())
            return;
        ms_namedObjects->erase(objectName);
    }

    // The registered objects in name order.
    static VObjectArrayTmpl<T> GetAllRegisteredObjects()
    {
        VObjectArrayTmpl<T> all(0);
        if (ms_namedObjects)
            for (const auto& entry : *ms_namedObjects)
                all.AddObjectTyped(entry.second);
        return all;
    }

    // For the element class's uninitialise hook.
    static void DestroyRegistry()
    {
        delete ms_namedObjects;
        ms_namedObjects = nullptr;
    }

    VObjectRef<VString> name;
    static Registry* ms_namedObjects;

private:
    static const SString& NameOf(const VObjectRef<T>& object)
    {
        return static_cast<const NamedObject&>(*object).GetObjectName();
    }
};

template <class T>
typename NamedObject<T>::Registry* NamedObject<T>::ms_namedObjects = nullptr;

} // namespace VFoundation
