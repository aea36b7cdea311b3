#pragma once
// Renders the instrument offline into 24-bit WAV files: all engines' current
// patterns, one engine's, or the song, as one stereo mixdown or one file per
// output. It takes the audio side over (e_lockSynthThread), plays the main
// object block by block on its own job thread from a rewound transport, and
// gives the audio side back on every way out. The render passes through
// buffers of up to 65536 frames to an unnamed spool file per output file
// (next to the export, else in a temporary folder) and from there to the
// file, so a long export is never held in memory.

#include "AudioOutputs.h"
#include "SString.h"
#include "VJob.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class IEditorDelegate;
class IExportJobDelegate;
class Torva;

class ExportJob : public VFoundation::VJob
{
public:
    V_DECLARE_CLASS(ExportJob)

    enum NormalizeMode : int
    {
        kPromptIfClipping = 0,
        kNormalizeIfClipping = 1,
        kAlwaysNormalize = 2,
    };

    static constexpr int kAllEngines = 8;
    // The lock is asked for and tested every 125 ms, six times.
    static constexpr unsigned kLockPollMs = 125;
    static constexpr int kLockPolls = 6;

    explicit ExportJob(VFoundation::IVJobDelegate* delegate = nullptr);
    ~ExportJob() override;

    // Set-up, on the caller's thread, never while the job runs.
    void SetTorva(Torva* torva) noexcept;
    void SetEditorDelegate(IEditorDelegate* delegate) noexcept { m_editorDelegate = delegate; }
    // With mixdown at most one path, otherwise one path per output; false
    // when that does not hold. Engine 0..7, or 8 for all.
    bool InitializeMultiExport(bool song, const std::vector<AudioOutputs::EAudioOutputs>& outputs,
                               const std::vector<VFoundation::SString>& paths, bool mixdown, int engine);
    void SetNormalizeMode(NormalizeMode mode) noexcept { m_normalizeMode = mode; }
    void SetTailLength(double seconds) noexcept { m_tailSeconds = seconds; }
    void SetLoopMode(bool loop) noexcept { m_loopMode = loop; }
    void SetAutoCropMode(bool crop) noexcept { m_autoCropMode = crop; }
    NormalizeMode GetNormalizeMode() const noexcept { return m_normalizeMode; }
    double GetTailLength() const noexcept { return m_tailSeconds; }
    bool GetLoopMode() const noexcept { return m_loopMode; }
    bool GetAutoCropMode() const noexcept { return m_autoCropMode; }
    const std::vector<VFoundation::SString>& GetPaths() const noexcept { return m_paths; }

    // The whole export, on the job server's worker. True: written, or
    // cancelled; false: failed (GetErrorText), or stopped for the clipping
    // question with the buffers kept.
    bool DoJob() override;
    // Any thread.
    float JobProgress() override { return m_progress.load(std::memory_order_relaxed); }
    bool AbortJob() override;
    bool IsFatalError() const noexcept { return m_spools.empty(); }
    // The total is 2 x files x the first file's length.
    void GetClippedSampleDetails(std::vector<uint32_t>& clips, std::vector<float>& peaks, uint64_t& total) const;
    // The end of an export that stopped for the clipping question; frees the
    // buffers either way.
    bool CompleteExportAfterPrompt(bool normalize);
    const VFoundation::SString& GetErrorText() const noexcept { return m_errorText; }

    // The steps of DoJob, in its order; public for the tests. Job thread.
    bool AcquireProcessThread();
    void ReleaseProcessThread();
    // False when no file path was set up or a length does not fit.
    bool ComputeLengths();
    bool AllocateIO(unsigned blockSize, unsigned total);
    // Saves the instrument's state, renders and spools, restores.
    bool Process(unsigned total, unsigned blockSize);
    // The block loop of Process alone, with the state saved: the whole
    // blocks of the next `frames` frames that fit into the render buffers,
    // `rendered` frames in all, each file's peak and clips measured on the
    // way. Allocates and locks nothing. Job thread, with the audio side
    // locked out.
    bool RenderBlocks(unsigned frames, unsigned blockSize, unsigned& rendered) noexcept;
    // The render buffers' first frames to the spools.
    bool SpoolRendered(unsigned frames);
    // Raises peak to the largest magnitude among the samples and adds to
    // clips those above 1; a NaN is passed over. Any thread.
    static void MeasurePeak(const float* samples, unsigned frames, float& peak, uint32_t& clips) noexcept;
    // The rendered frames first .. first + count - 1 of a file's channel, as
    // spooled (before normalising and cropping).
    bool ReadRendered(size_t file, unsigned channel, unsigned first, unsigned count, float* into) const;
    unsigned ChunkFrames() const noexcept { return m_chunkFrames; }
    void Normalize() noexcept;
    bool AutoCrop();
    bool ExportToDisk();
    void DeallocateIO();

    int GetMainLength() const noexcept { return m_mainLength; }
    // Any thread: the caller's progress display reads it while the job runs.
    int GetTotalLength() const noexcept { return m_totalLength.load(std::memory_order_relaxed); }
    // From the queueing of the job's lock until it gives the audio side back:
    // a host that drives its own blocks knows that its next one hands the
    // audio side over. Any thread.
    bool HasQueuedLock() const noexcept { return m_lockQueued.load(std::memory_order_acquire); }
    int GetTailFrames() const noexcept { return m_tailFrames; }

protected:
    // One block of the main object's processing into the 64 outputs. Job
    // thread.
    virtual void RenderBlock(float** inputs, float** outputs, unsigned frames) noexcept;
    // Reserves a spool's bytes on disk, keeping its size; false where the
    // file system cannot, which the export goes on without. Job thread.
    virtual bool ReserveSpool(int fd, uint64_t bytes);
    // Set by a job that writes into the outputs between the instrument's
    // blocks: each block then looks at all of them again.
    bool m_writesOutputs = false;

private:
    bool Fail(const char* text);
    bool IsAborting() const noexcept;
    // A file's frames start .. end - 1 as written: normalised, faded.
    bool ReadForFile(size_t file, unsigned start, unsigned count, float* left, float* right) const;
    bool WriteFile(size_t file, unsigned start, unsigned end, const VFoundation::SString& path);
    bool PostToSynthWithRetry(uint32_t type);

    Torva* m_torva = nullptr;
    IExportJobDelegate* m_exportDelegate = nullptr;
    IEditorDelegate* m_editorDelegate = nullptr;
    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_abort{false};
    bool m_songMode = false;
    int m_engine = kAllEngines;
    bool m_mixdown = true;
    NormalizeMode m_normalizeMode = kPromptIfClipping;
    double m_tailSeconds = 0.0;
    bool m_loopMode = false;
    bool m_autoCropMode = false;
    std::vector<AudioOutputs::EAudioOutputs> m_outputs;
    std::vector<VFoundation::SString> m_paths;
    VFoundation::SString m_errorText;
    int m_mainLength = 0;
    std::atomic<int> m_totalLength{0};
    int m_tailFrames = 0;
    int m_framesToTail = -1;
    float m_sampleRate = 44100.0f;
    bool m_holdsToken = false;
    std::atomic<bool> m_lockQueued{false};
    bool m_stateSaved = false;
    // The render buffers, from AllocateIO to DeallocateIO: the instrument's
    // block, and a chunk of each file's two channels.
    std::vector<float> m_inputStore;
    std::vector<float> m_outputStore;
    float* m_inputs[2] = {};
    float* m_outputChannels[64] = {};
    // The instrument had them last block, and nothing here wrote them since.
    bool m_outputsHanded = false;
    unsigned m_chunkFrames = 0;
    std::vector<float> m_chunkStore;
    // One spool file per output file: its left channel's frames, then its
    // right's from frame m_spoolStride, each m_spoolFrames long.
    std::vector<int> m_spools;
    unsigned m_spoolFrames = 0;
    uint64_t m_spoolStride = 0;
    unsigned m_spooled = 0;
    // The files' length once cropped, the fade before their cut, and the
    // normalising gain, all applied as the files are written.
    unsigned m_length = 0;
    unsigned m_fadeStart = 0;
    unsigned m_fadeFrames = 0;
    bool m_normalized = false;
    float m_gain = 1.0f;
    std::vector<float> m_peaks;
    std::vector<uint32_t> m_clipCounts;
};
