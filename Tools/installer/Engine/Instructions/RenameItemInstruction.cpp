#include "RenameItemInstruction.h"

#include "FileInstructionHelpers.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CRenameItemInstruction, IInstallerInstruction)

CRenameItemInstruction::CRenameItemInstruction() : IInstallerInstruction(TheClass()) {}

CRenameItemInstruction::CRenameItemInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() != 2)
        throw VFoundation::VException(1, this, "RenameDirectory must have at least a source and destination");
    m_source = parts[0];
    m_destination = parts[1];
}

CRenameItemInstruction::~CRenameItemInstruction() = default;

bool CRenameItemInstruction::Execute()
{
    AddProgress(1);
    std::string source = m_source;
    std::string destination = m_destination;
    if (!FileInstructionHelpers::CheckPaths(*this, "RenameItem",
                                            {{&source, PathUse::Change}, {&destination, PathUse::Change}}))
        return false;
    // A link at the source is renamed itself, never its target.
    if (!ExistsNoFollow(source))
    {
        WriteRow(m_log, Format("RenameItem. Source %s doesnt exist", source.c_str()), false);
        return false;
    }
    // Refused onto an existing item; no row either way.
    return VFoundation::VFileManager::RenameItemAtPath(source.c_str(), destination.c_str());
}
