// The names of the axis resize edges and modes: each enumeration's names as
// one comma-separated list, split once into a map on first use. Skins place
// controls with the renamed edge table; the pop-over panels read and write
// their edges with a second table that keeps the plain names.
#include "Ctrl.h"

#include <map>

namespace VCtrl {

using VFoundation::SString;

namespace {

// Numbers the names from 0 in list order, so "Top, Left" gives 0 for Top and 1 for Left. The order
// must therefore match the enumerators' values. Spaces are dropped wherever they stand, also
// inside a name.
std::map<int, SString> Split(const char* list)
{
    std::map<int, SString> names;
    int value = 0;
    std::string current;
    for (const char* c = list;; ++c)
    {
        if (*c == ',' || *c == '\0')
        {
            names[value++] = SString(current);
            current.clear();
            if (*c == '\0') break;
            continue;
        }
        if (*c != ' ') current += *c;
    }
    return names;
}

// Not const, because ReplaceAxisResizeEdge rewrites entries in place, for the whole process.
std::map<int, SString>& EdgeNames()
{
    static std::map<int, SString> names = Split("Top, Left, Bottom, Right");
    return names;
}

// A separate map, so a renamed edge does not affect EdgeToString and StringToEdge.
const std::map<int, SString>& PlainEdgeNames()
{
    static const std::map<int, SString> names = Split("Top, Left, Bottom, Right");
    return names;
}

std::map<int, SString>& ModeNames()
{
    static std::map<int, SString> names = Split("None, FixedNear, FixedFar, LockedNear, LockedFar, Relative, Center, Opposite");
    return names;
}

} // namespace

std::map<int, SString> Ctrl::NameMapFromList(const char* list) { return Split(list); }

// Matches the exact text, and the lowest value wins if two names are equal. An unknown name gives
// the map's size, one past the last value: 4 for edges, 8 for modes. ToString turns such a value
// into an empty string.
int Ctrl::ValueForName(const std::map<int, SString>& names, const SString& name)
{
    for (const auto& [value, text] : names)
        if (text.StdString() == name.StdString()) return value;
    return static_cast<int>(names.size());
}

SString Ctrl::ToString(AxisResizeMode mode)
{
    const auto& names = ModeNames();
    const auto found = names.find(mode);
    return found == names.end() ? SString() : found->second;
}

SString Ctrl::ToString(AxisResizeEdge edge)
{
    const auto& names = EdgeNames();
    const auto found = names.find(edge);
    return found == names.end() ? SString() : found->second;
}

SString Ctrl::EdgeToString(AxisResizeEdge edge)
{
    const auto& names = PlainEdgeNames();
    const auto found = names.find(edge);
    return found == names.end() ? SString() : found->second;
}

Ctrl::AxisResizeEdge Ctrl::StringToEdge(const SString& name)
{
    return static_cast<AxisResizeEdge>(ValueForName(PlainEdgeNames(), name));
}

Ctrl::AxisResizeMode Ctrl::StringToAxisResizeMode(const SString& name)
{
    return static_cast<AxisResizeMode>(ValueForName(ModeNames(), name));
}

// Once an edge has been renamed, only its new name is found here.
Ctrl::AxisResizeEdge Ctrl::StringToAxisResizeEdge(const SString& name)
{
    return static_cast<AxisResizeEdge>(ValueForName(EdgeNames(), name));
}

void Ctrl::ReplaceAxisResizeMode(AxisResizeMode mode, const SString& name)
{
    auto& names = ModeNames();
    // Without the count test, operator[] would add an entry for an unknown value and so shift the
    // size that ValueForName returns for "not found".
    if (names.count(mode)) names[mode] = name;
}

void Ctrl::ReplaceAxisResizeEdge(AxisResizeEdge edge, const SString& name)
{
    auto& names = EdgeNames();
    if (names.count(edge)) names[edge] = name;
}

} // namespace VCtrl
