/*
 * Expands the script's path, checks that something exists there and hands it to the desktop to be
 * opened. The user named by the UNAME variable goes along with the request. The log rows of this
 * instruction begin with "ExecuteFile".
 */
#include "OpenFileInstruction.h"

#include "FileDialog.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstructionSupport.h"
#include "VFileManager.h"

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(COpenFileInstruction, IInstallerInstruction)

COpenFileInstruction::COpenFileInstruction() : IInstallerInstruction(TheClass()) {}

COpenFileInstruction::COpenFileInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()),
      m_path(arguments.CopyWithWhiteSpaceStripped(SString::kWhiteSpaceBoth).StdString())
{
}

COpenFileInstruction::~COpenFileInstruction() = default;

bool COpenFileInstruction::Execute()
{
    AddProgress(1);
    // Kept in a local, so m_path still holds the script's own text.
    const std::string path = ExpandPath(m_parser, m_path);
    if (!VFoundation::VFileManager::FileExistsAtPath(path.c_str()))
    {
        WriteRow(m_log, Format("ExecuteFile. Source file %s doesnt exist", path.c_str()), false);
        return false;
    }
    // Meant for the user who started the installer, never for root.
    SString user;
    // Without a parser or the variable, user stays empty.
    if (m_parser)
        if (const CInstallerVariable* name = m_parser->FindVariable("UNAME")) user = name->value.StdString().c_str();
    VCtrl::FileDialog::OpenFileOnPath(path.c_str(), user);
    WriteRow(m_log, Format("ExecuteFile. Src=%s", path.c_str()), true);
    return true;
}
