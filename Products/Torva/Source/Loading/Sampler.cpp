/*
 * Records audio into numbered takes and hands it to the editor in sample blocks. ProcessSamples
 * runs per sub-block on the audio thread: it picks the source pair, applies input gain, raises the
 * meters, mixes the thru and walks an idle, armed, recording state machine that
 * PostSamplesToEditor feeds from. Messages, MIDI notes, host transport, levels and timed lengths
 * move that state, and recording can be entered only from armed. Takes exist here as a count plus
 * notices; the samples travel in m_openBlock, which is flushed when full or when a take stops.
 * Serialize keeps the settings, and a CDVL source is restored by producer name through the
 * deferred connection.
 */
#include "Sampler.h"

#include "AudioOutputs.h"
#include "Binding.h"
#include "EnumNames.h"
#include "LifecycleTrace.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PositiveZero.h"
#include "SampleBlock.h"
#include "TimeInfo.h"
#include "Torva.h"
#include "VAccelerate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

using MT = MessageType::EMessageType;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VAccelerate;
using VFoundation::VObjectRef;
using VFoundation::VValue;

V_IMPLEMENT_CLASS(Sampler, SelfSerializableObject)

namespace {

// These names are the saved attribute keys. Serialize looks settings up by them and keeps the
// current value when one is absent, so a renamed key silently loses what existing nodes hold.
constexpr const char kRecordSourceName[] = "recordsource";
constexpr const char kInputGainName[] = "inputgain";
constexpr const char kOutputGainName[] = "outputgain";
constexpr const char kStartThresholdName[] = "startthreshold";
constexpr const char kStopThresholdName[] = "stopthreshold";
constexpr const char kRecordSecondsName[] = "recsecs";
constexpr const char kThruName[] = "inputthru";
constexpr const char kBeatsModeName[] = "beatsmode";
constexpr const char kBarsName[] = "recbars";
constexpr const char kBeatsName[] = "recbeats";
constexpr const char kExternalText[] = "External";
constexpr const char kCDVLText[] = "CDVL";
// The producer a "CDVL" source connects to, by name; older readers skip it.
constexpr const char kRecordSourceNameName[] = "recordsourcename";
// Written on storing and used as the minimum on loading: a node with a lower version is ignored as
// a whole, so raising this number makes existing nodes load nothing.
constexpr unsigned kNodeVersion = 2;
constexpr float kMaxRecordSeconds = 3600.0f;

// The largest absolute value of n samples; 0 for none.
float Peak(const float* x, uint32_t n) noexcept
{
    if (n == 0) return 0.0f;
    float low = 0.0f, high = 0.0f;
    // Both extremes are needed because the sample of largest magnitude may be negative: -0.8 and
    // 0.3 give 0.8.
    VAccelerate::MinMax(x, low, high, n);
    return std::max(std::fabs(low), std::fabs(high));
}

// Holds the highest peak since the last clear. A NaN peak compares false and leaves the meter as
// it was.
void RaiseMeter(std::atomic<float>& meter, float peak) noexcept
{
    // The audio thread is the only writer; ClearMeters may race and lose one
    // sub-block's peak, which the next one restores.
    if (peak > meter.load(std::memory_order_relaxed)) meter.store(peak, std::memory_order_relaxed);
}

} // namespace

const EnumNames& ISamplerEditorDelegate::CreateAutoSamplerModeMap()
{
    // Built once, on the first call. The position in the list is the mode's number, so the order
    // has to match AutoSamplerMode.
    static const EnumNames names("Slice, Single, NextLayer, NextPad, NextLayerAndPad, NoAutoAllocation");
    return names;
}

SString ISamplerEditorDelegate::ToString(AutoSamplerMode mode)
{
    const EnumNames& names = CreateAutoSamplerModeMap();
    // Throws rather than returning an empty text, so a caller with an unchecked number must be
    // ready for the exception.
    if (mode < 0 || mode >= names.Count()) throw std::out_of_range("ISamplerEditorDelegate::ToString: no such mode");
    return SString(names.ToString(mode).c_str());
}

Sampler::Frames::Frames(uint32_t frames) : m_bytes(size_t{frames} * sizeof(float))
{
    // Fresh pages read +0 and take memory only once written.
    void* pages = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED)
    {
        m_data = static_cast<float*>(pages);
        m_mapped = true;
        return;
    }
    // Reached when mmap fails. The trailing () zeroes the array, so both ways of allocating start
    // from +0, and m_mapped stays unset so that the destructor picks delete[].
    m_data = new float[frames]();
}

Sampler::Frames::~Frames()
{
    if (m_mapped)
        ::munmap(m_data, m_bytes);
    else
        delete[] m_data;
}

// Makes the first frames of the buffer resident ahead of use, so the audio thread does not take
// the page faults itself. A request no larger than an earlier one writes nothing, and one beyond
// the buffer is cut to its size.
void Sampler::Frames::Back(uint32_t frames) noexcept
{
    const size_t bytes = std::min(m_bytes, size_t{frames} * sizeof(float));
    const long page = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure; 4096 then serves as the step.
    const size_t step = page > 0 ? static_cast<size_t>(page) : 4096;
    // Volatile keeps the compiler from dropping writes whose value nobody reads.
    volatile unsigned char* bytesAt = reinterpret_cast<unsigned char*>(m_data);
    // A write of the +0 each page holds already, only past the pages backed
    // before: those a block may be using now are not touched.
    for (size_t at = (m_backedBytes + step - 1) / step * step; at < bytes; at += step) bytesAt[at] = 0;
    // The next call starts at the first page boundary at or after this mark: with 4096-byte pages
    // and 5000 bytes backed, it starts at 8192, because the page holding byte 5000 has been
    // written already.
    m_backedBytes = std::max(m_backedBytes, bytes);
}

void Sampler::BackFrames(uint32_t frames) noexcept
{
    for (auto* buffers : {&m_work, &m_pull})
        for (Frames& buffer : *buffers) buffer.Back(frames);
}

Sampler::Sampler() : SelfSerializableObject(TheClass())
{
    // The largest block a host asks for before it tells its size.
    BackFrames(kDefaultBackedFrames);
    // make_unique zeroes the rings, so a pre-roll read before anything was captured is silence.
    for (auto& ring : m_preRoll) ring = std::make_unique<float[]>(kPreRollFrames);
    RecomputeTimedMode();
    // A failed connection is only logged; the object stays usable with its other sources.
    if (!ConnectToCDVL(GetConduvelLibraryPath()))
        std::fprintf(stderr, "Cdv failed to connect - %s\n", GetErrorText().CString());
    LifecycleTrace::Record("+Sampler");
}

Sampler::~Sampler()
{
    m_openBlock.reset();
    DisconnectFromCDVL();
    LifecycleTrace::Record("-Sampler");
}

void Sampler::SetTorva(Torva* torva)
{
    // The port, memory manager and time info are cached here and go null together with torva.
    // Other methods test these pointers, so they must change only as a group.
    m_torva = torva;
    m_port = torva ? torva->GetMessagePort() : nullptr;
    m_memory = torva ? torva->GetMemoryManager() : nullptr;
    m_timeInfo = torva ? torva->GetTimeInfo() : nullptr;
    PostStateNotice();
}

void Sampler::SetSampleRate(float rate) noexcept
{
    // Written as a negation so that NaN is refused as well as rates of 1 or less.
    if (!(rate > 1.0f) || rate == GetSampleRate()) return;
    // The takes go before the new rate is stored: the open block was initialised with the old
    // rate, and frames of two rates must not meet in one take.
    ClearTakes();
    ForceIdle();
    m_sampleRate.store(rate, kRelaxed);
}

// --- notices

void Sampler::PostNotice(uint32_t type, std::initializer_list<VValue> values) noexcept
{
    // Before SetTorva has supplied a port, notices are dropped silently, which lets the setters
    // run on an unattached object.
    if (m_torva && m_port) m_port->PostGlobalMessageToEditor(type, values);
}

void Sampler::PostStateNotice() noexcept { PostNotice(MT::e_updateSamplerState, {VValue(1)}); }

void Sampler::PostError(int code) noexcept { PostNotice(MT::e_displayErrorMessage, {VValue(code)}); }

// --- the state machine

void Sampler::RecomputeTimedMode() noexcept
{
    // Derives the timed mode from the start mode and, for the host and timed MIDI starts, from the
    // auto mode. Host with NextPad gives Loop, so takes follow one another; Host with Single gives
    // Timed; MIDI and Threshold give Free, which ends without a set length.
    TimedMode timed = kTimedFree;
    switch (GetStartMode())
    {
    case kStartImmediate: timed = kTimedTimed; break;
    case kStartHost:
    case kStartTimedMIDI:
        switch (GetAutoSamplerMode())
        {
        case Slice:
        case Single:
        case NoAutoAllocation: timed = kTimedTimed; break;
        case NextLayer:
        case NextPad:
        case NextLayerAndPad: timed = kTimedLoop; break;
        default: timed = kTimedFree; break;
        }
        break;
    default: timed = kTimedFree; break;
    }
    m_timedMode.store(timed, kRelaxed);
}

void Sampler::SetStartMode(StartMode mode) noexcept
{
    // An unchanged mode returns before the recompute, so a timed mode set by message survives it.
    if (mode == GetStartMode()) return;
    m_startMode.store(mode, kRelaxed);
    RecomputeTimedMode();
    PostStateNotice();
}

void Sampler::SetAutoSamplerMode(AutoSamplerMode mode) noexcept
{
    // Recomputes even for an unchanged mode, which replaces a timed mode set by message, and posts
    // no state notice.
    m_autoMode.store(mode, kRelaxed);
    RecomputeTimedMode();
}

void Sampler::SetChannelMode(SamplerChannelMode mode) noexcept
{
    if (mode == GetChannelMode()) return;
    // Takes and the open block are dropped before the mode changes, because the block was
    // initialised with the channel count of the old mode.
    ClearTakes();
    ForceIdle();
    m_channelMode.store(mode, kRelaxed);
}

void Sampler::ForceIdle() noexcept
{
    // The exchange gives the previous state, so the notice goes out only on a real change. Nothing
    // is flushed or counted here; a take worth keeping has to go through StopRecording.
    if (m_state.exchange(kIdle, kRelaxed) != kIdle) PostStateNotice();
}

namespace {

bool ArmsFromIdle(uint32_t type) noexcept
{
    // These are the two message types for which HandleSamplerMessage calls ArmRecord from idle.
    // Start and toggle record do nothing in that state.
    return type == MT::e_samplerToggleArmed || type == MT::e_samplerSetArmed;
}

} // namespace

bool Sampler::CanArm(const Binding& binding) noexcept
{
    const VMessaging::Message* prototype = binding.GetMessagePrototype();
    return prototype && ArmsFromIdle(prototype->GetMessageType());
}

bool Sampler::CanArm(const VMessaging::Message& message) noexcept
{
    // Looks one level deep: the message itself, or a Binding among its values whose prototype
    // message arms. The class check has to come before the static_cast, since a value may hold
    // some other object.
    if (ArmsFromIdle(message.GetMessageType())) return true;
    for (unsigned long i = 0; i < message.GetNumberOfMessageValues(); ++i)
    {
        const VValue& value = message.GetMessageValue(i);
        if (value.GetValueType() != VFoundation::SValue::kValueObject) continue;
        const VFoundation::VObject* object = value.ValueAsObject();
        if (object && object->IsKindOfClass(Binding::TheClass()) && CanArm(*static_cast<const Binding*>(object)))
            return true;
    }
    return false;
}

void Sampler::ArmRecord() noexcept
{
    if (GetState() != kIdle) return;
    // A start offset left from an earlier arming would otherwise trigger at once. It is cleared
    // before the state becomes armed, because from then on ProcessMIDI may set a new one.
    m_pendingStart = -1;
    m_state.store(kArmed, kRelaxed);
    PostStateNotice();
    if (m_torva && m_port) m_port->PostGlobalMessageToSynth(MT::e_stopPreview, {VValue(0)});
}

void Sampler::DisarmRecord() noexcept
{
    const int32_t state = GetState();
    // While recording, disarming finishes the take properly; while armed there is nothing to
    // finish, so the state just falls back to idle.
    if (state == kRecording)
        StopRecording();
    else if (state == kArmed)
        ForceIdle();
}

void Sampler::StartRecording(bool withPreRoll) noexcept
{
    if (GetState() != kArmed) return;
    // Zero means no set length; the take then runs until something stops it.
    m_recordLength = 0;
    if (GetTimedMode() != kTimedFree)
    {
        // The length is fixed at the start, so later changes to time or tempo do not move the end
        // of a running take. 2.5 s at 48000 gives 120000 frames; 1 bar and 2 beats in 4/4 at 120
        // bpm give 96000 + 48000 = 144000.
        const float rate = GetSampleRate();
        double length = 0.0;
        if (!GetBeatsMode())
            length = static_cast<double>(GetRecordTimeSecs()) * rate;
        else if (m_timeInfo)
            length = m_timeInfo->SamplesPerBar() * m_recordBars.load(kRelaxed) +
                     m_timeInfo->SamplesPerBeat() * m_recordBeats.load(kRelaxed);
        // Converting a double outside the range of uint32_t is undefined, so such lengths become
        // 0, meaning untimed. NaN fails both comparisons and ends up there too.
        m_recordLength = length > 0.0 && length < 4294967295.0 ? static_cast<uint32_t>(length) : 0;
    }
    // Must come before StartTake, which refuses to run in another state.
    m_state.store(kRecording, kRelaxed);
    PostStateNotice();
    // With the takes full, StartTake has already gone back to idle, and no pre-roll may be posted
    // for a take that does not exist.
    if (!StartTake()) return;
    if (withPreRoll) PostPreRollFade();
}

bool Sampler::StartTake() noexcept
{
    // Also called in the middle of a recording: the loop mode opens its next take here without
    // leaving the recording state.
    if (GetState() != kRecording) return false;
    if (GetTakeCount() >= kMaxTakes)
    {
        // Reaching the limit is what ends an otherwise endless loop recording.
        ForceIdle();
        PostNotice(MT::e_samplerFull, {VValue(1)});
        return false;
    }
    m_recorded.store(0, kRelaxed);
    m_quietCount = 0;
    PostNotice(MT::e_samplerTakeStarted, {VValue(static_cast<int>(GetTakeCount()))});
    return true;
}

void Sampler::StopTake(uint32_t length) noexcept
{
    // Changes neither the state nor the take count. Callers raise the count afterwards, so the
    // notice still carries the index of the take that just ended.
    if (GetState() != kRecording) return;
    // Without this flush, the first frames of the next take would be appended to a block labelled
    // with this take's index.
    FlushOpenBlock();
    PostNotice(MT::e_samplerTakeStopped,
               {VValue(static_cast<int>(GetTakeCount())), VValue(static_cast<int>(length))});
}

void Sampler::StopRecording() noexcept
{
    if (GetState() != kRecording) return;
    // A take with a set length reports that length, while a free one is measured below.
    if (m_recordLength != 0)
    {
        StopTake(m_recordLength);
        m_takeCount.fetch_add(1, kRelaxed);
    }
    else
    {
        const uint32_t recorded = GetRecorded();
        // The trailing quiet that led to a threshold stop is left out of the reported length:
        // 48000 recorded with 12001 quiet gives 35999. The quiet frames were already posted, so
        // this length tells the editor where the take ends.
        const uint32_t length = recorded > m_quietCount ? recorded - m_quietCount : 0;
        StopTake(length);
        // A take that was nothing but quiet does not raise the count, so its index is used again.
        if (length != 0) m_takeCount.fetch_add(1, kRelaxed);
    }
    ForceIdle();
    m_pendingStart = -1;
}

void Sampler::ClearTake(uint32_t index) noexcept
{
    const uint32_t count = GetTakeCount();
    if (index >= count)
    {
        std::fprintf(stderr, "Error: Attempt to clear take %u of %u\n", index, count);
        return;
    }
    m_takeCount.store(count - 1, kRelaxed);
    m_recorded.store(0, kRelaxed);
    PostNotice(MT::e_samplerTakeCleared, {VValue(static_cast<int>(index))});
    PostStateNotice();
}

void Sampler::ClearTakes() noexcept
{
    // The unfinished block is dropped, not flushed, since its take is going away too.
    DropOpenBlock();
    m_takeCount.store(0, kRelaxed);
    m_recorded.store(0, kRelaxed);
    PostNotice(MT::e_samplerTakesCleared, {VValue(0)});
    PostStateNotice();
}

// --- messages

void Sampler::HandleMessage(VMessaging::Message* message) noexcept
{
    if (!message) return;
    const uint32_t type = message->GetMessageType();
    // Types outside the sampler's own range belong to other receivers and pass without effect.
    if (type < MT::e_samplerMessagesStart || type > MT::e_samplerMessagesEnd) return;
    HandleSamplerMessage(type, *message);
}

void Sampler::HandleSamplerMessage(uint32_t type, VMessaging::Message& message) noexcept
{
    const VValue& value0 = message.GetMessageValue(0);
    const VValue& value1 = message.GetMessageValue(1);
    // A snapshot from before the message acts. Code that runs after a transition within a case has
    // to call GetState again.
    const int32_t state = GetState();
    // Cases that break share the state notice at the end. Those that return have sent their own
    // notices through the methods they call, changed nothing, or need no state notice.
    switch (type)
    {
    case MT::e_samplerToggleArmed:
        if (state == kIdle)
            ArmRecord();
        else
            DisarmRecord();
        SetAutoSamplerRecording(false);
        return;
    case MT::e_samplerSetArmed:
        if (state != kIdle) return;
        ArmRecord();
        SetAutoSamplerRecording(true);
        return;
    case MT::e_samplerSetNotArmed: DisarmRecord(); return;
    case MT::e_samplerToggleRecord:
        if (state == kRecording)
            StopRecording();
        else if (state == kArmed)
            StartRecording(true);
        return;
    case MT::e_samplerStartRecord:
        if (state == kRecording)
        {
            // During a recording this ends the take and begins the next at once. The detour
            // through ArmRecord is needed because StartRecording accepts only the armed state.
            StopRecording();
            ArmRecord();
        }
        // Read afresh, because the re-arming above may just have changed the state. From idle the
        // message has no effect.
        if (GetState() == kArmed) StartRecording(true);
        return;
    case MT::e_samplerStopRecord: StopRecording(); return;
    case MT::e_samplerSetStartMode:
    {
        const int mode = value0.ValueAsInt();
        if (mode >= 0 && mode < kNumberOfStartModes) SetStartMode(static_cast<StartMode>(mode));
        return;
    }
    case MT::e_samplerSetTimedMode:
    {
        const int mode = value0.ValueAsInt();
        if (mode < 0 || mode >= kNumberOfTimedModes || mode == GetTimedMode()) return;
        // Overrides the derived mode, but just until the next RecomputeTimedMode.
        m_timedMode.store(static_cast<TimedMode>(mode), kRelaxed);
        break;
    }
    case MT::e_samplerSetInputGain01: m_inputGain.store(value0.ValueAsFloat(), kRelaxed); break;
    case MT::e_samplerSetOutputGain01: m_outputGain.store(value0.ValueAsFloat(), kRelaxed); break;
    case MT::e_samplerSetStartThreshold02: m_startThreshold.store(value0.ValueAsFloat(), kRelaxed); break;
    case MT::e_samplerSetStopThreshold02: m_stopThreshold.store(value0.ValueAsFloat(), kRelaxed); break;
    case MT::e_samplerSetRecordTimeSecs: m_recordSeconds.store(value0.ValueAsFloat(), kRelaxed); break;
    case MT::e_samplerSetRecordTimeBarsBeats:
    {
        // Negative values become 0 before the cast; otherwise -1 would turn into 4294967295 and be
        // cut to the maximum number of bars.
        const uint32_t bars = std::min<uint32_t>(static_cast<uint32_t>(std::max(value0.ValueAsInt(), 0)), kMaxBarsPart);
        uint32_t beats = static_cast<uint32_t>(std::max(value1.ValueAsInt(), 0));
        if (m_timeInfo)
        {
            const uint32_t beatsPerBar = m_timeInfo->GetNumerator();
            if (beatsPerBar != 0 && beatsPerBar < beats) beats = beatsPerBar - 1;
        }
        m_recordBars.store(bars, kRelaxed);
        m_recordBeats.store(beats, kRelaxed);
        break;
    }
    case MT::e_samplerSetBeatsMode: m_beatsMode.store(value0.ValueAsBool(), kRelaxed); break;
    case MT::e_samplerClearTake:
        // A negative index becomes a huge unsigned number, which ClearTake rejects as being beyond
        // the take count.
        if (state != kRecording) ClearTake(static_cast<uint32_t>(value0.ValueAsInt()));
        break;
    case MT::e_samplerClearAllTakes:
        if (state != kRecording) ClearTakes();
        break;
    case MT::e_samplerSetRecordSource: SetRecordSource(value0.ValueAsInt()); break;
    case MT::e_samplerSetMonoMode:
    {
        const int mode = value0.ValueAsInt();
        if (mode < 0 || mode >= kNumberOfChannelModes) return;
        // Done here as well because SetChannelMode returns early on an unchanged mode: this
        // message drops the takes and goes idle even when the mode stays the same.
        ClearTakes();
        ForceIdle();
        SetChannelMode(static_cast<SamplerChannelMode>(mode));
        break;
    }
    case MT::e_samplerSetThruMode: m_thru.store(value0.ValueAsBool(), kRelaxed); break;
    case MT::e_samplerSetAutoMode:
    {
        const int mode = value0.ValueAsInt();
        if (mode >= Slice && mode <= NoAutoAllocation) SetAutoSamplerMode(static_cast<AutoSamplerMode>(mode));
        return;
    }
    case MT::e_samplerSetAutoTarget:
    {
        Target target;
        target.engine = static_cast<uint32_t>(message.GetMessageIndex(0));
        target.pad = static_cast<uint32_t>(message.GetMessageIndex(1));
        target.layer = static_cast<uint32_t>(message.GetMessageIndex(2));
        SetAutoSamplerTarget(target);
        return;
    }
    default: return;
    }
    PostStateNotice();
}

// --- the page's getters and setters

void Sampler::GetMeterLevels(float& left, float& right, bool& startCrossed, bool& stopCrossed) const noexcept
{
    // The meters hold the highest peak since ClearMeters, so a crossing stays reported until they
    // are cleared. One channel strictly above the level is enough.
    left = m_meterLeft.load(kRelaxed);
    right = m_meterRight.load(kRelaxed);
    const float start = GetStartThreshold02();
    const float stop = GetStopThreshold02();
    startCrossed = left > start || right > start;
    stopCrossed = left > stop || right > stop;
}

const char* Sampler::GetStartModeText(StartMode mode) const noexcept
{
    // Indexed by the enum value: a new start mode needs its text here in the same position, or the
    // range check below lets an index past the table through.
    static constexpr const char* kTexts[] = {"Immediate", "MIDI", "Host", "Threshold", "Timed MIDI"};
    return mode >= 0 && mode < kNumberOfStartModes ? kTexts[mode] : "";
}

const char* Sampler::GetTimedModeText(TimedMode mode) const noexcept
{
    static constexpr const char* kTexts[] = {"Free", "Timed", "Loop"};
    return mode >= 0 && mode < kNumberOfTimedModes ? kTexts[mode] : "";
}

void Sampler::GetRecordTimeBarsBeats(uint32_t& bars, uint32_t& beats) const noexcept
{
    bars = m_recordBars.load(kRelaxed);
    beats = m_recordBeats.load(kRelaxed);
}

uint32_t Sampler::GetNumFadeOutFrames() const noexcept
{
    // 5 ms, rounded down: 240 frames at 48000 and 220 at 44100.
    return static_cast<uint32_t>(GetSampleRate() * 0.005f);
}

bool Sampler::ConnectToCDVLSource(int index)
{
    if (ConnectToProducerByIndex(index) != kOK) return false;
    // The name is kept because indexes change as producers come and go; FollowCDVLConnection uses
    // it to wait for this producer if it disappears. The index is known to be valid once the
    // connection has succeeded.
    m_cdvlSourceName = GetProducerNames()[static_cast<size_t>(index)];
    m_cdvlNameMissing = false;
    SetDeferredProducerName(SString());
    return true;
}

bool Sampler::DisconnectFromCDVLSource()
{
    // Let go on purpose: nothing to wait for.
    m_cdvlSourceName = SString();
    // Both names are cleared before disconnecting. A connection change handled with a remembered
    // name still in place would make FollowCDVLConnection wait for that producer and connect
    // again.
    SetDeferredProducerName(SString());
    const int code = DisconnectFromProducer();
    // Having had no connection to begin with counts as success.
    return code == kOK || code == kNotConnectedToProducer || code == kNotConnectedToLibrary;
}

SString Sampler::GetCDVLSourceStatus() const
{
    // Waiting takes precedence over a missing name, and an empty text means there is nothing to
    // report.
    if (!GetDeferredProducerName().IsEmpty())
        return SString(("Waiting for the exchange source \"" + GetDeferredProducerName().StdString() + "\"").c_str());
    if (m_cdvlNameMissing) return SString("The saved exchange source has no name: choose the source to record from");
    return SString();
}

void Sampler::FollowCDVLConnection(bool connectionChanged)
{
    if (ProducerHandle connected = GetConnectedProducer())
    {
        // The local list may be older than the connection, so it is refreshed once before the
        // lookup gives up. On giving up, the names and the source stay as they were.
        int index = IndexOfProducer(connected);
        if (index < 0)
        {
            UpdateProducerList();
            index = IndexOfProducer(connected);
        }
        if (index < 0) return;
        m_cdvlSourceName = GetProducerNames()[static_cast<size_t>(index)];
        m_cdvlNameMissing = false;
        SetDeferredProducerName(SString());
        if (connectionChanged)
        {
            // A CDVL source is stored as the first CDVL number plus the producer's index. This is
            // also where a source restored as external becomes the live one, once its producer has
            // connected.
            SetRecordSource(kRecordSourceFirstCDVL + index);
            PostStateNotice();
        }
        return;
    }
    // The chosen producer went away: it is waited for by its name.
    if (GetRecordSourceType() == kSourceCDVL && !m_cdvlSourceName.IsEmpty() && GetDeferredProducerName().IsEmpty())
        SetDeferredProducerName(m_cdvlSourceName);
    // Runs on each callback that finds no connection, so a producer that returns later is picked
    // up then.
    if (!GetDeferredProducerName().IsEmpty()) ConnectDeferredProducer();
}

ISamplerEditorDelegate::RecordSourceType Sampler::GetRecordSourceType() const noexcept
{
    const int32_t source = GetRecordSource();
    // CDVL numbers are open-ended upwards and are tested first. Whatever falls in neither range,
    // negative numbers included, counts as external.
    if (source >= kRecordSourceFirstCDVL) return kSourceCDVL;
    if (source >= 0 && source < AudioOutputs::kNumberOfOutputLocations) return kSourceOutputLocation;
    return kSourceExternal;
}

void Sampler::SetAutoSamplerTarget(const Target& target) noexcept
{
    m_targetEngine.store(target.engine, kRelaxed);
    m_targetPad.store(target.pad, kRelaxed);
    m_targetLayer.store(target.layer, kRelaxed);
    // One notice after all three parts are stored; calling the separate setters would announce a
    // half-changed target.
    PostNotice(MT::e_samplerAutoTargetChanged, {VValue(0)});
}

void Sampler::SetAutoSamplerTargetEngine(uint32_t engine) noexcept
{
    m_targetEngine.store(engine, kRelaxed);
    PostNotice(MT::e_samplerAutoTargetChanged, {VValue(0)});
}

void Sampler::SetAutoSamplerTargetPad(uint32_t pad) noexcept
{
    m_targetPad.store(pad, kRelaxed);
    PostNotice(MT::e_samplerAutoTargetChanged, {VValue(0)});
}

void Sampler::SetAutoSamplerTargetLayer(uint32_t layer) noexcept
{
    m_targetLayer.store(layer, kRelaxed);
    PostNotice(MT::e_samplerAutoTargetChanged, {VValue(0)});
}

ISamplerEditorDelegate::Target Sampler::GetAutoSamplerTarget() const noexcept
{
    return Target{m_targetEngine.load(kRelaxed), m_targetPad.load(kRelaxed), m_targetLayer.load(kRelaxed)};
}

void Sampler::Callback(int code)
{
    // Library callbacks can come from construction on; they are ignored until SetTorva has
    // attached the object.
    if (!m_torva) return;
    if (code == kProducersChanged)
    {
        // A renamed, a new or a returning producer: its name may be the one waited for.
        if (GetConnectedProducer()) UpdateProducerList();
        // False: a change in the list refreshes the remembered name or retries a wait, but does
        // not select another record source. Only a connection change does that.
        FollowCDVLConnection(false);
        PostNotice(MT::e_samplerCDVLProducersChanged, {VValue(1)});
    }
    else if (code == kConnectionChanged)
    {
        FollowCDVLConnection(true);
        PostNotice(MT::e_samplerCDVLConnectionChanged, {VValue(0)});
    }
}

// --- persistence

void Sampler::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(kNodeVersion);
        const int32_t source = GetRecordSource();
        SString sourceText;
        if (source == kRecordSourceExternal)
            sourceText = SString(kExternalText);
        // A source still waited for is kept as it was restored.
        const SString& waitingFor = GetDeferredProducerName();
        // Loading sets the source to external until its producer connects. Saving in that interval
        // must still write CDVL and the awaited name, or one load and save without the producer
        // present would turn the source into External for good.
        const bool cdvl = GetRecordSourceType() == kSourceCDVL ||
                          (source == kRecordSourceExternal && (!waitingFor.IsEmpty() || m_cdvlNameMissing));
        if (cdvl)
            sourceText = SString(kCDVLText);
        else if (source == kRecordSourceExternal)
            sourceText = SString(kExternalText);
        else
            sourceText = AudioOutputs::GetNameOfOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(source), false);
        node.SetAttribute(SString(kRecordSourceName), sourceText);
        // The awaited name wins over the remembered one.
        const SString& producerName = waitingFor.IsEmpty() ? m_cdvlSourceName : waitingFor;
        if (cdvl && !producerName.IsEmpty()) node.SetAttribute(SString(kRecordSourceNameName), producerName);
        node.SetAttribute(SString(kInputGainName), GetInputGain01());
        node.SetAttribute(SString(kOutputGainName), GetOutputGain01());
        node.SetAttribute(SString(kStartThresholdName), GetStartThreshold02());
        node.SetAttribute(SString(kStopThresholdName), GetStopThreshold02());
        node.SetAttribute(SString(kRecordSecondsName), GetRecordTimeSecs());
        node.SetAttribute(SString(kThruName), GetThruMode());
        node.SetAttribute(SString(kBeatsModeName), GetBeatsMode());
        node.SetAttribute(SString(kBarsName), m_recordBars.load(kRelaxed));
        node.SetAttribute(SString(kBeatsName), m_recordBeats.load(kRelaxed));
        return;
    }
    // Leaves before anything is touched: no setting changes, no option is written and no loaded
    // notice is sent.
    if (node.GetVersion() < kNodeVersion) return;

    SString sourceText;
    if (node.GetAttributeAsStringIfExists(SString(kRecordSourceName), sourceText))
    {
        // External is the result for the text External, for CDVL until the producer connects, and
        // for a location name that matches nothing.
        int32_t source = kRecordSourceExternal;
        if (!(sourceText == kExternalText) && !(sourceText == kCDVLText))
        {
            // Location 0 too: a take resampled from "Parent" comes back as it was.
            for (int32_t location = 0; location < AudioOutputs::kNumberOfOutputLocations; ++location)
            {
                if (AudioOutputs::GetNameOfOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(location), false) ==
                    sourceText)
                {
                    source = location;
                    break;
                }
            }
        }
        SetRecordSource(source);
        // Reconnected by name once that producer is there (at once when it is).
        SString producerName;
        const bool cdvl = sourceText == kCDVLText;
        if (cdvl) node.GetAttributeAsStringIfExists(SString(kRecordSourceNameName), producerName);
        // For a source other than CDVL the name is empty here, which also cancels a wait left from
        // before this load.
        m_cdvlSourceName = producerName;
        // A CDVL source saved without a name cannot be reconnected, so the flag makes
        // GetCDVLSourceStatus ask for a choice and makes a later save write CDVL again.
        m_cdvlNameMissing = cdvl && producerName.IsEmpty();
        SetDeferredProducerName(producerName);
        // Comes after the names are in place, since connecting may lead back into
        // FollowCDVLConnection, which reads them.
        if (!producerName.IsEmpty()) ConnectDeferredProducer();
        PostNotice(MT::e_samplerCDVLConnectionChanged, {VValue(0)});
    }
    const auto restoreFloat = [&node](const char* name, std::atomic<float>& field) {
        // An absent attribute leaves the field at its current value, not at a default.
        if (node.HasAttributeNamed(SString(name))) field.store(node.GetAttribute<float>(SString(name)), kRelaxed);
    };
    restoreFloat(kInputGainName, m_inputGain);
    restoreFloat(kOutputGainName, m_outputGain);
    restoreFloat(kStartThresholdName, m_startThreshold);
    restoreFloat(kStopThresholdName, m_stopThreshold);
    restoreFloat(kRecordSecondsName, m_recordSeconds);
    bool flag = GetThruMode();
    if (node.GetAttributeIfExists(SString(kThruName), flag)) m_thru.store(flag, kRelaxed);
    flag = GetBeatsMode();
    if (node.GetAttributeIfExists(SString(kBeatsModeName), flag)) m_beatsMode.store(flag, kRelaxed);
    if (node.HasAttributeNamed(SString(kBarsName)))
        m_recordBars.store(std::min(node.GetAttribute<uint32_t>(SString(kBarsName)), kMaxBarsPart), kRelaxed);
    if (node.HasAttributeNamed(SString(kBeatsName)))
        m_recordBeats.store(node.GetAttribute<uint32_t>(SString(kBeatsName)), kRelaxed);
    const float seconds = GetRecordTimeSecs();
    // NaN fails the comparison and becomes 0, as do negative values; 5000 is cut to 3600.
    m_recordSeconds.store(seconds >= 0.0f ? std::min(seconds, kMaxRecordSeconds) : 0.0f, kRelaxed);

    // The page starts from these the next time it opens.
    char text[64];
    // Written after the clamping, so the options hold the values in force and not the raw
    // attributes.
    Options::WriteInteger(SString(OptionKeys::kOptionKeySamplerLastStartMode), GetStartMode());
    Options::WriteInteger(SString(OptionKeys::kOptionKeySamplerLastTimedMode), GetTimedMode());
    Options::WriteBoolean(SString(OptionKeys::kOptionKeySamplerLastSyncMode), GetBeatsMode());
    std::snprintf(text, sizeof text, "%f", static_cast<double>(GetRecordTimeSecs()));
    Options::WriteString(SString(OptionKeys::kOptionKeySamplerLastSeconds), SString(text));
    std::snprintf(text, sizeof text, "%d", static_cast<int>(m_recordBars.load(kRelaxed)));
    Options::WriteString(SString(OptionKeys::kOptionKeySamplerLastBars), SString(text));
    std::snprintf(text, sizeof text, "%d", static_cast<int>(m_recordBeats.load(kRelaxed)));
    Options::WriteString(SString(OptionKeys::kOptionKeySamplerLastBeats), SString(text));
    Options::WriteFloat(SString(OptionKeys::kOptionKeySamplerLastStartThreshold), GetStartThreshold02());
    Options::WriteFloat(SString(OptionKeys::kOptionKeySamplerLastStopThreshold), GetStopThreshold02());
    Options::WriteBoolean(SString(OptionKeys::kOptionKeySamplerLastThruMode), GetThruMode());
    PostNotice(MT::e_samplerLoaded, {VValue(0)});
}

// --- recording (audio thread)

void Sampler::ClearMeters() noexcept
{
    m_meterLeft.store(0.0f, kRelaxed);
    m_meterRight.store(0.0f, kRelaxed);
}

void Sampler::ProcessMIDI(unsigned command, unsigned channel, unsigned note, unsigned velocity, int offset) noexcept
{
    (void)channel;
    (void)note;
    (void)velocity; // a note-on of velocity 0 starts a take too
    const StartMode mode = GetStartMode();
    // 144 is the MIDI note-on status. Channel and key do not matter; a note counts only while
    // armed in one of the two MIDI start modes.
    if (command != 144 || GetState() != kArmed || (mode != kStartMIDI && mode != kStartTimedMIDI)) return;
    // The block hands over all its events first: the earliest note starts
    // the take, a later one of the same block must not delay it.
    const int32_t at = std::max(offset, 0);
    // Nothing starts here: the offset is left for ProcessSamples to count down. Events at 300 and
    // then 100 leave 100.
    if (m_pendingStart < 0 || at < m_pendingStart) m_pendingStart = at;
}

bool Sampler::IsLoud(uint32_t frame, float level) const noexcept
{
    // Reads the work buffers, so it is valid only after ProcessSamples has applied the gain for
    // this sub-block. The right channel counts only in stereo.
    if (std::fabs(m_work[0][frame]) > level) return true;
    return IsStereo() && std::fabs(m_work[1][frame]) > level;
}

bool Sampler::ProcessSamples(float** inputs, float** outputs, uint32_t offset, uint32_t frames, uint32_t channels,
                             KnownSilence known) noexcept
{
    // Reset before the first return, so a refused sub-block does not report the thru of the
    // previous one.
    m_wroteThru = false;
    // The work and pull buffers hold kWorkFrames frames; a longer sub-block would overrun them.
    if (channels >= 3 || frames > kWorkFrames)
    {
        PostError(kErrorBadSubBlock);
        return false;
    }
    if (channels != 2 || !m_torva) return false;
    if (frames == 0)
    {
        PostError(kErrorEmptySubBlock);
        return false;
    }
    const uint32_t n = frames;
    const bool stereo = IsStereo();
    const SamplerChannelMode channelMode = GetChannelMode();
    const int32_t source = GetRecordSource();
    const RecordSourceType sourceType = GetRecordSourceType();

    // The source pair; a missing channel reads as silence.
    const float* in[2] = {nullptr, nullptr};
    // Falls below n only for a CDVL source that delivers less than was asked for.
    uint32_t arrived = n;
    if (sourceType == kSourceExternal)
    {
        if (inputs)
        {
            // Inputs are read from index 0, without the offset the output locations get, so their
            // pointers must already stand at this sub-block.
            in[0] = inputs[0];
            in[1] = inputs[1];
        }
    }
    else if (sourceType == kSourceOutputLocation)
    {
        unsigned left = 0, right = 1;
        AudioOutputs::GetChannelsForOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(source), left, right);
        if (outputs && left < kNumSourceChannels && right < kNumSourceChannels)
        {
            in[0] = outputs[left] ? outputs[left] + offset : nullptr;
            in[1] = outputs[right] ? outputs[right] + offset : nullptr;
        }
    }
    else
    {
        arrived = PullSamples(m_pull[0].get(), m_pull[1].get(), n);
        // Of 512 frames asked for and 300 delivered, the last 212 are zeroed; otherwise the tail
        // of an earlier pull would be recorded.
        for (auto& pull : m_pull)
            if (arrived < n) VAccelerate::SetZero(pull.get() + arrived, n - arrived);
        in[0] = m_pull[0].get();
        in[1] = m_pull[1].get();
    }
    for (auto& channel : in)
    {
        if (channel) continue;
        // Both missing channels may share this buffer, as it is only read from here on. Pulled
        // audio is not overwritten, because the CDVL branch sets both pointers.
        VAccelerate::SetZero(m_pull[0].get(), n);
        channel = m_pull[0].get();
    }

    // Gain and meters: in the mono modes the recorded channel is the left
    // work buffer, and everything downstream follows it.
    const float gain = GetInputGain01();
    // Idle on silence with no thru: the work would be +0, raise no meter,
    // and write +0 over a pre-roll that holds nothing else; only its ring
    // position moves.
    const bool knownSilent = sourceType == kSourceExternal ? known.inputs
                                                           : sourceType == kSourceOutputLocation && known.channels;
    // The gain must not be negative, since -1 times +0 is -0 and the work would no longer match
    // what the ring holds.
    const bool silent = GetState() == kIdle && gain >= 0.0f && !GetThruMode() &&
                        (knownSilent || (IsPositiveZero(in[0], n) && IsPositiveZero(in[1], n)));
    if (m_preRollSilentStereo != stereo)
    {
        // The mono modes do not write the right ring, so silence counted in one layout says
        // nothing about both rings in the other.
        m_preRollSilentFrames = 0;
        m_preRollSilentStereo = stereo;
    }
    // Skipping is allowed once a whole ring length of silence has been written, because the ring
    // then holds nothing else. An out-of-range position is left to AddPreRoll, which resets and
    // reports it.
    if (silent && m_preRollSilentFrames >= kPreRollFrames && m_preRollWrite < kPreRollFrames)
    {
        if (!stereo)
        {
            const float peak = std::max(0.0f, m_meterLeft.load(kRelaxed));
            // Mono shows the left level on both meters, as the full path would with a peak of 0.
            m_meterLeft.store(peak, kRelaxed);
            m_meterRight.store(peak, kRelaxed);
        }
        // Moves the position as the bulk AddPreRoll would: a sub-block of a ring length or more
        // makes a full turn and ends where it began.
        m_preRollWrite = (m_preRollWrite + std::min(n, kPreRollFrames)) % kPreRollFrames;
        return true;
    }
    float* workL = m_work[0].get();
    float* workR = m_work[1].get();
    if (stereo)
    {
        VAccelerate::Multiply(workL, in[0], gain, n);
        VAccelerate::Multiply(workR, in[1], gain, n);
        RaiseMeter(m_meterLeft, Peak(workL, n));
        RaiseMeter(m_meterRight, Peak(workR, n));
    }
    else
    {
        VAccelerate::Multiply(workL, channelMode == kChannelSecond ? in[1] : in[0], gain, n);
        const float peak = std::max(Peak(workL, n), m_meterLeft.load(kRelaxed));
        m_meterLeft.store(peak, kRelaxed);
        m_meterRight.store(peak, kRelaxed);
    }

    // Thru, never when recording the master pair it would feed back into.
    if (GetThruMode() && source != kRecordSourceMaster && outputs && outputs[0] && outputs[1])
    {
        // Runs after the work buffers are filled, so a recorded output pair is read before the
        // thru is added to it. The output gain affects only the thru, not the take.
        const float outGain = GetOutputGain01();
        const float* right = stereo ? workR : workL;
        float* out0 = outputs[0] + offset;
        float* out1 = outputs[1] + offset;
        // Tells the caller that the outputs now hold something even if nothing else wrote to them.
        m_wroteThru = true;
        for (uint32_t i = 0; i < n; ++i) out0[i] += workL[i] * outGain;
        for (uint32_t i = 0; i < n; ++i) out1[i] += right[i] * outGain;
    }

    const StartMode startMode = GetStartMode();
    if (GetState() == kRecording && startMode == kStartHost && m_timeInfo && m_timeInfo->HasTransportChanged() &&
        !m_timeInfo->IsPlaying())
    {
        // A host stop ends the take and arms again, so the next play starts another one.
        StopRecording();
        ArmRecord();
    }
    if (GetState() == kArmed && startMode == kStartImmediate) StartRecording(true);
    // The offset is computed once, while none is pending, and then counted down; a start already
    // scheduled is not moved.
    if (GetState() == kArmed && startMode == kStartHost && m_timeInfo && m_pendingStart < 0 &&
        m_timeInfo->IsPlaying())
    {
        // The time info counts from the block start; this sub-block may start
        // later in the block, past a bar line that is then a bar behind.
        int64_t toBar = static_cast<int64_t>(m_timeInfo->GetSamplesToNextBar()) -
                        static_cast<int64_t>(m_timeInfo->GetSubBlockStart());
        if (toBar < 0)
        {
            const int64_t bar = static_cast<int64_t>(std::llround(m_timeInfo->SamplesPerBar()));
            // Adds just enough whole bars to reach 0 or more. With 100 samples to the bar line, a
            // sub-block starting at 256 and bars of 96000, -156 becomes 95844. A result of exactly
            // 0 starts here and now.
            if (bar > 0) toBar += ((-toBar + bar - 1) / bar) * bar;
            toBar = std::max<int64_t>(toBar, 0);
        }
        m_pendingStart = static_cast<int32_t>(std::min<int64_t>(toBar, INT32_MAX));
    }

    const float* const work[2] = {workL, workR};
    if (GetState() == kIdle)
    {
        AddPreRoll(work, 0, n);
        // One sub-block that is not silent sets the count back to 0, since the ring then holds
        // sound again.
        m_preRollSilentFrames = silent ? std::min(kPreRollFrames, m_preRollSilentFrames + n) : 0;
        return true;
    }
    // While armed or recording the ring is filled frame by frame, so the proof of silence has to
    // begin anew.
    m_preRollSilentFrames = 0;
    // When nothing arrived, time stands still for the take: no silence is recorded and a pending
    // start is not counted down. A partly filled sub-block does go on, with its zeroed tail.
    if (sourceType == kSourceCDVL && arrived == 0) return true;

    uint32_t p = 0;
    uint32_t r = n;
    // Splits the sub-block where the state changes; p is the current frame and r what is left.
    // With 512 frames and a start pending at 100, the first pass feeds 100 frames to the pre-roll
    // only, and the second starts the take and records 412.
    while (r > 0)
    {
        if (GetState() == kArmed && startMode == kStartThreshold)
        {
            const float level = GetStartThreshold02();
            for (uint32_t i = 0; i < r; ++i)
            {
                if (IsLoud(p + i, level))
                {
                    // Relative to p, like a pending start from another source, so the code below
                    // treats them alike.
                    m_pendingStart = static_cast<int32_t>(i);
                    break;
                }
            }
        }
        uint32_t segment = r;
        if (GetState() == kArmed && m_pendingStart == 0)
        {
            const bool threshold = startMode == kStartThreshold;
            // Only a threshold start asks for pre-roll here: the crossing is noticed after the
            // sound has begun, while MIDI and host starts are exact.
            StartRecording(threshold);
            if (threshold && GetState() == kRecording)
                PostNotice(MT::e_samplerStartThresholdCrossed, {VValue(static_cast<int>(GetTakeCount()))});
        }
        else if (GetState() == kArmed && m_pendingStart > 0 && static_cast<uint32_t>(m_pendingStart) < r)
        {
            segment = static_cast<uint32_t>(m_pendingStart);
        }

        // Must follow StartRecording, whose fade reads the ring back from its newest frame; that
        // has to be the one just before the take.
        for (uint32_t i = 0; i < segment; ++i) AddPreRoll(work, p + i);

        if (GetState() == kRecording)
        {
            const bool timed = GetTimedMode() != kTimedFree && m_recordLength != 0;
            const uint32_t recorded = GetRecorded();
            // Cuts the segment at the end of the take: with a length of 1000 and 900 recorded, 512
            // frames become 100, and the rest gets another pass.
            if (timed) segment = std::min(segment, m_recordLength > recorded ? m_recordLength - recorded : 0);
            m_recorded.store(recorded + segment, kRelaxed);
            PostSamplesToEditor(work, p, segment);
            if (timed && recorded + segment >= m_recordLength)
            {
                if (GetTimedMode() == kTimedLoop)
                {
                    StopTake(recorded + segment);
                    m_takeCount.fetch_add(1, kRelaxed);
                    // The next take begins on the very next frame, so the loop leaves no gap. When
                    // the takes are full, this call goes idle instead.
                    StartTake();
                }
                else
                {
                    StopRecording();
                }
            }
        }

        const float stopLevel = GetStopThreshold02();
        // Automatic stopping belongs to the threshold start, and a stop level of 0 turns it off.
        if (GetState() == kRecording && startMode == kStartThreshold && stopLevel > 0.0f && segment > 0)
        {
            // Counted within the segment: a take that starts inside the
            // sub-block measures its quiet from its own frames.
            uint32_t k = segment;
            for (uint32_t i = segment; i-- > 0;)
            {
                if (IsLoud(p + i, stopLevel))
                {
                    k = i;
                    break;
                }
            }
            // A loud frame restarts the count: in a segment of 512 whose last loud frame is 400,
            // 111 quiet frames remain. With no loud frame the whole segment is added, so quiet
            // builds up across sub-blocks.
            m_quietCount = k < segment ? segment - 1 - k : m_quietCount + segment;
            // More than a quarter second of quiet ends the take, which is over 12000 frames at
            // 48000. StopRecording must run before the re-arming, as it takes the quiet count off
            // the length.
            if (static_cast<float>(m_quietCount) > 0.25f * GetSampleRate())
            {
                StopRecording();
                ArmRecord();
            }
        }

        r -= segment;
        // Counts down to the start and rests at -1, meaning none. 700 pending before a 512-frame
        // sub-block leaves 188 for the next; 0 means the coming frame, and a start just used falls
        // to -1.
        if (m_pendingStart >= 0) m_pendingStart = std::max(m_pendingStart - static_cast<int32_t>(segment), -1);
        p += segment;
    }
    return true;
}

void Sampler::AddPreRoll(const float* const* channels, uint32_t offset, uint32_t count) noexcept
{
    if (m_preRollWrite >= kPreRollFrames)
    {
        m_preRollWrite = 0;
        PostError(kErrorPreRollPosition);
    }
    const uint32_t used = IsStereo() ? 2 : 1;
    // Only the newest frames of a long sub-block fit.
    if (count > kPreRollFrames)
    {
        // Skips the oldest frames, which later ones would have overwritten anyway.
        offset += count - kPreRollFrames;
        count = kPreRollFrames;
    }
    while (count > 0)
    {
        // Copies up to the end of the ring and then from its beginning, so two runs are enough.
        const uint32_t run = std::min(count, kPreRollFrames - m_preRollWrite);
        for (uint32_t c = 0; c < used; ++c)
            std::copy_n(channels[c] + offset, run, m_preRoll[c].get() + m_preRollWrite);
        m_preRollWrite = (m_preRollWrite + run) % kPreRollFrames;
        offset += run;
        count -= run;
    }
}

void Sampler::AddPreRoll(const float* const* channels, uint32_t index) noexcept
{
    if (m_preRollWrite >= kPreRollFrames)
    {
        m_preRollWrite = 0;
        // The single frame is dropped after the reset, whereas the bulk overload goes on and
        // writes its frames from position 0.
        PostError(kErrorPreRollPosition);
        return;
    }
    m_preRoll[0][m_preRollWrite] = channels[0][index];
    if (IsStereo()) m_preRoll[1][m_preRollWrite] = channels[1][index];
    m_preRollWrite = m_preRollWrite + 1 == kPreRollFrames ? 0 : m_preRollWrite + 1;
    if (m_preRollFill < kPreRollFrames) ++m_preRollFill;
}

void Sampler::PostPreRollFade() noexcept
{
    // At most 1 ms, 48 frames at 48000, and no more than the fill count allows.
    const uint32_t m = std::min(m_preRollFill, static_cast<uint32_t>(GetSampleRate() * 0.001f));
    if (m == 0) return;
    const uint32_t h = m / 2;
    // c^h = 50000: the newest frame keeps almost full gain, frame h has half.
    const double c = h > 0 ? std::pow(10.0, 4.69897 / h) : 1.0;
    // The pull buffers are free once the gain step has read them.
    float* fade[2] = {m_pull[0].get(), m_pull[1].get()};
    const uint32_t used = IsStereo() ? 2 : 1;
    double g = 0.99999;
    uint32_t ring = m_preRollWrite;
    for (uint32_t d = 0; d < m; ++d)
    {
        // Walks back from the newest frame while filling the fade from its end, so it comes out in
        // time order.
        ring = ring == 0 ? kPreRollFrames - 1 : ring - 1;
        for (uint32_t ch = 0; ch < used; ++ch)
            fade[ch][m - 1 - d] = static_cast<float>(static_cast<double>(m_preRoll[ch][ring]) * g);
        // For 48 frames, h is 24 and c about 1.57. The gap to full gain grows from 0.00001 to 0.5
        // over the newest 24 frames, then the gain shrinks by c per frame to about 0.000016. The
        // two curves meet at half gain, so the fade has no step.
        g = d < h ? (g - 1.0) * c + 1.0 : g / c;
    }
    PostSamplesToEditor(fade, 0, m);
}

void Sampler::PostSamplesToEditor(const float* const* channels, uint32_t offset, uint32_t count) noexcept
{
    // A block is opened only past this check, which is why FlushOpenBlock and DropOpenBlock use
    // the port and the memory manager without testing them.
    if (!m_memory || !m_port) return;
    const uint32_t used = IsStereo() ? 2 : 1;
    const float rate = GetSampleRate();
    while (count > 0)
    {
        if (!m_openBlock)
        {
            m_openBlock = m_memory->PullSampleBlock();
            if (!m_openBlock)
            {
                PostError(kErrorNoSampleBlock);
                return;
            }
            if (!m_openBlock->Init(rate, used))
            {
                DropOpenBlock();
                return;
            }
            // Stamped when the block opens, so that its frames keep the index of the take they
            // began in.
            m_openTake = static_cast<int32_t>(GetTakeCount());
        }
        // The inner min keeps the unsigned subtraction from wrapping if a block ever reports more
        // than kBlockFrames.
        const uint32_t chunk = std::min(count, kBlockFrames - std::min(m_openBlock->Used(), kBlockFrames));
        if (!m_openBlock->Append(channels, offset, chunk, used, rate))
        {
            // A failed append gives up the whole block, including frames added by earlier calls,
            // and the rest of this call's samples.
            DropOpenBlock();
            return;
        }
        if (m_openBlock->Used() >= kBlockFrames) FlushOpenBlock();
        offset += chunk;
        count -= chunk;
    }
}

void Sampler::FlushOpenBlock() noexcept
{
    if (!m_openBlock) return;
    VObjectRef<VMessaging::Message> message = m_port->GetMessage(VMessaging::TMessage<6, 3>::TheClass());
    if (message)
    {
        message->SetMessageType(MT::e_samplerDataRecorded);
        message->SetMessageValues({VValue(m_openTake), VValue(m_openBlock.get()), VValue(0)});
        // Pushed directly: a refused post would leave the block in a pooled
        // message, to be freed here when the message is reused.
        if (m_port->editorMessagingEnabled.load(kRelaxed) && m_port->EditorQueue().PushObject(message))
        {
            // The queued message holds the block from here on, so this lets go of it without
            // returning it to the pool.
            m_openBlock.reset();
            return;
        }
        // The message goes back to its pool without the block, which can then be returned to its
        // own pool below.
        message->SetMessageValue(1, VValue(0));
        m_port->DisposeOfMessage(message);
    }
    DropOpenBlock(); // the chunk is lost, without an error
}

void Sampler::DropOpenBlock() noexcept
{
    if (!m_openBlock) return;
    m_memory->ReturnSampleBlock(m_openBlock);
    // Still set here means that the sample block pool did not take it.
    if (!m_openBlock) return;
    // A full pool: the block goes back without being freed here.
    VObjectRef<VFoundation::VObject> object = std::move(m_openBlock);
    m_memory->ReturnVObjectToPool(object);
}
