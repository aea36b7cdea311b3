#pragma once
// Real downloads for the tests: package files written to disk, what the
// download manager lists, and waiting for its servers' jobs.

#include "Bracklin.h"
#include "DownloadManager.h"
#include "VPath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace DownloadsTest {

// HOME and the XDG folders of this test alone, below the process's private
// ones, for as long as it lives: what one test's downloads leave (running
// files, history, settings) is not the next one's when a single process
// runs them all. Made before the application starts; the old values come
// back when it goes.
class OwnFolders
{
public:
    OwnFolders()
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const char* root = std::getenv("TORVA_TEST_ROOT");
        const std::filesystem::path base = std::filesystem::path(root ? root : "/tmp") / "tests" /
                                           (std::string(test->test_suite_name()) + "." + test->name());
        std::filesystem::remove_all(base);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        {
            const char* was = std::getenv(name);
            m_saved.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
            const std::filesystem::path folder = base / name;
            std::filesystem::create_directories(folder);
            setenv(name, folder.c_str(), 1);
        }
    }
    ~OwnFolders()
    {
        for (const auto& [name, was] : m_saved)
            if (was) setenv(name, was->c_str(), 1);
            else unsetenv(name);
    }
    OwnFolders(const OwnFolders&) = delete;
    OwnFolders& operator=(const OwnFolders&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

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
