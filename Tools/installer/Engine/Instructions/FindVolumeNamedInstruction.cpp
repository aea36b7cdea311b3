#include "FindVolumeNamedInstruction.h"

#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstructionSupport.h"
#include "VDiskInfo.h"
#include "VException.h"
#include "VPath.h"

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(FindVolumeNamedInstruction, IInstallerInstruction)

FindVolumeNamedInstruction::FindVolumeNamedInstruction() : IInstallerInstruction(TheClass()) {}

FindVolumeNamedInstruction::FindVolumeNamedInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() != 2)
        throw VFoundation::VException(1, this,
                                      "There are not enough arguments for the volume find operation to proceed");
    m_variableName = parts[0];
    m_volumeName = parts[1];
}

FindVolumeNamedInstruction::~FindVolumeNamedInstruction() = default;

bool FindVolumeNamedInstruction::Execute()
{
    // The name field is used as written.
    CInstallerVariable* variable = m_parser ? m_parser->FindVariable(m_variableName.c_str()) : nullptr;
    if (!variable)
        throw VFoundation::VException(1, this, "Variable is NULL. Cannot continue without a variable to write in to");
    const std::string volumeName = ExpandText(m_parser, m_volumeName);
    std::vector<VFoundation::VDiskInfo> volumes;
    if (VFoundation::VDiskInfo::GetDiskInfos(volumes))
    {
        for (const VFoundation::VDiskInfo& volume : volumes)
        {
            const SString path(volume.path.StdString().c_str());
            if (volume.name.StdString() == volumeName ||
                VFoundation::VPath::GetLastPathComponent(path).StdString() == volumeName)
            {
                variable->SetValue(path);
                break;
            }
        }
    }
    AddProgress(1);
    return true;
}
