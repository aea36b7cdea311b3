/*
 * Turns a script line into an instruction object: the line loses a leading "If ", is split at its
 * first comma, and the keyword picks the row whose maker builds the object from the argument text.
 * CreateInstructionFromLine drives these steps and then gives the parser to the result. One table
 * serves creation, the keyword list and class registration, so a row added there reaches all
 * three. The only state kept between calls is the cached answer about multi-threaded copying,
 * which a mutex guards.
 */
#include "InstructionFactory.h"

#include "AbortInstallationInstruction.h"
#include "ChangeOwnerInstruction.h"
#include "ChangePermissionsInstruction.h"
#include "ConditionalInstructions.h"
#include "CopyDirectoryInstruction.h"
#include "CopyFileInstruction.h"
#include "CopyVariableInstruction.h"
#include "CreateDirectoryInstruction.h"
#include "CreateShortcutInstruction.h"
#include "DeleteDirectoryInstruction.h"
#include "DeleteFileInstruction.h"
#include "ExecuteApplicationInstruction.h"
#include "ExitSectionInstruction.h"
#include "FileDialog.h"
#include "FindVolumeNamedInstruction.h"
#include "MultiThreadedCopyDirectoryInstruction.h"
#include "NotifyUserInstruction.h"
#include "OpenFileInstruction.h"
#include "RebootInstruction.h"
#include "RegistrationInstructions.h"
#include "RegistryInstructions.h"
#include "RemoveLastPathComponentInstruction.h"
#include "RenameItemInstruction.h"
#include "SelectPathInstruction.h"
#include "SetMessageInstruction.h"
#include "ShowSplashScreenInstruction.h"
#include "VRegistry.h"
#include "WriteFileInstruction.h"

#include <cstring>
#include <mutex>
#include <optional>

using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

using InstructionRef = VObjectRef<IInstallerInstruction>;
using Maker = InstructionRef (*)(const SString& arguments);

// Plain function pointers let the table be a constant array whose makers share one signature,
// whether or not the class takes arguments.
struct KeywordRow
{
    const char* keyword;
    Maker make;
    VFoundation::VClass* (*theClass)();
};

template <class T>
InstructionRef MakeWithArguments(const SString& arguments)
{
    return MakeRef<T>(arguments);
}

// The unnamed parameter drops whatever followed the comma, so "NoOp,abc" makes the same object as
// "NoOp".
template <class T>
InstructionRef MakeWithoutArguments(const SString&)
{
    return MakeRef<T>();
}

// The class is chosen at each call, but the answer behind the choice is cached, so one script
// cannot mix the two unless a test forgets the answer in between.
InstructionRef MakeFolderCopy(const SString& arguments)
{
    if (IsMultiThreadedCopyAllowed()) return MakeRef<CMultiThreadedCopyDirectoryInstruction>(arguments);
    return MakeRef<CCopyDirectoryInstruction>(arguments);
}

// Searched from the top and the first match wins, so a second row with the same keyword would
// never be reached. The CopyDirectoryMT row names the multi-threaded class for registration even
// when MakeFolderCopy makes the plain one.
const KeywordRow kKeywordTable[] = {
    {"NoOp", &MakeWithoutArguments<CNoOpInstruction>, &CNoOpInstruction::TheClass},
    {"ExitSection", &MakeWithoutArguments<CExitSectionInstruction>, &CExitSectionInstruction::TheClass},
    {"ExecuteApplication", &MakeWithArguments<CExecuteApplicationInstruction>,
     &CExecuteApplicationInstruction::TheClass},
    {"OpenFile", &MakeWithArguments<COpenFileInstruction>, &COpenFileInstruction::TheClass},
    {"CopyFile", &MakeWithArguments<CCopyFileInstruction>, &CCopyFileInstruction::TheClass},
    {"CopyDirectory", &MakeWithArguments<CCopyDirectoryInstruction>, &CCopyDirectoryInstruction::TheClass},
    {"CreateDirectory", &MakeWithArguments<CCreateDirectoryInstruction>, &CCreateDirectoryInstruction::TheClass},
    {"ChangePermissions", &MakeWithArguments<CChangePermissionsInstruction>,
     &CChangePermissionsInstruction::TheClass},
    {"DeleteFile", &MakeWithArguments<CDeleteFileInstruction>, &CDeleteFileInstruction::TheClass},
    {"DeleteDirectory", &MakeWithArguments<CDeleteDirectoryInstruction>, &CDeleteDirectoryInstruction::TheClass},
    {"NotifyUser", &MakeWithArguments<CNotifyUserInstruction>, &CNotifyUserInstruction::TheClass},
    {"ReadRegistryEntry", &MakeWithArguments<CReadRegistryInstruction>, &CReadRegistryInstruction::TheClass},
    {"WriteRegistryEntry", &MakeWithArguments<CWriteRegistryInstruction>, &CWriteRegistryInstruction::TheClass},
    {"WriteFile", &MakeWithArguments<CWriteFileInstruction>, &CWriteFileInstruction::TheClass},
    {"DeleteRegistryEntry", &MakeWithArguments<CDeleteRegistryInstruction>, &CDeleteRegistryInstruction::TheClass},
    {"AbortInstallation", &MakeWithArguments<CAbortInstallationInstruction>,
     &CAbortInstallationInstruction::TheClass},
    {"ShowSplashScreen", &MakeWithArguments<CShowSplashScreenInstruction>, &CShowSplashScreenInstruction::TheClass},
    {"CreateShortcut", &MakeWithArguments<CCreateShortcutInstruction>, &CCreateShortcutInstruction::TheClass},
    {"ChangeOwner", &MakeWithArguments<CChangeOwnerInstruction>, &CChangeOwnerInstruction::TheClass},
    {"SetMessage", &MakeWithArguments<CSetMessageInstruction>, &CSetMessageInstruction::TheClass},
    {"RebootRequired", &MakeWithoutArguments<CRebootInstruction>, &CRebootInstruction::TheClass},
    {"RenameItem", &MakeWithArguments<CRenameItemInstruction>, &CRenameItemInstruction::TheClass},
    {"RemoveLastPathComponent", &MakeWithArguments<CRemoveLastPathComponentInstruction>,
     &CRemoveLastPathComponentInstruction::TheClass},
    {"CopyVariable", &MakeWithArguments<CCopyVariableInstruction>, &CCopyVariableInstruction::TheClass},
    {"InstallREX", &MakeWithArguments<CInstallRexDLLInstruction>, &CInstallRexDLLInstruction::TheClass},
    {"SelectPath", &MakeWithArguments<CSelectPathInstruction>, &CSelectPathInstruction::TheClass},
    {"RegisterDataPath", &MakeWithArguments<CRegisterDataPathInstruction>, &CRegisterDataPathInstruction::TheClass},
    {"FindVolume", &MakeWithArguments<FindVolumeNamedInstruction>, &FindVolumeNamedInstruction::TheClass},
    {"RegisterFileType", &MakeWithArguments<CRegisterFileTypeInstruction>, &CRegisterFileTypeInstruction::TheClass},
    {"CopyDirectoryMT", &MakeFolderCopy, &CMultiThreadedCopyDirectoryInstruction::TheClass},
    {"FolderExists", &MakeWithArguments<CFolderExistsConditionalStatement>,
     &CFolderExistsConditionalStatement::TheClass},
    {"FileExists", &MakeWithArguments<CFileExistsConditionalStatement>, &CFileExistsConditionalStatement::TheClass},
    {"PromptUser", &MakeWithArguments<CUserPromptConditionalStatement>, &CUserPromptConditionalStatement::TheClass},
    {"SkipInstructions", &MakeWithArguments<CScriptJumpConditionalStatement>,
     &CScriptJumpConditionalStatement::TheClass},
    {"IsNewer", &MakeWithArguments<CIsNewerConditionalStatement>, &CIsNewerConditionalStatement::TheClass},
    {"VariableEquals", &MakeWithArguments<CVariableEqualsConditionalStatement>,
     &CVariableEqualsConditionalStatement::TheClass},
};

// Consulted after the table has found no match, so a keyword that is also in the table is created
// without an alert.
const char* const kDeprecatedKeywords[] = {
    "ZoqcaCopyDirectory", "RegisterDLL", "UnRegisterDLL", "AddToDock", "ZoqcaCopyFile", "ZOQ2GetDataPath",
    "AddZOQ2Path",
};

std::mutex g_copyAnswerLock;
// Empty means the preference has not been asked yet, which is not the same as a stored false: a
// stored false is not read again.
std::optional<bool> g_copyAnswer;

} // namespace

void SplitInstructionLine(const SString& line, SString& keyword, SString& arguments)
{
    const int comma = line.GetIndexOfChar(',', 0, true);
    if (comma < 0)
    {
        keyword = line;
        // The caller's string may still hold text from an earlier line.
        arguments.Clear();
        return;
    }
    // "CopyFile,a,b" has its comma at 8, giving keyword "CopyFile" and arguments "a,b". In
    // "SetMessage," the comma is the last character; substr at the very end is allowed and gives
    // empty arguments.
    const std::string& text = line.StdString();
    keyword = text.substr(0, static_cast<size_t>(comma));
    arguments = text.substr(static_cast<size_t>(comma) + 1);
}

// An empty reference comes back both for a deprecated and for an unknown keyword, so the caller
// cannot tell them apart by the result; the alert is the only difference.
VObjectRef<IInstallerInstruction> CreateInstruction(const SString& keyword, const SString& arguments)
{
    for (const KeywordRow& row : kKeywordTable)
        if (keyword == row.keyword) return row.make(arguments);
    for (const char* deprecated : kDeprecatedKeywords)
    {
        if (keyword == deprecated)
        {
            // The formatted string is a temporary that lives until the whole statement ends, so
            // its character pointer stays valid during the call.
            VCtrl::FileDialog::AlertBox(
                SString::WithFormat<4096>("The instruction %s has been deprecated. DO NOT USE THIS ANYMORE!!!",
                                          keyword.CString())
                    .CString());
            return {};
        }
    }
    return {};
}

VObjectRef<IInstallerInstruction> CreateInstructionFromLine(const SString& line, CInstallScriptParser* parser)
{
    // The 3 is the length of "If ". "If FileExists,a" goes on as "FileExists,a"; with the prefix
    // left in, the keyword would be "If FileExists" and match no row. One prefix is dropped, not a
    // repeated one.
    const SString rest = line.HasPrefix("If ", false) ? SString(line.StdString().substr(3)) : line;
    SString keyword;
    SString arguments;
    SplitInstructionLine(rest, keyword, arguments);
    VObjectRef<IInstallerInstruction> instruction = CreateInstruction(keyword, arguments);
    // Makers receive the argument text alone, so the parser arrives after the constructor has run
    // and a constructor cannot count on it.
    if (instruction) instruction->SetParser(parser);
    return instruction;
}

// The pointers refer to string literals, so they stay valid for the whole process, longer than the
// returned vector.
std::vector<const char*> InstructionKeywords()
{
    std::vector<const char*> keywords;
    for (const KeywordRow& row : kKeywordTable) keywords.push_back(row.keyword);
    return keywords;
}

std::vector<const char*> DeprecatedInstructionKeywords()
{
    return std::vector<const char*>(std::begin(kDeprecatedKeywords), std::end(kDeprecatedKeywords));
}

void RegisterInstructionClasses()
{
    // The two base classes have no keyword, so the loop over the table would not reach them.
    IInstallerInstruction::TheClass();
    IConditionalStatement::TheClass();
    CCopyDirectoryInstruction::TheClass();
    for (const KeywordRow& row : kKeywordTable) row.theClass();
}

bool IsMultiThreadedCopyAllowed()
{
    // Held across the preference read, so two first callers cannot both read it and later ones
    // wait for the finished answer.
    std::lock_guard<std::mutex> lock(g_copyAnswerLock);
    if (!g_copyAnswer)
    {
        VFoundation::VRegistry preferences("com.vendrasil.Dorvane");
        // A missing entry falls back to "No", and any text other than "Yes" counts as no, so the
        // multi-threaded copy has to be switched on explicitly.
        g_copyAnswer = preferences.ReadStringForKey("AllowCopyMT", "No") == "Yes";
    }
    return *g_copyAnswer;
}

void ForgetMultiThreadedCopyAnswerForTests()
{
    std::lock_guard<std::mutex> lock(g_copyAnswerLock);
    g_copyAnswer.reset();
}
