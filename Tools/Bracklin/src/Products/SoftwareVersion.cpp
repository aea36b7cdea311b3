/*
 * Fills, compares and prints a version of four parts. Reading from a bundle's property list and
 * reading from dotted text both set -1 in every part first, then hand their text to Split with
 * defaults of their own, so those defaults decide how a short version reads. The comparisons take
 * the parts from the front and treat the markers -1 and -2 as ordinary numbers.
 */
#include "SoftwareVersion.h"

#include "PlatformBundle.h"
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>

using VFoundation::SString;

namespace {

// The binary folders of a bundle: an executable inside one stands three
// components below the bundle.
bool NamesBundleExecutable(const std::string& path)
{
    return path.find("Contents/MacOS") != std::string::npos ||
           path.find(std::string("Contents/") + VFoundation::Platform::kBundleBinaryFolder) != std::string::npos;
}

// The leading decimal integer as atoi reads it (blanks, a sign, digits; 0
// without), saturated so that a long run of digits is no undefined value.
int32_t LeadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Growth stops at 2147483648, one above INT32_MAX, so that a minus sign can still give
    // INT32_MIN; without the sign the result is capped once more, to 2147483647.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

} // namespace

bool SoftwareVersion::operator==(const SoftwareVersion& other) const
{
    for (int i = 0; i < 4; ++i)
        if (m_parts[i] != other.m_parts[i]) return false;
    return true;
}

// Not a strict order: equal versions are each greater than the other, so a sort must not use this
// as its comparison.
bool SoftwareVersion::operator>(const SoftwareVersion& other) const
{
    for (int i = 0; i < 4; ++i)
        if (m_parts[i] != other.m_parts[i]) return m_parts[i] > other.m_parts[i];
    return true;
}

// One marked part is enough: 1.2.-1.0 counts as mismatched.
bool SoftwareVersion::IsSoftwareMismatched() const
{
    for (int32_t part : m_parts)
        if (part == kMismatched) return true;
    return false;
}

bool SoftwareVersion::IsNonSoftware() const
{
    for (int32_t part : m_parts)
        if (part == kNoSoftware) return true;
    return false;
}

SString SoftwareVersion::GetVersionAsString() const
{
    return SString::WithFormat<64>("%d.%d.%d.%d", m_parts[0], m_parts[1], m_parts[2], m_parts[3]);
}

void SoftwareVersion::SetAll(int32_t value)
{
    for (int32_t& part : m_parts) part = value;
}

// "1..3" gives the pieces "1", "" and "3" and keeps the last default, so with a default of "0" it
// reads 1.0.3.0. A fifth piece is dropped. Empty text still replaces the first default, which then
// reads as 0.
void SoftwareVersion::Split(const std::string& text, const char* const defaults[4])
{
    std::string pieces[4] = {defaults[0], defaults[1], defaults[2], defaults[3]};
    size_t start = 0;
    for (int i = 0; i < 4; ++i)
    {
        const size_t dot = text.find('.', start);
        pieces[i] = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    for (int i = 0; i < 4; ++i) m_parts[i] = LeadingInteger(pieces[i]);
}

SoftwareVersion& SoftwareVersion::GetSoftwareVersionAtPath(const SString& path)
{
    // Set before anything can fail, because each early return below hands back the object as it
    // stands.
    SetAll(kMismatched);
    SString bundle(path);
    // "/opt/Tool/Contents/MacOS/Tool" becomes "/opt/Tool"; a path without a binary folder is taken
    // as the bundle itself.
    if (NamesBundleExecutable(bundle.StdString()))
        for (int i = 0; i < 3; ++i) bundle.DeleteLastPathComponent();
    if (bundle.IsEmpty()) return *this;
    std::map<std::string, std::string> info;
    if (!VFoundation::Platform::ReadPropertyList(bundle.CopyWithPathComponentAppended("Contents/Info.plist").StdString(),
                                                 info))
        return *this;
    const auto found = info.find("CFBundleVersion");
    if (found == info.end()) return *this;
    static const char* const kDefaults[4] = {"", "", "", "0"};
    Split(found->second, kDefaults);
    return *this;
}

SoftwareVersion& SoftwareVersion::GetSoftwareVersionFromString(const SString& text)
{
    SetAll(kMismatched);
    static const char* const kDefaults[4] = {"-1", "-1", "-1", "0"};
    Split(text.StdString(), kDefaults);
    return *this;
}
