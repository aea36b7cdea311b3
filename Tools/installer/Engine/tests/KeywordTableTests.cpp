// The keyword table: every keyword makes its exact class under its exact
// parent, "If " goes before any keyword, near misses make nothing, deprecated
// keywords alert, and the multi-threaded copy is decided once per process.
#include "EngineTestSupport.h"
#include "InstructionFactory.h"
#include "ScriptedDialogs.h"
#include "VRegistry.h"

#include <gtest/gtest.h>

namespace {

using VFoundation::SString;

// One row ties a script keyword to the class it must create and to that class's direct parent. The
// names are compared as text, so a renamed class fails here even if it behaves the same.
struct KeywordCase
{
    const char* keyword;
    const char* className;
    const char* parentName;
};

// As the script language defines it, in table order.
const KeywordCase kTable[] = {
    {"NoOp", "CNoOpInstruction", "IInstallerInstruction"},
    {"ExitSection", "CExitSectionInstruction", "IInstallerInstruction"},
    {"ExecuteApplication", "CExecuteApplicationInstruction", "IInstallerInstruction"},
    {"OpenFile", "COpenFileInstruction", "IInstallerInstruction"},
    {"CopyFile", "CCopyFileInstruction", "IInstallerInstruction"},
    {"CopyDirectory", "CCopyDirectoryInstruction", "IInstallerInstruction"},
    {"CreateDirectory", "CCreateDirectoryInstruction", "IInstallerInstruction"},
    {"ChangePermissions", "CChangePermissionsInstruction", "IInstallerInstruction"},
    {"DeleteFile", "CDeleteFileInstruction", "IInstallerInstruction"},
    {"DeleteDirectory", "CDeleteDirectoryInstruction", "IInstallerInstruction"},
    {"NotifyUser", "CNotifyUserInstruction", "IInstallerInstruction"},
    {"ReadRegistryEntry", "CReadRegistryInstruction", "IInstallerInstruction"},
    {"WriteRegistryEntry", "CWriteRegistryInstruction", "IInstallerInstruction"},
    {"WriteFile", "CWriteFileInstruction", "IInstallerInstruction"},
    {"DeleteRegistryEntry", "CDeleteRegistryInstruction", "IInstallerInstruction"},
    {"AbortInstallation", "CAbortInstallationInstruction", "IInstallerInstruction"},
    {"ShowSplashScreen", "CShowSplashScreenInstruction", "IInstallerInstruction"},
    {"CreateShortcut", "CCreateShortcutInstruction", "IInstallerInstruction"},
    {"ChangeOwner", "CChangeOwnerInstruction", "IInstallerInstruction"},
    {"SetMessage", "CSetMessageInstruction", "IInstallerInstruction"},
    {"RebootRequired", "CRebootInstruction", "IInstallerInstruction"},
    {"RenameItem", "CRenameItemInstruction", "IInstallerInstruction"},
    {"RemoveLastPathComponent", "CRemoveLastPathComponentInstruction", "IInstallerInstruction"},
    {"CopyVariable", "CCopyVariableInstruction", "IInstallerInstruction"},
    {"InstallREX", "CInstallRexDLLInstruction", "IInstallerInstruction"},
    {"SelectPath", "CSelectPathInstruction", "IInstallerInstruction"},
    {"RegisterDataPath", "CRegisterDataPathInstruction", "IInstallerInstruction"},
    {"FindVolume", "FindVolumeNamedInstruction", "IInstallerInstruction"},
    {"RegisterFileType", "CRegisterFileTypeInstruction", "IInstallerInstruction"},
    {"CopyDirectoryMT", "CCopyDirectoryInstruction", "IInstallerInstruction"},
    {"FolderExists", "CFolderExistsConditionalStatement", "IConditionalStatement"},
    {"FileExists", "CFileExistsConditionalStatement", "IConditionalStatement"},
    {"PromptUser", "CUserPromptConditionalStatement", "IConditionalStatement"},
    {"SkipInstructions", "CScriptJumpConditionalStatement", "IConditionalStatement"},
    {"IsNewer", "CIsNewerConditionalStatement", "IConditionalStatement"},
    {"VariableEquals", "CVariableEqualsConditionalStatement", "IConditionalStatement"},
};

// Kept apart from kTable because these create no instruction. A newly deprecated keyword must be
// added here too, as the count is compared with the engine's own list.
const char* const kDeprecated[] = {"ZoqcaCopyDirectory", "RegisterDLL", "UnRegisterDLL", "AddToDock",
                                   "ZoqcaCopyFile", "ZOQ2GetDataPath", "AddZOQ2Path"};

// The keywords whose line must hold exactly two fields to be read at all.
bool TakesExactlyTwoFields(const std::string& keyword)
{
    // keyword is a std::string, so == compares characters and not pointers.
    for (const char* two : {"ShowSplashScreen", "RenameItem", "RemoveLastPathComponent", "SelectPath", "FindVolume"})
        if (keyword == two) return true;
    return false;
}

// The value goes to the preference store and outlives the test that wrote it. Writing alone does
// not change an answer already taken; ForgetMultiThreadedCopyAnswerForTests has to be called
// before the new value is read.
void SetAllowCopyMT(const char* value)
{
    VFoundation::VRegistry("com.vendrasil.Dorvane").WriteStringForKey("AllowCopyMT", value);
}

// Keywords whose constructors count their fields get a line they accept.
std::string ArgumentsFor(const std::string& keyword)
{
    // Each text starts with the comma that ends the keyword, so it can be appended directly. This
    // one supplies four fields: the path, b, 1 and 2. The next two supply five and six.
    if (keyword == "VariableEquals" || keyword == "IsNewer") return ", $TEMP_FOLDER$/a, b, 1, 2";
    if (keyword == "RegisterDataPath") return ", $TEMP_FOLDER$/a, a/b, Path, Time, user";
    if (keyword == "RegisterFileType") return ", $TEMP_FOLDER$/a, 1, 2, 3, 4, 5";
    if (TakesExactlyTwoFields(keyword)) return ", $TEMP_FOLDER$/a, 1";
    // Everything else gets three fields, even NoOp and ExitSection, which shows that extra fields
    // do not stop those keywords from being recognised.
    return ", $TEMP_FOLDER$/a, 1, 2";
}

// Walks kTable once and checks three things against it: the object made from a line, the class
// record found by name, and the engine's keyword list.
TEST(KeywordTable, EveryKeywordMakesItsClassUnderItsParent)
{
    // The table expects CopyDirectoryMT to make the plain copy class. An answer remembered from an
    // earlier test could make the multi-threaded one instead, so it is dropped first.
    ForgetMultiThreadedCopyAnswerForTests();
    VCtrl::ScriptedDialogs dialogs;
    CInstallScriptParser parser("tester");
    // Filled in table order, to be compared with the engine's list after the loop.
    std::vector<std::string> keywords;
    for (const KeywordCase& row : kTable)
    {
        keywords.push_back(row.keyword);
        const std::string arguments = ArgumentsFor(row.keyword);
        // Each keyword is tried bare and behind "If ", for example "NoOp, ..." and "If NoOp, ...".
        // Both must give the same class, so the prefix does not turn a plain instruction into a
        // conditional one.
        for (const std::string& line : {std::string(row.keyword) + arguments,
                                        "If " + std::string(row.keyword) + arguments})
        {
            const auto instruction = CreateInstructionFromLine(line, &parser);
            // ASSERT stops the test here because the following lines dereference the instruction.
            ASSERT_TRUE(instruction) << line;
            EXPECT_STREQ(instruction->ClassName(), row.className) << line;
            EXPECT_STREQ(instruction->Class()->Parent()->Name(), row.parentName) << line;
            EXPECT_EQ(instruction->GetParser(), &parser);
            EXPECT_EQ(instruction->GetWeight(), 1);
            EXPECT_EQ(instruction->GetProgress(), 0);
            // Checks the class chain from the other side: the kind test must be true exactly for
            // rows whose parent is IConditionalStatement.
            EXPECT_EQ(instruction->IsKindOfClass(IConditionalStatement::TheClass()),
                      std::string(row.parentName) == "IConditionalStatement");
        }
        // Each class is registered under its name and makes a default instance.
        VFoundation::VClass* record = VFoundation::VClass::ClassForClassName(row.className);
        // Has to come before NewInstance, which is called through this pointer.
        ASSERT_NE(record, nullptr) << row.className;
        EXPECT_TRUE(record->NewInstance()) << row.className;
    }
    const std::vector<const char*> made = InstructionKeywords();
    // Converted to std::string so that the texts are compared and not the pointers. Vector
    // equality also covers order and length, so an added, missing or moved keyword fails.
    EXPECT_EQ(std::vector<std::string>(made.begin(), made.end()), keywords);

    // No table row yields this class, so its record is checked separately. Its parent is the plain
    // copy class, one level deeper than the parents in the table.
    VFoundation::VClass* copyMT = VFoundation::VClass::ClassForClassName("CMultiThreadedCopyDirectoryInstruction");
    ASSERT_NE(copyMT, nullptr);
    EXPECT_STREQ(copyMT->Parent()->Name(), "CCopyDirectoryInstruction");
    EXPECT_STREQ(IInstallerInstruction::TheClass()->Parent()->Name(), "VObject");
    // The two base classes are registered but must not give an instance when asked for one by
    // record.
    EXPECT_FALSE(IInstallerInstruction::TheClass()->NewInstance());
    EXPECT_FALSE(IConditionalStatement::TheClass()->NewInstance());
    // Creating every instruction, conditional ones included, must not open a dialog; PromptUser
    // may ask only later.
    EXPECT_TRUE(dialogs.Calls().empty());
}

TEST(KeywordTable, NearMissesMakeNothingSilently)
{
    VCtrl::ScriptedDialogs dialogs;
    CInstallScriptParser parser("tester");
    // Matching is exact in case and spacing. "NoOp " fails for its trailing space, and "If  NoOp"
    // leaves " NoOp" once "If " is taken off, which is a miss of its own in this list.
    for (const char* line : {"noop", "NOOP", "NoOp ", "NoOp ,x", " NoOp", "Copyfile, a, b", "IfNoOp", "if NoOp",
                             "If  NoOp", "If", "", ",NoOp", "zoqcaCopyFile, a", "ZoqcaCopyFile , a"})
        EXPECT_FALSE(CreateInstructionFromLine(line, &parser)) << '"' << line << '"';
    // The last two lines are near misses of a deprecated keyword, so they must not raise its alert
    // either.
    EXPECT_TRUE(dialogs.Calls().empty());

    SString keyword;
    SString arguments;
    // The split is at the first comma only. Everything after it is kept as written, including
    // spaces and the trailing comma, so "CopyFile, a ,b," gives "CopyFile" and " a ,b,".
    SplitInstructionLine("CopyFile, a ,b,", keyword, arguments);
    EXPECT_EQ(keyword, "CopyFile");
    EXPECT_EQ(arguments, " a ,b,");
    // The same two strings are reused on purpose to good effect: arguments still holds " a ,b,"
    // and must be emptied when the line has no comma.
    SplitInstructionLine("ExitSection", keyword, arguments);
    EXPECT_EQ(keyword, "ExitSection");
    EXPECT_EQ(arguments, "");
}

TEST(KeywordTable, DeprecatedKeywordsAlertOnceEachAndMakeNothing)
{
    VCtrl::ScriptedDialogs dialogs;
    CInstallScriptParser parser("tester");
    for (const char* keyword : kDeprecated)
    {
        // Cleared for each keyword, so the expected count of one belongs to this keyword alone.
        dialogs.ClearCalls();
        // The line carries "If ", but the expected message names the bare keyword, so the prefix
        // must be removed before the lookup.
        EXPECT_FALSE(CreateInstructionFromLine(std::string("If ") + keyword + ", a, b", &parser));
        const auto calls = dialogs.Calls();
        // Guards the calls[0] accesses below against an empty list.
        ASSERT_EQ(calls.size(), 1u) << keyword;
        EXPECT_EQ(calls[0].kind, VCtrl::ScriptedDialogs::Kind::Alert);
        EXPECT_EQ(calls[0].text,
                  std::string("The instruction ") + keyword + " has been deprecated. DO NOT USE THIS ANYMORE!!!");
    }
    // The loop proves that the listed keywords alert; this count catches a deprecated keyword the
    // list lacks.
    EXPECT_EQ(DeprecatedInstructionKeywords().size(), std::size(kDeprecated));
}

TEST(KeywordTable, NoOpSucceedsWithItsProgress)
{
    CInstallScriptParser parser("tester");
    const auto noOp = CreateInstructionFromLine("NoOp", &parser);
    ASSERT_TRUE(noOp);
    EXPECT_TRUE(ExecuteInstruction(*noOp));
    // Progress ends equal to the weight of 1, having started at 0.
    EXPECT_EQ(noOp->GetProgress(), 1);
    EXPECT_EQ(noOp->GetWeight(), 1);
    // Preparing the weight must succeed and leave it at 1, even after the instruction has run.
    EXPECT_TRUE(noOp->PrepareWeight());
    EXPECT_EQ(noOp->GetWeight(), 1);
}

// Makes a new instruction on every call, so it shows which answer is in force at that moment. The
// name is returned as a std::string because the instruction is destroyed at the end of the
// statement.
std::string CopyClass(CInstallScriptParser& parser)
{
    return CreateInstructionFromLine("CopyDirectoryMT, a, b", &parser)->ClassName();
}

// Covers both directions: a remembered yes survives a change to "No", and a remembered no survives
// a change to "Yes".
TEST(KeywordTable, MultiThreadedCopyIsDecidedOncePerProcess)
{
    CInstallScriptParser parser("tester");
    // Must precede the first copy instruction, or an answer from an earlier test would still hold.
    ForgetMultiThreadedCopyAnswerForTests();
    SetAllowCopyMT("Yes");
    EXPECT_EQ(CopyClass(parser), "CMultiThreadedCopyDirectoryInstruction");
    SetAllowCopyMT("No");
    EXPECT_EQ(CopyClass(parser), "CMultiThreadedCopyDirectoryInstruction");
    // The plain copy keyword is never affected.
    EXPECT_STREQ(CreateInstructionFromLine("CopyDirectory, a, b", &parser)->ClassName(), "CCopyDirectoryInstruction");

    ForgetMultiThreadedCopyAnswerForTests();
    // Lower case on purpose: only the exact "Yes" of the first half turned the multi-threaded copy
    // on, and "yes" leaves it off.
    SetAllowCopyMT("yes");
    EXPECT_EQ(CopyClass(parser), "CCopyDirectoryInstruction");
    SetAllowCopyMT("Yes");
    EXPECT_EQ(CopyClass(parser), "CCopyDirectoryInstruction");
    // The store has no removal: leave the value that reads like none for
    // tests that run after this one in the same process.
    SetAllowCopyMT("No");
    // Drops the remembered answer as well, so a later test reads the store afresh.
    ForgetMultiThreadedCopyAnswerForTests();
}

TEST(KeywordTable, MultiThreadedCopyWithoutThePreferenceIsThePlainCopy)
{
    // Forces a new reading of the store. After the previous test in the same process it holds
    // "No", which must give the same plain copy as no value.
    ForgetMultiThreadedCopyAnswerForTests();
    CInstallScriptParser parser("tester");
    EXPECT_EQ(CopyClass(parser), "CCopyDirectoryInstruction");
}

} // namespace
