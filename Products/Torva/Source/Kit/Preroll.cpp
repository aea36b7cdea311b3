/*
 * Turns pre-roll values into names and back from one comma-separated list. The first call cuts the
 * list into a static table, a static map then points into that table, and both conversions search
 * the map, so the two directions agree.
 */
#include "Preroll.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Defines {

namespace {
// Position is the value: entry n names enumerator n, so the order here must follow the enum.
constexpr const char kPrerollNames[] = "PrerollOff, Preroll1Bar, Preroll2Bars, Preroll4Bars";

// The names live in the list itself: each is cut out into a static slot.
struct NameTable
{
    char texts[kNumberOfPrerolls][16] = {};
};

const NameTable& Names()
{
    static const NameTable table = [] {
        NameTable t;
        std::string_view list(kPrerollNames);
        for (int value = 0; value < kNumberOfPrerolls && !list.empty(); ++value)
        {
            const size_t comma = list.find(',');
            std::string_view name = list.substr(0, comma);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            // Copies at most 15 bytes into the zeroed slot, so the last byte stays the terminator.
            std::memcpy(t.texts[value], name.data(), std::min(name.size(), sizeof t.texts[value] - 1));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
        return t;
    }();
    return table;
}
} // namespace

PrerollNameMap CreatePrerollMap()
{
    PrerollNameMap map;
    // The map keeps bare pointers, which hold because the table is static.
    const NameTable& names = Names();
    for (int value = 0; value < kNumberOfPrerolls; ++value)
        if (names.texts[value][0] != '\0') map.emplace(value, names.texts[value]);
    return map;
}

const PrerollNameMap& PrerollMap()
{
    static const PrerollNameMap map = CreatePrerollMap();
    return map;
}

const char* ToString(Preroll value) noexcept
{
    const PrerollNameMap& map = PrerollMap();
    auto it = map.find(value);
    return it == map.end() ? "" : it->second;
}

Preroll StringToPreroll(const char* name) noexcept
{
    if (!name) return kNumberOfPrerolls;
    const size_t length = std::strlen(name);
    for (const auto& [value, text] : PrerollMap())
        if (std::strlen(text) == length && std::memcmp(text, name, length) == 0) return static_cast<Preroll>(value);
    return kNumberOfPrerolls;
}

} // namespace Defines
