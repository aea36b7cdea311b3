#include "UserAccount.h"

#include "Application.h"
#include "Bracklin.h"
#include "DataDownloader.h"
#include "KeyChain.h"
#include "LogFile.h"
#include "SerializationNode.h"
#include "VRegistry.h"
#include "VURL.h"
#include "VXMLFile.h"
#include "WebEndpoints.h"

using VFoundation::SString;
using VFoundation::VString;

namespace {

void Log(const char* line)
{
    if (Bracklin::Exists() && Bracklin::GetBracklin()->GetLogFile())
        Bracklin::GetBracklin()->GetLogFile()->AddStringToLogFile(line);
}

// A client for one of the account's small requests.
void Prepare(VInternet::DataDownloader& downloader, const VFoundation::VJob* abortingJob)
{
    downloader.SetAbortingJob(abortingJob);
    downloader.SetRequestTimeLimit(UserAccount::kRequestTimeLimitSeconds);
    downloader.SetMaximumBodyLength(UserAccount::kMaximumAnswerLength);
}

SString WithoutQuery(const SString& address)
{
    const size_t query = address.StdString().find('?');
    return query == std::string::npos ? address : SString(address.StdString().substr(0, query));
}

SString Encoded(const SString& text)
{
    SString encoded;
    VInternet::VURL::EncodeRawURL(text, encoded);
    return encoded;
}

} // namespace

UserAccount::UserAccount() : m_serviceAddress(kHost)
{
    if (Bracklin::Settings().ReadStringForKey("RememberMe", "True") == "True") UpdateUserNameAndPasswordFromKeyChain();
}

UserAccount::~UserAccount() = default;

void UserAccount::UpdateUserNameAndPasswordFromKeyChain()
{
    const SString old = Bracklin::Settings().ReadStringForKey("webusername", "");
    const SString stored = Bracklin::Settings().ReadStringForKey("UserName", old);
    SString password;
    if (!stored.IsEmpty()) KeyChain::GetPassword(stored, password);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_userName = stored;
    m_password = password;
}

void UserAccount::PushUserNameAndPasswordToKeyChain()
{
    SString userName, password;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        userName = m_userName;
        password = m_password;
    }
    if (userName.IsEmpty() || password.IsEmpty()) return;
    const bool stored = KeyChain::IsPasswordInKeyChain(userName) ? KeyChain::ChangePassword(userName, password)
                                                                 : KeyChain::AddPassword(userName, password);
    if (!stored)
        Log(("The password could not be remembered: " + KeyChain::LastError()).CString());
    Bracklin::Settings().WriteStringForKey("UserName", userName);
}

void UserAccount::SetLoginToken(const SString& token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loginToken = token;
}

int UserAccount::Login(const SString& userName, const SString& password, bool remember,
                       const VFoundation::VJob* abortingJob)
{
    SetLoginToken("");
    // The credentials go in the body, never in the address, where proxies
    // and servers log them; the digest is what the service compares.
    const SString address = WithoutQuery(AddressOf(kLoginURL));
    if (address.IsEmpty()) return kRequestFailed;
    const SString body =
        "username=" + Encoded(userName) + "&password=" + VCryptography::VCrypto::MD5(password);
    VInternet::DataDownloader downloader;
    Prepare(downloader, abortingJob);
    if (!downloader.DownloadData(address, body)) return kRequestFailed;
    if (downloader.GetReceivedData().Length() == 0) return kEmptyAnswer;
    // A line end after the answer is not part of it: "ERROR0\n" is a refusal.
    SString answer = downloader.GetReceivedText();
    answer.StripWhiteSpace(SString::kWhiteSpaceTrailing);
    if (answer.IsEmpty()) return kEmptyAnswer;
    if (answer == kRefusedAnswer) return kRefused;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loginToken = answer;
        m_userName = userName;
        m_password = password;
    }
    if (remember) PushUserNameAndPasswordToKeyChain();
    return kLoggedIn;
}

int UserAccount::Relogin()
{
    SString userName, password;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_loginToken.IsEmpty()) return kRefused;
        userName = m_userName;
        password = m_password;
    }
    return Login(userName, password, false);
}

void UserAccount::GetUserDetailsFromWeb(const VFoundation::VJob* abortingJob)
{
    const SString token = GetLoginToken();
    const SString base = AddressOf(kUserInfoURL);
    if (token.IsEmpty() || base.IsEmpty()) return;
    VInternet::DataDownloader downloader;
    Prepare(downloader, abortingJob);
    if (!downloader.DownloadData(base + Encoded(token), SString())) return;
    SString text = downloader.GetReceivedText();
    if (text.IsEmpty()) return;
    // The service writes raw ampersands in its attribute values.
    VFoundation::ReplaceStringInPlace(text, "&", "&amp;");
    text.Append("\n");
    VFoundation::SerializationNode root("root");
    if (!VFoundation::VXMLFile::LoadInMemory(text, root, true) || root.GetChildCount() == 0) return;
    const VFoundation::SerializationNode& reply = *root.GetChildAtIndex(0);
    auto attribute = [&](const char* name) { return VString(reply.GetAttributeAsString(name)); };
    UserDetails details;
    details.email = attribute("email");
    details.firstName = attribute("firstname");
    details.lastName = attribute("lastname");
    details.street = attribute("street");
    details.addressLine2 = attribute("addressline2");
    details.city = attribute("city");
    details.postcode = attribute("postcode");
    details.country = attribute("country");
    std::lock_guard<std::mutex> lock(m_mutex);
    m_userDetails = details;
}

VString UserAccount::GetUserName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userName;
}

VString UserAccount::GetPassword() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_password;
}

VString UserAccount::GetLoginToken() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loginToken;
}

UserDetails UserAccount::GetUserDetails() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_userDetails;
}

bool UserAccount::IsLoggedIn() const
{
    return Bracklin::Exists() && Bracklin::GetBracklin()->online.load() && !GetLoginToken().IsEmpty();
}

bool UserAccount::SetServiceAddress(const SString& base)
{
    const std::string normalised = WebEndpoints::NormalisedBaseAddress(base.StdString());
    if (normalised.empty()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_serviceAddress = SString(normalised);
    return true;
}

SString UserAccount::GetServiceAddress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serviceAddress;
}

SString UserAccount::AddressOf(const SString& endpoint) const
{
    const SString base = GetServiceAddress();
    const std::string& host = kHost.StdString();
    if (base.IsEmpty() || host.empty() || endpoint.StdString().rfind(host, 0) != 0) return SString();
    return base + SString(endpoint.StdString().substr(host.size()));
}
