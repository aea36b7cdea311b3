#pragma once
// Real downloads for the tests: package files written to disk, what the
// download manager lists, and waiting for its servers' jobs.

#include "Bracklin.h"
#include "DownloadManager.h"
#include "VPath.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace DownloadsTest {

struct PackageFile
{
    std::string path;      // relative to the package folder
    std::string crc = "";  // the "CRC" attribute, none when empty
    std::string size = "";   // "Size", none when empty
    std::string sha256 = ""; // "SHA256", none when empty
};

struct Package
{
    std::string webLocation = "http://127.0.0.1:9";
    std::string description = "Test kit";
    std::string folderName = "Kit";
    std::string exePath = "Install Kit";
    int64_t downloadSize = 0;
    std::vector<PackageFile> files;
};

// Bytes with no pattern a reader could get right by luck.
inline std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(generator());
    return bytes;
}

inline std::string XMLText(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// Written by hand, so a file may go without a CRC (an existing file then
// counts as downloaded).
inline std::string WritePackage(const std::string& path, const Package& package)
{
    auto str = [](const char* name, const std::string& value) {
        return std::string("  <VString name=\"") + name + "\" string=\"" + XMLText(value) + "\"/>\n";
    };
    std::string xml = "<?xml version=\"1.0\"?>\n<root DownloadSize=\"" + std::to_string(package.downloadSize) + "\">\n";
    xml += str("ExePathW64", "") + str("ExePathW32", "") + str("ExePathMac", package.exePath) +
           str("WebLocation", package.webLocation) + str("UserDescription", package.description) +
           str("DownloadFolderName", package.folderName);
    xml += "  <VObjectArray name=\"Structures\" count=\"" + std::to_string(package.files.size()) + "\">\n";
    for (const PackageFile& file : package.files)
    {
        xml += "    <FileStructure" + (file.crc.empty() ? std::string() : " CRC=\"" + file.crc + "\"") +
               (file.size.empty() ? std::string() : " Size=\"" + file.size + "\"") +
               (file.sha256.empty() ? std::string() : " SHA256=\"" + file.sha256 + "\"") + ">";
        xml += "<VString name=\"FilePath\" string=\"" + XMLText(file.path) + "\"/></FileStructure>\n";
    }
    xml += "  </VObjectArray>\n</root>\n";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << xml;
    return path;
}

inline DownloadManager& Manager()
{
    return *Bracklin::GetBracklin()->GetDownloadManager();
}

// What the manager lists, as the request that started each download.
struct Listed
{
    VFoundation::SString source;
    VFoundation::SString folder;
    VFoundation::SString fileName;
};

inline std::vector<Listed> ListedDownloads()
{
    std::vector<Listed> listed;
    for (const VFoundation::SString& id : Manager().GetAvailablePIDs())
    {
        VFoundation::VObjectRef<DownloadAggregate> download = Manager().GetDownloadsWithPID(id);
        listed.push_back({id, download->GetDestinationFolder(),
                          VFoundation::VPath::GetLastPathComponent(download->GetExecutablePath())});
    }
    return listed;
}

template <class Done>
bool WaitFor(Done done, double seconds = 10.0)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// UpdateJobs as the downloads panel's timer calls it, until done.
template <class Done>
bool TickUntil(DownloadManager& manager, Done done, double seconds = 20.0)
{
    return WaitFor(
        [&] {
            manager.UpdateJobs();
            return done();
        },
        seconds);
}

// Takes every download off the list (nothing of theirs is running).
inline void RemoveAll(DownloadManager& manager)
{
    for (const VFoundation::SString& id : manager.GetAvailablePIDs())
        manager.GetDownloadsWithPID(id)->MarkForDeletion(false);
    TickUntil(manager, [&] { return manager.GetAvailablePIDs().empty(); });
}

} // namespace DownloadsTest
