#pragma once
// A download of one file by URL: a product update, a scraped URL, a saved
// plain download resumed at start-up or a package file given by URL. One job,
// no package file; the sizes come from the running job's transfer.

#include "DownloadAggregate.h"

class DownloadFileAggregate : public DownloadAggregate
{
public:
    V_DECLARE_CLASS(DownloadFileAggregate)

    // Main thread. The URL must have passed DownloadNames::IsAcceptedDownloadURL;
    // it is never read as a local path.
    DownloadFileAggregate(const VFoundation::SString& url, const VFoundation::SString& destinationFolder,
                          const VFoundation::SString& fileName);

    // -1 until the transfer reports a size.
    int64_t GetTotalSizeInBytesOfPIDGroup() override;
    int64_t GetAmountDownloadedInBytes() override;
    bool IsScanningCRCs() override { return false; }
    virtual void Initialize(const VFoundation::SString& url, const VFoundation::SString& destinationFolder,
                            const VFoundation::SString& fileName);
    using DownloadAggregate::Initialize;

    // URL, "\n", destination folder, "\n", the file name as given; no line
    // end after the last.
    static std::string ResumeRecord(const VFoundation::SString& url, const VFoundation::SString& destinationFolder,
                                    const VFoundation::SString& fileName);
    // The URL's last path component, without query or fragment.
    static std::string LastURLComponent(const std::string& url);

protected:
    void CountCompletedJob(DownloadJob& job) override;
};
