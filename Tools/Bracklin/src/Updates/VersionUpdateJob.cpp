#include "VersionUpdateJob.h"

#include "Bracklin.h"
#include "DataDownloader.h"
#include "GUIHelper.h"
#include "LocalSystem.h"
#include "NameMapRefresh.h"
#include "Paths.h"
#include "QVVersionInfo.h"
#include "SerializationNode.h"
#include "WebEndpoints.h"

#include <cctype>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(VersionUpdateJob, VFoundation::VJob)

namespace {

void Log(const std::string& line)
{
    QVVersionInfo::Log(line);
}

SString Translated(const char* text)
{
    return GUIHelper::Translate(text);
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

float StepFor(size_t count)
{
    return count < 2 ? 1.0f : 1.0f / static_cast<float>(count - 1);
}

struct Origin
{
    std::string scheme;
    std::string host;
};

// scheme and host of an absolute address without a user part, blanks or
// control characters; false otherwise.
bool OriginOf(const std::string& address, Origin& origin)
{
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7f || c == '\\') return false;
    const size_t colon = address.find("://");
    if (colon == std::string::npos) return false;
    origin.scheme = address.substr(0, colon);
    for (char& c : origin.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t start = colon + 3;
    const size_t end = address.find_first_of("/?#", start);
    std::string authority = address.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find('@') != std::string::npos) return false;
    const size_t port = authority.rfind(':');
    if (port != std::string::npos) authority.resize(port);
    for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    origin.host = authority;
    return !origin.host.empty();
}

} // namespace

VersionUpdateJob::VersionUpdateJob(VFoundation::IVJobDelegate* jobDelegate, VFoundation::VClass* cls)
    : VJob(jobDelegate, cls ? cls : TheClass())
{
}

void VersionUpdateJob::Initialize(const std::vector<Software>& installed, bool includeBeta, bool refreshNameMap)
{
    SetStatusText(SString());
    m_includeBeta = includeBeta;
    m_refreshNameMap = refreshNameMap;
    abortRequested.store(false);
    m_progress = 0;
    m_checks.clear();
    m_checks.reserve(installed.size());
    for (const Software& software : installed)
    {
        SoftwareVersionCheck check;
        check.product = software;
        m_checks.push_back(std::move(check));
    }
}

void VersionUpdateJob::Initialize(bool includeBeta, bool refreshNameMap)
{
    static const std::vector<Software> none;
    const std::vector<Software>& installed =
        Bracklin::Exists() ? Bracklin::GetBracklin()->GetLocalSystem()->GetSoftware() : none;
    Initialize(installed, includeBeta, refreshNameMap);
}

SString VersionUpdateJob::GetStatusText() const
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    return m_statusText;
}

void VersionUpdateJob::SetStatusText(const SString& text)
{
    std::lock_guard<std::mutex> lock(m_statusMutex);
    m_statusText = text;
}

bool VersionUpdateJob::DoJob()
{
    m_progress = 0;
    const std::string rule = "+" + std::string(61, '-') + "+";
    Log(rule);
    Log("                CHECKING FOR PRODUCT UPDATES                   ");
    Log(rule);
    if (m_refreshNameMap && !IsAbortRequested())
    {
        SetStatusText(Translated("Checking for updated definition files"));
        Log("Checking for updated definition files");
        RefreshNameMap();
    }
    CheckAllProducts();
    return true;
}

void VersionUpdateJob::RefreshNameMap()
{
    // The same checked write as after a login: a bad reply never replaces
    // the user copy. The map in memory is reloaded by its next load.
    NameMapRefresh::RefreshNameMap(QVVersionInfo::ServiceAddress(kNameMapURL),
                                   QVVersionInfo::ServiceAddress(kNameMapURL2), Paths::GetNameMapUserPath(), this);
}

void VersionUpdateJob::AnnounceCheck(const SoftwareVersionCheck& check)
{
    SetStatusText(Translated("Checking for update to") + " " + check.product.GetDisplayName());
    Log("Checking for update to " + check.product.GetProductName().StdString());
}

void VersionUpdateJob::TakeOffer(SoftwareVersionCheck& check, const QVVersionInfo& info)
{
    if (!info.DoesServerHoldNewerVersion(check.product.GetVersion()))
    {
        Log("\tNO Version update available");
        return;
    }
    const SString base = QVVersionInfo::ServiceAddress(kHost);
    if (!IsSafeDownloadURL(info.GetDownloadURL(), base) || !IsPlainFileName(info.GetFilename()))
    {
        Log("\t" + check.product.GetProductName().StdString() + " offers an update at an address or file name " +
            "that is not taken: " + QVVersionInfo::LoggableReply(info.GetDownloadURL().StdString() + " " +
                                                                  info.GetFilename().StdString()));
        return;
    }
    check.needsUpdate = true;
    check.fileName = info.GetFilename();
    check.downloadURL = info.GetDownloadURL();
    check.newVersion = info.GetSoftwareVersion();
    check.beta = info.IsBetaVersion();
    Log("\t" + check.product.GetProductName().StdString() + " has an update on path " +
        check.downloadURL.StdString());
}

void VersionUpdateJob::CheckAllProducts()
{
    SetStatusText(SString());
    const SString address = QVVersionInfo::ServiceAddress(kVersionCheckAllProductsURL);
    VInternet::DataDownloader downloader;
    // Runs even when the stop came during the name map; the product loop
    // then ends before its first product.
    downloader.SetRequestTimeLimit(QVVersionInfo::kRequestTimeLimitSeconds);
    downloader.SetMaximumBodyLength(QVVersionInfo::kMaximumReplyLength);
    if (address.IsEmpty() || !downloader.DownloadData(address))
    {
        Log("Failed to download data from URL:");
        Log(address.StdString());
        CheckProductsOneByOne();
        return;
    }
    const SString reply = downloader.GetReceivedText();
    if (reply.IsEmpty())
    {
        Log("Got back zero length data from URL:");
        Log(address.StdString());
        CheckProductsOneByOne();
        return;
    }
    SerializationNode root("root", "", 1);
    if (!QVVersionInfo::ParseReply(reply, root))
    {
        Log("Failed to parse XML data we got back. Here it is!");
        Log(QVVersionInfo::LoggableReply(reply.StdString()));
        CheckProductsOneByOne();
        return;
    }
    SerializationNode* info = root.GetChildWithInstanceName("versionInfo");
    if (!info)
    {
        Log("Failed to find versionInfo (xml file is ...)");
        Log(QVVersionInfo::LoggableReply(reply.StdString()));
        CheckProductsOneByOne();
        return;
    }
    SerializationNode* products = info->GetChildWithInstanceName("products");
    if (!products)
    {
        Log("Failed to find products (xml file is ...)");
        Log(QVVersionInfo::LoggableReply(reply.StdString()));
        CheckProductsOneByOne();
        return;
    }
    const std::vector<SerializationNode*> nodes = products->GetChildrenWithClassName("QVProductInfo");
    const float step = StepFor(nodes.size());
    for (SerializationNode* node : nodes)
    {
        if (IsAbortRequested()) break;
        SString text;
        const bool ofPlatform = node->GetAttributeAsStringIfExists("platform", text) &&
                                EqualIgnoringCase(text.StdString(), QVVersionInfo::kPlatform);
        QVVersionInfo offer;
        offer.SetStateWithSerializationNode(*node);
        const bool skipBeta = offer.IsBetaVersion() && !m_includeBeta;
        SoftwareVersionCheck* check = nullptr;
        if (ofPlatform && !skipBeta)
            for (SoftwareVersionCheck& candidate : m_checks)
                if (candidate.product.GetProductName() == node->GetInstanceName())
                {
                    check = &candidate;
                    break;
                }
        if (check)
        {
            AnnounceCheck(*check);
            TakeOffer(*check, offer);
        }
        m_progress += step;
    }
}

void VersionUpdateJob::CheckProductsOneByOne()
{
    if (m_checks.empty()) return;
    const float step = StepFor(m_checks.size());
    for (SoftwareVersionCheck& check : m_checks)
    {
        if (IsAbortRequested()) break;
        AnnounceCheck(check);
        QVVersionInfo info;
        if (info.Initialize(check.product.GetProductName(), m_includeBeta, false))
            TakeOffer(check, info);
        else
            Log("\tNO Version update available");
        m_progress += step;
    }
}

void VersionUpdateJob::GetSoftwareThatRequiresUpdates(std::vector<SoftwareVersionCheck>& updates) const
{
    for (const SoftwareVersionCheck& check : m_checks)
        if (check.needsUpdate && !check.product.GetVersion().IsNonSoftware()) updates.push_back(check);
}

bool VersionUpdateJob::IsSafeDownloadURL(const SString& address, const SString& serviceBase)
{
    Origin offer, service;
    if (!OriginOf(address.StdString(), offer) || !OriginOf(serviceBase.StdString(), service)) return false;
    if (offer.host != service.host) return false;
    if (offer.scheme == "https") return true;
    // Plain http only where the service itself is the test's loopback server.
    return offer.scheme == "http" && service.scheme == "http" && offer.host == "127.0.0.1";
}

bool VersionUpdateJob::IsPlainFileName(const SString& name)
{
    const std::string& text = name.StdString();
    if (text.empty() || text[0] == '.' || text.find("..") != std::string::npos) return false;
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}
