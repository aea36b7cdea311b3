#pragma once
// "FindVolume, <variable>, <volume name>": stores the mount path of the first
// mounted volume whose label or last mount-path component is the name; the
// variable keeps its value when none is.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class FindVolumeNamedInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(FindVolumeNamedInstruction)

    // Throws VException when the arguments do not fit the keyword.
    FindVolumeNamedInstruction();
    explicit FindVolumeNamedInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~FindVolumeNamedInstruction() override;

    bool Execute() override;

protected:
    std::string m_variableName;
    std::string m_volumeName;
};
