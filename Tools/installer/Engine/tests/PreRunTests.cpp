// The {PreRun} runner: steps forward, past the end, backward and 0; the
// splash-screen and abort rules by class name; the guard against loops; and
// the check that no test runs an instruction outside its install root.
#include "EngineTestSupport.h"
#include "InstructionFactory.h"
#include "AbortInstallationInstruction.h"
#include "ShowSplashScreenInstruction.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace PreRunTesting {

// Runs the {PreRun} runner over lists of instructions that do little more than push a number, then
// compares the numbers with the expected path through the list. RunList fills a fresh parser,
// empties the one shared order list, runs it, and returns the answer about the window together
// with a copy of the order. The splash and abort doubles keep the class names of the real
// instructions, because the runner's special rules go by that name. The last two tests use a
// parsed script and a changed install root instead.
std::vector<int>& RunOrder()
{
    static std::vector<int> order;
    return order;
}

// Records its number when it runs; answers as told.
class TestRecordingInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(TestRecordingInstruction)
    explicit TestRecordingInstruction(int id = 0, bool result = true) : m_id(id), m_result(result) {}
    bool Execute() override
    {
        RunOrder().push_back(m_id);
        AddProgress(1);
        return m_result;
    }

private:
    int m_id;
    bool m_result;
};

// A conditional with set steps, failing or not.
class TestConditional : public IConditionalStatement
{
public:
    V_DECLARE_CLASS(TestConditional)
    explicit TestConditional(int id = 0, int32_t trueSteps = 1, int32_t falseSteps = 1, bool result = true)
        : m_id(id), m_result(result)
    {
        m_trueSteps = trueSteps;
        m_falseSteps = falseSteps;
    }
    bool Execute() override
    {
        RunOrder().push_back(m_id);
        m_last = m_result;
        return m_result;
    }
    // The answer depends on m_last, which is false until Execute has run, so a count asked for
    // earlier would be the false steps whatever m_result says.
    int32_t GetStepCount() override { return m_last ? m_trueSteps : m_falseSteps; }

private:
    int m_id;
    bool m_result;
    bool m_last = false;
};

// Reports the splash screen's class name; shows or not as told.
class TestSplash : public CShowSplashScreenInstruction
{
public:
    explicit TestSplash(int id, bool shown) : CShowSplashScreenInstruction("splash.png, 100"), m_id(id), m_shown(shown)
    {
    }
    bool Execute() override
    {
        RunOrder().push_back(m_id);
        return m_shown;
    }

private:
    int m_id;
    bool m_shown;
};

// Declares no class record of its own, so ClassName still gives the base's name and the abort rule
// applies. Adding V_DECLARE_CLASS here would turn it into a plain instruction for the runner.
class TestAbort : public CAbortInstallationInstruction
{
public:
    explicit TestAbort(int id, bool result) : CAbortInstallationInstruction("x"), m_id(id), m_result(result) {}
    bool Execute() override
    {
        RunOrder().push_back(m_id);
        return m_result;
    }

private:
    int m_id;
    bool m_result;
};

// Completes the records declared in the two classes and names their bases. TestSplash and
// TestAbort are left out on purpose of the class-name rule: they must report the base's record.
V_IMPLEMENT_CLASS(TestRecordingInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(TestConditional, IConditionalStatement)

} // namespace PreRunTesting

namespace {

using namespace PreRunTesting;

using Instructions = std::vector<VFoundation::VObjectRef<IInstallerInstruction>>;

VFoundation::VObjectRef<IInstallerInstruction> Step(int id) { return VFoundation::MakeRef<TestRecordingInstruction>(id); }
// With result true the runner moves by trueSteps, otherwise by falseSteps. Jump(1, 3) at index 0
// therefore goes to index 3, while Jump(1, 1, 3, false) gets to the same place by its false steps.
VFoundation::VObjectRef<IInstallerInstruction> Jump(int id, int32_t trueSteps, int32_t falseSteps = 1, bool result = true)
{
    return VFoundation::MakeRef<TestConditional>(id, trueSteps, falseSteps, result);
}

struct RunOutcome
{
    bool showWindow;
    std::vector<int> order;
};

RunOutcome RunList(const Instructions& list)
{
    CInstallScriptParser parser("tester");
    for (const auto& instruction : list) parser.preRunInstructions.AddObjectTyped(instruction);
    // The order list is static and outlives each run, so without this the numbers of the previous
    // case would come first.
    RunOrder().clear();
    const bool show = parser.RunPreRun();
    return {show, RunOrder()};
}

TEST(PreRun, StepsMoveThroughTheList)
{
    struct Case
    {
        const char* name;
        Instructions list;
        std::vector<int> order;
    };
    // None of these lists holds a splash or an abort, so the window is expected to show each time.
    // The backward case leaves its order empty because only its length and its two ends are
    // checked.
    const Case cases[] = {
        {"plain list", {Step(1), Step(2), Step(3)}, {1, 2, 3}},
        {"step 3 skips two", {Jump(1, 3), Step(2), Step(3), Step(4)}, {1, 4}},
        {"a failing conditional still steps", {Jump(1, 1, 3, false), Step(2), Step(3), Step(4)}, {1, 4}},
        {"failing plain instruction goes on", {VFoundation::MakeRef<TestRecordingInstruction>(1, false), Step(2)}, {1, 2}},
        {"step past the end ends", {Step(1), Jump(2, 50), Step(3)}, {1, 2}},
        {"step before the start ends", {Step(1), Jump(2, -5), Step(3)}, {1, 2}},
        {"backward step repeats", {Step(1), Jump(2, 1, -1, false), Step(3)}, {}},
        {"step of 0 ends", {Step(1), Jump(2, 0), Step(3)}, {1, 2}},
    };
    for (const Case& c : cases)
    {
        const RunOutcome outcome = RunList(c.list);
        EXPECT_TRUE(outcome.showWindow) << c.name;
        // The branch is chosen by the text of the name, so a renamed table entry must be renamed
        // here too, or 1300 runs would be compared with an empty order.
        if (std::string(c.name) == "backward step repeats")
        {
            // Loops for ever as written: ended after 100 runs per entry and 1000.
            EXPECT_EQ(outcome.order.size(), 1300u) << c.name;
            // The run alternates 1, 2, 1, 2 and never gets to 3. The limit is 3 x 100 + 1000 =
            // 1300, an even number, so the last run is a 2.
            EXPECT_EQ(outcome.order.front(), 1);
            EXPECT_EQ(outcome.order.back(), 2);
        }
        else
            EXPECT_EQ(outcome.order, c.order) << c.name;
    }
    EXPECT_TRUE(RunList({}).showWindow);
}

TEST(PreRun, SplashAndAbortAreKnownByClassName)
{
    using VFoundation::MakeRef;
    struct Case
    {
        const char* name;
        Instructions list;
        bool showWindow;
        std::vector<int> order;
    };
    // Two answers are checked apart: whether the window shows and how far the list ran. A failed
    // abort ends the list and shows the window even after a splash that was shown, whereas a
    // failed splash lets the list go on.
    const Case cases[] = {
        {"shown splash leaves the window to it", {MakeRef<TestSplash>(1, true), Step(2)}, false, {1, 2}},
        {"splash that failed shows the window", {MakeRef<TestSplash>(1, false), Step(2)}, true, {1, 2}},
        {"the last splash counts", {MakeRef<TestSplash>(1, true), MakeRef<TestSplash>(2, false)}, true, {1, 2}},
        {"failed abort stops at once", {MakeRef<TestAbort>(1, false), Step(2)}, true, {1}},
        {"failed abort after a splash", {MakeRef<TestSplash>(1, true), MakeRef<TestAbort>(2, false), Step(3)}, true, {1, 2}},
        {"successful abort goes on", {MakeRef<TestAbort>(1, true), Step(2)}, true, {1, 2}},
    };
    for (const Case& c : cases)
    {
        const RunOutcome outcome = RunList(c.list);
        EXPECT_EQ(outcome.showWindow, c.showWindow) << c.name;
        EXPECT_EQ(outcome.order, c.order) << c.name;
    }
    // A subclass reports its base's record, which is what the runner looks at.
    EXPECT_STREQ(MakeRef<TestSplash>(0, true)->ClassName(), "CShowSplashScreenInstruction");
}

TEST(PreRun, ScriptListRunsAndStandInsReportFailure)
{
    CInstallScriptParser parser("tester");
    ASSERT_TRUE(parser.Load(EngineTests::WriteScript(
        "prerun.kro", "{Dorvane}\n{PreRun}\nNoOp\nIf FileExists, $TEMP_FOLDER$, 2, 1\nNoOp\nNoOp\n")));
    ASSERT_TRUE(parser.HasPreRunInstructions());
    EXPECT_TRUE(parser.RunPreRun());
    // The temporary folder exists, so the test's true step skips one NoOp.
    const int32_t expected[] = {1, 0, 0, 1};
    // The two zeros differ in meaning: entry 1 is the If, which ran but adds no progress, and
    // entry 2 is the NoOp it stepped over (1 + 2 = 3). The table needs one number per script
    // instruction, as the loop runs to the parser's count.
    for (size_t i = 0; i < parser.preRunInstructions.Count(); ++i)
        EXPECT_EQ(parser.preRunInstructions[i]->GetProgress(), expected[i]) << i;
    EXPECT_FALSE(CreateInstructionFromLine("CopyFile, a, b", &parser)->Execute());
}

TEST(PreRun, RunningWithoutTheInstallRootFailsTheTest)
{
    const std::string root = EngineTests::InstallRoot();
    CInstallScriptParser parser("tester");
    parser.preRunInstructions.AddObjectTyped(Step(1));
    unsetenv("VENDRASIL_INSTALL_ROOT");
    // The macro passes only if the run reports exactly one non-fatal failure with this text, and
    // keeps that failure from counting against the test. An unset root and a root other than the
    // test's own must both be reported.
    EXPECT_NONFATAL_FAILURE(parser.RunPreRun(), "ran without the test's install root");
    setenv("VENDRASIL_INSTALL_ROOT", "/elsewhere", 1);
    EXPECT_NONFATAL_FAILURE(parser.RunPreRun(), "ran without the test's install root");
    // The variable belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    setenv("VENDRASIL_INSTALL_ROOT", root.c_str(), 1);
}

} // namespace
