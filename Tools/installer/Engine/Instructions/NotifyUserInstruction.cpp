#include "NotifyUserInstruction.h"

#include "FileDialog.h"
#include "InstructionSupport.h"
#include "SetMessageHandler.h"
#include "VThread.h"

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CNotifyUserInstruction, IInstallerInstruction)

CNotifyUserInstruction::CNotifyUserInstruction() : IInstallerInstruction(TheClass()) {}

CNotifyUserInstruction::CNotifyUserInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()),
      m_message(arguments.CopyWithWhiteSpaceStripped(SString::kWhiteSpaceBoth).StdString())
{
}

CNotifyUserInstruction::~CNotifyUserInstruction() = default;

bool CNotifyUserInstruction::Execute()
{
    const std::string message = ExpandPath(m_parser, m_message);
    CSetMessageHandler* handler = GetNotificationHook();
    if (handler)
    {
        // Only the installer thread gives an instruction a log: without one we
        // run in the {PreRun} list on the main thread, whose timer would never
        // show the notification while we wait for it.
        if (!m_log)
            VCtrl::FileDialog::AlertBox(message.c_str());
        else
        {
            handler->PostNotification(message.c_str());
            // A window that goes away unregisters first; it is not asked again.
            while (GetNotificationHook() == handler && !handler->IsNotificationDone())
                VFoundation::VThread::Sleep(500);
        }
    }
    AddProgress(1);
    return true;
}
