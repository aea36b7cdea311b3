#pragma once
// A four-part product version, most significant part first. Two values are
// markers rather than numbers: -1 in a part means the program files disagree
// or a version could not be read, -2 means the product has no program files.
// A plain value: no shared state, any thread.

#include "SString.h"

#include <cstdint>

class SoftwareVersion
{
public:
    static constexpr int32_t kMismatched = -1;
    static constexpr int32_t kNoSoftware = -2;

    // -1 in every part: not yet known.
    SoftwareVersion() = default;
    SoftwareVersion(int32_t a, int32_t b, int32_t c, int32_t d) : m_parts{a, b, c, d} {}

    bool operator==(const SoftwareVersion& other) const;
    bool operator!=(const SoftwareVersion& other) const { return !(*this == other); }
    // Part by part from the most significant: true when this one is greater
    // or equal, so that the name map keeps the user copy when both copies
    // carry the same version.
    bool operator>(const SoftwareVersion& other) const;

    bool IsSoftwareMismatched() const;
    bool IsNonSoftware() const;
    // "%d.%d.%d.%d", markers included.
    VFoundation::SString GetVersionAsString() const;

    // From the bundle at or around path: an executable in the bundle's binary
    // folder names the bundle three levels up. "CFBundleVersion" of its
    // Info.plist, missing trailing parts read as 0 (1.2 is 1.2.0.0). No
    // bundle, no property list or no such value: -1 in every part.
    SoftwareVersion& GetSoftwareVersionAtPath(const VFoundation::SString& path);
    // From dotted text: missing parts read as -1 except the last, which reads
    // as 0, so 1.2 is 1.2.-1.0 and mismatched.
    SoftwareVersion& GetSoftwareVersionFromString(const VFoundation::SString& text);

    int32_t Part(int index) const { return m_parts[index]; }
    void SetPart(int index, int32_t value) { m_parts[index] = value; }
    void SetAll(int32_t value);

private:
    // Every "."-separated piece (empty ones too) replaces the default of its
    // part, four at most; each part is then its text's leading integer.
    void Split(const std::string& text, const char* const defaults[4]);

    int32_t m_parts[4] = {kMismatched, kMismatched, kMismatched, kMismatched};
};
