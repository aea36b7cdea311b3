#include "ExecuteApplicationInstruction.h"

#include "Application.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstructionSupport.h"
#include "PlatformProcess.h"
#include "VException.h"
#include "VFileManager.h"
#include "VLog.h"

#include <cstdio>
#include <cstring>

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CExecuteApplicationInstruction, IInstallerInstruction)

namespace {

std::string Trimmed(const std::string& text)
{
    return SString(text.c_str()).CopyWithWhiteSpaceStripped(SString::kWhiteSpaceBoth).StdString();
}

} // namespace

CExecuteApplicationInstruction::CExecuteApplicationInstruction() : IInstallerInstruction(TheClass()) {}

CExecuteApplicationInstruction::CExecuteApplicationInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 2)
        throw VFoundation::VException(1, this,
                                      "An argument is missing from the execute application. Please check you have "
                                      "given all the params PathToApplication, (Sync|Async)");
    m_applicationPath = parts[0];
    m_wait = parts[1] == "Sync";
    if (parts.size() > 2) m_resultVariableName = parts[2];
    for (size_t i = 3; i < parts.size(); ++i) m_arguments.push_back(parts[i]);
}

CExecuteApplicationInstruction::~CExecuteApplicationInstruction() = default;

bool CExecuteApplicationInstruction::Execute()
{
    AddProgress(1);
    const std::string application = ExpandPath(m_parser, m_applicationPath);
    if (!VFoundation::VFileManager::FileExistsAtPath(application.c_str()))
    {
        WriteRow(m_log, Format("ExecuteApplication. Application file %s doesnt exist", application.c_str()), false);
        return false;
    }
    std::string line;
    for (const std::string& argument : m_arguments)
    {
        if (!line.empty()) line += ' ';
        line += '"' + argument + '"';
    }
    line = Trimmed(ExpandPath(m_parser, line));

    bool result = false;
    if (m_wait)
    {
        std::vector<std::string> arguments;
        for (const std::string& argument : m_arguments) arguments.push_back(ExpandPath(m_parser, argument));
        std::string program = VFoundation::Platform::ProgramForPath(application);
        if (program.empty()) program = application;
        const VFoundation::Platform::ProgramRun run =
            VFoundation::Platform::RunProgramToEnd(program, arguments, kMaximumOutput);
        if (!run.started)
            std::fprintf(stderr, "Failed to open application with command \"%s\" %s\n", application.c_str(),
                         line.c_str());
        else if (run.outputTooLong)
            VFoundation::VLog::Trace("ExecuteApplication: %s wrote more than %zu bytes; its output is not kept\n",
                                     application.c_str(), kMaximumOutput);
        result = run.started && !run.outputTooLong && run.exited && run.exitStatus == 0;
        if (result && m_parser)
            if (CInstallerVariable* variable = m_parser->FindVariable(m_resultVariableName.c_str()))
                variable->SetValue(run.output.c_str());
    }
    else
        result = Application::RunExternalProcessAsync(application.c_str(), line.c_str(), false) != 0;
    WriteRow(m_log, Format("ExecuteApplication. Src=%s", application.c_str()), result);
    return result;
}
