/*
 * Switches the calling thread to a user in the constructor and back in the destructor, so a scope
 * must end on the thread that made it.
 */
#include "UIDScope.h"

#include <unistd.h>

UIDScope::UIDScope(const VFoundation::SString& userName, bool doSwitch) : m_previousID(geteuid())
{
    if (!doSwitch) return;
    VFoundation::Platform::UserAccount account;
    if (!VFoundation::Platform::LookUpUser(userName.StdString(), account)) return;
    if (account.uid == m_previousID && !VFoundation::Platform::ThreadActingUser())
    {
        m_acting = true;
        return;
    }
    m_switched = VFoundation::Platform::SwitchThreadToUser(account, m_previous);
    m_acting = m_switched;
}

UIDScope::~UIDScope()
{
    // Not m_acting: a thread that already was the user saved no identity to restore.
    if (m_switched) VFoundation::Platform::RestoreThreadIdentity(m_previous);
}
