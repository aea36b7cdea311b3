// The conditionals over real files, folders and fixture bundles whose
// Info.plist the test writes: every row of the newer-version table and the
// version pairs where a naive comparison goes wrong, the line reading rules,
// expansion in place, and the question answered from the main thread and
// from the installer's job thread.
#include "BundleVersion.h"
#include "ConditionalInstructions.h"
#include "EngineTestSupport.h"
#include "InstallScriptModel.h"
#include "InstallerThread.h"
#include "InstructionFactory.h"
#include "ScriptedDialogs.h"
#include "VException.h"
#include "VJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;
using VFoundation::MakeRef;
using VFoundation::VObjectRef;

constexpr const char kNoPlist[] = "<no plist>";
constexpr const char kNoKey[] = "<no key>";
constexpr const char kPlainFile[] = "<plain file>";

// Built by appending: GCC 12 warns falsely on "x" + to_string(i) + "y".
std::string Numbered(const char* prefix, int index)
{
    std::string name(prefix);
    name.append(std::to_string(index));
    name.append(".bundle");
    return name;
}

class Conditionals : public ::testing::Test
{
public:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_base = TestTools::TempPath(std::string("cond-") + info->name());
        fs::remove_all(m_base);
        fs::create_directories(m_base);
    }

    // A bundle at <base>/<name> whose "CFBundleVersion" is version, or one of
    // the marks above; nullptr makes nothing.
    std::string Bundle(const std::string& name, const char* version)
    {
        const std::string path = m_base + "/" + name;
        if (!version) return path;
        if (std::string(version) == kPlainFile)
        {
            TestTools::WriteText(path, "not a bundle");
            return path;
        }
        fs::create_directories(path + "/Contents/Resources");
        if (std::string(version) == kNoPlist) return path;
        std::string dict = "<key>CFBundleIdentifier</key><string>com.vendrasil.Test</string>";
        if (std::string(version) != kNoKey) dict += "<key>CFBundleVersion</key><string>" + std::string(version) + "</string>";
        TestTools::WriteText(path + "/Contents/Info.plist",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict +
                                 "</dict></plist>\n");
        return path;
    }

    VObjectRef<IConditionalStatement> Make(const std::string& line)
    {
        auto made = CreateInstructionFromLine(line.c_str(), &m_parser);
        auto* conditional = dynamic_cast<IConditionalStatement*>(made.Get());
        EXPECT_TRUE(conditional) << line;
        return VObjectRef<IConditionalStatement>(conditional);
    }

    // Runs the line once: the step it then gives.
    int32_t StepOf(const std::string& line)
    {
        auto conditional = Make(line);
        if (!conditional) return -999;
        EXPECT_TRUE(ExecuteInstruction(*conditional)) << line;
        EXPECT_EQ(conditional->GetProgress(), 0) << line;
        return conditional->GetStepCount();
    }

    void Variable(const std::string& name, const std::string& value)
    {
        m_parser.variables.AddObjectTyped(MakeRef<CInstallerVariable>(name.c_str(), value.c_str()));
    }

    std::string m_base;
    CInstallScriptParser m_parser {"tester"};
};

TEST_F(Conditionals, BundleVersionsReadAtMostThreeDecimalFields)
{
    struct Case
    {
        const char* version;
        bool ok;
        BundleVersion expected;
    };
    const Case cases[] = {
        {"7", true, {7, 0, 0}},          {"2.1", true, {2, 1, 0}},         {"1.2.3", true, {1, 2, 3}},
        {"2.1.3.4", true, {2, 1, 3}},    {"1.0b2", true, {1, 0, 0}},       {"3.x.5", true, {3, 0, 5}},
        {" 4.-2.+6", true, {4, -2, 6}},  {"99999999999", true, {2147483647, 0, 0}},
        {"", false, {0, 0, 0}},          {kNoKey, false, {0, 0, 0}},       {kNoPlist, false, {0, 0, 0}},
        {kPlainFile, false, {0, 0, 0}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        const std::string path = Bundle(Numbered("B", index++), c.version);
        int32_t major = -1, minor = -1, revision = -1;
        EXPECT_EQ(GetBundleVersionAtPath(VFoundation::SString(path.c_str()), major, minor, revision), c.ok);
        EXPECT_EQ(major, c.expected.major);
        EXPECT_EQ(minor, c.expected.minor);
        EXPECT_EQ(revision, c.expected.revision);
    }
    int32_t major = -1, minor = -1, revision = -1;
    EXPECT_FALSE(GetBundleVersionAtPath(VFoundation::SString((m_base + "/missing").c_str()), major, minor, revision));
    EXPECT_EQ(major, 0);
}

TEST_F(Conditionals, IsNewerFollowsTheTableWithTheSecondPathAsTheOffer)
{
    struct Case
    {
        const char* name;
        const char* installed; // A, the first path
        const char* offered;   // B, the second path
        bool result;
    };
    const Case cases[] = {
        {"nothing installed", nullptr, "1.0", true},
        {"nothing installed, nothing offered", nullptr, nullptr, true},
        {"nothing offered", "1.0", nullptr, false},
        {"the offer has no version", "1.0", kNoKey, false},
        {"the offer has an empty version", "1.0", "", false},
        {"the offer is a plain file", "1.0", kPlainFile, false},
        {"the installed copy has no version", kNoPlist, "1.0", true},
        {"the installed copy is a plain file", kPlainFile, "0.1", true},
        {"equal", "1.2.3", "1.2.3", true},
        {"equal once the fourth field is cut", "1.2.3.9", "1.2.3.0", true},
        {"revision decides numerically", "1.2.9", "1.2.10", true},
        {"minor decides before revision", "1.9.5", "1.10", true},
        {"older minor", "1.10", "1.9.5", false},
        {"older major despite higher minor", "2.0", "1.99.99", false},
        {"letters end a field", "1.0", "1.0b2", true},
        {"negative components compare signed", "0.0.0", "0.-1", false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string a = Bundle(Numbered("A", index), c.installed);
        const std::string b = Bundle(Numbered("N", index), c.offered);
        ++index;
        EXPECT_EQ(StepOf("IsNewer, " + a + ", " + b + ", 5, 7"), c.result ? 5 : 7);
    }
}

TEST_F(Conditionals, IsNewerMakesBackslashesSlashesWhenRead)
{
    Bundle("old.bundle", "1.0");
    Bundle("new.bundle", "2.0");
    std::string a = m_base + "/old.bundle";
    std::string b = m_base + "/new.bundle";
    std::replace(a.begin(), a.end(), '/', '\\');
    std::replace(b.begin(), b.end(), '/', '\\');
    auto made = CreateInstructionFromLine(("If IsNewer, " + a + ", " + b + ", 2, 3").c_str(), &m_parser);
    auto* isNewer = dynamic_cast<CIsNewerConditionalStatement*>(made.Get());
    ASSERT_TRUE(isNewer);
    EXPECT_EQ(isNewer->GetFirstPath(), m_base + "/old.bundle");
    EXPECT_TRUE(isNewer->GetResult()) << "true until run";
    EXPECT_TRUE(isNewer->Execute());
    EXPECT_EQ(isNewer->GetStepCount(), 2);
}

TEST_F(Conditionals, FileAndFolderTests)
{
    TestTools::WriteText(m_base + "/file.txt", "x");
    fs::create_directories(m_base + "/folder");
    Variable("EMPTY", "");
    Variable("HERE", m_base);
    struct Case
    {
        const char* keyword;
        std::string path;
        bool result;
    };
    const Case cases[] = {
        {"FileExists", m_base + "/file.txt", true},    {"FileExists", m_base + "/folder", true},
        {"FileExists", m_base + "/none", false},       {"FileExists", "", false},
        {"FileExists", "$EMPTY$", false},              {"FileExists", "$HERE$/file.txt", true},
        {"FolderExists", m_base + "/folder", true},    {"FolderExists", m_base + "/file.txt", false},
        {"FolderExists", m_base + "/none", false},     {"FolderExists", "$EMPTY$", false},
        {"FolderExists", "$HERE$\\folder", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.keyword) + " " + c.path);
        EXPECT_EQ(StepOf(std::string(c.keyword) + ", " + c.path + ", 1, 4"), c.result ? 1 : 4);
    }
}

TEST_F(Conditionals, LinesAreReadByTheTokenizerAndDecimalReading)
{
    struct Case
    {
        const char* line;
        int32_t trueSteps;
        int32_t falseSteps;
    };
    const Case cases[] = {
        {"FileExists, /x, x, 3", 0, 3},
        {"FileExists, /x,  +4 , -2junk", 4, -2},
        {"FileExists, , 2, 3", 2, 3},
        {"FileExists, /x, 2, 3, 9, 9", 2, 3},
        {"FileExists, /x, 2, 3,", 2, 3},
        {"VariableEquals, A, , 6, 7", 6, 7},
        {"PromptUser, Go on?, 10, 20", 10, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        auto made = CreateInstructionFromLine(c.line, &m_parser);
        auto* test = dynamic_cast<CTestConditionalStatement*>(made.Get());
        ASSERT_TRUE(test);
        EXPECT_EQ(test->GetTrueSteps(), c.trueSteps);
        EXPECT_EQ(test->GetFalseSteps(), c.falseSteps);
    }
    for (const char* line : {"FileExists, /x, 1", "FileExists, /x", "FileExists", "FolderExists, /x, 1,",
                             "VariableEquals, A, B, 1", "IsNewer, /a, /b, 1", "PromptUser, sure?, 1"})
    {
        SCOPED_TRACE(line);
        try
        {
            CreateInstructionFromLine(line, &m_parser);
            ADD_FAILURE() << "made";
        }
        catch (const VFoundation::VException& error)
        {
            EXPECT_EQ(error.Text().StdString(), "Failed to get both the true and false steps for conditional");
        }
    }
}

TEST_F(Conditionals, FieldsAreExpandedInPlaceOnEachRun)
{
    TestTools::WriteText(m_base + "/first", "x");
    Variable("WHERE", m_base + "/first");
    auto test = Make("FileExists, $WHERE$, 1, 2");
    ASSERT_TRUE(test->Execute());
    EXPECT_EQ(test->GetStepCount(), 1);
    m_parser.FindVariable("WHERE")->SetValue((m_base + "/second").c_str());
    ASSERT_TRUE(test->Execute());
    EXPECT_EQ(test->GetStepCount(), 1) << "the second run reads the path the first one left";
    EXPECT_EQ(dynamic_cast<CFileExistsConditionalStatement*>(test.Get())->GetPath(), m_base + "/first");
}

TEST_F(Conditionals, VariableEqualsComparesTheLiteralValueExactly)
{
    Variable("MODE", "full");
    Variable("OTHER", "full");
    Variable("REF", "$OTHER$");
    EXPECT_EQ(StepOf("VariableEquals, MODE, full, 1, 2"), 1);
    EXPECT_EQ(StepOf("VariableEquals, MODE, Full, 1, 2"), 2);
    EXPECT_EQ(StepOf("VariableEquals, MODE, $OTHER$, 1, 2"), 2) << "the value is not expanded";
    EXPECT_EQ(StepOf("VariableEquals, REF, $OTHER$, 1, 2"), 1) << "nor is the variable's own value";

    auto missing = Make("VariableEquals, NOPE, full, 1, 2");
    try
    {
        missing->Execute();
        ADD_FAILURE() << "ran";
    }
    catch (const VFoundation::VException& error)
    {
        EXPECT_EQ(error.Text().StdString(), "Variable is NULL. Cannot continue without a variable to write in to");
    }
    EXPECT_EQ(missing->GetStepCount(), 2) << "the result stays as it was";

    auto orphan = Make("VariableEquals, MODE, full, 1, 2");
    orphan->SetParser(nullptr);
    try
    {
        orphan->Execute();
        ADD_FAILURE() << "ran";
    }
    catch (const VFoundation::VException& error)
    {
        EXPECT_EQ(error.Text().StdString(), "Parser is NULL. Cannot continue without a parser");
    }
}

TEST_F(Conditionals, SkipInstructionsReadsTheWholeRestOfTheLine)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"SkipInstructions, 3", 3},       {"SkipInstructions, -2", -2}, {"SkipInstructions,", 0},
        {"SkipInstructions", 0},          {"SkipInstructions, abc", 0}, {"SkipInstructions, 4, 5", 4},
        {"If SkipInstructions,  7 ", 7},
    };
    for (const auto& [line, count] : cases) EXPECT_EQ(StepOf(line), count) << line;
}

// The runner moves by the answer: OK takes the true step past one NoOp.
std::vector<int32_t> ProgressAfterQuestion(CInstallScriptParser& parser, bool runOnJobThread)
{
    const char* lines[] = {"PromptUser, Replace C:\\Temp?, 2, 1", "NoOp", "NoOp"};
    std::vector<VObjectRef<IInstallerInstruction>> made;
    if (runOnJobThread)
    {
        auto section = MakeRef<CInstallerSection>("Main", "Main", false, 0);
        for (const char* line : lines) section->AddInstructionLine(line, &parser);
        parser.sections.AddObjectTyped(section);
        auto job = MakeRef<CInstallerThread>(nullptr, &parser, VObjectRef<CInstallLog>());
        VFoundation::VJobServer server("Job Server", 1, 1);
        EXPECT_TRUE(server.AddJobBlocking(job, true));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (job->GetState() != VFoundation::VJob::kStateReleasedAfterCompletion &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server.StopServer();
        for (const auto& instruction : section->instructions) made.push_back(instruction);
        parser.sections.RemoveAllObjects();
    }
    else
    {
        const std::string script = EngineTests::WriteScript(
            "prompt.kro", std::string("{Dorvane}\n{PreRun}\n") + lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
        EXPECT_TRUE(parser.Load(script.c_str()));
        EXPECT_TRUE(parser.RunPreRun());
        for (const auto& instruction : parser.preRunInstructions) made.push_back(instruction);
    }
    std::vector<int32_t> progress;
    for (const auto& instruction : made) progress.push_back(instruction->GetProgress());
    return progress;
}

TEST(PromptUser, AnsweredThroughTheDialogsFromTheMainAndTheJobThread)
{
    for (const bool onJobThread : {false, true})
    {
        for (const bool ok : {true, false})
        {
            SCOPED_TRACE(std::string(onJobThread ? "job thread" : "main thread") + (ok ? ", OK" : ", Cancel"));
            VCtrl::ScriptedDialogs dialogs;
            dialogs.QueueAnswer(ok ? 0 : 1);
            CInstallScriptParser parser("tester");
            const std::vector<int32_t> progress = ProgressAfterQuestion(parser, onJobThread);
            EXPECT_EQ(progress, (ok ? std::vector<int32_t> {0, 0, 1} : std::vector<int32_t> {0, 1, 1}));
            const auto asked = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Question);
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].title, "Confirm");
            EXPECT_EQ(asked[0].text, "Replace C:/Temp?");
            EXPECT_EQ(asked[0].buttons, (std::vector<std::string> {"OK", "Cancel"}));
        }
    }
    // Nobody to ask: the safe answer.
    CInstallScriptParser parser("tester");
    auto prompt = CreateInstructionFromLine("PromptUser, Sure?, 1, 2", &parser);
    EXPECT_TRUE(prompt->Execute());
    EXPECT_EQ(dynamic_cast<IConditionalStatement*>(prompt.Get())->GetStepCount(), 2);
}

} // namespace
