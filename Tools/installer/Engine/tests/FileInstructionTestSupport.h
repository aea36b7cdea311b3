/*
 * Runs single install instructions inside a folder of the test's own and turns the log and record
 * they write into plain lists that tests can compare. SetUp must run first, because it sets the
 * base folder that stands in for '@' in paths, script lines and expected texts. RunLine builds an
 * instruction from a script line and hands it to Run, which opens a new log, executes, closes the
 * log and parses both files. The parser belongs to the fixture, so variables stay defined from one
 * run to the next within a test.
 */
#pragma once
// A small install under the test's root: a source tree made by the test, a
// log and record opened for each run, and the rows and record lines read back.

#include "EngineTestSupport.h"
#include "InstallLog.h"
#include "InstallScriptModel.h"
#include "InstructionFactory.h"
#include "VException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sstream>
#include <vector>

namespace FileInstructionTests {

namespace fs = std::filesystem;

inline std::string Replace(std::string text, const std::string& base)
{
    // The search goes on behind the inserted base, so a base that itself contains '@' is not
    // expanded again without end.
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + base.size()))
        text.replace(at, 1, base);
    return text;
}

inline unsigned ModeOf(const std::string& path)
{
    struct stat status {};
    // lstat gives the mode of a link and not of its target. The mask keeps the setuid, setgid and
    // sticky bits, and 0xFFFF lies outside it, so it can only mean that the path could not be
    // read.
    return lstat(path.c_str(), &status) == 0 ? unsigned(status.st_mode & 07777) : 0xFFFFu;
}

struct RunResult
{
    // Stays false when RunLine cannot build an instruction.
    bool result = false;
    // "+text" for a row that succeeded, "-text" for a failed one.
    std::vector<std::string> rows;
    // The record's entry lines ("[File],path").
    std::vector<std::string> entries;
};

class FileInstructionTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterised tests have '/' in their names, which would split the name into nested
        // folders.
        for (char& c : name)
            if (c == '/') c = '-';
        m_base = TestTools::TempPath("fi-" + name);
        // Clears what an earlier run of the same test left behind.
        fs::remove_all(m_base);
        fs::create_directories(m_base + "/logs");
        // Sends per-user data of code that follows this variable into the test's folder.
        setenv("XDG_DATA_HOME", (m_base + "/data").c_str(), 1);
    }

    std::string P(const std::string& text) const { return Replace(text, m_base); }

    void File(const std::string& path, const std::string& text = "x", unsigned mode = 0644)
    {
        fs::create_directories(fs::path(P(path)).parent_path());
        TestTools::WriteText(P(path), text);
        // Sets the mode explicitly, because the mode a new file gets depends on the umask.
        chmod(P(path).c_str(), mode);
    }

    void Variable(const std::string& name, const std::string& value)
    {
        m_parser.variables.AddObjectTyped(VFoundation::MakeRef<CInstallerVariable>(name.c_str(), P(value).c_str()));
    }

    // Runs the instruction with a fresh log and reads back what it wrote.
    RunResult Run(IInstallerInstruction& instruction)
    {
        auto log = VFoundation::MakeRef<CInstallLog>(&m_parser);
        // The counter gives each run its own log name, so rows of an earlier run are not read
        // back.
        EXPECT_TRUE(log->Open((m_base + "/logs").c_str(), ("Run" + std::to_string(++m_runs)).c_str()));
        instruction.SetParser(&m_parser);
        instruction.SetLog(log);
        RunResult run;
        // Has to precede execution, so that weight and progress can be compared afterwards.
        instruction.PrepareWeight();
        run.result = ExecuteInstruction(instruction);
        instruction.SetLog({});
        // Both paths are copied out before the log is closed, and the files are read only after
        // that.
        const std::string logPath = log->GetLogPath().StdString();
        const std::string recordPath = log->GetRecordPath().StdString();
        log->Close();
        std::istringstream rows(TestTools::ReadText(logPath));
        for (std::string line; std::getline(rows, line);)
        {
            // The status column "|         |" takes 11 characters and the closing bar one more, so
            // a shorter line cannot be a row.
            if (line.size() < 12 || line.back() != '|') continue;
            const bool ok = line.rfind("|         |", 0) == 0;
            if (!ok && line.rfind("| Failure |", 0) != 0) continue;
            std::string text = line.substr(11, line.size() - 12);
            // Strips the padding. For a blank text the search gives npos, and npos + 1 wraps to 0,
            // which erases all of it.
            text.erase(text.find_last_not_of(' ') + 1);
            run.rows.push_back((ok ? "+" : "-") + text);
        }
        std::istringstream record(TestTools::ReadText(recordPath));
        // Other lines of the record are passed over, so tests do not depend on them.
        for (std::string line; std::getline(record, line);)
            if (line.rfind("[File],", 0) == 0 || line.rfind("[Folder],", 0) == 0) run.entries.push_back(line);
        return run;
    }

    RunResult RunLine(const std::string& line)
    {
        auto instruction = CreateInstructionFromLine(P(line).c_str(), &m_parser);
        EXPECT_TRUE(instruction) << line;
        if (!instruction) return {};
        return Run(*instruction);
    }

    std::vector<std::string> Expand(const std::vector<std::string>& lines) const
    {
        std::vector<std::string> out;
        for (const std::string& line : lines) out.push_back(P(line));
        return out;
    }

    std::string m_base;
    CInstallScriptParser m_parser {"tester"};
    // Raised before use, so the first log is Run1.
    int m_runs = 0;
};

} // namespace FileInstructionTests
