/*
 * Lets the variant SValue act as a counted object that can be compared, copied and stored in a
 * serialization tree. The payload and its type live in the SValue base, while the object base
 * carries the class record. SerializeToData writes a type name beside the payload, and
 * SerializeFromData picks its branch by that name, so the two switches have to change together. A
 * process-wide class limits which objects a restore may create.
 */
#include "VValue.h"

#include "SerializationNode.h"
#include "VLog.h"

#include <atomic>
#include <cfloat>
#include <climits>

namespace VFoundation {

V_IMPLEMENT_CLASS(VValue, VObject)

namespace {

// Null means that no limit was set; GetRestorableObjectClass then answers with VObject's class, so
// no class record is needed while statics are initialized.
std::atomic<VClass*> s_restorableObjectClass{nullptr};

} // namespace

VValue::VValue(VClass* cls) : VCopyableObject(cls ? cls : VValue::TheClass()) {}

VValue::VValue(bool value, VClass* cls) : VCopyableObject(cls ? cls : VValue::TheClass()) { SetValueToBool(value); }

VValue::VValue(char value, VClass* cls) : VCopyableObject(cls ? cls : VValue::TheClass()) { SetValueToChar(value); }

VValue::VValue(int value, VClass* cls) : VCopyableObject(cls ? cls : VValue::TheClass()) { SetValueToInt(value); }

VValue::VValue(float value, VClass* cls) : VCopyableObject(cls ? cls : VValue::TheClass()) { SetValueToFloat(value); }

VValue::VValue(double value, VClass* cls) : VCopyableObject(cls ? cls : VValue::TheClass())
{
    SetValueToDouble(value);
}

VValue::VValue(VObject* object, VClass* cls) : VCopyableObject(cls ? cls : VValue::TheClass())
{
    SetValueToObject(object);
}

VValue::VValue(const SValue& value, VClass* cls) : VCopyableObject(cls ? cls : VValue::TheClass())
{
    SValue::operator=(value);
}

// The class record comes from cls and not from other: copying an instance of a derived class this
// way gives a plain VValue unless cls is passed.
VValue::VValue(const VValue& other, VClass* cls)
    : VCopyableObject(cls ? cls : VValue::TheClass())
    , SValue()
{
    SValue::operator=(other);
}

VValue::~VValue() = default;

VValue& VValue::operator=(const SValue& value)
{
    SValue::operator=(value);
    return *this;
}

VValue& VValue::operator=(const VValue& other)
{
    SValue::operator=(other);
    return *this;
}

bool VValue::IsEqual(const VObject& other) const
{
    // The classes must be identical, so a VValue and an instance of a derived class are unequal
    // even when their payloads match.
    if (other.Class() != Class()) return false;
    const VValue* value = dynamic_cast<const VValue*>(&other);
    return value && SValue::operator==(*value);
}

VObjectRef<VObject> VValue::Copy() const
{
    // Creating through the runtime class keeps a derived type. If that yields no VValue, a plain
    // one takes its place, so the payload is still copied. Only the SValue part is assigned; a
    // derived class with fields of its own has to override this.
    VObjectRef<VValue> copy = VObjectRefCast<VValue>(Class()->NewInstance());
    if (!copy) copy = MakeRef<VValue>();
    *copy = static_cast<const SValue&>(*this);
    return VObjectRefCast<VObject>(copy);
}

void VValue::SetRestorableObjectClass(VClass* kind) { s_restorableObjectClass.store(kind); }

VClass* VValue::GetRestorableObjectClass()
{
    // Loaded once, so the test and the result use the same pointer even if another thread stores a
    // new one in between.
    VClass* kind = s_restorableObjectClass.load();
    return kind ? kind : VObject::TheClass();
}

void VValue::SerializeToData(SerializationNode& node)
{
    node.SetAttribute("type", TypeNameForType(GetValueType()));
    switch (GetValueType())
    {
    case kValueBool:
        node.SetAttribute("value", ValueAsBool());
        break;
    case kValueChar:
    case kValueInt:
        // A char shares the integer form; the "type" attribute tells the reader to narrow it back
        // to char.
        node.SetAttribute<int>("value", ValueAsInt(), INT_MAX);
        break;
    case kValueFloat:
        node.SetAttribute<float>("value", ValueAsFloat(), FLT_MAX, 16);
        break;
    case kValueDouble:
        node.SetAttribute<double>("value", ValueAsDouble(), DBL_MAX, 16);
        break;
    case kValueString:
    {
        SString text;
        ValueAsString(text);
        node.SetAttribute("value", text);
        break;
    }
    case kValueObject:
        node.AddChildNode("value", ValueAsMutableObject());
        break;
    default:
        break; // unknown and pvoid store no value
    }
}

void VValue::SerializeFromData(SerializationNode& node)
{
    const ValueType type = TypeForTypeName(node.GetAttributeAsString("type").CString());
    switch (type)
    {
    case kValueBool:
        // Any text that does not equal "true", a missing one included, restores as false.
        SetValueToBool(node.GetAttributeAsString("value") == "true");
        break;
    case kValueChar:
        SetValueToChar(static_cast<char>(node.GetAttribute<int>("value")));
        break;
    case kValueInt:
        SetValueToInt(node.GetAttribute<int>("value"));
        break;
    case kValueFloat:
        SetValueToFloat(node.GetAttribute<float>("value"));
        break;
    case kValueDouble:
        SetValueToDouble(node.GetAttribute<double>("value"));
        break;
    case kValueString:
        SetValueToString(node.GetAttributeAsString("value"));
        break;
    case kValueObject:
    {
        // A payload of another type must not be read as an object.
        if (GetValueType() != kValueObject) SetValueToObject(nullptr);
        // The first child supplies the class name. Without a child or a known class the branch
        // ends early: an object payload held before stays, and a payload of another type has
        // already become a null object.
        SerializationNode* first = node.GetChildAtIndex(0);
        if (!first) break;
        VClass* cls = VClass::ClassForClassName(first->GetClassName().CString());
        if (!cls) break;
        VObjectRef<VObject> object;
        // The local reference keeps the new object alive until the value has been given it. A
        // failed restore leaves the payload as it stood.
        if (node.CreateAndRestoreChildNode("value", object, cls, GetRestorableObjectClass()))
            SetValueToObject(object.get());
        break;
    }
    case kValuePVoid:
        // A stored address means nothing in this process.
        SetValueToVoidPointer(nullptr);
        break;
    default:
        // A type name without a branch above resets the payload to that of a default SValue.
        SValue::operator=(SValue());
        break;
    }
}

} // namespace VFoundation
