/*
 * Asks the version service about one product and compares its offer with the installed version.
 * Initialize builds the address, downloads the reply within limits of time and size, parses it and
 * lets Serialize copy the first product into the record. GetVersionState then reads the record's
 * version text anew at each call, so it reflects whatever was restored last. A failed request is
 * logged and leaves the record alone.
 */
#include "QVVersionInfo.h"

#include "Bracklin.h"
#include "DataDownloader.h"
#include "LogFile.h"
#include "SerializationNode.h"
#include "UserAccount.h"
#include "VObjectArray.h"
#include "VURL.h"
#include "VXMLFile.h"
#include "WebEndpoints.h"

#include <cstdio>

using VFoundation::SerializationNode;
using VFoundation::SString;

// Registered without the outer class's name, which is how the reply's elements spell it.
V_IMPLEMENT_CLASS_NAMED(QVVersionInfo::QVProductInfo, VFoundation::VObject, "QVProductInfo")
V_IMPLEMENT_CLASS_WITH_HOOKS(QVVersionInfo, VFoundation::VObject)

void QVVersionInfo::InitializeClass()
{
    // The reply's product elements are made by class name.
    QVProductInfo::TheClass();
    // The array's class has to exist too, because Serialize restores the product list through it.
    VFoundation::VObjectArrayTmpl<QVProductInfo>::TheClass();
}

void QVVersionInfo::UninitializeClass() {}

QVVersionInfo::QVProductInfo::QVProductInfo(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

// The base object is built fresh with this class; only the four product fields are taken from the
// other record.
QVVersionInfo::QVProductInfo::QVProductInfo(const QVProductInfo& other) : VObject(TheClass())
{
    *this = other;
}

QVVersionInfo::QVProductInfo& QVVersionInfo::QVProductInfo::operator=(const QVProductInfo& other)
{
    if (this == &other) return *this;
    m_version = other.m_version;
    m_downloadURL = other.m_downloadURL;
    m_filename = other.m_filename;
    m_beta = other.m_beta;
    return *this;
}

namespace {

// The empty word is found in any text. "PublicBeta" matches "beta" at index 6. The casts matter
// because tolower is undefined for negative char values.
bool ContainsIgnoringCase(const std::string& text, const std::string& word)
{
    if (word.size() > text.size()) return false;
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
    {
        size_t j = 0;
        while (j < word.size() && std::tolower(static_cast<unsigned char>(text[i + j])) ==
                                      std::tolower(static_cast<unsigned char>(word[j])))
            ++j;
        if (j == word.size()) return true;
    }
    return false;
}

} // namespace

void QVVersionInfo::QVProductInfo::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    SString text;
    if (node.GetAttributeAsStringIfExists("version", text)) m_version = text;
    if (node.GetAttributeAsStringIfExists("downloadUrl", text)) m_downloadURL = text;
    if (node.GetAttributeAsStringIfExists("filename", text)) m_filename = text;
    // Assigned in every case, unlike the fields above, so a flag from an earlier restore does not
    // survive an element without "type".
    m_beta = node.GetAttributeAsStringIfExists("type", text) && ContainsIgnoringCase(text.StdString(), "beta");
}

QVVersionInfo::QVVersionInfo(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

// Without an application object or its log file the line is dropped, so the class also works on
// its own.
void QVVersionInfo::Log(const std::string& line)
{
    if (Bracklin::Exists() && Bracklin::GetBracklin()->GetLogFile())
        Bracklin::GetBracklin()->GetLogFile()->AddStringToLogFile(line.c_str());
}

SString QVVersionInfo::ServiceAddress(const SString& endpoint)
{
    if (Bracklin::Exists()) return Bracklin::GetBracklin()->GetUserAccount()->AddressOf(endpoint);
    return endpoint;
}

std::string QVVersionInfo::LoggableReply(const std::string& reply)
{
    // The limit counts bytes of the reply, not of the output: an escaped byte takes four
    // characters. A reply of 3000 bytes shows its first 2048, then "... (3000 bytes)". Bytes from
    // 0x80 up pass unchanged, and the cut may fall inside a UTF-8 character.
    const size_t shown = std::min(reply.size(), kLoggedReplyBytes);
    std::string text;
    text.reserve(shown + 32);
    for (size_t i = 0; i < shown; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(reply[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7f)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            text += escaped;
        }
        else
            text += static_cast<char>(c);
    }
    if (shown < reply.size()) text += "... (" + std::to_string(reply.size()) + " bytes)";
    return text;
}

bool QVVersionInfo::ParseReply(const SString& reply, SerializationNode& root)
{
    // A raw "&" in a download address must parse; an "&amp;" the service
    // wrote arrives as written.
    std::string text;
    text.reserve(reply.GetLength() + 64);
    for (char c : reply.StdString())
        if (c == '&')
            text += "&amp;";
        else
            text += c;
    // Well-formed XML is not enough: an error page with another document element is refused here.
    return VFoundation::VXMLFile::LoadInMemory(SString(text), root, true) && root.GetClassName() == "root";
}

SString QVVersionInfo::RequestAddress(const SString& productName, bool includeBeta, bool tryAutoUpdate)
{
    std::string name = productName.StdString();
    // Done before encoding, which would otherwise turn the blanks into escapes: "Work Bench" is
    // asked for as "Work_Bench".
    for (char& c : name)
        if (c == ' ') c = '_';
    // Encoded so that no character of a name adds or cuts a field.
    SString encoded;
    VInternet::VURL::EncodeRawURL(SString(name), encoded);
    const SString base = ServiceAddress(kVersionCheckURL);
    if (base.IsEmpty()) return SString();
    // The name is joined directly to the base, so the endpoint must end where the name's value
    // begins; the other fields follow, each with its own "&".
    std::string address = base.StdString() + encoded.StdString() + "&platform=" + kPlatform;
    if (includeBeta) address += "&beta=true";
    if (tryAutoUpdate) address += "&tryAutoUpdate=true";
    return SString(address);
}

bool QVVersionInfo::Initialize(const SString& productName, bool includeBeta, bool tryAutoUpdate)
{
    const SString address = RequestAddress(productName, includeBeta, tryAutoUpdate);
    VInternet::DataDownloader downloader;
    // Both limits are set before the download starts, since this call blocks its thread until the
    // reply is in or has failed.
    downloader.SetRequestTimeLimit(kRequestTimeLimitSeconds);
    downloader.SetMaximumBodyLength(kMaximumReplyLength);
    // An empty address, from a service address that could not be built, takes the same way out as
    // a failed download.
    if (address.IsEmpty() || !downloader.DownloadData(address, SString()))
    {
        Log("Failed to download data from URL:");
        Log(address.StdString());
        return false;
    }
    const SString reply = downloader.GetReceivedText();
    if (reply.IsEmpty())
    {
        Log("Got back zero length data from URL:");
        Log(address.StdString());
        return false;
    }
    SerializationNode root("root", "", 1);
    if (!ParseReply(reply, root))
    {
        Log("Failed to parse XML data we got back. Here it is!");
        Log(LoggableReply(reply.StdString()));
        return false;
    }
    // A reply without this element still counts as a success and leaves the record unchanged; a
    // fresh record then reports kNoVersion.
    if (SerializationNode* info = root.GetChildWithClassAndInstanceName("QVVersionInfo", "versionInfo"))
        Serialize(*info, VFoundation::ISerializable::kSerializeRestore);
    return true;
}

void QVVersionInfo::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) return;
    SerializationNode* products = node.GetChildWithClassAndInstanceName("VObjectArray_QVProductInfo", "products");
    if (!products) return;
    VFoundation::VObjectArrayTmpl<QVProductInfo> array;
    array.Serialize(*products, mode);
    // The product is copied out because the array ends with this call. The whole record is
    // replaced, so an attribute missing from the reply does not keep its earlier value. An empty
    // list or a null first entry changes nothing.
    if (array.GetCount() > 0 && array[0]) m_product = *array[0];
}

// Restores into the existing record, so here a missing version, address or file name keeps what
// was there before.
void QVVersionInfo::SetStateWithSerializationNode(SerializationNode& node)
{
    m_product.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
}

// The text rules apply: an offered "1.2" becomes 1.2.-1.0, which GetVersionState treats as
// incomplete.
SoftwareVersion QVVersionInfo::GetSoftwareVersion() const
{
    SoftwareVersion version;
    version.GetSoftwareVersionFromString(m_product.m_version);
    return version;
}

int QVVersionInfo::GetVersionState(const SoftwareVersion& installed) const
{
    // Tested on the text, because an empty one would otherwise read as 0.-1.-1.0 and pass for an
    // incomplete version.
    if (m_product.m_version.IsEmpty()) return kNoVersion;
    const SoftwareVersion offered = GetSoftwareVersion();
    // Equality comes before the test for negative parts, so an incomplete offer that matches the
    // installed version exactly is still the same version.
    if (offered == installed) return kSameVersion;
    // An incomplete offer is reported as older, so DoesServerHoldNewerVersion does not announce
    // it.
    for (int i = 0; i < 4; ++i)
        if (offered.Part(i) < 0) return kInstalledIsNewer;
    for (int i = 0; i < 4; ++i)
    {
        if (installed.Part(i) < offered.Part(i)) return kServerIsNewer;
        if (installed.Part(i) > offered.Part(i)) return kInstalledIsNewer;
    }
    return kSameVersion;
}
