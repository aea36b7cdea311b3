#include "ExportJob.h"

#include "Engine.h"
#include "EngineState.h"
#include "ExportFileNames.h"
#include "FloatingPointRounding.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "SongSequencer.h"
#include "StepPattern.h"
#include "Torva.h"
#include "VRiffWav.h"
#include "VSoundIORiffWav.h"
#include "VThread.h"

#include <emmintrin.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

using VAudio::VAudioBuffer;
using VFoundation::SString;
using VFoundation::VObjectRef;
using MT = MessageType::EMessageType;

V_IMPLEMENT_CLASS(ExportJob, VFoundation::VJob)

namespace {

// Whole blocks, so the blocks the instrument renders are the same wherever a
// chunk ends. Fewer, larger spool writes cost the kernel less a byte: up to
// 32,768 frames a file (256 KiB a stereo file), while a stem export's files
// share 1 MiB, and never fewer than 8,192 frames a file.
unsigned ChunkFramesFor(unsigned blockSize, size_t files) noexcept
{
    constexpr size_t kSharedFrames = 131072;
    const size_t frames = std::clamp<size_t>(kSharedFrames / std::max<size_t>(files, 1), 8192, 32768);
    const unsigned block = std::max(blockSize, 1u);
    return std::max(blockSize, static_cast<unsigned>(frames) / block * block);
}

// The four lanes' largest magnitudes and clip counts into the totals,
// after the frames past the last whole four.
void FoldLanes(__m128 lanes, __m128i over, float& peak, uint32_t& clips) noexcept
{
    alignas(16) float lane[4];
    alignas(16) uint32_t count[4];
    _mm_store_ps(lane, lanes);
    _mm_store_si128(reinterpret_cast<__m128i*>(count), over);
    for (int k = 0; k < 4; ++k)
    {
        peak = std::max(peak, lane[k]);
        clips += count[k];
    }
}

// One output's frames into a file's chunk: added to +0 (the file's first
// output, as into a cleared chunk: the same bits without clearing it) or to
// what the earlier outputs left, and, for the file's last output, its peak
// and clips measured over the sums in the same pass, as MeasurePeak does.
template <bool kFirst, bool kMeasure>
void Gather(const float* from, float* into, unsigned frames, float& peak, uint32_t& clips) noexcept
{
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 lanes = _mm_set1_ps(peak);
    __m128i over = _mm_setzero_si128();
    unsigned f = 0;
    for (; f + 4 <= frames; f += 4)
    {
        const __m128 sum = _mm_add_ps(kFirst ? _mm_setzero_ps() : _mm_loadu_ps(into + f), _mm_loadu_ps(from + f));
        _mm_storeu_ps(into + f, sum);
        if constexpr (kMeasure)
        {
            const __m128 magnitude = _mm_and_ps(sum, magnitudeMask);
            lanes = _mm_max_ps(magnitude, lanes);
            over = _mm_sub_epi32(over, _mm_castps_si128(_mm_cmpgt_ps(magnitude, one)));
        }
    }
    for (; f < frames; ++f)
    {
        into[f] = (kFirst ? 0.0f : into[f]) + from[f];
        if constexpr (kMeasure)
        {
            const float magnitude = std::fabs(into[f]);
            peak = std::max(peak, magnitude);
            clips += magnitude > 1.0f ? 1u : 0u;
        }
    }
    if constexpr (kMeasure) FoldLanes(lanes, over, peak, clips);
}

// A spool's right channel starts on this boundary: the spool's writes and
// reads then fall on whole, larger pages of the cache, which cost less to
// fill, read and free than the part pages an unaligned channel leaves.
constexpr uint64_t kSpoolAlignFrames = 65536;

uint64_t SpoolStrideFor(unsigned frames) noexcept
{
    return (uint64_t{frames} + kSpoolAlignFrames - 1) / kSpoolAlignFrames * kSpoolAlignFrames;
}

constexpr const char* kOfflineText = "Failed to gain control of the process thread - Its possible the host is "
                                     "bouncing in offline mode. Please make sure we are in real time playback mode!";
constexpr const char* kSaveFailedText = "Failed to save audio buffer to disk.";
constexpr const char* kOpenFileText =
    "The file is open in another editor and cannot be written to.\nPlease close the file and try again";
constexpr const char* kFolderText =
    "The folder cannot be written to.\nPlease choose another folder or allow writing to it and try again";
// A refused post (pool or queue full) is tried again for this long.
constexpr auto kPostRetry = std::chrono::seconds(2);
// -96 dBFS.
constexpr float kAudibleLevel = 1.584893e-5f;
constexpr float kNormalizeTarget = 0.998f;
constexpr float kNormalizeFloor = 1e-5f;

const VFoundation::SValue kNoValue(0);

// An unnamed file that goes with its last descriptor: in the export's own
// folder, where there is room for what it writes, else a temporary folder.
int OpenSpool(const SString& path)
{
    std::filesystem::path folder = std::filesystem::path(path.CString()).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ignored;
    std::vector<std::filesystem::path> places {folder, std::filesystem::temp_directory_path(ignored), "/tmp"};
    for (const auto& place : places)
    {
        if (place.empty()) continue;
        const int fd = ::open(place.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
    }
    for (const auto& place : places)
    {
        if (place.empty()) continue;
        std::string name = (place / "torva-export.XXXXXX").string();
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) continue;
        ::unlink(name.c_str());
        return fd;
    }
    return -1;
}

bool WriteAll(int fd, const float* from, size_t count, off_t at)
{
    const char* bytes = reinterpret_cast<const char*>(from);
    size_t left = count * sizeof(float);
    while (left > 0)
    {
        const ssize_t n = ::pwrite(fd, bytes, left, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        left -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// Parts never written (an export cancelled on the way) read as silence.
bool ReadAll(int fd, float* into, size_t count, off_t at)
{
    char* bytes = reinterpret_cast<char*>(into);
    size_t left = count * sizeof(float);
    while (left > 0)
    {
        const ssize_t n = ::pread(fd, bytes, left, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0)
        {
            std::memset(bytes, 0, left);
            return true;
        }
        bytes += n;
        left -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// False when the path names an existing file that cannot be opened for
// writing; the file is neither created nor truncated.
bool IsWritableIfPresent(const SString& path)
{
    std::error_code ignored;
    if (!std::filesystem::exists(path.CString(), ignored)) return true;
    const int fd = ::open(path.CString(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// False when the path's folder exists but this process may not create files
// in it (checked for the effective user, as the write itself is).
bool IsFolderWritable(const SString& path)
{
    std::filesystem::path folder = std::filesystem::path(path.CString()).parent_path();
    if (folder.empty()) folder = ".";
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) return true;
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The failed save's text, with the first cause found among the paths: a
// file that cannot be opened for writing, else a folder that refuses files.
SString SaveFailureText(const std::vector<SString>& paths)
{
    for (const SString& path : paths)
        if (!IsWritableIfPresent(path)) return SString(std::string(kSaveFailedText) + kOpenFileText);
    for (const SString& path : paths)
        if (!IsFolderWritable(path)) return SString(std::string(kSaveFailedText) + kFolderText);
    return SString(kSaveFailedText);
}

} // namespace

ExportJob::ExportJob(VFoundation::IVJobDelegate* delegate) : VJob(delegate, TheClass()) {}

ExportJob::~ExportJob()
{
    DeallocateIO();
}

void ExportJob::SetTorva(Torva* torva) noexcept
{
    m_torva = torva;
    m_exportDelegate = torva;
}

bool ExportJob::InitializeMultiExport(bool song, const std::vector<AudioOutputs::EAudioOutputs>& outputs,
                                      const std::vector<SString>& paths, bool mixdown, int engine)
{
    m_songMode = song;
    m_outputs = outputs;
    m_paths = paths;
    m_mixdown = mixdown;
    m_engine = engine;
    if (mixdown ? paths.size() > 1 : paths.size() != outputs.size()) return false;
    if (engine < 0 || engine > kAllEngines) return false;
    m_progress.store(0.0f, std::memory_order_relaxed);
    m_abort.store(false, std::memory_order_relaxed);
    abortRequested.store(false);
    m_errorText = "";
    // The render buffers are set aside here, on the thread that sets the job
    // up: memory that thread's heap has free then serves them, where the job's
    // own thread would open a heap of its own beside it.
    if (m_torva)
    {
        const unsigned block = static_cast<unsigned>(std::max(m_torva->GetTimeInfo()->GetBlockSize(), 1));
        m_inputStore.reserve(2 * static_cast<size_t>(block));
        m_outputStore.reserve(64 * static_cast<size_t>(block));
        const size_t files = std::max<size_t>(m_paths.size(), 1);
        m_chunkStore.reserve(files * 2 * ChunkFramesFor(block, files));
    }
    return true;
}

bool ExportJob::AbortJob()
{
    m_abort.store(true, std::memory_order_relaxed);
    return true;
}

bool ExportJob::IsAborting() const noexcept
{
    // Ours, or the server's when it kills the job or stops.
    return m_abort.load(std::memory_order_relaxed) || IsAbortRequested();
}

bool ExportJob::Fail(const char* text)
{
    m_errorText = text;
    return false;
}

bool ExportJob::PostToSynthWithRetry(uint32_t type)
{
    const auto deadline = std::chrono::steady_clock::now() + kPostRetry;
    while (!m_editorDelegate->SendMessageToSynth(type, -1, -1, -1, -1, -1, -1, kNoValue, kNoValue, kNoValue))
    {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        VFoundation::VThread::Sleep(1);
    }
    return true;
}

bool ExportJob::AcquireProcessThread()
{
    // One holder of the audio side at a time: the token within the same wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockPollMs * kLockPolls);
    while (!m_torva->TryTakeHoldToken())
    {
        if (std::chrono::steady_clock::now() >= deadline) return Fail(kOfflineText);
        VFoundation::VThread::Sleep(5);
    }
    m_holdsToken = true;
    if (!PostToSynthWithRetry(MT::e_lockSynthThread))
    {
        m_torva->GiveBackHoldToken();
        m_holdsToken = false;
        return Fail(kOfflineText);
    }
    m_lockQueued.store(true, std::memory_order_release);
    for (int poll = 0;; ++poll)
    {
        if (m_torva->IsSynthThreadLocked())
        {
            // The block that handled the lock may still be running.
            while (!m_torva->TryLockSynth()) std::this_thread::yield();
            m_torva->UnlockSynth();
            return true;
        }
        if (poll == kLockPolls) break;
        VFoundation::VThread::Sleep(kLockPollMs);
    }
    // The lock may still wait in the queue: its unlock goes right behind it,
    // and whoever drains next handles both. The queue is not drained here,
    // as the audio thread may be running.
    if (!PostToSynthWithRetry(MT::e_unlockSynthThread))
        std::fprintf(stderr, "Error: ExportJob could not queue the unlock behind its lock\n");
    m_torva->GiveBackHoldToken();
    m_holdsToken = false;
    m_lockQueued.store(false, std::memory_order_release);
    return Fail(kOfflineText);
}

void ExportJob::ReleaseProcessThread()
{
    if (!m_holdsToken) return;
    if (PostToSynthWithRetry(MT::e_unlockSynthThread))
        m_torva->ProcessMessages(); // stops right after the unlock
    else
    {
        // Nothing left to queue on: the lock is lifted directly, as a drain would.
        std::fprintf(stderr, "Error: ExportJob could not queue its unlock\n");
        m_torva->SetSynthThreadLocked(false);
    }
    m_torva->GiveBackHoldToken();
    m_holdsToken = false;
    m_lockQueued.store(false, std::memory_order_release);
}

bool ExportJob::ComputeLengths()
{
    const TimeInfo* time = m_torva->GetTimeInfo();
    const double rate = time->GetSampleRate();
    const double tempo = time->GetTempo();
    m_sampleRate = static_cast<float>(rate);
    double main = 0.0;
    if (m_songMode)
    {
        SongSequencer* song = m_editorDelegate->GetSongEditorDelegate();
        main = std::ceil(song->GetSongLengthQN() * rate * 60.0 / tempo);
    }
    else
    {
        const int first = m_engine == kAllEngines ? 0 : m_engine;
        const int last = m_engine == kAllEngines ? kAllEngines - 1 : m_engine;
        for (int e = first; e <= last; ++e)
        {
            Engine* engine = m_editorDelegate->GetEngine(e);
            EngineState* state = m_torva->GetEngineState(e);
            if (!engine || !state || !state->IsPatternPowerOn()) continue;
            StepPattern* pattern = m_editorDelegate->GetPattern(e, state->GetCurrentPattern());
            if (!pattern) return Fail("Could not access an engine or pattern");
            const double sixteenthsPerSecond = engine->GetTempoMultiplierFloat() * tempo / 15.0;
            main = std::max(main, std::ceil(pattern->GetPatternLengthIn16ths() * rate / sixteenthsPerSecond));
        }
    }
    double total = m_loopMode ? 2.0 * main : main;
    const double tail = m_tailSeconds > 0.0 ? std::floor(rate * m_tailSeconds) : 0.0;
    constexpr double kMost = std::numeric_limits<int>::max();
    if (!(main >= 0.0) || total + tail > kMost) return Fail("The export is too long");
    m_mainLength = static_cast<int>(main);
    m_tailFrames = static_cast<int>(tail);
    m_framesToTail = m_tailFrames > 0 ? static_cast<int>(total) : -1;
    m_totalLength.store(static_cast<int>(total) + m_tailFrames, std::memory_order_relaxed);
    if (GetTotalLength() == 0) return Fail("Nothing to export");
    return true;
}

bool ExportJob::AllocateIO(unsigned blockSize, unsigned total)
{
    // As DeallocateIO, but the stores keep what was set aside for them.
    for (int fd : m_spools) ::close(fd);
    m_spools.clear();
    m_outputsHanded = false;
    m_inputStore.assign(2 * static_cast<size_t>(blockSize), 0.0f);
    m_outputStore.assign(64 * static_cast<size_t>(blockSize), 0.0f);
    for (int c = 0; c < 2; ++c) m_inputs[c] = m_inputStore.data() + c * static_cast<size_t>(blockSize);
    for (int c = 0; c < 64; ++c) m_outputChannels[c] = m_outputStore.data() + c * static_cast<size_t>(blockSize);
    const size_t files = std::max<size_t>(m_paths.size(), 1);
    m_chunkFrames = ChunkFramesFor(blockSize, files);
    m_chunkStore.assign(files * 2 * m_chunkFrames, 0.0f);
    for (size_t i = 0; i < files; ++i)
    {
        const int fd = OpenSpool(i < m_paths.size() ? m_paths[i] : SString(""));
        if (fd < 0)
        {
            DeallocateIO();
            return Fail("Failed to allocate the export buffers");
        }
        m_spools.push_back(fd);
        // Its size is known: each buffered write into reserved extents costs
        // less, and the room is taken before the render, so a full disk
        // cannot stop it half-way. Unwritten parts still read as silence;
        // without a reservation (a file system that cannot, a disk already
        // full) the export goes on as ever.
        (void)ReserveSpool(fd, (SpoolStrideFor(total) + total) * sizeof(float));
    }
    m_spoolFrames = total;
    m_spoolStride = SpoolStrideFor(total);
    m_spooled = 0;
    m_length = total;
    m_fadeStart = 0;
    m_fadeFrames = 0;
    m_normalized = false;
    m_gain = 1.0f;
    m_peaks.assign(files, 0.0f);
    m_clipCounts.assign(files, 0);
    return true;
}

void ExportJob::DeallocateIO()
{
    m_inputStore = {};
    m_outputStore = {};
    m_chunkStore = {};
    std::fill(std::begin(m_inputs), std::end(m_inputs), nullptr);
    std::fill(std::begin(m_outputChannels), std::end(m_outputChannels), nullptr);
    m_outputsHanded = false;
    for (int fd : m_spools) ::close(fd);
    m_spools.clear();
}

bool ExportJob::ReserveSpool(int fd, uint64_t bytes)
{
    return bytes > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) == 0;
}

void ExportJob::RenderBlock(float** inputs, float** outputs, unsigned frames) noexcept
{
    m_torva->Process(inputs, outputs, frames, false, m_outputsHanded && !m_writesOutputs);
    m_outputsHanded = true;
}

bool ExportJob::Process(unsigned total, unsigned blockSize)
{
    m_exportDelegate->PreExportSaveState(m_songMode, m_engine);
    m_stateSaved = true;
    while (m_spooled < total && !IsAborting())
    {
        unsigned rendered = 0;
        if (!RenderBlocks(total - m_spooled, blockSize, rendered)) return false;
        if (!SpoolRendered(rendered)) return false;
        if (rendered == 0) break;
    }
    m_exportDelegate->PostExportRestoreState();
    m_stateSaved = false;
    return true;
}

bool ExportJob::RenderBlocks(unsigned frames, unsigned blockSize, unsigned& rendered) noexcept
{
    VDSP::ScopedAudioFloatingPoint floatingPoint;
    const auto total = static_cast<unsigned>(GetTotalLength());
    const float step = total > 0 ? static_cast<float>(blockSize) / static_cast<float>(total) : 1.0f;
    const size_t files = m_spools.size();
    unsigned position = 0;
    unsigned remaining = frames;
    rendered = 0;
    while (remaining > 0)
    {
        unsigned n = std::min(blockSize, remaining);
        if (m_framesToTail > 0) n = std::min(n, static_cast<unsigned>(m_framesToTail));
        if (position + n > m_chunkFrames) break; // the next chunk's
        if (m_framesToTail == 0)
        {
            // The tail: nothing new starts, the song stops.
            if (m_songMode)
                m_exportDelegate->PostMessageToSynthImmediate(MT::e_songSetActive, -1, -1, -1, -1, -1, -1,
                                                              VFoundation::SValue(false), VFoundation::SValue(false),
                                                              kNoValue);
            for (int e = 0; e < kAllEngines; ++e)
                if (EngineState* state = m_torva->GetEngineState(e)) state->SetGateEnabled(false);
            m_framesToTail = -1;
        }
        if (IsAborting()) break;
        RenderBlock(m_inputs, m_outputChannels, n);
        for (size_t i = 0; i < m_outputs.size(); ++i)
        {
            unsigned left = 64, right = 64;
            AudioOutputs::GetChannelsForOutputLocation(m_outputs[i], left, right);
            if (left >= 64 || right >= 64)
            {
                m_errorText = "Unexpected channel identifier";
                return false;
            }
            const size_t file = m_mixdown ? 0 : i;
            if (file >= files)
            {
                m_errorText = "Output buffer is missing channels!";
                return false;
            }
            float* intoLeft = m_chunkStore.data() + 2 * file * m_chunkFrames + position;
            float* intoRight = intoLeft + m_chunkFrames;
            // Measured while the block's frames are at hand: the peak and the
            // count come out the same however the frames are split. A file no
            // output reaches is never written and keeps the +0 it was
            // allocated with, which measures as nothing.
            const bool first = !m_mixdown || i == 0;
            const bool measure = !m_mixdown || i + 1 == m_outputs.size();
            float& peak = m_peaks[file];
            uint32_t& clips = m_clipCounts[file];
            const auto gather = first ? (measure ? &Gather<true, true> : &Gather<true, false>)
                                      : (measure ? &Gather<false, true> : &Gather<false, false>);
            gather(m_outputChannels[left], intoLeft, n, peak, clips);
            gather(m_outputChannels[right], intoRight, n, peak, clips);
        }
        if (m_framesToTail > 0) m_framesToTail -= static_cast<int>(n);
        position += n;
        m_progress.store(m_progress.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
        remaining -= n;
    }
    rendered = position;
    return true;
}

bool ExportJob::SpoolRendered(unsigned frames)
{
    if (m_spooled + static_cast<uint64_t>(frames) > m_spoolFrames) return Fail("The export is too long");
    for (size_t i = 0; i < m_spools.size(); ++i)
        for (unsigned c = 0; c < 2; ++c)
        {
            const float* samples = m_chunkStore.data() + (2 * i + c) * m_chunkFrames;
            const off_t at = static_cast<off_t>((c * m_spoolStride + m_spooled) * sizeof(float));
            if (!WriteAll(m_spools[i], samples, frames, at)) return Fail(kSaveFailedText);
        }
    m_spooled += frames;
    return true;
}

void ExportJob::MeasurePeak(const float* samples, unsigned frames, float& peak, uint32_t& clips) noexcept
{
    // Four lanes at a time: a largest value is the same in any order, and
    // MAXPS with the sample first keeps the lane on a NaN, as std::max(peak,
    // sample) keeps the peak.
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 lanes = _mm_set1_ps(peak);
    __m128i over = _mm_setzero_si128();
    unsigned f = 0;
    for (; f + 4 <= frames; f += 4)
    {
        const __m128 magnitude = _mm_and_ps(_mm_loadu_ps(samples + f), magnitudeMask);
        lanes = _mm_max_ps(magnitude, lanes);
        over = _mm_sub_epi32(over, _mm_castps_si128(_mm_cmpgt_ps(magnitude, one)));
    }
    for (; f < frames; ++f)
    {
        const float magnitude = std::fabs(samples[f]);
        peak = std::max(peak, magnitude);
        clips += magnitude > 1.0f ? 1u : 0u;
    }
    FoldLanes(lanes, over, peak, clips);
}

bool ExportJob::ReadRendered(size_t file, unsigned channel, unsigned first, unsigned count, float* into) const
{
    if (file >= m_spools.size() || channel > 1 || first + static_cast<uint64_t>(count) > m_spoolFrames) return false;
    const off_t at = static_cast<off_t>((channel * m_spoolStride + first) * sizeof(float));
    return ReadAll(m_spools[file], into, count, at);
}

bool ExportJob::ReadForFile(size_t file, unsigned start, unsigned count, float* left, float* right) const
{
    if (!ReadRendered(file, 0, start, count, left) || !ReadRendered(file, 1, start, count, right)) return false;
    for (float* samples : {left, right})
    {
        if (m_normalized)
            for (unsigned f = 0; f < count; ++f) samples[f] *= m_gain;
        // Only the frames inside the fade, not a test on every frame.
        const uint64_t fadeEnd = static_cast<uint64_t>(m_fadeStart) + m_fadeFrames;
        const auto from = static_cast<unsigned>(std::clamp<uint64_t>(m_fadeStart, start, uint64_t{start} + count) - start);
        const auto to = static_cast<unsigned>(std::clamp<uint64_t>(fadeEnd, start, uint64_t{start} + count) - start);
        for (unsigned f = from; f < to; ++f)
        {
            const unsigned at = start + f;
            samples[f] *= 1.0f - static_cast<float>(at - m_fadeStart) / static_cast<float>(m_fadeFrames);
        }
    }
    return true;
}

void ExportJob::Normalize() noexcept
{
    float peak = 0.0f;
    for (float each : m_peaks) peak = std::max(peak, each);
    if (peak < kNormalizeFloor) return;
    m_gain = kNormalizeTarget / peak;
    m_normalized = true;
}

bool ExportJob::AutoCrop()
{
    if (m_tailFrames <= 0 || m_spools.empty()) return true;
    const int length = static_cast<int>(m_length);
    const int keep = length - m_tailFrames;
    if (keep <= 0) return true;
    const int fade = static_cast<int>(m_sampleRate * 0.01f);
    // Every file is scanned, from its end back, as normalised; all are cut
    // at the latest audible frame among them, so stems keep their tails and
    // stay the same length.
    int cut = -1;
    const int run = static_cast<int>(std::max(m_chunkFrames, 1u));
    std::vector<float> samples(static_cast<size_t>(run));
    for (size_t file = 0; file < m_spools.size(); ++file)
        for (unsigned c = 0; c < 2; ++c)
        {
            bool found = false;
            for (int last = length - 1; !found && last > std::max(keep, cut);)
            {
                const int first = std::max(std::max(keep, cut) + 1, last - run + 1);
                if (!ReadRendered(file, c, static_cast<unsigned>(first), static_cast<unsigned>(last - first + 1),
                                  samples.data()))
                    return false;
                for (int f = last; f >= first; --f)
                {
                    const float sample = samples[static_cast<size_t>(f - first)];
                    if (std::fabs(m_normalized ? sample * m_gain : sample) > kAudibleLevel)
                    {
                        cut = f;
                        found = true;
                        break;
                    }
                }
                last = first - 1;
            }
        }
    if (cut < 0)
        m_length = static_cast<unsigned>(keep);
    else if (cut + fade < length)
    {
        m_fadeStart = static_cast<unsigned>(cut);
        m_fadeFrames = static_cast<unsigned>(fade);
        m_length = static_cast<unsigned>(cut + fade);
    }
    return true;
}

bool ExportJob::WriteFile(size_t file, unsigned start, unsigned end, const SString& path)
{
    // The job writes WAV files only, as the sound writer would for the path.
    if (!VFoundation::MakeRef<VAudio::VSoundIORiffWav>()->SupportsFilesWithExtension(path)) return false;
    auto wav = VFoundation::MakeRef<VAudio::VRiffWav>();
    return wav->SaveStereoFloats(path, m_sampleRate, end - start, VAudioBuffer::kAudioFormatInt, 24,
                                 [&](uint64_t first, uint64_t count, float* left, float* right) {
                                     return ReadForFile(file, start + static_cast<unsigned>(first),
                                                        static_cast<unsigned>(count), left, right);
                                 });
}

bool ExportJob::ExportToDisk()
{
    if (m_autoCropMode && !AutoCrop()) return false;
    const unsigned main = static_cast<unsigned>(m_mainLength);
    for (size_t i = 0; i < m_spools.size() && i < m_paths.size(); ++i)
    {
        const SString& path = m_paths[i];
        std::error_code ignored;
        const std::filesystem::path folder = std::filesystem::path(path.CString()).parent_path();
        if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) return false;
        const unsigned length = m_length;
        if (!m_loopMode)
        {
            if (!WriteFile(i, 0, length, path)) return false;
            continue;
        }
        // The first cycle starts from silence; the second carries the first's
        // decay and so loops without a gap; the tail follows it.
        const unsigned firstEnd = std::min(main, length);
        const unsigned secondEnd = std::min(2 * main, length);
        if (firstEnd > 0 && !WriteFile(i, 0, firstEnd, ExportFileNames::WithSuffix(path, "_start")))
            return false;
        if (secondEnd > firstEnd && !WriteFile(i, firstEnd, secondEnd, path)) return false;
        if (length > secondEnd && !WriteFile(i, secondEnd, length, ExportFileNames::WithSuffix(path, "_tail")))
            return false;
    }
    return true;
}

bool ExportJob::DoJob()
{
    for (const SString& path : m_paths)
        if (path.CString()[0] == '\0') return Fail("Output path is not set");
    if (m_paths.empty()) return Fail("Output path is not set");
    if (!m_editorDelegate) return Fail("Messaging delegate is unavailable");
    if (!m_torva) return Fail("Torva object unavailable");
    m_errorText = "";
    if (!AcquireProcessThread()) return false;

    const auto giveUp = [this](bool result) {
        if (m_stateSaved)
        {
            m_exportDelegate->PostExportRestoreState();
            m_stateSaved = false;
        }
        ReleaseProcessThread();
        DeallocateIO();
        return result;
    };
    if (!m_editorDelegate->GetSongEditorDelegate()) return giveUp(Fail("Could not access the song sequencer"));
    if (!ComputeLengths()) return giveUp(false);
    const unsigned blockSize = static_cast<unsigned>(std::max(m_torva->GetTimeInfo()->GetBlockSize(), 1));
    const auto total = static_cast<unsigned>(GetTotalLength());
    if (!AllocateIO(blockSize, total)) return giveUp(false);
    if (!Process(total, blockSize)) return giveUp(false);
    if (IsAborting()) return giveUp(true);
    ReleaseProcessThread();

    const bool clipped = std::any_of(m_clipCounts.begin(), m_clipCounts.end(), [](uint32_t n) { return n > 0; });
    if (m_normalizeMode == kAlwaysNormalize || (m_normalizeMode == kNormalizeIfClipping && clipped))
        Normalize();
    else if (m_normalizeMode == kPromptIfClipping && clipped)
        return false; // the buffers stay for the question
    const bool written = ExportToDisk();
    if (!written) m_errorText = SaveFailureText(m_paths);
    DeallocateIO();
    return written;
}

bool ExportJob::CompleteExportAfterPrompt(bool normalize)
{
    if (IsFatalError()) return Fail("Failed to save audio buffer to disk");
    if (normalize) Normalize();
    const bool written = ExportToDisk();
    if (!written) m_errorText = "Failed to save audio buffer to disk";
    DeallocateIO();
    return written;
}

void ExportJob::GetClippedSampleDetails(std::vector<uint32_t>& clips, std::vector<float>& peaks,
                                        uint64_t& total) const
{
    clips = m_clipCounts;
    peaks = m_peaks;
    total = 2ull * m_spools.size() * m_length;
}
