#pragma once
// Objects that edits carry in their values: the handlers take them out, so
// that the message going back to its pool keeps nothing alive.

#include "Message.h"
#include "VObject.h"
#include "VValue.h"

namespace MessageObjects {

// The object of value `position`, taken out of the message (the value then
// holds none), or empty when it holds none of that class (an object of
// another class stays for Torva::HandBackObjects). Audio thread.
template <class T>
VFoundation::VObjectRef<T> TakeObject(VMessaging::Message& message, unsigned long position) noexcept
{
    VFoundation::VValue& value = message.GetMessageValue(position);
    if (value.GetValueType() != VFoundation::SValue::kValueObject || !value.ValueAsObject() ||
        !value.ValueAsObject()->IsKindOfClass(T::TheClass()))
        return {};
    VFoundation::VObjectRef<T> object(static_cast<T*>(value.ValueAsMutableObject()));
    value.SetValueToBool(false); // the reference above keeps it alive
    return object;
}

inline bool InRange(int index, int count) noexcept
{
    return index >= 0 && index < count;
}

// Whether value `position` holds an object at all.
inline bool Carries(const VMessaging::Message& message, unsigned long position) noexcept
{
    const VFoundation::VValue& value = message.GetMessageValue(position);
    return value.GetValueType() == VFoundation::SValue::kValueObject && value.ValueAsObject();
}

} // namespace MessageObjects
