#pragma once
// One "Check For Software Updates" run on the "ConnectionServer": a fresh
// name map, then the all-products request (or one request per installed
// product when it fails), collecting each product the service holds a
// newer usable version of. The checks are read by the dialog once the job
// has completed; the status text while it runs, under its lock.

#include "SString.h"
#include "Software.h"
#include "SoftwareVersion.h"
#include "VJob.h"
#include "VString.h"

#include <mutex>
#include <vector>

class QVVersionInfo;

class VersionUpdateJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(VersionUpdateJob)

    struct SoftwareVersionCheck
    {
        Software product;
        VFoundation::SString downloadURL;
        VFoundation::SString fileName;
        bool needsUpdate = false;
        bool beta = false;
        SoftwareVersion newVersion;
    };

    explicit VersionUpdateJob(VFoundation::IVJobDelegate* delegate = nullptr, VFoundation::VClass* cls = nullptr);

    // Main thread, before the job is queued.
    void SetDelegate(VFoundation::IVJobDelegate* jobDelegate) { delegate = jobDelegate; }
    void Initialize(const std::vector<Software>& installed, bool includeBeta, bool refreshNameMap);
    // The application's installed products.
    void Initialize(bool includeBeta, bool refreshNameMap);

    // Worker thread; always completes.
    bool DoJob() override;
    bool AbortJob() override { return true; }
    float JobProgress() override { return m_progress; }

    // Main thread, after completion: the marked checks whose product has
    // program files, appended in order.
    void GetSoftwareThatRequiresUpdates(std::vector<SoftwareVersionCheck>& updates) const;
    // Any thread: a copy of what the job is doing now.
    VFoundation::SString GetStatusText() const;

    // Whether an offer may go to the downloads: an address on the service's
    // own host, over https (http only for 127.0.0.1), and a plain file name.
    static bool IsSafeDownloadURL(const VFoundation::SString& address, const VFoundation::SString& serviceBase);
    static bool IsPlainFileName(const VFoundation::SString& name);

    // Tests: the checks as they stand.
    const std::vector<SoftwareVersionCheck>& GetChecks() const { return m_checks; }

protected:
    // Between the name map and the product loop; tests raise the stop flag here.
    virtual void RefreshNameMap();

private:
    void SetStatusText(const VFoundation::SString& text);
    void CheckAllProducts();
    void CheckProductsOneByOne();
    void AnnounceCheck(const SoftwareVersionCheck& check);
    // Fills the check from the offer when it is newer and safe, and logs it.
    void TakeOffer(SoftwareVersionCheck& check, const QVVersionInfo& info);

    mutable std::mutex m_statusMutex;
    VFoundation::SString m_statusText;
    std::vector<SoftwareVersionCheck> m_checks;
    bool m_includeBeta = false;
    bool m_refreshNameMap = true;
    float m_progress = 0;
};
