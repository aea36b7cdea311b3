#pragma once
// The voice filters' name maps answer only for values of their lists: any
// other value throws std::out_of_range, as a map's checked access does.

#include "EnumNames.h"

#include <stdexcept>
#include <string>

namespace VoiceFilterNames {

inline void CheckRange(const EnumNames& names, int value)
{
    if (value < 0 || value >= names.Count()) throw std::out_of_range("filter name value out of range");
}

inline const std::string& Get(const EnumNames& names, int value)
{
    CheckRange(names, value);
    return names.ToString(value);
}

inline void Replace(EnumNames& names, int value, const std::string& text)
{
    CheckRange(names, value);
    names.Replace(value, text);
}

} // namespace VoiceFilterNames
