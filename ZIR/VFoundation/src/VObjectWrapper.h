#pragma once
// Carries a plain value inside a counted object, so a value can travel where
// the system expects an object. A wrapper neither stores nor restores anything.

#include "VObject.h"

#include <string>
#include <typeinfo>

namespace VFoundation {

template <class T>
class VObjectWrapper : public VObject
{
public:
    explicit VObjectWrapper(VClass* cls = nullptr) : VObject(cls ? cls : TheClass()), value() {}
    VObjectWrapper(const VObjectWrapper&) = delete;
    VObjectWrapper& operator=(const VObjectWrapper&) = delete;
    ~VObjectWrapper() override = default;

    void Serialize(SerializationNode&, ESerializationMode) override {}
    void SerializeToData(SerializationNode&) override {}
    void SerializeFromData(SerializationNode&) override {}

    static VClassHolder ms_theClass;

    // "VObjectWrapper_" and the platform's type name of T; a registered record
    // of that name is adopted.
    static VClass* TheClass()
    {
        if (VClass* c = ms_theClass.load(std::memory_order_acquire))
            return c;
        const std::string name = std::string("VObjectWrapper_") + typeid(T).name();
        return VClass::MakeTemplateClassRecord(ms_theClass, name.c_str(), &VObject::TheClass, &New);
    }
    static VObjectRef<VObject> New() { return VObjectRefCast<VObject>(MakeRef<VObjectWrapper>()); }
    static VObjectRef<VObjectWrapper> NewTyped() { return VObjectRefCast<VObjectWrapper>(New()); }

    T value;
};

template <class T>
VClassHolder VObjectWrapper<T>::ms_theClass{nullptr};

} // namespace VFoundation
