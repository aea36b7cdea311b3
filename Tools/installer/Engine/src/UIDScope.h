#pragma once
// Work done for the user who started the installer (their preferences) runs
// as that user: while a UIDScope lives, the thread that made it acts as the
// named user; when it ends, the thread acts as before. Other threads of the
// process are not touched.

#include "PlatformUsers.h"
#include "SString.h"

#include <sys/types.h>

class UIDScope
{
public:
    // With doSwitch false, for a name no user has, or when the switch fails,
    // nothing changes and IsActingAs() answers false: callers then refuse the
    // work rather than do it as root.
    UIDScope(const VFoundation::SString& userName, bool doSwitch);
    virtual ~UIDScope();
    UIDScope(const UIDScope&) = delete;
    UIDScope& operator=(const UIDScope&) = delete;

    // Whether the thread now acts as the named user: switched, or already
    // that user (a program that was not raised, started by the user).
    bool IsActingAs() const { return m_acting; }
    // The effective user id in force when the scope was made.
    uid_t GetPreviousID() const { return m_previousID; }

private:
    uid_t m_previousID;
    bool m_switched = false;
    bool m_acting = false;
    VFoundation::Platform::ThreadIdentity m_previous;
};
