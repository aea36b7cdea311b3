#pragma once
// The variant value as a counted object: created by class name, copied,
// compared, and stored into a serialization tree as "type" and "value".

#include "SValue.h"
#include "VObject.h"

namespace VFoundation {

class VValue : public VCopyableObject, public SValue
{
public:
    V_DECLARE_CLASS(VValue)

    explicit VValue(VClass* cls = nullptr);
    VValue(bool value, VClass* cls = nullptr);
    VValue(char value, VClass* cls = nullptr);
    VValue(int value, VClass* cls = nullptr);
    VValue(float value, VClass* cls = nullptr);
    VValue(double value, VClass* cls = nullptr);
    VValue(VObject* object, VClass* cls = nullptr);
    VValue(const SValue& value, VClass* cls = nullptr);
    VValue(const VValue& other, VClass* cls = nullptr);
    // A text literal would otherwise become a bool; use an SValue.
    VValue(const char*, VClass* = nullptr) = delete;
    ~VValue() override;

    // The value part only: class record and count stay.
    VValue& operator=(const SValue& value);
    VValue& operator=(const VValue& other);

    bool operator==(const VValue& other) const { return SValue::operator==(other); }

    bool IsEqual(const VObject& other) const override;
    void SerializeToData(SerializationNode& node) override;
    void SerializeFromData(SerializationNode& node) override;
    VObjectRef<VObject> Copy() const override;

    // Restoring an object payload creates the class named in the file only
    // when it is this class or derives from it (default: any object class).
    static void SetRestorableObjectClass(VClass* kind);
    static VClass* GetRestorableObjectClass();
};

} // namespace VFoundation
