/*
 * Splits a comma list into names numbered from 0 and looks them up in both directions.
 */
#include "EnumNames.h"

namespace {
const std::string kNoName;

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
} // namespace

EnumNames::EnumNames(const char* commaList) : m_count(0)
{
    std::string list(commaList ? commaList : "");
    size_t start = 0;
    while (true)
    {
        const size_t comma = list.find(',', start);
        // An empty piece still takes a number: "A,,B" gives B the value 2, and a null list yields
        // one empty name.
        m_names.emplace(m_count++, Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

const std::string& EnumNames::ToString(int value) const noexcept
{
    const auto it = m_names.find(value);
    // Both branches name stored strings, so the returned reference never points to a temporary.
    return it == m_names.end() ? kNoName : it->second;
}

int EnumNames::FromString(const std::string& text) const noexcept
{
    for (const auto& [value, name] : m_names)
        if (name == text) return value;
    return m_count;
}

void EnumNames::Replace(int value, const std::string& text)
{
    // An unknown value is ignored, so the count stays as the constructor left it.
    const auto it = m_names.find(value);
    if (it != m_names.end()) it->second = text;
}
