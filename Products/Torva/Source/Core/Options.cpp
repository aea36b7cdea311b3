#include "Options.h"

#include "Defines.h"
#include "VRegistry.h"

#include <charconv>

using VFoundation::SString;
using VFoundation::VRegistry;

namespace {

VRegistry OpenStore()
{
    return VRegistry(SString(Defines::kRegistryRoot));
}

} // namespace

SString Options::ReadString(const SString& key, const SString& defaultValue)
{
    return OpenStore().ReadStringForKey(key, defaultValue);
}

int32_t Options::ReadInteger(const SString& key, int32_t defaultValue)
{
    return OpenStore().ReadIntegerForKey(key, defaultValue);
}

bool Options::ReadBoolean(const SString& key, bool defaultValue)
{
    const SString text = OpenStore().ReadStringForKey(key, SString(defaultValue ? kTrueText : kFalseText));
    return text == "True" || text == "true" || text == "Yes" || text == "yes" || text == "1" || text == "y";
}

double Options::ReadFloat(const SString& key, double defaultValue)
{
    // The default goes in as text and comes back through the same conversion
    // as a stored value, so it must survive the trip exactly: the shortest
    // round-trip form, free of the locale's decimal mark.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, defaultValue).ptr;
    const SString stored = OpenStore().ReadStringForKey(key, SString(std::string(text, end)));
    return stored.ValueAsDouble();
}

bool Options::WriteString(const SString& key, const SString& value)
{
    OpenStore().WriteStringForKey(key, value);
    return true;
}

bool Options::WriteInteger(const SString& key, int32_t value)
{
    OpenStore().WriteIntegerForKey(key, value);
    return true;
}

bool Options::WriteFloat(const SString& key, double value)
{
    OpenStore().WriteDoubleForKey(key, value);
    return true;
}

bool Options::WriteBoolean(const SString& key, bool value)
{
    return WriteString(key, SString(value ? kTrueText : kFalseText));
}
