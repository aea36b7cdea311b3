#include "SetMessageInstruction.h"

#include "InstructionSupport.h"
#include "SetMessageHandler.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(CSetMessageInstruction, IInstallerInstruction)

CSetMessageInstruction::CSetMessageInstruction() : IInstallerInstruction(TheClass()) {}

CSetMessageInstruction::CSetMessageInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()),
      m_message(arguments.CopyWithWhiteSpaceStripped(SString::kWhiteSpaceBoth).StdString())
{
}

CSetMessageInstruction::~CSetMessageInstruction() = default;

bool CSetMessageInstruction::Execute()
{
    const std::string message = InstructionSupport::ExpandText(m_parser, m_message);
    if (CSetMessageHandler* handler = GetMessageHook()) handler->SetMessage(message.c_str());
    AddProgress(1);
    return true;
}
