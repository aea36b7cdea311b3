#pragma once
// Shared by the uninstaller engine's tests: every test works under the test's
// own install root (set before any test runs), with items made on disk and
// records written as the installer writes them.

#include "InstallLog.h"
#include "ToolRunner.h"
#include "UninstallScriptParser.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace UninstallTests {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

inline std::string InstallRoot()
{
    const char* root = std::getenv("VENDRASIL_INSTALL_ROOT");
    return root ? root : "";
}

// A fresh folder under the root for one test.
inline std::string Folder(const std::string& name)
{
    const std::string folder = InstallRoot() + "/work/" + name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

inline void MakeFile(const std::string& path, const std::string& text = "x")
{
    fs::create_directories(fs::path(path).parent_path());
    TestTools::WriteText(path, text);
}

inline bool Exists(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

inline const std::string kHeader = "{Dorvane}\n{UninstallScript}\nAPPLICATION_NAME,Torva2\n\n\n";

// The trash of the test process: the item's name in files/ and its .trashinfo.
inline std::string TrashFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    return std::string(data ? data : "") + "/Trash";
}

inline bool InTrash(const std::string& name)
{
    return Exists(TrashFolder() + "/files/" + name) && Exists(TrashFolder() + "/info/" + name + ".trashinfo");
}

// Sets an environment variable for its lifetime (null: unset).
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had)
            setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::string m_old;
    bool m_had = false;
};

// The parser's entries as "kind text" lines.
inline std::vector<std::string> Describe(const CUninstallScriptParser& parser)
{
    std::vector<std::string> lines;
    for (const auto& option : parser.GetOptions())
    {
        std::string line = std::to_string(static_cast<int>(option->GetKind())) + " " + option->GetPath().StdString();
        if (option->GetKind() == UninstallEntryKind::Registry)
            line += " | " + option->GetDomain().StdString() + "|" + option->GetKey().StdString() + "|" +
                    option->GetValue().StdString() + "|" + option->GetScope().StdString();
        lines.push_back(line);
    }
    return lines;
}

} // namespace UninstallTests
