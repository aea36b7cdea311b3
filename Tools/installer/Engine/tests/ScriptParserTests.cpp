// The script file and its blocks: a table of small scripts, each with the model
// it must give, its exact error text, or a refused load.
#include "EngineTestSupport.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

using EngineTests::ScriptDump;
using EngineTests::WriteScript;

const std::string kHead = "{Dorvane}\n{Variables}\nA, 1\n{GlobalSetup}\nAPPLICATION_NAME, Torva2\n{Pages}\n";
const std::string kHeadDump = "variable A=1\nvariable APPLICATION_NAME=Torva2\n";

struct ScriptCase
{
    const char* name;
    std::string script;
    // The dump of the loaded model; or "error <text>"; or "false".
    std::string expected;
    const char* systemVersion = "10.9.5";
};

std::string Outcome(const std::string& script, const std::string& fileName = "case.kro")
{
    const std::string path = WriteScript(fileName, script);
    CInstallScriptParser parser("tester");
    try
    {
        if (!parser.Load(path)) return "false";
    }
    catch (const std::runtime_error& error)
    {
        return std::string("error ") + error.what();
    }
    return ScriptDump(parser);
}

TEST(InstallScript, TableOfScriptsGivesTheirModels)
{
    VCtrl::ScriptedDialogs dialogs;
    const ScriptCase cases[] = {
        {"whole script", kHead + "Welcome, text.txt\n{MainInstall}\n{Section},120, Core, Core files, Required\nNoOp\n",
         kHeadDump + "page Welcome|text.txt\nsection Core|Core files size=120 optional=0 platform=0\n"
                     "  instruction CNoOpInstruction\n"},
        {"header with blanks and CR", "{Dorvane}  \t\r\n{Variables}\r\nA, 1\r\n", "variable A=1\n"},
        {"header only", "{Dorvane}", ""},
        {"header in small letters", "{dorvane}\n{Variables}\nA,1\n", "false"},
        {"byte-order mark", "\xEF\xBB\xBF{Dorvane}\n{Variables}\nA,1\n", "false"},
        {"empty file", "", "false"},
        {"blank before header", " \n{Dorvane}\n", "false"},
        {"header with a trailing blank is no header",
         "{Dorvane}\n{Variables} \nA,1\n{GlobalSetup}\nAPPLICATION_NAME,X\n", "variable APPLICATION_NAME=X\n"},
        {"comments, blanks and text after a hash",
         "{Dorvane}\n{Variables}\n   # a comment\n\n  \t \nB, x # y\n#C,1\n  D , two words  \n",
         "variable B=x # y\nvariable D=two words\n"},
        {"a single word defines NULL", "{Dorvane}\n{Variables}\nLONELY\n", "variable LONELY=NULL\n"},
        {"lines outside blocks and under unknown braces are ignored",
         "{Dorvane}\nA,1\n{Other}\nB,2\n{Variables}\nC,3\n", "variable C=3\n"},
        {"a block may come again", "{Dorvane}\n{Variables}\nA,1\n{Exclusive}\n X \n{Variables}\nB,2\n{Exclusive}\nY\n",
         "variable A=1\nvariable B=2\nexclusive X\nexclusive Y\n"},
        {"pages before global setup", "{Dorvane}\n{Variables}\nA,1\n{Pages}\nWelcome,x\n",
         "error Variables and Global setup must have been defined before the pages section"},
        {"pages before variables", "{Dorvane}\n{GlobalSetup}\nAPPLICATION_NAME,X\n{Pages}\n",
         "error Variables and Global setup must have been defined before the pages section"},
        {"main install before pages",
         "{Dorvane}\n{Variables}\n{GlobalSetup}\n{MainInstall}\n{Section},1,S,D,Required\n",
         "error Variables and Pages and Globals must have been defined before the Main install section"},
        {"pages without main install", kHead + "Welcome, a, b\n", kHeadDump + "page Welcome|a, b\n"},
        {"page line without comma is ignored", kHead + "Welcome\nLicense , doc.txt \n",
         kHeadDump + "page License|doc.txt\n"},
        {"global setup line without comma", "{Dorvane}\n{GlobalSetup}\nAPPLICATION_NAME\n",
         "error Parsing global variable APPLICATION_NAME is missing the defined value"},
        {"unknown global names are ignored", "{Dorvane}\n{GlobalSetup}\nSOMETHING, 1\nAPPLICATION_VERSION, 2.0\n",
         "variable APPLICATION_VERSION=2.0\n"},
        {"windows page block", kHead + "!WIN32\nWin, x\n!end\nBoth, y\n", kHeadDump + "page Both|y\n"},
        {"mac page block", kHead + "!MACOSX\nMac, x\n!end\n", kHeadDump + "page Mac|x\n"},
        {"first unnamed marker hides", kHead + "!X\nHidden, x\n!end\nShown, y\n", kHeadDump + "page Shown|y\n"},
        {"unnamed marker takes the last named one", kHead + "!MACOSX\n!end\n!LEOPARD\nMac, x\n!WIN7\n!SP1\nWin, y\n",
         kHeadDump + "page Mac|x\n"},
        {"each pages block starts outside markers", kHead + "!WIN32\n{Pages}\nShown, y\n!X\nHidden, z\n",
         kHeadDump + "page Shown|y\n"},
        {"prerun markers", "{Dorvane}\n{PreRun}\n!WIN32\nNoOp\n!end\nNoOp\n!MACOSX\nIf NoOp\n!end\n!X\n",
         "prerun CNoOpInstruction\nprerun CNoOpInstruction\n"},
        {"each prerun block starts outside markers", "{Dorvane}\n{PreRun}\n!WIN64\n{PreRun}\nNoOp\n",
         "prerun CNoOpInstruction\n"},
        {"prerun keeps a hash in arguments", "{Dorvane}\n{PreRun}\nCopyFile, a#b, c\n",
         "prerun CCopyFileInstruction\n"},
        {"section with three fields", kHead + "{MainInstall}\n{Section},1,Core\n",
         "error The section doesnt have the full 3 arguments required!"},
        {"section with four fields", kHead + "{MainInstall}\n{Section},120, Core, Core files\n",
         "error Failed to aquire all the arguments"},
        {"a final comma adds no field", kHead + "{MainInstall}\n{Section},120, Core, Core files,\n",
         "error Failed to aquire all the arguments"},
        {"empty fields count", kHead + "{MainInstall}\n{Section},,,, \n",
         kHeadDump + "section | size=0 optional=0 platform=0\n"},
        {"size reading, optional spelling, platforms",
         kHead + "{MainInstall}\n{Section}, -5, A, a, Optional\n{Section},12abc ,B,b,optional, MACOSX\n"
                 "{Section},x,C,c,Optional,WIN32\nNoOp\n{Section}, +7,D,d, Optional ,BEOS, more\nNoOp\n",
         kHeadDump + "section A|a size=-5 optional=1 platform=0\nsection B|b size=12 optional=0 platform=2\n"
                     "section D|d size=7 optional=1 platform=0\n  instruction CNoOpInstruction\n"},
        {"tiger plus on 10.9", kHead + "{MainInstall}\n{Section},1,A,a,Required,TIGER+\n{Section},1,B,b,Required,TIGER-\n",
         kHeadDump + "section A|a size=1 optional=0 platform=2\n", "10.9.5"},
        {"tiger minus on 11.2", kHead + "{MainInstall}\n{Section},1,A,a,Required,TIGER+\n{Section},1,B,b,Required,TIGER-\n",
         kHeadDump + "section B|b size=1 optional=0 platform=2\n", "11.2"},
        {"main install without a section line is empty", kHead + "{MainInstall}\n{PreRun}\nNoOp\n",
         kHeadDump + "prerun CNoOpInstruction\n"},
        {"main install runs to the end", kHead + "{MainInstall}\n{Section},1,S,s,Required\n{PreRun}\nNoOp\n{Exclusive}\n",
         kHeadDump + "section S|s size=1 optional=0 platform=0\n  instruction CNoOpInstruction\n"},
        {"section mark anywhere in a line", kHead + "{MainInstall}\nx{Section}y,1,S,s,Required\nNoOp\n",
         kHeadDump + "section S|s size=1 optional=0 platform=0\n  instruction CNoOpInstruction\n"},
        {"unknown keywords are dropped", kHead + "{MainInstall}\n{Section},1,S,s,Required\nnoop\nNoOp ,x\nFrobnicate\n",
         kHeadDump + "section S|s size=1 optional=0 platform=0\n"},
        {"longest line", "{Dorvane}\n{Variables}\nL," + std::string(2045, 'x') + "\r\n",
         "variable L=" + std::string(2045, 'x') + "\n"},
        {"too long a line", "{Dorvane}\n{Variables}\nL," + std::string(2046, 'x') + "\n", "false"},
        {"too long a header line", "{Dorvane}" + std::string(2040, ' ') + "\n", "false"},
    };
    for (const ScriptCase& c : cases)
    {
        EngineTests::ScopedSystemVersion version(c.systemVersion);
        EXPECT_EQ(Outcome(c.script), c.expected) << c.name;
    }
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST(InstallScript, LoadRefusesMissingFilesAndOtherExtensions)
{
    const std::string script = "{Dorvane}\n{Variables}\nA,1\n";
    EXPECT_EQ(Outcome(script, "upper.KRO"), "false");
    EXPECT_EQ(Outcome(script, "script.krox"), "false");
    EXPECT_EQ(Outcome(script, "plain"), "false");
    std::filesystem::create_directories(TestTools::TempPath("folder.kro"));
    EXPECT_EQ(Outcome(script, "folder.kro/script"), "false");
    CInstallScriptParser parser("tester");
    EXPECT_FALSE(parser.Load(TestTools::TempPath("missing.kro")));
    EXPECT_FALSE(parser.Load(TestTools::TempPath("folder.kro")));
    EXPECT_EQ(Outcome(script, "good.kro"), "variable A=1\n");
}

TEST(InstallScript, ErrorsKeepWhatWasReadBefore)
{
    const std::string path =
        WriteScript("partial.kro", "{Dorvane}\n{Variables}\nA,1\n{PreRun}\nNoOp\n{GlobalSetup}\nBROKEN\nAPPLICATION_NAME,X\n");
    CInstallScriptParser parser("tester");
    EXPECT_THROW(parser.Load(path), std::runtime_error);
    EXPECT_EQ(ScriptDump(parser), "variable A=1\nprerun CNoOpInstruction\n");
}

TEST(InstallScript, DeprecatedKeywordAlertsOnceAndTheScriptLoads)
{
    VCtrl::ScriptedDialogs dialogs;
    EXPECT_EQ(Outcome(kHead + "{MainInstall}\n{Section},1,S,s,Required\nZoqcaCopyFile, a, b\nNoOp\n"),
              kHeadDump + "section S|s size=1 optional=0 platform=0\n  instruction CNoOpInstruction\n");
    const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "The instruction ZoqcaCopyFile has been deprecated. DO NOT USE THIS ANYMORE!!!");
}

TEST(InstallScript, DroppedSectionsStillReadTheirLines)
{
    // The Windows section's lines are made (and alert) before the section goes.
    VCtrl::ScriptedDialogs dialogs;
    EXPECT_EQ(Outcome(kHead + "{MainInstall}\n{Section},1,W,w,Required,WIN32\nRegisterDLL,x\n{Section},2,M,m,Required\n"),
              kHeadDump + "section M|m size=2 optional=0 platform=0\n");
    EXPECT_EQ(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert).size(), 1u);
}

TEST(InstallScript, SectionsTrimTheirTextsAndStartSelected)
{
    CInstallerSection section("  Core  ", "\tfiles ", false, 2);
    EXPECT_EQ(section.name, "Core");
    EXPECT_EQ(section.description, "files");
    EXPECT_TRUE(section.selected);
    EXPECT_EQ(section.size, 0);
    CInstallScriptParser parser("tester");
    section.AddInstructionLine("CopyFlie, a, b", &parser);
    EXPECT_TRUE(section.instructions.IsEmpty());
    section.AddInstructionLine("NoOp", &parser);
    ASSERT_EQ(section.instructions.Count(), 1u);
    EXPECT_EQ(section.instructions[0]->GetParser(), &parser);

    const auto made = CInstallerSection::NewTyped();
    EXPECT_EQ(made->name, "Unknown");
    EXPECT_TRUE(made->optional);
    EXPECT_EQ(CInstallerVariable::NewTyped()->value, "NULL");
    EXPECT_EQ(CInstallerPage::NewTyped()->GetOptions(), "NaN");
}

} // namespace
