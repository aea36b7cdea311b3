#pragma once
// What the version service offers for a product: the one-product request
// and its reply, the offered product record and the comparison with the
// installed version. Made, used and dropped on the version update job's
// thread; never shared.

#include "SString.h"
#include "SoftwareVersion.h"
#include "VObject.h"
#include "VString.h"

class QVVersionInfo : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(QVVersionInfo)

    // One offered version of one product, as a "QVProductInfo" element.
    class QVProductInfo : public VFoundation::VObject
    {
    public:
        V_DECLARE_CLASS(QVProductInfo)

        explicit QVProductInfo(VFoundation::VClass* cls = nullptr);
        QVProductInfo(const QVProductInfo& other);
        QVProductInfo& operator=(const QVProductInfo& other);

        // Restore only: a missing "version", "downloadUrl" or "filename"
        // leaves its field; a missing "type" clears the beta flag.
        void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

        VFoundation::VString m_version;
        VFoundation::VString m_downloadURL;
        VFoundation::VString m_filename;
        bool m_beta = false;
    };

    // Version states.
    static constexpr int kSameVersion = 0;
    static constexpr int kInstalledIsNewer = 1;
    static constexpr int kServerIsNewer = 2;
    static constexpr int kNoVersion = 3;

    // The platform the service is asked about, and matched ignoring case
    // in the all-products reply.
    static constexpr const char kPlatform[] = "linux";
    // Replies above this are refused; log lines show at most kLoggedReplyBytes.
    static constexpr uint64_t kMaximumReplyLength = 4u << 20;
    static constexpr size_t kLoggedReplyBytes = 2048;
    static constexpr long kRequestTimeLimitSeconds = 60;

    explicit QVVersionInfo(VFoundation::VClass* cls = nullptr);

    // The one-product request, blocking (a job thread). True when a reply
    // arrived and parsed with the document element "root"; false leaves
    // the record as it was.
    bool Initialize(const VFoundation::SString& productName, bool includeBeta, bool tryAutoUpdate);
    // The address Initialize asks.
    static VFoundation::SString RequestAddress(const VFoundation::SString& productName, bool includeBeta,
                                               bool tryAutoUpdate);

    // Restore only: the first product of the "products" array, if any.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // The product straight from one "QVProductInfo" node.
    void SetStateWithSerializationNode(VFoundation::SerializationNode& node);

    int GetVersionState(const SoftwareVersion& installed) const;
    bool DoesServerHoldNewerVersion(const SoftwareVersion& installed) const
    {
        return GetVersionState(installed) == kServerIsNewer;
    }
    SoftwareVersion GetSoftwareVersion() const;
    const VFoundation::VString& GetDownloadURL() const { return m_product.m_downloadURL; }
    const VFoundation::VString& GetFilename() const { return m_product.m_filename; }
    bool IsBetaVersion() const { return m_product.m_beta; }
    const QVProductInfo& GetProduct() const { return m_product; }

    // The reply with every "&" as "&amp;", parsed into root (class "root");
    // false unless it parsed with that document element.
    static bool ParseReply(const VFoundation::SString& reply, VFoundation::SerializationNode& root);
    // At most the first kLoggedReplyBytes of the reply, control characters
    // other than line ends as "\xNN".
    static std::string LoggableReply(const std::string& reply);
    // The application log, when there is one.
    static void Log(const std::string& line);
    // The endpoint re-based on the account's service address when the
    // application runs, else as built.
    static VFoundation::SString ServiceAddress(const VFoundation::SString& endpoint);

private:
    QVProductInfo m_product;
};
