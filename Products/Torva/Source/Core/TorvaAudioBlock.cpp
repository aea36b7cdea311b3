// The audio block: the host's audio thread inside the instrument. Each block
// follows the host's time and transport, cuts itself into sub-blocks at every
// queued change and runs the whole instrument in each; also the host
// notifications the audio side hears and the state an offline export saves.
#include "Torva.h"

#include "AudioOutputs.h"
#include "BusPasses.h"
#include "EditNotice.h"
#include "Engine.h"
#include "EngineState.h"
#include "FloatingPointRounding.h"
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "MessageType.h"
#include "Modulator.h"
#include "PositiveZero.h"
#include "RelaxedCell.h"
#include "Sampler.h"
#include "StepPattern.h"
#include "StepStorage.h"
#include "TorvaVoice.h"
#include "VAccelerate.h"
#include "VCriticalSection.h"
#include "VThread.h"
#include "VectorOp.h"
#include "VoiceManager.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <iterator>
#include <thread>

namespace {

using VFoundation::VAccelerate;
using MT = MessageType::EMessageType;

// Nanoseconds, PPQ position, tempo, bars and time signature.
constexpr int32_t kTimeInfoRequest = kVstNanosValid | kVstPpqPosValid | kVstTempoValid | kVstBarsValid |
                                     kVstTimeSigValid;
constexpr int kTransportSource = 28;
constexpr int kFirstSlotSource = 5;
// The longest idle run at once: the sampler's ring takes at most its length.
constexpr unsigned kLongestIdleRun = 4096;

// The block buffers each writer may leave signal in: the next block clears
// only those. The voices' and sends' work, the master input and the chains'
// work; not the layer, pad and engine buses, which every stage clears as it
// passes them on, nor the aux buses, which a send or route marks as it adds
// into one.
constexpr uint32_t BufferBits(int first, int last) noexcept
{
    return ((2u << last) - 1) & ~((1u << first) - 1);
}
constexpr uint32_t kVoiceWork = BufferBits(0, 3) | BufferBits(5, 6) | BufferBits(13, 20);
constexpr uint32_t kModulatorScratch = BufferBits(4, 4);
// An aux bus's or the master's pass: the master input and the chains' work.
constexpr uint32_t kMixWork = BufferBits(13, 20);

enum SyncMode
{
    kSync = 0,
    kTrigger = 1,
    kGate = 2,
    kShot = 3,
};

int SyncModeOf(const StepPattern* pattern) noexcept
{
    return pattern->GetSyncMode();
}

// A bus that is neither muted nor silenced by another's solo.
bool IsHeard(const GlobalAux* bus, bool anySoloed) noexcept
{
    return bus && !bus->IsMuted() && (bus->IsSoloed() || !anySoloed);
}

void SetObjectCreationForbiddenOn(void* thread) noexcept
{
    VFoundation::VObject::SetForbiddenObjectCreationThreadID(thread);
    VFoundation::VCriticalSection::SetForbiddenObjectCreationThreadID(thread);
}

void Zero(float* buffer, unsigned n) noexcept
{
    // All bits clear is +0.0f; the C library's fill beats a dispatched
    // vector call on the runs of the 64 outputs, and on the shortest runs
    // fills of a fixed size, written inline, beat the call itself.
    if (!buffer || !n) return;
    constexpr unsigned kInline = 16;
    if (n <= 4 * kInline)
    {
        for (; n >= kInline; n -= kInline, buffer += kInline) std::memset(buffer, 0, sizeof(float) * kInline);
        if (n) std::memset(buffer, 0, sizeof(float) * n);
        return;
    }
    std::memset(buffer, 0, sizeof(float) * n);
}

// The buffers given +0 in every sample: those that hold it already are only
// read, and on outputs that share cache sets a look that reads them together
// beats clearing them, on long runs only with the AVX kernel. First all in
// one pass, which an idle instance's outputs pass whole, and only when that
// fails each on its own.
constexpr unsigned kLookFirst = 64;

void ZeroEach(float* const* buffers, int count, unsigned n, bool backward = false, bool shareCacheSets = false) noexcept
{
    if (!n) return;
    if (n > kLookFirst && VAccelerate::GetSupportedInstructionSet().instructionSet != 1)
    {
        for (int c = 0; c < count; ++c) Zero(buffers[c], n);
        return;
    }
    if (AllPositiveZero(buffers, count, n, backward, shareCacheSets)) return;
    for (int c = 0; c < count; ++c)
        if (buffers[c] && !IsPositiveZero(buffers[c], n)) Zero(buffers[c], n);
}

// The host's outputs at a block start, each left +0. On long runs those the
// last block wrote hold its signal and are cleared without a look; the others
// held +0 at its end, but a host may write into its buffers between blocks,
// so each block looks at them all again. Short runs are all looked at in one
// pass: taking the written ones out costs more than the look. backward and
// shareCacheSets: the look's order and the outputs' layout (AllPositiveZero).
void ZeroOutputs(float* const* outputs, uint64_t written, unsigned n, bool backward, bool shareCacheSets) noexcept
{
    if (n <= kLookFirst || written == 0) return ZeroEach(outputs, Torva::kNumOutputs, n, backward, shareCacheSets);
    if (written == ~uint64_t{0})
    {
        for (int c = 0; c < Torva::kNumOutputs; ++c) Zero(outputs[c], n);
        return;
    }
    // The look skips null entries: the cleared ones are taken out.
    float* looked[Torva::kNumOutputs];
    std::memcpy(looked, outputs, sizeof looked);
    for (; written != 0; written &= written - 1)
    {
        const int c = std::countr_zero(written);
        Zero(outputs[c], n);
        looked[c] = nullptr;
    }
    ZeroEach(looked, Torva::kNumOutputs, n, backward, shareCacheSets);
}

// ZeroEach over the outputs of `look` alone; out of line, so a host block's
// road stays as it was.
__attribute__((noinline)) void ZeroLooked(float* const* buffers, uint64_t look, unsigned n) noexcept
{
    float* looked[Torva::kNumOutputs] = {};
    int count = 0;
    for (; look != 0; look &= look - 1) looked[count++] = buffers[std::countr_zero(look)];
    ZeroEach(looked, count, n);
}

// The same bits, as memcmp would find, without the call.
bool SameBits(const float* a, const float* b, unsigned n) noexcept
{
    __m128i differ = _mm_setzero_si128();
    unsigned i = 0;
    for (; i + 4 <= n; i += 4)
        differ = _mm_or_si128(differ, _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))));
    uint32_t tail = 0;
    for (; i < n; ++i)
    {
        uint32_t x;
        uint32_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        tail |= x ^ y;
    }
    return tail == 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(differ, _mm_setzero_si128())) == 0xFFFF;
}

// A pass over empty slots stores +0 as each slot's value and raises its
// maximum to 0: where every value is +0 already and no maximum is below 0,
// it would change nothing.
bool EmptySlotsAtRest(const float* values, const float* maxima, unsigned n) noexcept
{
    bool below = false;
    for (unsigned i = 0; i < n; ++i) below |= maxima[i] < 0.0f;
    return !below && IsPositiveZero(values, n);
}

void Copy(float* to, const float* from, unsigned n) noexcept
{
    if (to && from && to != from && n) std::memcpy(to, from, sizeof(float) * n);
}

// Releases the synth lock of one normal block on every way out.
class ScopedSynthLock
{
public:
    explicit ScopedSynthLock(Torva& torva) noexcept : m_torva(torva) {}
    ~ScopedSynthLock() { m_torva.UnlockSynth(); }
    ScopedSynthLock(const ScopedSynthLock&) = delete;
    ScopedSynthLock& operator=(const ScopedSynthLock&) = delete;

private:
    Torva& m_torva;
};

} // namespace

// --- entries

void Torva::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept
{
    const StepStorage::AudioThreadScope audioThread; // step writes draw on the pool only
    SynthBase::processReplacing(inputs, outputs, sampleFrames);
    ResumeBlock();
    Process(inputs, outputs, static_cast<unsigned>(std::max(sampleFrames, 0)), true);
    SetObjectCreationForbiddenOn(nullptr);
}

void Torva::process(float** inputs, float** outputs, int32_t sampleFrames) noexcept
{
    const StepStorage::AudioThreadScope audioThread;
    SynthBase::process(inputs, outputs, sampleFrames);
    ResumeBlock();
    processReplacing(inputs, outputs, sampleFrames);
    SetObjectCreationForbiddenOn(nullptr);
}

void Torva::ResumeBlock() noexcept
{
    SetObjectCreationForbiddenOn(nullptr);
    SynthBase::suspend();
    SynthBase::resume();
    m_watchdogTickCount.store(0, std::memory_order_relaxed);
    m_resumed.store(true, std::memory_order_relaxed);
}

void Torva::suspend()
{
    SetObjectCreationForbiddenOn(nullptr);
    m_resumed.store(false, std::memory_order_relaxed);
    SynthBase::suspend();
}

void Torva::resume()
{
    SetObjectCreationForbiddenOn(nullptr);
    suspend();
    SynthBase::resume();
    m_watchdogTickCount.store(0, std::memory_order_relaxed);
}

bool Torva::setBypass(bool bypass)
{
    m_bypassed.store(bypass, std::memory_order_relaxed);
    return true;
}

void Torva::setSampleRate(float rate)
{
    VFoundation::VObject::SetForbiddenObjectCreationThreadID(nullptr);
    if (!(rate > 0.0f)) return; // a host's zero would make every rate infinite
    SynthBase::setSampleRate(rate);
    m_sampleRate = static_cast<int32_t>(rate);
    m_inverseSampleRate = 1.0 / static_cast<double>(rate);
    if (m_voiceManager) m_voiceManager->SetSampleRate(rate);
    m_songInfoSetter.SetSampleRate(rate);
    m_timeInfo.SetSampleRate(rate);
    UpdateSongInfo();
    if (m_sampler) m_sampler->SetSampleRate(rate);
    m_activeSensingInterval = std::max(100, static_cast<int>(rate * 0.25f));
}

void Torva::setBlockSize(int32_t size)
{
    VFoundation::VObject::SetForbiddenObjectCreationThreadID(nullptr);
    SynthBase::setBlockSize(size);
    InitializeTemporaryBuffers();
    m_songInfoSetter.SetBlockLengthMax(size);
    m_songInfoSetter.SetBlockLength(size);
    m_timeInfo.SetBlockSize(size);
    UpdateSongInfo();
    if (m_sampler) m_sampler->SetBlockSize(size);
    if (m_voiceManager) m_voiceManager->SetBlockSize(size);
}

bool Torva::TryLockSynth() noexcept
{
    uint8_t expected = 0;
    return m_synthLock.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

void Torva::UnlockSynth() noexcept
{
    // Held or not, it ends free: a store does what an exchange from 1 would.
    m_synthLock.store(0, std::memory_order_release);
}

// --- the block

void Torva::Process(float** inputs, float** outputs, unsigned frames, bool hostCall, bool outputsKept) noexcept
{
    // Denormals flushed for the whole block; the caller's rounding until the
    // transport step.
    VDSP::ScopedAudioFloatingPoint floatingPoint(VDSP::ScopedAudioFloatingPoint::CallersRounding{});
    if (hostCall && m_bypassed.load(std::memory_order_relaxed))
    {
        m_outputsWritten.store(~uint64_t{0}, std::memory_order_relaxed);
        if (inputs && outputs)
            for (int c = 0; c < kNumInputs; ++c) Copy(outputs[c], inputs[c], frames);
        return;
    }
    // A host block longer than the one it declared would overrun the buffers.
    const bool fits = frames == 0 || (m_buffers[0] && frames <= static_cast<unsigned>(m_bufferLength));
    // The export's render holds the audio side: only the editor's fallback
    // drain can have the lock, for as long as it takes to find nothing to do.
    if (fits && !hostCall)
        while (!TryLockSynth()) std::this_thread::yield();
    else if (!fits || (hostCall && m_synthThreadLocked.load(std::memory_order_acquire)) || !TryLockSynth())
    {
        m_outputsWritten.store(~uint64_t{0}, std::memory_order_relaxed);
        if (fits)
            PreProcess(inputs, outputs, frames, false, false);
        else if (outputs)
            for (int c = 0; c < kNumOutputs; ++c) Zero(outputs[c], frames);
        return;
    }
    ScopedSynthLock lock(*this);
    // Edits the block posts on are never logged from here. Only the lock's
    // holder posts: a thread locked out clears outputs and returns.
    const VMessaging::UnloggedThreads::HolderScope unlogged(m_messagePort ? &m_messagePort->unloggedThreads : nullptr,
                                                            VFoundation::VThread::GetCurrentThreadID());
    RunBlock(inputs, outputs, frames, hostCall, outputsKept, floatingPoint);
}

void Torva::RunBlock(float** inputs, float** outputs, unsigned frames, bool hostCall, bool outputsKept,
                     VDSP::ScopedAudioFloatingPoint& floatingPoint) noexcept
{
    // The caller's own table, untouched since this instance's last block
    // cleared it: what that block did not write still holds +0.
    uint64_t look = ~uint64_t{0};
    if (outputsKept && !hostCall && outputs && frames <= m_keptFrames && !(inputs && inputs[0] == outputs[0]) &&
        std::equal(outputs, outputs + kNumOutputs, m_keptTable))
        look = m_outputsMarked;
    m_keptFrames = 0;
    m_blockTakesHostInput = hostCall;
    if (m_buffersZeroFrames < frames)
    {
        for (int i = 0; i < kNumTemporaryBuffers + 2 * kNumGlobalAux; ++i) Zero(m_buffers[i], frames);
        m_buffersZeroFrames = frames;
    }
    else
    {
        // Over all the frames known clear, so one count stays true of all.
        for (uint32_t dirty = m_buffersDirty; dirty != 0; dirty &= dirty - 1)
            Zero(m_buffers[std::countr_zero(dirty)], m_buffersZeroFrames);
    }
    m_buffersDirty = 0;
    m_masterWorkZeroFrames = m_buffersZeroFrames;
    m_busesWritten = false;
    m_buffersWritten = 0;
    m_outputsMarked = 0;
    m_auxWritten = 0;
    // The buses' entries behind them were set with the buffers. Hosts pass
    // the same table block after block: it is copied, and its layout judged,
    // only when it changed.
    if (!outputs)
    {
        std::fill_n(m_channelTable, kNumOutputs, nullptr);
        m_outputsShareSets = false;
    }
    else if (!std::equal(outputs, outputs + kNumOutputs, m_channelTable))
    {
        std::copy_n(outputs, kNumOutputs, m_channelTable);
        m_outputsShareSets = ShareCacheSets(outputs, kNumOutputs);
    }
    PreProcess(inputs, m_channelTable, frames, hostCall, true, look);
    if (m_engineLevelsClearRequested.load(std::memory_order_relaxed)) ClearEngineLevels();
    // Here, not in PreProcess: a locked-out host block runs that beside the
    // export's render.
    m_patternChangedNoticeSent = false;
    m_timeInfo.SetSubBlockStart(0.0);
    ProcessMessages();
    ProcessTimeInfo(frames, floatingPoint.Control());
    // Downward to the block's end: the scope's own restore gives the
    // caller's rounding back, so no nested one restores first.
    floatingPoint.SetRounding(FE_DOWNWARD);
    ProcessTransport();
    ProcessMessages();
    if (m_playbackChangePending)
    {
        HandlePlaybackChange(m_requestedPlaybackState);
        m_playbackChangePending = false;
    }
    m_positionSetAt = 0;
    ProcessVoices(inputs, m_channelTable, frames);
    const bool hostPlays = (m_currentTimeRecord->flags & kVstTransportPlaying) != 0;
    // A count-in that ended inside the block set the position to 0 at its
    // last sample: only the samples after it count.
    if (m_timeInfo.IsPlaying() || m_currentTimeRecord == &m_fallbackTimeRecord || !hostPlays)
        m_timeInfo.SetSongPosition(m_timeInfo.GetSongPosition() + static_cast<double>(frames - m_positionSetAt) *
                                                                    m_timeInfo.GetTempo() * (1.0 / 60.0) *
                                                                    m_inverseSampleRate);
    ProcessVSTMIDIEventsSend(static_cast<int32_t>(frames));
    PostProcess(inputs, m_channelTable, frames);
    m_buffersDirty = m_buffersWritten;
    if (m_voiceManager) m_outputsMarked |= m_voiceManager->TakeOutputsWritten();
    m_outputsWritten.store(m_outputsMarked, std::memory_order_relaxed);
    if (!hostCall && outputs)
    {
        std::copy_n(outputs, kNumOutputs, m_keptTable);
        m_keptFrames = frames;
    }
}

void Torva::PreProcess(float** inputs, float** channels, unsigned frames, bool takesHostInput, bool ownsBlock,
                       uint64_t look) noexcept
{
    m_watchdogTickCount.store(0, std::memory_order_relaxed);
    m_lastProcessTime.store(WallClockSeconds(), std::memory_order_relaxed);
    SetObjectCreationForbiddenOn(m_synthThreadLocked.load(std::memory_order_acquire)
                                     ? nullptr
                                     : VFoundation::VThread::GetCurrentThreadID());
    const bool inPlace = inputs && channels && inputs[0] && inputs[0] == channels[0];
    if (!ownsBlock)
    {
        // Beside the thread that holds the block (an export, a restore): its
        // input copies and silence flag are its own, so the peaks are taken
        // from the host's buffers before they are cleared.
        RaiseInputPeaks(inputs, frames);
        if (channels) ZeroEach(channels, kNumOutputs, frames);
        return;
    }
    if (inPlace)
        for (int c = 0; c < kNumInputs; ++c) Copy(m_buffers[29 + c], inputs[c], frames);
    // In place the inputs are cleared with the outputs: their copies hold the signal.
    const float* copies[kNumInputs] = {};
    for (int c = 0; c < kNumInputs; ++c) copies[c] = m_buffers[29 + c];
    const float* const* heard = inPlace ? copies : inputs;
    // Where the outputs share cache sets only the lines the last look read
    // last are still cached: this one reads those first, the inputs' too.
    const bool backward = channels && look == ~uint64_t{0} && m_outputsShareSets && !m_lookBackward;
    if (backward) m_inputsSilent = RaiseInputPeaks(heard, frames, true);
    if (channels && look == ~uint64_t{0})
    {
        m_lookBackward = backward;
        ZeroOutputs(channels, m_outputsWritten.load(std::memory_order_relaxed), frames, m_lookBackward,
                    m_outputsShareSets);
    }
    else if (channels)
        ZeroLooked(channels, look, frames);
    // The host's MIDI and parameter changes wait for a normal host block: in
    // a silenced one another thread holds the model (an export renders from
    // the bindings, a restore replaces them), and the export's own blocks
    // would take them by a count that depends on timing.
    if (takesHostInput) TakeHostInput();
    if (!backward) m_inputsSilent = RaiseInputPeaks(heard, frames);
}

void Torva::TakeHostInput() noexcept
{
    if (m_lastListSize > 0) m_midiReceived.store(true, std::memory_order_relaxed);
    for (int w = 0; w < kChangedWords; ++w)
    {
        // Read before the exchange: most blocks change nothing, and a read
        // costs far less than a locked exchange. The parameters go in order.
        if (m_hostParameterChanged[w].load(std::memory_order_relaxed) == 0) continue;
        for (uint64_t taken = m_hostParameterChanged[w].exchange(0, std::memory_order_acq_rel); taken != 0;
             taken &= taken - 1)
        {
            const int i = w * 64 + std::countr_zero(taken);
            if (!m_bindingMap) continue;
            m_lastController[0].store(i, std::memory_order_relaxed);
            m_lastController[1].store(20, std::memory_order_relaxed);
            m_bindingMap->ProcessHostAutomation(static_cast<unsigned>(i),
                                                m_hostParameterValues[i].load(std::memory_order_relaxed));
        }
    }
}

bool Torva::RaiseInputPeaks(const float* const* inputs, unsigned frames, bool backward) noexcept
{
    // Silence, the usual input of an instrument, raises no peak.
    bool silent = true;
    if (!inputs || !frames) return silent;
    // Both in one pass first: the AVX kernel's look at a silent pair costs
    // half the two looks of its own.
    if (AllPositiveZero(inputs, kNumInputs, frames, backward, ShareCacheSets(inputs, kNumInputs))) return silent;
    for (int c = 0; c < kNumInputs; ++c)
        if (const float* input = inputs[c]; input && !IsPositiveZero(input, frames))
        {
            silent = false;
            RaisePeak(m_masterInputLevels[c], input, frames);
        }
    return silent;
}

void Torva::RaisePeak(std::atomic<float>& peak, const float* samples, unsigned n) noexcept
{
    if (!samples || n == 0) return;
    float low = 0.0f;
    float high = 0.0f;
    VAccelerate::MinMax(samples, low, high, n);
    const float magnitude = std::max(std::fabs(low), std::fabs(high));
    if (magnitude > peak.load(std::memory_order_relaxed)) peak.store(magnitude, std::memory_order_relaxed);
}

void Torva::PostNoticeToEditor(uint32_t type, std::initializer_list<int32_t> indices,
                               std::initializer_list<VFoundation::VValue> values) noexcept
{
    if (!m_messagePort) return;
    if (indices.size() == 0)
        m_messagePort->PostGlobalMessageToEditor(type, values);
    else
        m_messagePort->PostMessageToEditor(type, indices, values);
}

void Torva::ComputeBarStart(const VstTimeInfo* record) noexcept
{
    const double position = m_timeInfo.GetSongPosition();
    double barStart = std::floor(position);
    if (record && (record->flags & kVstBarsValid))
        barStart = record->barStartPos;
    else if (record && (record->flags & kVstPpqPosValid))
        barStart = std::floor(record->ppqPos);
    m_timeInfo.SetBarStart(barStart);
    const double distance = m_timeInfo.BeatsPerBar() + barStart - position;
    m_timeInfo.SetSamplesToNextBar(std::fabs(barStart - position) >= 1e-9
                                       ? static_cast<int32_t>(std::trunc(distance * m_timeInfo.SamplesPerBeat()))
                                       : 0);
}

void Torva::ProcessTimeInfo(unsigned frames, unsigned control) noexcept
{
    const VstTimeInfo* record =
        m_synthThreadLocked.load(std::memory_order_acquire) ? nullptr : getTimeInfo(kTimeInfoRequest);
    m_currentTimeRecord = record;
    m_timeInfo.SetCycleChanged(false);
    m_timeInfo.SetTimeSignatureChanged(false);
    m_timeInfo.SetPositionJumped(false);
    if (!record)
    {
        m_currentTimeRecord = &m_fallbackTimeRecord;
    }
    else
    {
        const int32_t flags = record->flags;
        if (record->timeSigNumerator != 0 &&
            static_cast<uint32_t>(record->timeSigNumerator) != m_timeInfo.GetNumerator())
        {
            m_timeInfo.SetNumerator(static_cast<uint32_t>(record->timeSigNumerator));
            m_timeInfo.SetTimeSignatureChanged(true);
        }
        if (record->timeSigDenominator != 0 &&
            static_cast<uint32_t>(record->timeSigDenominator) != m_timeInfo.GetDenominator())
        {
            m_timeInfo.SetDenominator(static_cast<uint32_t>(record->timeSigDenominator));
            m_timeInfo.SetTimeSignatureChanged(true);
        }
        if ((flags & kVstTempoValid) && record->tempo >= 20.0 && record->tempo < 999.0)
        {
            m_timeInfo.SetTempo(record->tempo);
            if (std::fabs(record->tempo - m_timeInfo.GetNotifiedTempo()) >= 1e-6)
            {
                m_timeInfo.SetNotifiedTempo(record->tempo);
                m_songInfoSetter.SetBpm(static_cast<float>(record->tempo));
                m_songMetreKnown = false;
                PostNoticeToEditor(MT::e_updateSetTempo, {}, {static_cast<float>(record->tempo)});
            }
        }
        if (flags & kVstPpqPosValid)
        {
            if ((flags & kVstTransportPlaying) || (!m_timeInfo.IsPlaying() && !m_timeInfo.IsPrerolling()))
                m_timeInfo.SetSongPosition(record->ppqPos);
        }
        const bool wasActive = m_timeInfo.IsCycleActive();
        const double oldStart = m_timeInfo.GetCycleStart();
        const double oldEnd = m_timeInfo.GetCycleEnd();
        bool active = (flags & kVstTransportCycleActive) != 0;
        if (flags & kVstCyclePosValid)
        {
            double start = record->cycleStartPos;
            double end = record->cycleEndPos;
            if (start >= end)
            {
                active = false;
                end = start;
            }
            m_timeInfo.SetCycle(start, end);
        }
        else
        {
            active = false;
        }
        m_timeInfo.SetCycleActive(active);
        m_timeInfo.SetCycleChanged(active != wasActive || m_timeInfo.GetCycleStart() != oldStart ||
                                   m_timeInfo.GetCycleEnd() != oldEnd);
        ComputeBarStart(record);
        const double position = m_timeInfo.GetSongPosition();
        const double beatsPerBar = m_timeInfo.BeatsPerBar();
        double barStart = m_timeInfo.GetBarStart();
        if (barStart > position && beatsPerBar > 0.0)
        {
            barStart -= (std::trunc((barStart - position) / beatsPerBar) + 1.0) * beatsPerBar;
            m_timeInfo.SetBarStart(barStart);
            m_timeInfo.SetSamplesToNextBar(
                std::fabs(barStart - position) >= 1e-9
                    ? static_cast<int32_t>(std::trunc((beatsPerBar + barStart - position) * m_timeInfo.SamplesPerBeat()))
                    : 0);
        }
    }
    const double position = m_timeInfo.GetSongPosition();
    m_timeInfo.SetSubBlockPosition(position);
    const double span = m_timeInfo.BeatsPerSample() * static_cast<double>(frames);
    m_timeInfo.SetPositionJumped(std::fabs(position - m_timeInfo.GetExpectedNextPosition()) > 2.0 * span);
    double expected = position + span;
    const double cycleStart = m_timeInfo.GetCycleStart();
    const double cycleEnd = m_timeInfo.GetCycleEnd();
    if (m_timeInfo.IsCycleActive() && expected >= cycleEnd && cycleEnd > cycleStart)
        expected = cycleStart + std::fmod(expected - cycleStart, cycleEnd - cycleStart);
    m_timeInfo.SetExpectedNextPosition(expected);
    m_songInfoSetter.SetSongPhase(position);
    // Their reciprocals round as the caller does: made again only when an
    // input or the rounding moved. The sticky exception flags change no
    // result, so they stay out of the key.
    constexpr unsigned kExceptionFlags = 0x3F;
    const SongMetre metre{static_cast<float>(m_timeInfo.GetTempo()), m_timeInfo.GetNumerator(),
                          m_timeInfo.GetDenominator(), control & ~kExceptionFlags};
    if (m_songMetreKnown && std::bit_cast<uint32_t>(metre.bpm) == std::bit_cast<uint32_t>(m_songMetre.bpm) &&
        metre.numerator == m_songMetre.numerator && metre.denominator == m_songMetre.denominator &&
        metre.control == m_songMetre.control)
        return;
    m_songInfoSetter.SetTimeSig(static_cast<int>(metre.numerator), static_cast<int>(metre.denominator));
    m_songInfoSetter.SetBpm(metre.bpm);
    m_songMetre = metre;
    m_songMetreKnown = true;
}

// --- transport

void Torva::ProcessTransport() noexcept
{
    const int32_t host = m_currentTimeRecord ? (m_currentTimeRecord->flags & kVstTransportPlaying) : 0;
    const int32_t before = m_timeInfo.GetHostPlayingBefore();
    m_timeInfo.SetTransportChanged(false);
    if (host || m_timeInfo.IsPlaying() || m_timeInfo.IsStartRequested())
    {
        if (before && !host)
            ProcessTransportStopped();
        else if (m_timeInfo.IsPlaying() && m_timeInfo.IsStartRequested())
            ProcessTransportStopped();
        // A start request toggles: a running transport stopped above, a
        // stopped one starts here.
        if (!m_timeInfo.IsPlaying() && m_timeInfo.IsStartRequested())
            ProcessTransportStarted();
        else if (!before && host)
            ProcessTransportStarted();
    }
    m_timeInfo.SetHostPlayingBefore(host);
    if (m_timeInfo.HasTransportChanged()) m_timeInfo.SetPositionJumped(false);
    m_songInfoSetter.SetSongGate(m_timeInfo.IsPlaying() ? 1.0f : 0.0f);
}

void Torva::ProcessTransportStarted() noexcept
{
    m_timeInfo.SetPlaying(true);
    m_timeInfo.SetStartRequested(false);
    const VstTimeInfo* record = m_currentTimeRecord;
    const bool positionValid = record && (record->flags & kVstPpqPosValid);
    if (!positionValid && !m_songSequencer.IsActive()) m_timeInfo.SetSongPosition(0.0);
    ComputeBarStart(record);
    m_songSequencer.ProcessTransportChange(true);
    StartPatternsOnPlaybackStarted();
    PostNoticeToEditor(MT::e_updatePlayButtonState, {}, {true});
    m_timeInfo.SetTransportChanged(true);
    ProcessMessages();
    for (const auto& modulator : m_modulators)
        if (modulator)
            modulator->TransportStarted(m_timeInfo.GetSongPosition(), static_cast<float>(m_timeInfo.GetTempo()), *this);
    SetSourceValue(kTransportSource, 1.0f);
}

void Torva::ProcessTransportStopped() noexcept
{
    if (!m_currentTimeRecord) return;
    m_timeInfo.SetStartRequested(false);
    m_timeInfo.SetRecording(false);
    m_timeInfo.SetPlaying(false);
    const double position = m_timeInfo.GetSongPosition();
    for (int e = 0; e < kNumEngines; ++e)
    {
        if (!m_engines[e]) continue;
        EngineState& state = m_engines[e]->GetEngineState();
        if (state.IsGateEnabled())
            PostPatternStoppedMessageToSynth(static_cast<unsigned>(e),
                                             static_cast<unsigned>(state.GetCurrentPattern()), position,
                                             state.DidSongTriggerCurrentPattern());
        state.SetGateEnabled(false);
        state.SetProcessOffset(0.0);
        state.SetLastNumberOf16ths(-1);
        state.SetCurrentStep(0);
        for (int t = 0; t < EngineState::kNumberOfTracks; ++t) state.SetCurrentStep(0, t);
    }
    PostMessageToSynthImmediate(MT::e_samplerSetNotArmed, -1, -1, -1, -1, -1, -1, 0, 0, 0);
    PostNoticeToEditor(MT::e_updatePlayButtonState, {}, {false});
    PostNoticeToEditor(MT::e_updateRecordButtonState, {}, {false});
    m_songSequencer.ProcessTransportChange(false);
    m_timeInfo.SetTransportChanged(true);
    for (const auto& modulator : m_modulators)
        if (modulator) modulator->TransportStopped();
    SetSourceValue(kTransportSource, 0.0f);
}

void Torva::StartPatternsOnPlaybackStarted() noexcept
{
    for (int e = 0; e < kNumEngines; ++e) StartPatternsOnPlaybackStarted(e);
}

void Torva::StartPatternsOnPlaybackStarted(int e) noexcept
{
    Engine* engine = GetEngine(e);
    if (!engine) return;
    EngineState& state = engine->GetEngineState();
    state.SetProcessOffset(0.0);
    state.SetLastPlayPosition(-1.0);
    state.SetLastNumberOf16ths(-1);
    state.SetCurrentStep(0);
    state.SetCurrentLimitedStep(0);
    state.SetIndexOfRecordingStep(0);
    for (int t = 0; t < EngineState::kNumberOfTracks; ++t)
    {
        state.SetCurrentStep(0, t);
        state.SetTrackLooping(false, t);
    }
    const int32_t current = state.GetCurrentPattern();
    const StepPattern* pattern =
        current >= 0 && current < EngineState::kNumberOfPatterns ? engine->GetPatternPtr(static_cast<unsigned>(current))
                                                                  : nullptr;
    const bool songActive = m_songSequencer.IsActive();
    const int sync = pattern ? SyncModeOf(pattern) : kSync;
    const double position = m_timeInfo.GetSongPosition();
    if (songActive && m_songSequencer.GetRecordState() != 2)
    {
        state.SetGateEnabled(false);
    }
    else
    {
        if (!pattern) return;
        if (sync == kGate || sync == kShot)
        {
            state.SetGateEnabled(false);
        }
        else
        {
            if (state.IsGateEnabled())
                PostPatternStoppedMessageToSynth(static_cast<unsigned>(e), static_cast<unsigned>(current), position,
                                                 state.DidSongTriggerCurrentPattern());
            if (state.IsPatternPowerOn())
            {
                state.SetGateEnabled(true);
                PostPatternStartedMessageToSynth(static_cast<unsigned>(e), static_cast<unsigned>(current), position,
                                                 state.DidSongTriggerCurrentPattern());
            }
        }
    }
    if (pattern && !songActive && sync == kTrigger) state.SetNeedsResync(true);
}

extern // --- sub-blocks

void Torva::ProcessVoices(float** inputs, float** channels, unsigned frames) noexcept
{
    // Asked once: no stage of the block changes it.
    m_roundsDownward = (VDSP::FloatingPointControl::ReadX87() & VDSP::FloatingPointControl::kX87Rounding) == FE_DOWNWARD;
    // A block idle from its first frame is one idle run, without the calls
    // below that would find nothing to do: no MIDI came, and its start
    // reports no transport, cycle, metre or position change for the song
    // and the scenes to answer. What the editor posts meanwhile waits for
    // the next block's drains.
    if (unsigned heardBuses = 0;
        m_idleRunsAllowed && frames != 0 && frames <= kLongestIdleRun &&
        !(m_blockTakesHostInput && m_midiEventCount > 0) && !m_timeInfo.HasTransportChanged() &&
        !m_timeInfo.HasCycleChanged() && !m_timeInfo.HasTimeSignatureChanged() && !m_timeInfo.HasPositionJumped() &&
        IsIdleFromHere(heardBuses))
    {
        // Stopped, it only tells the editor of held tracks.
        m_songSequencer.ProcessStartOfBlock(m_timeInfo.GetSongPosition(), frames, 0);
        SubBlockPlan plan;
        while (!PlanSubBlock(0, frames, plan))
        {
        }
        m_timeInfo.SetSubBlockStart(0.0);
        m_timeInfo.SetSubBlockLength(static_cast<double>(plan.end));
        RunIdle(inputs, channels, 0, plan, frames, heardBuses);
        return;
    }
    m_sceneManager.ProcessStartOfBlock();
    m_songSequencer.ProcessStartOfBlock(m_timeInfo.GetSongPosition(), frames, 0);
    if (m_blockTakesHostInput) ProcessVSTMIDIEvents(0, frames);
    UpdateInterpolatedParameters();
    ProcessMessages();
    // Steady: nothing after the block's first drain can start a voice or
    // reach a steady one (no event left, no step, click, song or transport at
    // work, nothing queued, ramping or modulating, every sub-block a whole
    // one from frame 0). The steady voices are rendered whole here, with the
    // first sub-block's modulation; the sub-blocks then walk the rest and do
    // the rest. A block whose first sub-block starts voices is asked again
    // after that sub-block's walk, for the frames left. What the editor
    // posts meanwhile waits for the next block's drains. `span`: the
    // block's frames from the sub-block the steady walk would start at.
    const auto steadyBlock = [this](unsigned span) noexcept {
        if (!m_voiceManager || span <= static_cast<unsigned>(kSubBlockLength)) return false;
        // The block's events were all taken above, each at its offset: the
        // voices they started, cut or released say so themselves (pending,
        // cutting, a release ahead), and the head stops at the first. Those
        // that queue work (controllers, scenes) are seen below.
        if (m_timeInfo.IsPrerolling() || m_timeInfo.IsStartRequested() || m_timeInfo.HasPositionJumped() ||
            m_timeInfo.HasTransportChanged())
            return false;
        // Playing: no song cues a pattern, no click sounds, and no engine's
        // pattern has a step due in the block.
        if (m_timeInfo.IsPlaying())
        {
            if (m_songSequencer.IsActive()) return false;
            if (!m_metronome.IsMuted() && !(m_timeInfo.IsMetronomeOnlyWhenRecording() && !m_timeInfo.IsRecording()))
                return false;
            if (!m_stepSequencer.NothingDueWithin(span)) return false;
        }
        // Queued changes cut sub-blocks short; a cycle could wrap inside one.
        if (m_automationManager.GetCount() != 0 || m_sceneManager.GetNumberOfPendingChanges() != 0 ||
            m_songSequencer.GetNumberOfQueuedChanges() != 0 || m_timeInfo.IsCycleActive())
            return false;
        if (m_bindingMap && !m_bindingMap->GetInterpolationList().empty()) return false;
        if (m_metronome.GetClickState() > 0) return false;
        return std::none_of(std::begin(m_modulators), std::end(m_modulators),
                            [](const auto& modulator) noexcept { return static_cast<bool>(modulator); });
    };
    // steady: the block's drains and idle checks are left out from here;
    // the sub-blocks from wholeFrom to wholeTo have no voice left to render.
    bool steady = false;
    unsigned wholeFrom = 0, wholeTo = 0;
    constexpr auto kChunk = static_cast<unsigned>(kSubBlockLength);
    const auto steadyFrom = [&](unsigned from, unsigned to) noexcept {
        ProcessQuellix(from, from + kChunk);
        const VoiceManager::SteadyRun run =
            m_voiceManager->ProcessSteadyBlock(from, to, kChunk, channels, to != frames);
        steady = steady || run != VoiceManager::kSubBlockWalks;
        // The drains before this check may have changed the engines: each takes the full path once.
        if (run != VoiceManager::kSubBlockWalks) m_stepSequencer.BeginSteadyBlock();
        if (run == VoiceManager::kWholeBlock)
        {
            wholeFrom = from;
            wholeTo = m_voiceManager->GetSteadyEnd();
        }
        if (run != VoiceManager::kSubBlockWalks && m_voiceManager->WroteLastSubBlock())
        {
            m_busesWritten = true;
            m_buffersWritten |= kVoiceWork;
        }
    };
    // A step due in the block's last sub-block leaves the frames before it.
    const unsigned last = frames > 2 * kChunk ? (frames - 1) / kChunk * kChunk : 0;
    if (steadyBlock(frames))
        steadyFrom(0, frames);
    else if (steadyBlock(last))
        steadyFrom(0, last);
    unsigned start = 0;
    while (start < frames)
    {
        SubBlockPlan plan;
        if (!PlanSubBlock(start, frames, plan)) continue; // planned again from the cycle start
        const unsigned end = plan.end;
        const unsigned length = end - start;
        m_timeInfo.SetSubBlockStart(static_cast<double>(start));
        m_timeInfo.SetSubBlockLength(static_cast<double>(length));
        m_timeInfo.SetPositionJumped(false);
        m_automationManager.Process(start, end);
        UpdateInterpolatedParameters();
        if (!steady) ProcessMessages();
        if (unsigned heardBuses = 0; !steady && m_idleRunsAllowed && IsIdleFromHere(heardBuses))
        {
            start = RunIdle(inputs, channels, start, plan, frames, heardBuses);
            continue;
        }
        if (m_timeInfo.IsStartRequested() || m_timeInfo.HasPositionJumped())
        {
            ProcessTransport();
            m_sceneManager.ProcessStartOfBlock();
            m_songSequencer.ProcessStartOfBlock(m_timeInfo.GetSubBlockPosition(), frames - start, start);
        }
        m_sceneManager.ProcessSceneChanges(start, end);
        m_songSequencer.Process(start, end);
        ProcessQuellix(start, end);
        m_stepSequencer.Process(static_cast<double>(start), static_cast<double>(length), start, end);
        if (m_voiceManager)
        {
            // The preview and the clicks write into the channel of their
            // output, which may be a bus's.
            VoiceManager& voices = *m_voiceManager;
            if (voices.GetPreviewVoice().GetVoiceState() != TorvaVoice::kFree ||
                voices.GetClickVoice(true).GetVoiceState() != TorvaVoice::kFree ||
                voices.GetClickVoice(false).GetVoiceState() != TorvaVoice::kFree)
            {
                MarkGlobalAuxWritten(-1);
                m_outputsMarked = ~uint64_t{0};
            }
            const bool whole = start >= wholeFrom && end <= wholeTo;
            if (!whole) voices.ProcessAllVoices(start, end, channels);
            if (!whole && voices.WroteLastSubBlock())
            {
                m_busesWritten = true;
                m_buffersWritten |= kVoiceWork;
            }
        }
        m_metronome.Process(static_cast<int32_t>(frames));
        ProcessGlobalAux(channels, start, length);
        ProcessMasterChannel(channels, start, length);
        if (!m_timeInfo.IsPrerolling()) ProcessSampler(inputs, channels, start, length);
        AdvanceSubBlockPosition(length, plan);
        if (m_timeInfo.IsPrerolling())
        {
            const int32_t remaining = m_timeInfo.GetPrerollSamplesRemaining() - static_cast<int32_t>(length);
            m_timeInfo.SetPrerollSamplesRemaining(remaining);
            if (remaining <= 0)
            {
                // The count-in is over: the transport starts at position 0.
                m_timeInfo.SetPrerollSamplesRemaining(-1);
                m_timeInfo.SetPrerolling(false);
                m_timeInfo.SetStartRequested(true);
                m_timeInfo.SetSongPosition(0.0);
                m_timeInfo.SetSubBlockPosition(0.0);
                m_positionSetAt = end;
                ProcessTransportStarted();
            }
        }
        if (m_voiceManager) m_voiceManager->NotifyEditorOfVoicePosition();
        // A note or step that started a voice in the first sub-block, or a
        // voice that ended or started since the last steady check, leaves
        // the rest of the block to the steady walk, its drains taken.
        if (m_voiceManager && end > wholeTo &&
            ((!steady && start == 0 && end == kChunk) || m_voiceManager->SteadyMayResume()))
        {
            if (steadyBlock(frames - end))
                steadyFrom(end, frames);
            else if (last > end + kChunk && steadyBlock(last - end))
                steadyFrom(end, last);
        }
        start = end;
    }
    if (steady)
    {
        m_voiceManager->EndSteadyBlock();
        m_stepSequencer.EndSteadyBlock();
    }
    m_automationManager.ProcessEndOfBlock(0, frames);
    m_sceneManager.ProcessEndOfBlock(frames);
    m_songSequencer.ProcessEndOfBlock(frames);
}

bool Torva::PlanSubBlock(unsigned start, unsigned frames, SubBlockPlan& plan) noexcept
{
    unsigned end = std::min(start + static_cast<unsigned>(kSubBlockLength), frames);
    end = m_sceneManager.ComputeBlockEnd(start, end);
    end = m_songSequencer.ComputeBlockEnd(start, end);
    end = m_automationManager.ComputeBlockEnd(start, end);
    if (m_timeInfo.IsPrerolling())
    {
        const int32_t remaining = m_timeInfo.GetPrerollSamplesRemaining();
        if (remaining > 0 && static_cast<unsigned>(remaining) <= end - start)
            end = start + static_cast<unsigned>(remaining);
    }
    bool wrap = false;
    const double tempo = m_timeInfo.GetTempo();
    const double sampleRate = m_timeInfo.GetSampleRate() > 1.0f ? m_timeInfo.GetSampleRate() : 44100.0;
    const double cycleStart = m_timeInfo.GetCycleStart();
    const double cycleEnd = m_timeInfo.GetCycleEnd();
    const double subPosition = m_timeInfo.GetSubBlockPosition();
    if (m_timeInfo.IsCycleActive() && cycleEnd != 0.0 && subPosition > cycleStart && subPosition < cycleEnd &&
        subPosition + static_cast<double>(end - start) / sampleRate * tempo / 60.0 > cycleEnd)
    {
        const double n = std::trunc((cycleEnd - subPosition) / tempo * 60.0 * sampleRate);
        if (n <= 0.0)
        {
            m_timeInfo.SetSubBlockPosition(cycleStart);
            return false;
        }
        end = start + static_cast<unsigned>(n);
        wrap = true;
    }
    plan.end = end;
    plan.wrap = wrap;
    plan.cycleStart = cycleStart;
    return true;
}

void Torva::AdvanceSubBlockPosition(unsigned length, const SubBlockPlan& plan) noexcept
{
    m_timeInfo.SetSubBlockPosition(plan.wrap ? plan.cycleStart
                                             : m_timeInfo.GetSubBlockPosition() + static_cast<double>(length) *
                                                                                     m_inverseSampleRate *
                                                                                     m_timeInfo.GetTempo() / 60.0);
}

void Torva::ProcessSampler(float** inputs, float** channels, unsigned start, unsigned length, bool silent) noexcept
{
    if (!m_sampler) return;
    // In place the inputs are the cleared outputs: the sampler reads the
    // copies taken at the block start.
    const bool inPlace = inputs && inputs[0] && inputs[0] == channels[0];
    float* in[kNumInputs] = {};
    for (int c = 0; c < kNumInputs; ++c)
    {
        float* source = inPlace ? m_buffers[29 + c] : (inputs ? inputs[c] : nullptr);
        in[c] = source ? source + start : nullptr;
    }
    // The host outputs were cleared at the block start and the buses start
    // +0: in an idle run nothing wrote either since.
    m_sampler->ProcessSamples(in, channels, start, length, kNumInputs,
                              Sampler::KnownSilence{silent && m_inputsSilent, silent});
    // Its thru writes the first pair: the next block then clears it without
    // a look.
    if (m_sampler->WroteThru()) m_outputsMarked |= 3;
}

bool Torva::IsIdleFromHere() const noexcept
{
    unsigned heardBuses = 0;
    return IsIdleFromHere(heardBuses);
}

bool Torva::IsIdleFromHere(unsigned& heardBuses) const noexcept
{
    if (m_timeInfo.IsPlaying() || m_timeInfo.IsPrerolling() || m_timeInfo.IsStartRequested() ||
        m_timeInfo.HasPositionJumped())
        return false;
    // Signal written earlier in the block makes the buses look again.
    if (m_busesWritten || !m_roundsDownward) return false;
    if (m_automationManager.GetCount() != 0 || m_sceneManager.GetNumberOfPendingChanges() != 0 ||
        m_songSequencer.GetNumberOfQueuedChanges() != 0)
        return false;
    if (m_bindingMap && !m_bindingMap->GetInterpolationList().empty()) return false;
    if (m_metronome.GetClickState() > 0) return false;
    if (m_voiceManager && !m_voiceManager->IsSilent()) return false;
    const IdleEdits& edits = IdleEditsNow();
    if (!edits.quiet) return false;
    heardBuses = edits.heardBuses;
    if (heardBuses & ~edits.quietBuses) return false;
    // A take in progress, or pulled input, counts its sub-blocks.
    return !m_sampler ||
           (m_sampler->GetState() == Sampler::kIdle && m_sampler->GetRecordSourceType() != Sampler::kSourceCDVL);
}

const Torva::IdleEdits& Torva::IdleEditsNow() const noexcept
{
    // The count first: an edit after it only makes the next block look again.
    const uint32_t count = EditNotice::Count();
    if (m_idleEdits.valid && m_idleEdits.count == count) return m_idleEdits;
    const auto quiet = [](const EffectChain& chain) noexcept { return chain.IsEmpty() && !chain.NeedsToProcess(); };
    IdleEdits edits;
    edits.count = count;
    edits.valid = true;
    edits.quietMaster = !m_masterChannel || quiet(m_masterChannel->GetEffectChain());
    edits.quiet = edits.quietMaster &&
                  std::none_of(std::begin(m_modulators), std::end(m_modulators),
                               [](const auto& modulator) noexcept { return static_cast<bool>(modulator); });
    // The buses raise the count on every mute and solo change.
    unsigned soloed = 0;
    unsigned unmuted = 0;
    for (int k = 0; k < kNumGlobalAux; ++k)
    {
        const GlobalAux* bus = m_globalAux[k].get();
        if (!bus || quiet(bus->GetEffectChain())) edits.quietBuses |= 1u << k;
        if (!bus) continue;
        if (bus->IsSoloed()) soloed |= 1u << k;
        if (!bus->IsMuted()) unmuted |= 1u << k;
    }
    edits.heardBuses = unmuted & (soloed ? soloed : ~0u);
    m_idleEdits = edits;
    return m_idleEdits;
}

unsigned Torva::RunIdle(float** inputs, float** channels, unsigned start, SubBlockPlan plan, unsigned frames,
                        unsigned heardBuses) noexcept
{
    const unsigned limit = std::min(frames, start + kLongestIdleRun);
    const unsigned at = CutIdleRun(start, limit, frames, plan);
    // Then each stage once over the whole run: with nothing playing they
    // write +0 where +0 already is, settle their ramps and move the
    // sampler's ring, whatever the cut.
    const unsigned length = at - start;
    ProcessQuellix(start, at);
    if (m_voiceManager) m_voiceManager->ProcessAllVoices(start, at, channels);
    // The buses heard at the idle check and the master, quiet, only settle
    // their ramps; nothing in the run changes mute or solo.
    for (int k = 0; k < kNumGlobalAux; ++k)
    {
        if (!(heardBuses & (1u << k))) continue;
        m_globalAux[k]->ResetLastPan();
        m_globalAux[k]->ResetLastGain();
    }
    if (m_masterChannel)
    {
        m_masterChannel->ResetLastPan();
        m_masterChannel->ResetLastGain();
    }
    ProcessSampler(inputs, channels, start, length, true);
    return at;
}

unsigned Torva::CutIdleRun(unsigned start, unsigned limit, unsigned frames, SubBlockPlan plan) noexcept
{
    unsigned at = start;
    // Nothing queued within a sub-block's reach of the run's end, no preroll
    // and no cycle: every sub-block is the plain cut, and only the
    // position's sums are left, made as AdvanceSubBlockPosition makes them
    // and stored once.
    const auto chunk = static_cast<unsigned>(kSubBlockLength);
    const unsigned reach = limit + chunk;
    if (!plan.wrap && !m_timeInfo.IsPrerolling() &&
        (!m_timeInfo.IsCycleActive() || m_timeInfo.GetCycleEnd() == 0.0) &&
        m_sceneManager.ComputeBlockEnd(start, reach) == reach &&
        m_songSequencer.ComputeBlockEnd(start, reach) == reach &&
        m_automationManager.ComputeBlockEnd(start, reach) == reach)
    {
        const double tempo = m_timeInfo.GetTempo();
        const double step = static_cast<double>(chunk) * m_inverseSampleRate * tempo / 60.0;
        double position = m_timeInfo.GetSubBlockPosition();
        unsigned end = plan.end;
        unsigned last = start;
        for (;;)
        {
            position += end - at == chunk ? step : static_cast<double>(end - at) * m_inverseSampleRate * tempo / 60.0;
            at = end;
            if (at >= limit) break;
            const unsigned next = std::min(at + chunk, frames);
            if (next > limit) break;
            last = at;
            end = next;
        }
        m_timeInfo.SetSubBlockPosition(position);
        if (last != start)
        {
            m_timeInfo.SetSubBlockStart(static_cast<double>(last));
            m_timeInfo.SetSubBlockLength(static_cast<double>(end - last));
        }
        return at;
    }
    for (;;)
    {
        AdvanceSubBlockPosition(plan.end - at, plan);
        at = plan.end;
        if (at >= limit) break;
        SubBlockPlan next;
        while (!PlanSubBlock(at, frames, next))
        {
        }
        if (next.end > limit) break;
        plan = next;
        m_timeInfo.SetSubBlockStart(static_cast<double>(at));
        m_timeInfo.SetSubBlockLength(static_cast<double>(plan.end - at));
    }
    return at;
}

void Torva::SetSourceValue(int column, float value) noexcept
{
    // Only what changes is stored: the modulation sums read the row back at
    // once, and a wide load over narrow stores still in flight waits for them.
    const float held = std::max(m_modHeldValues[column], value);
    if (std::bit_cast<uint32_t>(m_modValues[column]) != std::bit_cast<uint32_t>(value))
    {
        StoreRelaxed(m_modValues[column], value); // the editor's plots read it
        ModulationRowsWritten();
    }
    if (std::bit_cast<uint32_t>(m_modHeldValues[column]) != std::bit_cast<uint32_t>(held))
        m_modHeldValues[column] = held;
}

void Torva::ProcessQuellix(unsigned start, unsigned end) noexcept
{
    const int n = static_cast<int>(end - start);
    float* scratch = m_buffers[4];
    bool anySlot = false;
    for (const auto& modulator : m_modulators) anySlot |= static_cast<bool>(modulator);
    // Empty slots at rest are passed over.
    const bool pass = anySlot || !EmptySlotsAtRest(m_modValues + kFirstSlotSource, m_modHeldValues + kFirstSlotSource,
                                                   static_cast<unsigned>(kNumModulators));
    for (int k = 0; pass && k < kNumModulators; ++k)
    {
        float value = 0.0f;
        if (Modulator* modulator = m_modulators[k].get(); modulator && n > 0)
        {
            m_buffersWritten |= kModulatorScratch;
            modulator->Process(scratch, n, *this, static_cast<float>(m_timeInfo.GetTempo()));
            const float peak = VAccelerate::Max(scratch, static_cast<uint64_t>(n));
            const float gain = modulator->GetGain();
            value = m_modPolarity[kFirstSlotSource + k] ? gain * peak : ((2.0f * peak - 1.0f) * gain + 1.0f) * 0.5f;
        }
        SetSourceValue(kFirstSlotSource + k, value);
    }
    const float* from[3] = {m_modValues, m_modGains, m_modSubtractors};
    // The sums round as the block does: made under another rounding, they are made again.
    bool same = m_modPrecomputedValid && m_modPrecomputedDownward == m_roundsDownward;
    // Every writer of the rows moves the count on: while it stands they are
    // the rows the sums were made from, with no compare.
    const uint32_t generation = LoadRelaxed(m_modGeneration);
    if (same && generation == m_modPrecomputedGeneration) return;
    for (int i = 0; i < 3 && same; ++i) same = SameBits(from[i], m_modPrecomputedFrom[i], kNumQuellixSources);
    m_modPrecomputedGeneration = generation;
    if (same) return;
    for (int i = 0; i < 3; ++i) std::memcpy(m_modPrecomputedFrom[i], from[i], sizeof m_modPrecomputedFrom[i]);
    m_modPrecomputedValid = true;
    m_modPrecomputedDownward = m_roundsDownward;
    std::fill(std::begin(m_modPrecomputed), std::end(m_modPrecomputed), 0.0f);
    VDSP::VectorOp::PrecomputeModulationValuesForParameterSum(m_modPrecomputed, m_modValues, m_modGains,
                                                              m_modSubtractors, kNumQuellixSources);
}

bool Torva::AnyAuxSoloed() const noexcept
{
    for (const auto& bus : m_globalAux)
        if (bus && bus->IsSoloed()) return true;
    return false;
}

void Torva::ProcessGlobalAux(float** channels, unsigned start, unsigned length) noexcept
{
    const bool anySoloed = AnyAuxSoloed();
    float* output[2] = {m_buffers[15], m_buffers[16]};
    float* scratch[4] = {m_buffers[17], m_buffers[18], m_buffers[19], m_buffers[20]};
    const bool downward = m_roundsDownward;
    const unsigned quietBuses = IdleEditsNow().quietBuses;
    for (int k = 0; k < kNumGlobalAux; ++k)
    {
        // Read at its turn: a bus routed into a later one marks it in this
        // loop. With the skips off (tests) every bus is looked at as written.
        const bool marked = !m_idleRunsAllowed || (m_auxWritten & (1u << k)) != 0;
        m_auxWritten &= ~(1u << k);
        GlobalAux* bus = m_globalAux[k].get();
        if (!IsHeard(bus, anySoloed)) continue;
        const float* input[2] = {m_buffers[21 + 2 * k] + start, m_buffers[22 + 2 * k] + start};
        EffectChain& chain = bus->GetEffectChain();
        // Nothing sent and no effect: the bus would add +0.0 scaled by its
        // gain, which leaves every sample as it is. Only its ramp settles.
        // A bus nobody added into since the block start holds the +0 the
        // block started with.
        const bool written = m_busesWritten && marked;
        if (downward && (quietBuses & (1u << k)) &&
            (!written || (IsPositiveZero(input[0], length) && IsPositiveZero(input[1], length))))
        {
            bus->ResetLastPan();
            bus->ResetLastGain();
            continue;
        }
        m_busesWritten = true;
        m_buffersWritten |= kMixWork;
        m_masterWorkZeroFrames = 0;
        chain.Update(m_modPrecomputed, nullptr, nullptr, nullptr);
        chain.Process(input, output, scratch, static_cast<int>(length), &m_songInfo);
        if (!bus->IsMuted())
        {
            bus->ProcessLinearGain(output[0], output[1], static_cast<int>(length));
            bus->ResetLastPan();
            bus->ResetLastGain();
        }
        RaisePeak(m_auxLevels[k][0], output[0], length);
        RaisePeak(m_auxLevels[k][1], output[1], length);
        const AudioOutputs::EAudioOutputs location = bus->GetOutputLocation();
        float* left = nullptr;
        float* right = nullptr;
        // Sub output 32 is heard as Master: into the master input, or the
        // master would erase it when it writes its pair.
        if (location == AudioOutputs::kParent || location == AudioOutputs::kMaster ||
            location == AudioOutputs::kSubOutput32)
        {
            left = m_buffers[13];
            right = m_buffers[14];
        }
        else
        {
            unsigned l = 0;
            unsigned r = 0;
            AudioOutputs::GetChannelsForOutputLocation(location, l, r);
            if (int aux = -1; AudioOutputs::IsOutputBuss(location, aux)) MarkGlobalAuxWritten(aux);
            left = l < static_cast<unsigned>(kNumChannels) ? channels[l] : nullptr;
            right = r < static_cast<unsigned>(kNumChannels) ? channels[r] : nullptr;
            for (const unsigned c : {l, r})
                if (c < static_cast<unsigned>(kNumOutputs)) m_outputsMarked |= uint64_t{1} << c;
        }
        if (left) VAccelerate::Add(left + start, output[0], length);
        if (right) VAccelerate::Add(right + start, output[1], length);
    }
}

void Torva::ProcessMasterChannel(float** channels, unsigned start, unsigned length) noexcept
{
    if (m_masterWorkZeroFrames < length)
    {
        for (int i = 15; i <= 20; ++i) Zero(m_buffers[i], length);
        m_masterWorkZeroFrames = length;
    }
    if (!m_masterChannel) return;
    // Nothing reached its input or its pair of outputs yet in this block
    // and no effect: it would write +0 scaled by its gain over the +0
    // already there, and raise no meter. Only its ramp settles. The channel
    // is made with the instrument and never replaced: no reference is taken.
    MasterChannel* master = m_masterChannel.get();
    if (!m_busesWritten && IdleEditsNow().quietMaster)
    {
        master->ResetLastPan();
        master->ResetLastGain();
        return;
    }
    EffectChain& chain = master->GetEffectChain();
    m_busesWritten = true;
    m_buffersWritten |= kMixWork;
    m_masterWorkZeroFrames = 0;
    const float* input[2] = {m_buffers[13] + start, m_buffers[14] + start};
    float* output[2] = {m_buffers[15], m_buffers[16]};
    float* scratch[4] = {m_buffers[17], m_buffers[18], m_buffers[19], m_buffers[20]};
    chain.Update(m_modPrecomputed, nullptr, nullptr, nullptr);
    chain.Process(input, output, scratch, static_cast<int>(length), &m_songInfo);
    master->ProcessLinearGain(output[0], output[1], static_cast<int>(length));
    master->ResetLastPan();
    master->ResetLastGain();
    for (int c = 0; c < 2; ++c)
    {
        if (!channels[c]) continue;
        m_outputsMarked |= uint64_t{1} << c;
        // The copy and the meter's peak in one pass; MinMax itself only
        // where its order matters (a NaN, or nothing above the denormals).
        float magnitude = 0.0f;
        if (!BusPasses::CopyWithPeak(channels[c] + start, output[c], length, magnitude))
            RaisePeak(m_masterOutputLevels[c], channels[c] + start, length);
        else if (magnitude > m_masterOutputLevels[c].load(std::memory_order_relaxed))
            m_masterOutputLevels[c].store(magnitude, std::memory_order_relaxed);
    }
}

void Torva::PostProcess(float**, float**, unsigned) noexcept
{
    // Offline blocks leave the editor-side work to the editor's tick, which
    // runs with or without a window: editor handlers never run here. The
    // export's blocks leave the MIDI store to the host's, which fill it.
    if (m_blockTakesHostInput) m_midiEventCount = 0;
}

// --- queries and housekeeping

bool Torva::IsSlavedToHost() const noexcept
{
    const VstTimeInfo* record = m_currentTimeRecord;
    if (!record || record == &m_fallbackTimeRecord) return false;
    if (std::fabs(m_timeInfo.GetSongPosition() - record->ppqPos) > 1e-6) return false;
    return ((record->flags & kVstTransportPlaying) != 0) == m_timeInfo.IsPlaying();
}

void Torva::UpdateSongInfo() noexcept
{
    for (auto& engine : m_engines)
        if (engine) engine->UpdateSongInfo(&m_songInfo);
    for (auto& bus : m_globalAux)
        if (bus) bus->UpdateSongInfo(&m_songInfo);
    if (m_masterChannel) m_masterChannel->UpdateSongInfo(&m_songInfo);
}

void Torva::ClearAllMeters() noexcept
{
    // The next block clears the engines' peaks, or the fallback drain when
    // none runs: taking the synth lock here would now and then silence one.
    m_engineLevelsClearRequested.store(true, std::memory_order_relaxed);
    for (auto& levels : m_auxLevels)
        for (auto& level : levels) level.store(0.0f, std::memory_order_relaxed);
    for (int c = 0; c < 2; ++c)
    {
        m_masterInputLevels[c].store(0.0f, std::memory_order_relaxed);
        m_masterOutputLevels[c].store(0.0f, std::memory_order_relaxed);
    }
    if (m_sampler) m_sampler->ClearMeters();
}

void Torva::ClearEngineLevels() noexcept
{
    m_engineLevelsClearRequested.store(false, std::memory_order_relaxed);
    for (auto& engine : m_engines)
        if (engine) engine->GetEngineState().ClearLevels();
}

void Torva::PanicAllEffects() noexcept
{
    for (auto& engine : m_engines)
        if (engine) engine->Panic();
    for (auto& bus : m_globalAux)
        if (bus) bus->Panic();
    if (m_masterChannel) m_masterChannel->Panic();
}

void Torva::GetAuxOutputLevels(int bus, float& left, float& right) const noexcept
{
    left = right = 0.0f;
    if (bus < 0 || bus >= kNumGlobalAux) return;
    left = m_auxLevels[bus][0].load(std::memory_order_relaxed);
    right = m_auxLevels[bus][1].load(std::memory_order_relaxed);
}

void Torva::SetModulator(int slot, VFoundation::VObjectRef<Modulator> modulator) noexcept
{
    if (slot < 0 || slot >= kNumModulators) return;
    const VFoundation::VObjectRef<Modulator> previous = ExchangeShared(m_modulators[slot], std::move(modulator));
    EditNotice::Raise();
}

// --- export

void Torva::PreExportSaveState(bool songMode, int chosen)
{
    for (int e = 0; e < kNumEngines; ++e)
    {
        Engine* engine = m_engines[e].get();
        if (!engine) continue;
        if (!m_exportSaved[e]) m_exportSaved[e] = std::make_unique<EngineState::Saved>();
        engine->GetEngineState().SaveTo(*m_exportSaved[e]);
        m_exportMutes[e] = engine->IsMuted();
        m_exportSolos[e] = engine->IsSoloed();
    }
    // Song mode before the engines are set up: switching it opens or closes
    // gates, which the export's own choice of engines then overrides.
    m_exportSongActive = m_songSequencer.IsActive();
    m_songSequencer.SetActive(songMode);
    for (int e = 0; e < kNumEngines; ++e)
    {
        Engine* engine = m_engines[e].get();
        if (!engine || !m_exportSaved[e]) continue;
        EngineState& live = engine->GetEngineState();
        live.Initialize();
        live.SetCurrentPattern(m_exportSaved[e]->currentPattern);
        live.SetPatternPower(m_exportSaved[e]->patternPower);
        live.SetNeedsResync(true);
        if (chosen == kNumEngines)
        {
            live.SetGateEnabled(true);
        }
        else
        {
            live.SetGateEnabled(e == chosen);
            engine->SetMuteStatus(e != chosen);
            engine->SetSoloStatus(false);
        }
    }
    RecalculateMixerEffectiveMuteStatus();
    m_exportTimeInfo.CopyFrom(m_timeInfo);
    m_timeInfo.SetPlaying(true);
    m_timeInfo.SetTransportChanged(true);
    m_timeInfo.SetSongPosition(0.0);
    m_timeInfo.SetMetronomeOn(false);
    m_metronome.SetMuteStatus(true);
    for (const auto& modulator : m_modulators)
        if (modulator) modulator->TransportStarted(0.0, static_cast<float>(m_timeInfo.GetTempo()), *this);
    SetSourceValue(kTransportSource, 1.0f);
}

bool Torva::HoldsExportSavedState() const noexcept
{
    return std::any_of(std::begin(m_exportSaved), std::end(m_exportSaved),
                       [](const auto& saved) { return saved != nullptr; });
}

void Torva::PostExportRestoreState()
{
    // Before the engine states come back, so they come back exactly.
    m_songSequencer.SetActive(m_exportSongActive);
    for (int e = 0; e < kNumEngines; ++e)
    {
        Engine* engine = m_engines[e].get();
        if (!engine || !m_exportSaved[e]) continue; // nothing was saved
        engine->GetEngineState().RestoreFrom(*m_exportSaved[e]);
        engine->SetMuteStatus(m_exportMutes[e]);
        engine->SetSoloStatus(m_exportSolos[e]);
    }
    // Held for the render only.
    for (auto& saved : m_exportSaved) saved.reset();
    RecalculateMixerEffectiveMuteStatus();
    m_timeInfo.CopyFrom(m_exportTimeInfo);
    m_metronome.SetMuteStatus(!m_timeInfo.IsMetronomeOn());
    SetSourceValue(kTransportSource, 0.0f);
}
