/*
 * Runs four script instructions that create a folder, change modes, and delete a file or a folder.
 * The constructors that take arguments read their fields without expanding them; Execute then
 * expands the path through PreparePath, which writes a failure row and stops the instruction when
 * a path rule is broken. Deleting a folder with its contents goes through EmptyFolder, which works
 * from the deepest level up, so that a folder is removed only once nothing is left in it.
 */
#include "MaintenanceInstructions.h"

#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"

using namespace InstructionSupport;
using VFoundation::SString;
using VFoundation::VFileManager;

V_IMPLEMENT_CLASS(CCreateDirectoryInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CChangePermissionsInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CDeleteFileInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CDeleteDirectoryInstruction, IInstallerInstruction)

namespace {

// Enough for root to remove the item, and no more.
constexpr uint16_t kForceMode = 0700;

// The whole argument text is the path when it has one argument.
std::string FirstOrWhole(const std::string& text, size_t& count)
{
    const std::vector<std::string> parts = SplitArguments(text);
    count = parts.size();
    // "/opt/a , 755" has two fields and gives "/opt/a" with count 2. With one field or none the
    // text itself is trimmed, and blank text gives an empty path, which is not absolute and is
    // turned down in Execute.
    if (parts.size() <= 1)
    {
        const size_t first = text.find_first_not_of(" \t\r\n");
        const size_t last = text.find_last_not_of(" \t\r\n");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
    return parts[0];
}

// Expands the path and applies the path rules; false after a failure row.
bool PreparePath(const IInstallerInstruction& instruction, const char* name, std::string& path, bool refuseProtected)
{
    // path is the instruction's own field, so the expanded form replaces the script's text for the
    // later steps and log rows.
    path = ExpandPath(instruction.GetParser(), path);
    if (!IsPlainAbsolutePath(path))
    {
        WriteRow(instruction.GetLog(), Format("%s. Path %s is not a plain absolute path", name, path.c_str()), false);
        return false;
    }
    // Tested after the expansion, because a variable can turn out to be one of these folders. A
    // path below them passes.
    if (refuseProtected && IsProtectedPath(instruction.GetParser(), path))
    {
        WriteRow(instruction.GetLog(), Format("%s. Refusing to change the folder %s itself", name, path.c_str()),
                 false);
        return false;
    }
    return true;
}

bool ToTrash(const std::string& path)
{
    return VFileManager::RemoveFileAtPath(path.c_str(), true);
}

} // namespace

CCreateDirectoryInstruction::CCreateDirectoryInstruction() : IInstallerInstruction(TheClass()) {}

CCreateDirectoryInstruction::CCreateDirectoryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    size_t count = 0;
    m_path = FirstOrWhole(arguments.StdString(), count);
    // "/opt/a, 750, admin" gives mode 0750 and owner "admin"; "/opt/a" alone leaves mode 0 and no
    // owner.
    if (count > 1)
    {
        const std::vector<std::string> parts = SplitArguments(arguments.StdString());
        m_permissionMode = ReadPermissionArgument(parts[1]);
        if (parts.size() > 2) m_owner = parts[2];
    }
}

CCreateDirectoryInstruction::~CCreateDirectoryInstruction() = default;

bool CCreateDirectoryInstruction::Execute()
{
    AddProgress(1);
    if (!PreparePath(*this, "CreateDirectory", m_path, false)) return false;
    if (!m_owner.empty()) m_owner = ExpandText(m_parser, m_owner);
    // Mode 0 stands for no mode given, so a missing, empty or non-octal argument ends up as 0755.
    bool result = CreateFolder(m_path, m_permissionMode ? m_permissionMode : uint16_t(0755));
    if (result && !m_owner.empty())
    {
        // From here the result tells whether the owner change worked: a failure also marks the DST
        // row as failed, although the folder is there.
        result = VFileManager::ChangeOwnerAtPath(m_path.c_str(), m_owner.c_str(), true);
        WriteRow(m_log, Format("CreateDirectory. Owner changed to %s on path %s", m_owner.c_str(), m_path.c_str()),
                 result);
    }
    WriteRow(m_log, Format("CreateDirectory. DST=%s", m_path.c_str()), result);
    return result;
}

CChangePermissionsInstruction::CChangePermissionsInstruction() : IInstallerInstruction(TheClass()) {}

CChangePermissionsInstruction::CChangePermissionsInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 2)
        throw VFoundation::VException(1, this,
                                      "There are not enough arguments for the permissions operation to proceed");
    m_path = parts[0];
    m_permissionMode = ReadPermissionArgument(parts[1]);
    // The third field must be exactly "recursive"; other text, brackets included, leaves the flag
    // off.
    m_recursive = parts.size() > 2 && parts[2] == "recursive";
}

CChangePermissionsInstruction::~CChangePermissionsInstruction() = default;

bool CChangePermissionsInstruction::Execute()
{
    AddProgress(1);
    // The built-in folders are refused only for a recursive change, which would reach everything
    // below them.
    if (!PreparePath(*this, "ChangePermissions", m_path, m_recursive)) return false;
    if (!ExistsNoFollow(m_path))
    {
        WriteRow(m_log, Format("ChangePermissions. Source file %s doesnt exist", m_path.c_str()), false);
        return false;
    }
    const bool changed = ChangeMode(m_path, m_permissionMode, m_recursive);
    // %hi writes the mode in decimal, so 0755 appears in the row as 493.
    WriteRow(m_log,
             Format("ChangePermissions. Permission change Dst=%s to %hi", m_path.c_str(),
                    static_cast<short>(m_permissionMode)),
             changed);
    return changed;
}

CDeleteFileInstruction::CDeleteFileInstruction() : IInstallerInstruction(TheClass()) {}

CDeleteFileInstruction::CDeleteFileInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    size_t count = 0;
    m_path = FirstOrWhole(arguments.StdString(), count);
    m_force = count > 1 && arguments.StdString().find("force") != std::string::npos;
}

CDeleteFileInstruction::~CDeleteFileInstruction() = default;

bool CDeleteFileInstruction::Execute()
{
    AddProgress(1);
    if (!PreparePath(*this, "DeleteFile", m_path, true)) return false;
    if (!ExistsNoFollow(m_path))
    {
        WriteRow(m_log, Format("DeleteFile. File %s doesnt exist", m_path.c_str()), false);
        return false;
    }
    // The mode is changed first, and a failure leaves the file in place. A link skips this step,
    // since ChangeMode never changes one.
    if (m_force && !IsLink(m_path) && !ChangeMode(m_path, kForceMode, false)) return false;
    const bool removed = ToTrash(m_path);
    WriteRow(m_log, Format("DeleteFile. File=%s", m_path.c_str()), removed);
    return removed;
}

CDeleteDirectoryInstruction::CDeleteDirectoryInstruction() : IInstallerInstruction(TheClass()) {}

CDeleteDirectoryInstruction::CDeleteDirectoryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    size_t count = 0;
    m_path = FirstOrWhole(arguments.StdString(), count);
    if (count > 1)
    {
        const std::string& text = arguments.StdString();
        // In "/opt/a, [force,recursive]" the comma inside the brackets would split the options
        // into two fields, so they are read from the whole text: this finds "force,recursive".
        // Without both brackets the two flags stay false.
        const size_t open = text.find('[');
        const size_t close = open == std::string::npos ? std::string::npos : text.find(']', open + 1);
        const std::string options =
            open == std::string::npos || close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
        m_force = options.find("force") != std::string::npos;
        m_recursive = options.find("recursive") != std::string::npos;
    }
}

CDeleteDirectoryInstruction::~CDeleteDirectoryInstruction() = default;

// Removes what the folder holds but not the folder itself, calling itself for real subfolders.
// After the first failure ok stays false and no further entry is changed or removed, but entries
// already removed stay removed. A link gives false.
bool CDeleteDirectoryInstruction::EmptyFolder(const std::string& folder)
{
    if (!IsRealFolder(folder)) return false;
    const auto listing = VFileManager::DirectoryContentsAtPath(folder.c_str(), nullptr, false, true, true, false);
    // No listing counts as nothing to remove; RemoveEmptyFolder, called next, still removes only
    // an empty folder.
    if (!listing) return true;
    bool ok = true;
    for (const auto& entry : *listing)
    {
        // The name is used as it stands, so the listing has to deliver whole paths, not bare
        // names.
        const std::string path = entry->filename.StdString();
        // lstat at the moment of use: a folder swapped for a link is removed as a link.
        if (IsRealFolder(path))
        {
            bool inner = ok && EmptyFolder(path);
            if (inner && m_force) inner = ChangeMode(path, kForceMode, false);
            ok = inner && RemoveEmptyFolder(path);
        }
        else
        {
            if (m_force && ok && !IsLink(path)) ok = ChangeMode(path, kForceMode, false);
            if (ok) ok = ToTrash(path);
        }
    }
    return ok;
}

bool CDeleteDirectoryInstruction::Execute()
{
    AddProgress(1);
    if (!PreparePath(*this, "DeleteDirectory", m_path, true)) return false;
    // A link to a folder is turned down here too, with the same row as a missing folder.
    if (!IsRealFolder(m_path))
    {
        WriteRow(m_log, Format("DeleteDirectory. Directory %s doesnt exist", m_path.c_str()), false);
        return false;
    }
    // Settled before any mode is changed, so a refused folder keeps its modes.
    if (!m_recursive)
    {
        const auto listing = VFileManager::DirectoryContentsAtPath(m_path.c_str(), nullptr, false, true, true, false);
        if (listing && listing->Count() > 0)
        {
            WriteRow(m_log,
                     Format("DeleteDirectory. Cannot delete %s as it is not empty and not recursive", m_path.c_str()),
                     false);
            return false;
        }
    }
    if (m_force && !ChangeMode(m_path, kForceMode, m_recursive)) return false;
    bool outcome;
    // Files and links inside go to the Trash one by one, while emptied folders are removed
    // directly; the top folder is tried only when the emptying succeeded. Without the recursive
    // option the folder itself goes to the Trash.
    if (m_recursive)
        outcome = EmptyFolder(m_path) && RemoveEmptyFolder(m_path);
    else
        outcome = ToTrash(m_path);
    WriteRow(m_log,
             Format("DeleteDirectory. Folder=%s, Options=[Rec=%s,Force=%s]", m_path.c_str(),
                    m_recursive ? "True" : "False", m_force ? "True" : "False"),
             outcome);
    return outcome;
}
