#pragma once
// The signed-in user: name, password, the token of the last successful login
// and the postal details fetched with it. Logged in means the application is
// online and the token is not empty.
//
// The login job writes the account on the "ConnectionServer" worker while
// the user-interface thread reads it: one mutex guards every field, and the
// readers take copies. The password never leaves memory except to the
// Secret Service (KeyChain), and nothing here logs it, its digest or the
// token.

#include "SString.h"
#include "VString.h"

#include <mutex>

namespace VFoundation {
class VJob;
}

struct UserDetails
{
    VFoundation::VString email;
    VFoundation::VString firstName;
    VFoundation::VString lastName;
    VFoundation::VString street;
    VFoundation::VString addressLine2;
    VFoundation::VString city;
    VFoundation::VString postcode;
    VFoundation::VString country;
};

class UserAccount
{
public:
    // Result codes of Login.
    enum LoginResult : int
    {
        kLoggedIn = 0,
        kRefused = 1,       // the service answered "ERROR0"
        kRequestFailed = 2, // no connection, an HTTP error status, an aborted transfer
        kEmptyAnswer = 3,
        kNotRun = 4,
    };
    static constexpr const char kRefusedAnswer[] = "ERROR0";
    // Caps of the answers taken; a larger one is a failed request.
    static constexpr uint64_t kMaximumAnswerLength = 64u << 10;
    // Whole-request limits, so that a login always ends.
    static constexpr long kRequestTimeLimitSeconds = 30;

    // Main thread: the remembered name and password when "RememberMe" is
    // "True" (or absent).
    UserAccount();
    virtual ~UserAccount();
    UserAccount(const UserAccount&) = delete;
    UserAccount& operator=(const UserAccount&) = delete;

    void UpdateUserNameAndPasswordFromKeyChain();
    // Both known: the password to the Secret Service, the name to "UserName".
    void PushUserNameAndPasswordToKeyChain();
    // Main thread; log-out passes the empty string.
    void SetLoginToken(const VFoundation::SString& token);

    // Worker thread. A POST of the form fields to the login address; the
    // aborting job (null: none) ends the request when its abort flag rises.
    int Login(const VFoundation::SString& userName, const VFoundation::SString& password, bool remember,
              const VFoundation::VJob* abortingJob = nullptr);
    // Logged out: 1, nothing sent.
    int Relogin();
    // Worker thread. Nothing without a token; a failed or unreadable answer
    // keeps the earlier details.
    void GetUserDetailsFromWeb(const VFoundation::VJob* abortingJob = nullptr);

    // Any thread: copies.
    VFoundation::VString GetUserName() const;
    VFoundation::VString GetPassword() const;
    VFoundation::VString GetLoginToken() const;
    UserDetails GetUserDetails() const;
    // The application online and a token held.
    bool IsLoggedIn() const;

    // The service's base address the requests go to: the built one (kHost)
    // unless a test names its own server. Refused (left as it was) unless
    // https, or http to 127.0.0.1.
    bool SetServiceAddress(const VFoundation::SString& base);
    VFoundation::SString GetServiceAddress() const;
    // One of the web endpoints with the service address in place of kHost;
    // empty when there is no service address.
    VFoundation::SString AddressOf(const VFoundation::SString& endpoint) const;

private:
    mutable std::mutex m_mutex;
    VFoundation::VString m_userName;
    VFoundation::VString m_password;
    VFoundation::VString m_loginToken;
    UserDetails m_userDetails;
    VFoundation::SString m_serviceAddress;
};
