/*
 * Turns a bundle's version text into three numbers that can be compared. The path overload does
 * the work: it checks the folder, reads the property list and passes each piece between dots to
 * DecimalReading. The SString overload only wraps it, and nothing is kept between calls.
 */
#include "BundleVersion.h"

#include "PlatformBundle.h"

#include <cctype>
#include <limits>
#include <map>
#include <sys/stat.h>

int32_t DecimalReading(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    int64_t value = 0;
    // 2147483648, one above the largest 32-bit value, because the negative side reaches that far.
    constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        if (value < kLimit) value = value * 10 + (text[at] - '0');
    if (value > kLimit) value = kLimit;
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(value >= kLimit ? kLimit - 1 : value);
}

bool GetBundleVersionAtPath(const std::string& path, BundleVersion& version)
{
    version = BundleVersion();
    struct stat status {};
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    std::map<std::string, std::string> info;
    const std::string folder = path.back() == '/' ? path : path + "/";
    if (!VFoundation::Platform::ReadPropertyList(folder + "Contents/Info.plist", info)) return false;
    const auto found = info.find("CFBundleVersion");
    if (found == info.end() || found->second.empty()) return false;

    int32_t* const components[] = {&version.major, &version.minor, &version.revision};
    const std::string& text = found->second;
    size_t start = 0;
    // Stops at the last dot present, leaving later components at 0. An empty piece also reads 0:
    // "1..2" gives 1.0.2.
    for (int32_t* component : components)
    {
        const size_t dot = text.find('.', start);
        *component = DecimalReading(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return true;
}

bool GetBundleVersionAtPath(const VFoundation::SString& path, int32_t& major, int32_t& minor, int32_t& revision)
{
    BundleVersion version;
    const bool ok = GetBundleVersionAtPath(path.StdString(), version);
    // Copied on failure too, so the caller's old values never survive.
    major = version.major;
    minor = version.minor;
    revision = version.revision;
    return ok;
}

int CompareBundleVersions(const BundleVersion& a, const BundleVersion& b)
{
    if (a.major != b.major) return a.major < b.major ? -1 : 1;
    if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
    if (a.revision != b.revision) return a.revision < b.revision ? -1 : 1;
    return 0;
}
