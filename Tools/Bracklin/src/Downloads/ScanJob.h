#pragma once
// Builds a download package from a folder on disk: every visible file below
// it with its relative path, size, CRC-32 and SHA-256, read in 1 MiB pieces
// so no file is ever held whole, then the package file. Runs on the
// developer dialog's job server; an abort leaves any earlier package at the
// output path as it was.

#include "SString.h"
#include "VJob.h"

#include <atomic>

class ScanJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(ScanJob)

    explicit ScanJob(VFoundation::IVJobDelegate* delegate = nullptr, VFoundation::VClass* cls = nullptr);

    // Before queueing: the values as given (installer paths in full), the
    // abort flag and the progress cleared.
    void Initialize(const VFoundation::SString& folder, const VFoundation::SString& outputPath,
                    const VFoundation::SString& webLocation, const VFoundation::SString& description,
                    const VFoundation::SString& folderName, const VFoundation::SString& exePathW64,
                    const VFoundation::SString& exePathW32, const VFoundation::SString& exePathMac);

    // Worker thread: true only when the package file was written.
    bool DoJob() override;
    // Any thread: the share of listed entries walked so far.
    float JobProgress() override { return m_progress.load(std::memory_order_relaxed); }

    // The path less the folder's text when it begins with it, less one
    // leading "/" and then one "\", every "\" made "/".
    static VFoundation::SString RelativePath(const VFoundation::SString& folder, const VFoundation::SString& path);

    // Files whose full path holds this text (exactly) are left out.
    static constexpr const char kFinderFileMark[] = "DS_STORE";

private:
    VFoundation::SString m_folder;
    VFoundation::SString m_outputPath;
    VFoundation::SString m_webLocation;
    VFoundation::SString m_description;
    VFoundation::SString m_folderName;
    VFoundation::SString m_exePathW64;
    VFoundation::SString m_exePathW32;
    VFoundation::SString m_exePathMac;
    // Written by the job only, read by the dialog's tick.
    std::atomic<float> m_progress{0.0f};
};
