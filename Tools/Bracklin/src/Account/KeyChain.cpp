/*
 * Passes each password request to the platform's secret store under one service name, with the
 * account as the key, and keeps no password in its own state. Failure texts go to one string
 * shared by the whole process and guarded by a mutex. A later success does not clear it, so
 * LastError can return the text of an older call, or of another thread's.
 */
#include "KeyChain.h"

#include "PlatformSecrets.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using VFoundation::SString;

namespace {

std::mutex g_errorMutex;
std::string g_lastError;

void Remember(const std::string& error)
{
    std::lock_guard<std::mutex> lock(g_errorMutex);
    g_lastError = error;
}

} // namespace

bool KeyChain::SetupCryptoClient()
{
    return true;
}

bool KeyChain::AddPassword(const SString& account, const SString& password)
{
    std::string error;
    const bool stored = VFoundation::Platform::StoreSecret(kServiceName, account.StdString(), password.StdString(), &error);
    if (!stored) Remember(error);
    return stored;
}

bool KeyChain::IsPasswordInKeyChain(const SString& account)
{
    return VFoundation::Platform::HasSecret(kServiceName, account.StdString());
}

bool KeyChain::GetPassword(const SString& account, SString& password)
{
    std::string secret, error;
    if (!VFoundation::Platform::LookUpSecret(kServiceName, account.StdString(), secret, &error))
    {
        // A lookup can fail with no error text; then the earlier text is kept.
        if (!error.empty()) Remember(error);
        return false;
    }
    const std::string text(secret.c_str()); // up to the first zero byte
    std::fill(secret.begin(), secret.end(), '\0');
    if (!text.empty()) password = SString(text);
    return true;
}

// The check comes first because AddPassword alone would also store a secret for an account that
// has none.
bool KeyChain::ChangePassword(const SString& account, const SString& password)
{
    // Storing under the same attributes replaces the item's secret.
    return IsPasswordInKeyChain(account) && AddPassword(account, password);
}

SString KeyChain::LastError()
{
    std::lock_guard<std::mutex> lock(g_errorMutex);
    return SString(g_lastError);
}
