#pragma once
// How much count-in the transport plays before a recording starts; the names
// are what the settings store keeps.

#include <cstdint>
#include <map>

namespace Defines {

enum Preroll : int32_t
{
    PrerollOff = 0,
    Preroll1Bar,
    Preroll2Bars,
    Preroll4Bars,
    kNumberOfPrerolls, // 4: what an unknown name gives
};

using PrerollNameMap = std::map<int32_t, const char*>;

// A new map from value to name, built from the one list of names.
PrerollNameMap CreatePrerollMap();
// The one map, built on first use (safely when two threads ask first) and
// kept for the life of the bundle. Any thread.
const PrerollNameMap& PrerollMap();

// The name of 0 .. 3; a value outside has no name and gives the empty text.
// Any thread.
const char* ToString(Preroll value) noexcept;
// The value whose name has exactly these bytes; 4 when none has. Any thread.
Preroll StringToPreroll(const char* name) noexcept;

} // namespace Defines
