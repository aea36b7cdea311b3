/*
 * Turns pad names into file names for takes: TakeName builds on SafeComponent,
 * FindFreeSampleFilename probes the disk for a free .wav name, and LiesDirectlyIn compares two
 * normalized paths as text alone.
 */
#include "SamplerFileNames.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace SamplerFileNames {

std::string SafeComponent(const std::string& name, int padIndex)
{
    std::string safe;
    safe.reserve(name.size());
    for (const char ch : name)
    {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '/' || ch == '\0')
            safe.push_back('_');
        else if (byte < 0x20 || byte == 0x7F)
            continue;
        else
            safe.push_back(ch);
    }
    // A name of dots alone, such as "..", is emptied here and so takes the fallback name below.
    const size_t dots = safe.find_first_not_of('.');
    safe.erase(0, dots == std::string::npos ? safe.size() : dots);
    if (safe.size() > kMaxComponentBytes)
    {
        // If a three-byte character fills bytes 99 to 101, safe[100] is a continuation byte and
        // cut steps back to 99.
        size_t cut = kMaxComponentBytes;
        // Back to the first byte of a code point: never half a character.
        while (cut > 0 && (static_cast<unsigned char>(safe[cut]) & 0xC0) == 0x80) --cut;
        safe.resize(cut);
    }
    // A name of spaces alone counts as empty too: padIndex 0 gives "Pad 1".
    if (safe.find_first_not_of(' ') == std::string::npos) safe = "Pad " + std::to_string(padIndex + 1);
    return safe;
}

std::string TakeName(const std::string& padName, int padIndex, int takeNumber, const std::string& time)
{
    return SafeComponent(padName, padIndex) + " Take " + std::to_string(takeNumber) + " " + time;
}

VFoundation::SString FindFreeSampleFilename(const VFoundation::SString& folder, const VFoundation::SString& name)
{
    const fs::path base(folder.StdString());
    std::error_code error;
    fs::path candidate = base / (name.StdString() + ".wav");
    // An error from exists counts as "taken", so a folder that can't be queried ends in the empty
    // result, not in a guessed name.
    for (int n = 2; fs::exists(candidate, error) || error; ++n)
    {
        if (n > kLastSuffix) return VFoundation::SString();
        candidate = base / (name.StdString() + " (" + std::to_string(n) + ").wav");
    }
    return VFoundation::SString(candidate.string().c_str());
}

bool LiesDirectlyIn(const std::string& path, const std::string& folder)
{
    const fs::path file = fs::path(path).lexically_normal();
    const fs::path parent = file.parent_path();
    fs::path base = fs::path(folder).lexically_normal();
    if (base.filename().empty()) base = base.parent_path(); // "a/b/" is "a/b"
    return !file.filename().empty() && file.filename() != "." && file.filename() != ".." && parent == base;
}

} // namespace SamplerFileNames
