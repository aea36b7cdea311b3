/*
 * Installs a shared library after a version check, writes a data path to the registry, and reads
 * the fields of a file type instruction. The constructors that take arguments check their number
 * and throw VException when it does not fit; expansion waits until Execute. For the library the
 * copy comes first, then the mode, then the owner, and a failed step ends the instruction. The
 * data path is written as two values, the text and the time of writing.
 */
#include "RegistrationInstructions.h"

#include "BundleVersion.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "FileInstructionHelpers.h"
#include "InstructionSupport.h"
#include "RegistryInstructions.h"
#include "VDate.h"
#include "VException.h"
#include "VFileManager.h"
#include "VRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CInstallRexDLLInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CRegisterDataPathInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CRegisterFileTypeInstruction, IInstallerInstruction)

namespace {

// "/usr/lib/a" gives "/usr/lib"; "/a" and a name without a slash give "/", which ends the
// recursion in CreateFoldersWithBits.
std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

// Every missing level gets the bits, as the script asked for the folder.
void CreateFoldersWithBits(const std::string& folder, uint16_t bits)
{
    if (folder.empty() || folder == "/" || ExistsNoFollow(folder)) return;
    // Parents come first because CreateFolder gives its mode to the last level only: for
    // "/opt/a/b" with "/opt" present, "/opt/a" is made with the bits, then "/opt/a/b".
    CreateFoldersWithBits(ParentFolder(folder), bits);
    CreateFolder(folder, bits);
}

// The item itself only, never a link's target.
bool ChangeModeOfItem(const std::string& path, uint16_t bits)
{
    if (IsLink(path)) return true;
    // O_NOFOLLOW makes the open fail if a link has taken the item's place since the test, and
    // fchmod then works on the very item opened. O_NONBLOCK keeps the open from waiting on a named
    // pipe.
    const int item = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (item < 0) return false;
    const bool ok = fchmod(item, bits) == 0;
    close(item);
    return ok;
}

} // namespace

CInstallRexDLLInstruction::CInstallRexDLLInstruction() : IInstallerInstruction(TheClass()) {}

CInstallRexDLLInstruction::CInstallRexDLLInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    // A comma at the very end adds no field, so "a," has only one and throws.
    if (parts.size() < 2)
        throw VFoundation::VException(1, this, "There are not enough arguments for the REX DLL operation to proceed");
    m_source = parts[0];
    m_destination = parts[1];
    // A library every product loads: world-writable only when the script says so.
    if (parts.size() == 3) m_permissionBits = ReadPermissionArgument(parts[2]);
}

CInstallRexDLLInstruction::~CInstallRexDLLInstruction() = default;

bool CInstallRexDLLInstruction::Execute()
{
    m_progress.store(1, std::memory_order_relaxed);
    if (!FileInstructionHelpers::CheckPaths(*this, "CInstallRexDLLInstruction",
                                            {{&m_source, PathUse::Read}, {&m_destination, PathUse::Change}}))
        return false;
    if (!ExistsNoFollow(m_source))
    {
        WriteRow(m_log, Format("CInstallRexDLLInstruction. Source file %s doesnt exist", m_source.c_str()), false);
        return false;
    }

    const std::string folder = ParentFolder(m_destination);
    if (!IsRealFolder(folder))
    {
        // A missing folder cannot hold an installed library yet, so no versions are compared on
        // this branch.
        CreateFoldersWithBits(folder, m_permissionBits);
    }
    else
    {
        BundleVersion offered;
        BundleVersion installed;
        // With the folder in place, a source without a readable version ends the instruction as a
        // success with nothing copied.
        if (!GetBundleVersionAtPath(m_source, offered)) return true;
        // Offered 1.2 against installed 1.3 is skipped as a success. Equal versions are copied
        // again, and so is a library whose installed version cannot be read.
        if (GetBundleVersionAtPath(m_destination, installed) && CompareBundleVersions(offered, installed) < 0)
            return true;
    }

    // Links inside are copied as links and a link at the destination is
    // replaced, never written through. There is no resource fork to copy here.
    const bool copied = m_source != m_destination && CopyTree(m_source, m_destination, 0755);
    // A source equal to the destination gets a failure row here, without a copy being tried.
    WriteRow(m_log, Format("CInstallRexDLLInstruction. Src=%s, Dst=%s", m_source.c_str(), m_destination.c_str()),
             copied);
    if (!copied) return false;

    const bool changed = ChangeModeOfItem(m_destination, m_permissionBits);
    WriteRow(m_log,
             Format("CInstallRexDLLInstruction. Permission change Dst=%s to %hi", m_destination.c_str(),
                    static_cast<short>(m_permissionBits)),
             changed);
    if (!changed) return false;

    const CInstallerVariable* user = m_parser ? m_parser->FindVariable("UNAME") : nullptr;
    // Without a parser or the variable no owner is set, and the instruction still succeeds.
    if (!user) return true;
    const bool owned = VFoundation::VFileManager::ChangeOwnerAtPath(m_destination.c_str(), user->value, true);
    WriteRow(m_log, Format("CInstallRexDLLInstruction. Owner changed on path %s", m_destination.c_str()), owned);
    return owned;
}

CRegisterDataPathInstruction::CRegisterDataPathInstruction() : IInstallerInstruction(TheClass()) {}

CRegisterDataPathInstruction::CRegisterDataPathInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() != 5)
        throw VFoundation::VException(
            1, this,
            "RegisterDataPath needs exactly five arguments: the value, the key, the value name, the time suffix and "
            "the scope");
    m_value = parts[0];
    m_key = parts[1];
    m_valueName = parts[2];
    m_timeSuffix = parts[3];
    // Only the exact word "user" sets the flag; other text leaves it false.
    m_forTheUser = parts[4] == "user";
}

CRegisterDataPathInstruction::~CRegisterDataPathInstruction() = default;

bool CRegisterDataPathInstruction::Execute()
{
    m_progress.store(1, std::memory_order_relaxed);
    m_key = ExpandText(m_parser, m_key);
    m_value = ExpandText(m_parser, m_value);
    // The object lives until Execute returns and so spans both writes. It is asked before them, so
    // a refusal leaves both values unwritten.
    CPreferenceUserSwitch user(m_parser, m_forTheUser);
    if (!user.Allowed())
    {
        WriteRow(m_log,
                 Format("RegisterDataPath. Key=%s: %s", m_key.c_str(), user.RefusalText().c_str()),
                 false);
        return false;
    }
    // With key "A/B", value name "Path" and suffix "Time", the text goes to "A/B/Path" and the
    // time to "A/B/PathTime". Value name and suffix are used without expansion.
    const std::string name = m_key + "/" + m_valueName;
    VFoundation::VRegistry::WriteStringForKeyAbsolute(SString(name.c_str()), SString(m_value.c_str()), m_forTheUser);
    VFoundation::VRegistry::WriteStringForKeyAbsolute(SString((name + m_timeSuffix).c_str()),
                                                      VFoundation::VDate::NowAsString(
                                                          VFoundation::VDate::FullDateNoDelimeters),
                                                      m_forTheUser);
    return true;
}

CRegisterFileTypeInstruction::CRegisterFileTypeInstruction() : IInstallerInstruction(TheClass()) {}

CRegisterFileTypeInstruction::CRegisterFileTypeInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 6)
        throw VFoundation::VException(1, this,
                                      "An argument is missing from the register file type operation. Please check "
                                      "you have given the Name, Root and Key");
    // The check above guarantees six fields; those after the sixth are ignored.
    for (size_t i = 0; i < 6; ++i) m_fields[i] = parts[i];
}

CRegisterFileTypeInstruction::~CRegisterFileTypeInstruction() = default;

bool CRegisterFileTypeInstruction::Execute()
{
    m_progress.store(1, std::memory_order_relaxed);
    WriteRow(m_log, "RegisterFileType", true);
    return true;
}
