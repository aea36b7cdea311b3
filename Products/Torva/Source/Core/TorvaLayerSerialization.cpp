// The sample paths saved files keep, and the samples folder beside them.
#include "Torva.h"

#include "AudioFile.h"
#include "Defines.h"
#include "Engine.h"
#include "Pad.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VPath.h"

#include <sys/stat.h>

#include <string>

using VFoundation::SString;
using VFoundation::VFileManager;
using VFoundation::VPath;

namespace {

// Turns a sample's path into the text a saved file keeps, turns that text back into a path that
// exists, and copies samples into the folder beside the file. The members of m_serializeDataState
// (the saved file's path, the samples folder and the mode flags) steer both directions, so they
// must be set before either. CopySampleIntoSamplesFolder builds its destination from the stored
// form, which lets ResolveStoredSamplePath find the copy again under the samples folder. An empty
// string stands for a sample that was not found.
constexpr char kRelativePrefix[] = "[RELATIVE]";
constexpr size_t kRelativePrefixLength = sizeof kRelativePrefix - 1;
// A stored path climbs at most this many folders.
constexpr int kMaximumClimb = 128;

// A sample is a regular file: a FIFO, device or socket named in a file must
// never count, or a load would block on it.
bool IsSampleFile(const std::string& path)
{
    struct stat status {};
    // stat follows links, so a link to a regular file counts while a broken link or a folder does
    // not.
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool IsFolder(const std::string& path) { return VFileManager::DirectoryExistsAtPath(SString(path)); }

std::string Joined(const std::string& folder, const std::string& rest)
{
    if (folder.empty()) return rest;
    std::string joined = folder;
    if (joined.back() != '/') joined.push_back('/');
    joined.append(rest);
    return joined;
}

// Gives "/a" for "/a/b.wav", "/" for "/b.wav" and an empty string for a bare name. The root is its
// own folder, so climbing past it stays there.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash == 0 ? 1 : slash);
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Host separators, and a "truncated" extension taken off (true when it was).
bool Prepared(const SString& path, std::string& out)
{
    SString copy = path;
    VFileManager::MakePathUseHostSeparator(copy);
    const bool truncated = VPath::GetPathExtension(copy) == SString(Defines::kFileExtensionTruncated);
    if (truncated) VPath::DeletePathExtension(copy);
    out = copy.StdString();
    return truncated;
}

// Puts back the extension that Prepared took off: the disk is searched without it, but the path
// handed back keeps the mark.
std::string WithTruncated(std::string path, bool truncated)
{
    if (truncated)
    {
        path.push_back('.');
        path.append(Defines::kFileExtensionTruncated);
    }
    return path;
}

} // namespace

SString Torva::ConvertSamplePath(const SString& path, bool toStored)
{
    return toStored ? StoredSamplePath(path) : ResolveStoredSamplePath(path);
}

// Chooses the stored form. Relative mode measures from the saved file's folder; saving samples
// without absolute paths keeps just the last folder and the name, so "/kits/a/kick.wav" becomes
// "a/kick.wav"; otherwise the path stays as given. A file that is not there is stored as an empty
// string.
SString Torva::StoredSamplePath(const SString& path) const
{
    std::string p;
    Prepared(path, p);
    if (!IsSampleFile(p)) return SString();
    const SerializeDataState& state = m_serializeDataState;
    if (state.relativePaths)
    {
        const std::string relative =
            VFileManager::MakePathRelative(SString(FolderOf(state.path.StdString())), SString(p)).StdString();
        // A path that climbs shows it by its "../" and goes out bare; the others get the prefix,
        // which tells the resolver to search from the folder that holds the samples folder.
        if (relative.find("../") != std::string::npos) return SString(relative);
        std::string prefixed(kRelativePrefix);
        prefixed.append(relative);
        return SString(prefixed);
    }
    if (state.saveSamples && !state.absolutePaths)
    {
        // Starts again from the path as given, because p has lost its "truncated" extension and
        // this form keeps it.
        std::string given;
        SString copy = path;
        VFileManager::MakePathUseHostSeparator(copy);
        given = copy.StdString();
        return SString(Joined(LastComponent(FolderOf(given)), LastComponent(given)));
    }
    return path;
}

// Tries places in a fixed order and returns the first regular file: the path itself, the saved
// file's folder, the samples folder or a climb from it, and last the folders listed in the samples
// folder.
SString Torva::ResolveStoredSamplePath(const SString& stored) const
{
    std::string p;
    const bool truncated = Prepared(stored, p);
    if (IsSampleFile(p)) return stored;
    const SerializeDataState& state = m_serializeDataState;
    // Without a saved file there is nothing to resolve against.
    if (state.path.IsEmpty() || p.empty()) return SString();

    const std::string beside = Joined(FolderOf(state.path.StdString()), p);
    if (IsSampleFile(beside)) return SString(WithTruncated(beside, truncated));

    const std::string samples = state.samplesFolder.StdString();
    std::string base = samples;
    const size_t climb = p.find("../");
    if (climb != std::string::npos)
    {
        // Text before the first "../" is dropped. With samples in "/p/Song/Samples" and
        // "../../kits/kick.wav", the base starts at "/p/Song", moves to "/p" and then to "/", and
        // "/kits/kick.wav" is tried.
        p = p.substr(climb);
        base = FolderOf(samples);
        int steps = 0;
        while (p.find("../") != std::string::npos)
        {
            // A "../" inside the path is never taken off, so it always ends here.
            if (steps == kMaximumClimb || p.compare(0, 3, "../") != 0) return SString();
            p = p.substr(3);
            base = FolderOf(base);
            if (base.empty()) base.assign(1, '/');
            ++steps;
        }
    }
    if (p.compare(0, kRelativePrefixLength, kRelativePrefix) == 0)
    {
        base = FolderOf(base);
        p = p.substr(kRelativePrefixLength);
    }
    const std::string candidate = Joined(base, p);
    if (IsSampleFile(candidate)) return SString(WithTruncated(candidate, truncated));

    VFoundation::VObjectRef<VFileManager::FileInfoArray> listing =
        VFileManager::DirectoryContentsAtPath(samples.c_str(), nullptr, true, true, true, false);
    if (!listing) return SString();
    // The first match wins, so the listing order decides between two folders that hold the same
    // name.
    for (uint64_t i = 0; i < listing->GetCount(); ++i)
    {
        const std::string folder = (*listing)[i]->filename.StdString();
        if (!IsFolder(folder)) continue;
        const std::string inFolder = Joined(folder, p);
        if (IsSampleFile(inFolder)) return SString(WithTruncated(inFolder, truncated));
    }
    return SString();
}

void Torva::SaveAudioFile(AudioFile& file) { CopySampleIntoSamplesFolder(&file); }

bool Torva::SaveAudioFile(const VFoundation::VObjectRef<AudioFile>& file)
{
    return CopySampleIntoSamplesFolder(file.get());
}

// True covers both a copy in place and a mode that needs none; false means no file, a source that
// is gone or a copy that failed.
bool Torva::CopySampleIntoSamplesFolder(const AudioFile* file)
{
    const SerializeDataState& state = m_serializeDataState;
    if (!state.saveSamples || state.relativePaths) return true;
    if (!file) return false;
    std::string source;
    Prepared(file->GetPath(), source);
    // A file gone since it was loaded is stored as no path and not copied.
    if (!IsSampleFile(source)) return false;

    const SString& samples = state.samplesFolder;
    // A folder that cannot be made is only logged here; the result is decided by the copy below.
    if (!IsFolder(samples.StdString()) && !VFileManager::CreateFullDirectoryAtPathWithAttributes(samples, 0777, nullptr))
        VFoundation::VLog::Trace("%s, Failed because we could not create the path %s\n", "SaveAudioFile",
                                 samples.CString());
    std::string relative;
    Prepared(ConvertSamplePath(SString(source), true), relative);
    if (relative.empty()) return false;

    const std::string destination = Joined(samples.StdString(), relative);
    const SString destinationFolder(FolderOf(destination));
    if (!IsFolder(destinationFolder.StdString()) &&
        !VFileManager::CreateFullDirectoryAtPathWithAttributes(destinationFolder, 0777, nullptr))
        VFoundation::VLog::Trace("%s, Failed because we could not create the path %s\n", "SaveAudioFile",
                                 destinationFolder.CString());
    // Files already there are kept as they are.
    if (VFileManager::FileExistsAtPath(SString(destination))) return true;
    if (!VFileManager::CopyPath1ToPath2(SString(source), SString(destination)))
    {
        VFoundation::VLog::Trace("Failed to copy from path 1 (%s) to path 2 (%s)\n", source.c_str(), destination.c_str());
        return false;
    }
    return true;
}

// Compares objects, not paths: a second AudioFile made from the same path does not count as this
// one. A null file is in use nowhere.
bool Torva::IsAudioFileBeingUsedByEngines(const VFoundation::VObjectRef<AudioFile>& file) const
{
    if (!file) return false;
    for (const auto& engine : m_engines)
    {
        if (!engine) continue;
        for (unsigned pad = 0; pad < 64; ++pad)
        {
            Pad* p = engine->GetPadPtr(pad);
            if (!p) continue;
            for (unsigned layer = 0; layer < Pad::kNumberOfLayers; ++layer)
            {
                const VFoundation::VObjectRef<Layer> l = p->GetLayer(layer);
                if (l && l->GetAudioFile().get() == file.get()) return true;
            }
        }
    }
    return false;
}
