#pragma once
// Whole-file reads and writes and a fresh folder under TMPDIR, for tests
// that check what lands on disk.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

namespace TorvaTest {

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A new empty folder named after prefix; the caller removes it.
inline std::filesystem::path MakeScratchFolder(const std::string& prefix)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// A folder that lasts as long as its scope: at a new name under TMPDIR, or
// at a fixed path that must not exist yet; removed with all it holds when
// the scope ends, so a later test of the same process never finds it.
class ScopedScratchFolder
{
public:
    explicit ScopedScratchFolder(const std::string& prefix) : m_path(MakeScratchFolder(prefix)) {}
    struct AtPath
    {
        std::filesystem::path path;
    };
    explicit ScopedScratchFolder(AtPath at) : m_path(std::move(at.path))
    {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(m_path)))
            << m_path << " was left by an earlier test";
        std::filesystem::create_directories(m_path);
    }
    ~ScopedScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScopedScratchFolder(const ScopedScratchFolder&) = delete;
    ScopedScratchFolder& operator=(const ScopedScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace TorvaTest
