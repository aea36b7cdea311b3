#include "CopyDirectoryInstruction.h"

#include "FileInstructionHelpers.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"
#include "ZOQLACDecompressJob.h"

#include <cctype>
#include <cstring>
#include <fstream>

using namespace FileInstructionHelpers;
using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CCopyDirectoryInstruction, IInstallerInstruction)

CCopyDirectoryInstruction::CCopyDirectoryInstruction() : IInstallerInstruction(TheClass()) {}

CCopyDirectoryInstruction::CCopyDirectoryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::string text = arguments.StdString();
    const std::vector<std::string> parts = SplitArguments(text);
    if (parts.size() < 2)
        throw VFoundation::VException(1, this, "CopyDirectory must have at least a source and destination");
    m_source = parts[0];
    m_destination = parts[1];
    if (parts.size() >= 3)
    {
        std::string options = ReadOptionText(text);
        m_recursive = options.find("recursive") != std::string::npos;
        m_recordForUninstall = options.find("nonuninstall") == std::string::npos;
        if (options.find("justcopy") != std::string::npos)
            m_contentMode = 0;
        else if (options.find("wave") != std::string::npos)
            m_contentMode = 1;
        else if (options.find("zoqlac") != std::string::npos)
            m_contentMode = 2;
        else
            m_contentMode = 1;
        for (const char* word : {"recursive", "nonuninstall", "wave", "zoqlac", "justcopy"})
        {
            const size_t at = options.find(word);
            if (at != std::string::npos) options.erase(at, std::strlen(word));
        }
        for (const char c : options)
            if (!std::isspace(static_cast<unsigned char>(c))) m_listVariableName.push_back(c);
    }
    if (parts.size() > 3)
    {
        m_permissionGiven = true;
        m_permissionMode = ReadPermissionArgument(parts[3]);
    }
    if (parts.size() > 4) m_owner = parts[4];
}

CCopyDirectoryInstruction::~CCopyDirectoryInstruction() = default;

void CCopyDirectoryInstruction::Abort()
{
    m_abortRequested.store(true, std::memory_order_release);
}

bool CCopyDirectoryInstruction::ExpandAndCheck()
{
    if (!m_expanded)
    {
        m_pathProblem = PreparePathArgument(m_parser, m_source, PathUse::Read);
        if (m_pathProblem.empty()) m_pathProblem = PreparePathArgument(m_parser, m_destination, PathUse::Change);
        if (!m_owner.empty()) m_owner = ExpandText(m_parser, m_owner);
        m_expanded = true;
    }
    return m_pathProblem.empty();
}

void CCopyDirectoryInstruction::LoadIncludeList()
{
    m_includeList.clear();
    if (m_listVariableName.empty() || !m_parser) return;
    const CInstallerVariable* variable = m_parser->FindVariable(m_listVariableName.c_str());
    if (!variable) return;
    const std::string listPath = variable->value.StdString();
    if (!VFoundation::VFileManager::FileExistsAtPath(listPath.c_str())) return;
    std::ifstream list(listPath, std::ios::binary);
    std::string line;
    for (int index = 0; std::getline(list, line); ++index)
        if (index >= 2) m_includeList.push_back(ExpandPath(m_parser, line));
}

bool CCopyDirectoryInstruction::Takes(const std::string& source) const
{
    if (m_listVariableName.empty() || m_includeList.empty()) return true;
    for (const std::string& entry : m_includeList)
        if (entry == source) return true;
    return false;
}

int32_t CCopyDirectoryInstruction::CountFiles(const std::string& folder) const
{
    const auto listing = VFoundation::VFileManager::DirectoryContentsAtPath(folder.c_str(), nullptr, false, true,
                                                                              true, false);
    if (!listing) return 0;
    int32_t count = 0;
    for (const auto& entry : *listing)
    {
        const std::string path = entry->filename.StdString();
        if (entry->isDirectory && !entry->isSymlink)
        {
            if (m_recursive) count += CountFiles(path);
        }
        else if (Takes(path))
            ++count;
    }
    return count;
}

bool CCopyDirectoryInstruction::PrepareWeight()
{
    if (!ExpandAndCheck())
    {
        m_weight = 0;
        return false;
    }
    LoadIncludeList();
    m_weight = CountFiles(m_source);
    return true;
}

uint16_t CCopyDirectoryInstruction::ModeFor(const std::string& source) const
{
    if (m_permissionGiven) return m_permissionMode;
    return DefaultModeFor(source);
}

bool CCopyDirectoryInstruction::FinishItem(const std::string& written, const std::string& source)
{
    bool ok = true;
    const uint16_t mode = ModeFor(source);
    if (mode != 0 && !IsLink(written)) ok = ChangeMode(written, mode, false);
    if (!m_owner.empty()) ok = ChangeOwner(written, m_owner, false) && ok;
    return ok;
}

bool CCopyDirectoryInstruction::DecodeContentFile(const std::string& source, const std::string& destination)
{
    auto job = VFoundation::MakeRef<ZOQLACDecompressJob>();
    job->SetPaths(source.c_str(), destination.c_str(), m_contentMode == 2);
    bool decoded = false;
    try
    {
        decoded = job->DoJob();
    }
    catch (...)
    {
        decoded = false;
    }
    WriteRow(m_log, job->DescribeForLog().StdString(), decoded);
    if (!decoded) return false;
    const std::string written = job->OutputPath().StdString();
    if (m_recordForUninstall) AddEntry(m_log, written, UninstallEntryKind::File);
    // The decoded file takes the copy's mode and owner, not the name it came under.
    bool ok = true;
    const uint16_t mode = m_permissionGiven ? m_permissionMode : uint16_t(0644);
    if (mode != 0) ok = ChangeMode(written, mode, false);
    if (!m_owner.empty()) ok = ChangeOwner(written, m_owner, false) && ok;
    return ok;
}

bool CCopyDirectoryInstruction::CopyOneFile(const std::string& source, const std::string& destination)
{
    if (!Takes(source)) return true;
    bool ok;
    if (m_contentMode != 0 && IsContentFile(source) && !IsLink(source))
    {
        // The mode and owner steps were done on the written file.
        ok = DecodeContentFile(source, destination);
    }
    else
    {
        ok = CopyOneItem(source, destination, 0);
        if (ok && m_recordForUninstall) AddEntry(m_log, destination, UninstallEntryKind::File);
        WriteRow(m_log, Format("CopyDirectory, Src=%s Dst=%s", source.c_str(), destination.c_str()), ok);
        if (ok) ok = FinishItem(destination, source);
    }
    AddProgress(1);
    return ok;
}

bool CCopyDirectoryInstruction::Walk(const std::string& source, const std::string& destination)
{
    if (source == destination || IsAbortRequested()) return false;
    if (!IsRealFolder(source)) return false;
    if (!IsRealFolder(destination))
    {
        bool created = false;
        if (!CreateFolder(destination, 0755, &created)) return false;
        if (created && !m_owner.empty() && !ChangeOwner(destination, m_owner, false)) return false;
        if (created && m_recordForUninstall) AddEntry(m_log, destination, UninstallEntryKind::Folder);
    }
    const auto listing = VFoundation::VFileManager::DirectoryContentsAtPath(source.c_str(), nullptr, true, false,
                                                                              true, false);
    if (!listing) return false;
    for (const auto& entry : *listing)
    {
        if (IsAbortRequested()) return false;
        const std::string from = Join(source, entry->filename.StdString());
        const std::string to = Join(destination, entry->filename.StdString());
        if (entry->isDirectory && !entry->isSymlink)
        {
            if (!IsRealFolder(to))
            {
                const uint16_t mode = m_permissionGiven && m_permissionMode != 0 ? m_permissionMode : uint16_t(0755);
                bool created = false;
                if (!CreateFolder(to, mode, &created)) return false;
                if (created && !m_owner.empty() && !ChangeOwner(to, m_owner, true)) return false;
                if (created && m_recordForUninstall) AddEntry(m_log, to, UninstallEntryKind::Folder);
            }
            if (m_recursive && !Walk(from, to)) m_fileFailed = true;
        }
        else if (!CopyOneFile(from, to))
            m_fileFailed = true;
    }
    return true;
}

bool CCopyDirectoryInstruction::RunWalk()
{
    m_fileFailed = false;
    const bool walked = Walk(m_source, m_destination);
    return walked && !m_fileFailed;
}

bool CCopyDirectoryInstruction::Execute()
{
    if (!ExpandAndCheck())
    {
        WriteRow(m_log, "CopyDirectory. " + m_pathProblem, false);
        return false;
    }
    if (!IsRealFolder(m_source))
    {
        WriteRow(m_log, Format("CopyDirectory. Source dir %s doesnt exist", m_source.c_str()), false);
        return false;
    }
    LoadIncludeList();
    return RunWalk();
}
