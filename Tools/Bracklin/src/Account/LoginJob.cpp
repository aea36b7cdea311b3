#include "LoginJob.h"

#include "Bracklin.h"
#include "LogFile.h"
#include "NameMapRefresh.h"
#include "Paths.h"
#include "Software.h"
#include "WebEndpoints.h"

#include <algorithm>

V_IMPLEMENT_CLASS(LoginJob, VFoundation::VJob)

LoginJob::LoginJob(VFoundation::IVJobDelegate* jobDelegate, VFoundation::VClass* cls)
    : VJob(jobDelegate, cls ? cls : TheClass())
{
}

LoginJob::~LoginJob()
{
    // The password leaves no copy behind in freed memory.
    std::string& password = const_cast<std::string&>(m_password.StdString());
    std::fill(password.begin(), password.end(), '\0');
}

void LoginJob::Initialize(const VFoundation::SString& userName, const VFoundation::SString& password, bool remember)
{
    m_userName = userName;
    m_password = password;
    m_remember = remember;
    m_result.store(UserAccount::kNotRun);
    abortRequested.store(false);
}

UserAccount* LoginJob::Account() const
{
    if (m_account) return m_account;
    return Bracklin::Exists() ? Bracklin::GetBracklin()->GetUserAccount() : nullptr;
}

bool LoginJob::DoJob()
{
    UserAccount* account = Account();
    if (!account) return true;
    const int result = account->Login(m_userName, m_password, m_remember, this);
    if (result == UserAccount::kLoggedIn)
    {
        account->GetUserDetailsFromWeb(this);
        CheckForUpdatedDefinitionFiles();
    }
    m_result.store(result);
    return true;
}

void LoginJob::CheckForUpdatedDefinitionFiles()
{
    UserAccount* account = Account();
    if (!account) return;
    if (NameMapRefresh::RefreshNameMap(account->AddressOf(kNameMapURL), account->AddressOf(kNameMapURL2),
                                       Paths::GetNameMapUserPath(), this))
        Software::InitializeNameMap();
}
