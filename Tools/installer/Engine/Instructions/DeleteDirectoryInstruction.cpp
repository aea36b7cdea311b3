#include "DeleteDirectoryInstruction.h"

#include "FileInstructionHelpers.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"

using namespace FileInstructionHelpers;
using namespace InstructionSupport;
using VFoundation::SString;
using VFoundation::VFileManager;

V_IMPLEMENT_CLASS(CDeleteDirectoryInstruction, IInstallerInstruction)

CDeleteDirectoryInstruction::CDeleteDirectoryInstruction() : IInstallerInstruction(TheClass()) {}

CDeleteDirectoryInstruction::CDeleteDirectoryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    size_t count = 0;
    m_path = FirstOrWhole(arguments.StdString(), count);
    if (count > 1)
    {
        const std::string& text = arguments.StdString();
        const size_t open = text.find('[');
        const size_t close = open == std::string::npos ? std::string::npos : text.find(']', open + 1);
        const std::string options =
            open == std::string::npos || close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
        m_force = options.find("force") != std::string::npos;
        m_recursive = options.find("recursive") != std::string::npos;
    }
}

CDeleteDirectoryInstruction::~CDeleteDirectoryInstruction() = default;

bool CDeleteDirectoryInstruction::EmptyFolder(const std::string& folder)
{
    if (!IsRealFolder(folder)) return false;
    const auto listing = VFileManager::DirectoryContentsAtPath(folder.c_str(), nullptr, false, true, true, false);
    if (!listing) return true;
    bool ok = true;
    for (const auto& entry : *listing)
    {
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
    if (!IsRealFolder(m_path))
    {
        WriteRow(m_log, Format("DeleteDirectory. Directory %s doesnt exist", m_path.c_str()), false);
        return false;
    }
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
