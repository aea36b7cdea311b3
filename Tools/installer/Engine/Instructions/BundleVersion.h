#pragma once
// Bundle versions as the newer-version test and the REX library install read
// them: "CFBundleVersion" of <bundle>/Contents/Info.plist, cut at "." into at
// most three signed components, each read by DecimalReading.

#include "SString.h"

#include <cstdint>
#include <string>

struct BundleVersion
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
};

// Optional leading white space and sign, then the digits up to the first other
// character; none gives 0. Saturates at the 32-bit limits.
int32_t DecimalReading(const std::string& text);

// False (all components 0) for a path that is no folder with Contents/Info.plist,
// a plist without "CFBundleVersion" or with an empty one. "2.1" reads 2.1.0,
// "2.1.3.4" 2.1.3 and "1.0b2" 1.0.0. Reads the file each time: a bundle an
// install has just replaced shows its new version. Any thread.
bool GetBundleVersionAtPath(const VFoundation::SString& path, int32_t& major, int32_t& minor, int32_t& revision);
bool GetBundleVersionAtPath(const std::string& path, BundleVersion& version);

// Negative, zero or positive as a is below, equal to or above b: major, then
// minor, then revision decide.
int CompareBundleVersions(const BundleVersion& a, const BundleVersion& b);
