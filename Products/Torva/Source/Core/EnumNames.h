#pragma once
// The names of an enumeration, from one comma-separated list split once into
// a map (value = position in the list). Display names replace entries once, in
// the library's start routine before any instance exists; after that the map
// is only read, from any thread, without allocating.

#include <map>
#include <string>

class EnumNames
{
public:
    explicit EnumNames(const char* commaList);

    // The name of a value; the empty text for a value without one.
    const std::string& ToString(int value) const noexcept;
    // The first value whose name equals the text byte for byte; Count() when none.
    int FromString(const std::string& text) const noexcept;
    int Count() const noexcept { return m_count; }
    // Start-up only.
    void Replace(int value, const std::string& text);

private:
    std::map<int, std::string> m_names;
    int m_count;
};
