#pragma once
// The job that turns one FLAC-coded content file ("zoqca") into audio at its
// destination: a 24-bit WAV file, or a sample container when asked. The
// folder copies hand each content file to one; several may run at once on
// job servers, each with its own buffer and writer.

#include "SString.h"
#include "VAudioBuffer.h"
#include "VJob.h"

#include <cstdint>

// The sample memory one decoding thread keeps from file to file: grown to
// the largest file, never shrunk or cleared, so that after the first files a
// decode neither allocates nor touches fresh pages. Serves one job at a time.
class ZOQLACDecodeWorkspace
{
public:
    ZOQLACDecodeWorkspace();
    ZOQLACDecodeWorkspace(const ZOQLACDecodeWorkspace&) = delete;
    ZOQLACDecodeWorkspace& operator=(const ZOQLACDecodeWorkspace&) = delete;

    uint64_t HeldBytes() const { return m_samples->GetData()->Length(); }
    // Gives the memory back; the next job grows it again. Only while no job
    // decodes into it.
    void Release();

private:
    friend class ZOQLACDecompressJob;
    VFoundation::VObjectRef<VAudio::VAudioBuffer> m_samples;
};

class ZOQLACDecompressJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(ZOQLACDecompressJob)

    // Past these a stream fails rather than being cut.
    static constexpr uint64_t kMaxFrames = uint64_t(1) << 31;
    static constexpr uint64_t kMaxSampleBytes = uint64_t(1) << 30;

    explicit ZOQLACDecompressJob(VFoundation::IVJobDelegate* delegate = nullptr, VFoundation::VClass* cls = nullptr);

    // Set before the job is queued.
    void SetPaths(const VFoundation::SString& source, const VFoundation::SString& destination, bool container);
    // Set before the job is queued: the job decodes into this memory, which
    // must outlive its run and serve no other job meanwhile. Without one the
    // job takes memory of its own.
    void SetWorkspace(ZOQLACDecodeWorkspace* workspace) { m_workspace = workspace; }

    // Job thread. Decodes the whole stream (sized by its STREAMINFO) and
    // writes it at the destination with the extension "zoqlac" or "wav".
    // False, with nothing written, for an unreadable, damaged, empty or
    // oversized source, and when the write fails.
    bool DoJob() override;
    float JobProgress() override { return 0.0f; }
    // Sets the flag; a running decode does not look at it.
    bool AbortJob() override;

    // "CopyDirectory, Src=<source> Dst=<destination without its extension>",
    // the row the copy instruction writes with the job's result.
    VFoundation::SString DescribeForLog() const;
    // The destination with the extension the output takes.
    VFoundation::SString OutputPath() const;

private:
    VFoundation::SString m_sourcePath;
    VFoundation::SString m_destinationPath;
    bool m_container = false;
    ZOQLACDecodeWorkspace* m_workspace = nullptr;
};
