#pragma once
// The variant value: one value of one of nine types, with conversions from
// any type to any other, an ordering and an equality.

#include "SString.h"
#include "VString.h"

#include <cstdint>
#include <utility>

namespace VFoundation {

class SValue
{
public:
    enum ValueType : int32_t
    {
        kValueUnknown = 0,
        kValueBool = 1,
        kValueChar = 2,
        kValueInt = 3,
        kValueFloat = 4,
        kValueDouble = 5,
        kValueString = 6,
        kValueObject = 7,
        kValuePVoid = 8,
    };

    SValue() { m_payload.raw = 0; }
    SValue(bool value) : SValue() { SetValueToBool(value); }
    SValue(char value) : SValue() { SetValueToChar(value); }
    SValue(int value) : SValue() { SetValueToInt(value); }
    SValue(float value) : SValue() { SetValueToFloat(value); }
    SValue(double value) : SValue() { SetValueToDouble(value); }
    SValue(const SString& text) : SValue() { SetValueToString(text); }
    // Without this a text literal would become a bool.
    SValue(const char* text) : SValue() { SetValueToString(SString(text)); }
    SValue(VObject* object) : SValue() { SetValueToObject(object); }
    SValue(const SValue& other) : SValue() { *this = other; }
    ~SValue();

    SValue& operator=(const SValue& other);

    void SetValueToBool(bool value);
    void SetValueToChar(char value);
    void SetValueToInt(int value);
    void SetValueToFloat(float value);
    void SetValueToDouble(double value);
    void SetValueToString(const SString& text);
    void SetValueToObject(VObject* object);
    void SetValueToVoidPointer(void* pointer);

    ValueType GetValueType() const { return m_type; }

    bool ValueAsBool() const;
    char ValueAsChar() const;
    int ValueAsInt() const;
    float ValueAsFloat() const;
    double ValueAsDouble() const;
    void ValueAsString(SString& out) const;
    VString ValueAsString() const;
    // The string or object payload (no count taken); null for other types.
    VObject* ValueAsObject() const;
    VObject* ValueAsMutableObject();
    void* ValueAsVoidPointer() const { return m_type == kValuePVoid ? m_payload.pointer : nullptr; }

    // A strict weak order: by type number first, then by value within a type
    // (NaNs after every number), so value-keyed maps stay well defined.
    bool operator<(const SValue& other) const;
    bool operator==(const SValue& other) const;

    static ValueType TypeForTypeName(const char* name);
    static const char* TypeNameForType(ValueType type);

    static const std::pair<ValueType, const char*> ms_typeNameMap[9];

private:
    void DropPayload();

    ValueType m_type = kValueUnknown;
    union Payload
    {
        uint64_t raw;
        bool boolean;
        char character;
        int integer;
        float single;
        double real;
        VString* string;
        VObject* object;
        void* pointer;
    } m_payload;
};

} // namespace VFoundation
