#pragma once
// A product-manager bundle of the test's own: the application path points
// into it and its Resources are the shipped ones (or what a test writes).
// The test process already has a private HOME and XDG folders.

#include "Application.h"
#include "Bracklin.h"
#include "LogFile.h"
#include "Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace BracklinTest {

namespace fs = std::filesystem;

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string Home()
{
    return std::getenv("HOME");
}

class BundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_bundle = Home() + "/Apps/Bracklin.app";
        fs::create_directories(m_bundle + "/Contents/x86_64-linux");
        fs::copy(BRACKLIN_RESOURCES, Resources(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath, Executable().c_str());
    }
    void TearDown() override
    {
        Bracklin::Uninitialize();
        Bracklin::SetStepHook(nullptr);
    }
    std::string Executable() const { return m_bundle + "/Contents/x86_64-linux/Bracklin"; }
    std::string Resources() const { return m_bundle + "/Contents/Resources"; }
    std::string LogText() const { return ReadAll(Paths::GetLogFilePath().StdString()); }

    std::string m_bundle;
};

// The lines of the log below its host-facts header.
inline std::string LogLines(const std::string& text, const std::string& header)
{
    return text.rfind(header, 0) == 0 ? text.substr(header.size()) : std::string("<no header>") + text;
}

} // namespace BracklinTest
