/*
 * Edits path text without touching the disk. The two composing functions add the ".wav" ending,
 * WithSuffix works on a finished path, and IsDirectlyInside compares a finished path with a
 * folder.
 */
#include "ExportFileNames.h"

#include <filesystem>

using VFoundation::SString;

// "Leading" is judged on what has been kept so far: a control character followed by "..a" gives
// "a", while "/..a" gives "_..a". The result can be empty.
std::string ExportFileNames::SafeComponent(std::string_view name)
{
    std::string safe;
    safe.reserve(name.size());
    for (const char c : name)
    {
        // Where char is signed, UTF-8 bytes from 0x80 up would compare as negative and be dropped
        // as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\0')
            safe += '_';
        else if (byte < 0x20 || byte == 0x7F)
            continue;
        else if (c == '.' && safe.empty())
            continue;
        else
            safe += c;
    }
    return safe;
}

SString ExportFileNames::WithWavExtension(const SString& path)
{
    if (std::filesystem::path(path.CString()).extension() == ".wav") return path;
    return SString(path.StdString() + ".wav");
}

std::vector<SString> ExportFileNames::ComposePaths(const SString& answer, const std::vector<SString>& outputNames,
                                                   bool onePath)
{
    if (onePath) return {WithWavExtension(answer)};
    std::vector<SString> paths;
    paths.reserve(outputNames.size());
    for (const SString& name : outputNames) paths.emplace_back(answer.StdString() + name.StdString() + ".wav");
    return paths;
}

SString ExportFileNames::WithSuffix(const SString& path, const char* suffix)
{
    // Only the last extension is split off: "a/b.c.wav" with "_tail" gives "a/b.c_tail.wav".
    const std::filesystem::path p(path.CString());
    std::filesystem::path named = p.parent_path() / (p.stem().string() + suffix + p.extension().string());
    return SString(named.string());
}

bool ExportFileNames::IsDirectlyInside(const SString& path, const SString& folder)
{
    if (path.IsEmpty() || folder.IsEmpty()) return false;
    const std::filesystem::path file = std::filesystem::path(path.CString()).lexically_normal();
    const std::filesystem::path parent = std::filesystem::path(folder.CString()).lexically_normal();
    if (!file.has_filename()) return false;
    const std::string name = file.filename().string();
    if (name == "." || name == "..") return false;
    // A trailing separator of the folder is no part of its name.
    std::filesystem::path trimmed = parent;
    // "/x/" has an empty last component and becomes "/x"; the root "/" stays whole.
    if (!trimmed.has_filename() && trimmed.has_parent_path() && trimmed != trimmed.root_path())
        trimmed = trimmed.parent_path();
    return file.parent_path() == trimmed;
}
