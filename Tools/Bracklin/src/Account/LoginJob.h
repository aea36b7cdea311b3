#pragma once
// One login attempt on the "ConnectionServer" job server: the login, then,
// when it succeeded, the user details and a fresh name map. The result is
// read by the dialog once the job has completed; it no longer changes then.

#include "UserAccount.h"
#include "VJob.h"
#include "VString.h"

#include <atomic>

class LoginJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(LoginJob)

    explicit LoginJob(VFoundation::IVJobDelegate* delegate = nullptr, VFoundation::VClass* cls = nullptr);
    ~LoginJob() override;

    // Owner's thread, before the job is queued.
    void SetDelegate(VFoundation::IVJobDelegate* jobDelegate) { delegate = jobDelegate; }
    void Initialize(const VFoundation::SString& userName, const VFoundation::SString& password, bool remember);
    // Tests: another account than the application's (null: the application's).
    void SetAccount(UserAccount* account) { m_account = account; }

    // Worker thread. Always true: the server ends it as completed unless its
    // abort flag was raised.
    bool DoJob() override;
    bool AbortJob() override { return true; }
    float JobProgress() override { return m_progress; }
    // Worker thread: the name map from the service, reloaded when replaced.
    void CheckForUpdatedDefinitionFiles();

    // After completion, any thread.
    int GetResult() const { return m_result.load(); }

private:
    UserAccount* Account() const;

    float m_progress = 0;
    std::atomic<int> m_result{UserAccount::kNotRun};
    VFoundation::VString m_userName;
    VFoundation::VString m_password;
    bool m_remember = false;
    UserAccount* m_account = nullptr;
};
