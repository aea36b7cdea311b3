#pragma once
// The audio-input sampler: records the instrument's inputs, one of its output
// locations or an exchange-library producer into takes. It keeps no takes: the
// recorded frames go to the sampler page in pooled SampleBlocks, and every
// change is a notice through the message port.
//
// The audio thread runs HandleMessage, ProcessSamples and ProcessMIDI and is
// the only writer of the state; the page reads the getters (relaxed words).

#include "ConduvelConsumerUser.h"
#include "ISamplerEditorDelegate.h"
#include "Message.h"
#include "MessagePort.h"
#include "SelfSerializableObject.h"

#include <atomic>
#include <cstdint>
#include <memory>

class Binding;
class MemoryManager;
class SampleBlock;
class TimeInfo;
class Torva;

class Sampler final : public SelfSerializableObject,
                      public ISamplerEditorDelegate,
                      public ConduvelConsumerUser,
                      public VMessaging::IMessageHandler
{
public:
    V_DECLARE_CLASS(Sampler)
    using ProducerHandle = ConduvelConsumerUser::ProducerHandle;

    enum State : int32_t
    {
        kIdle = 0,
        kArmed = 1,
        kRecording = 2,
    };
    static constexpr uint32_t kWorkFrames = 88200;
    static constexpr uint32_t kPreRollFrames = 19200;
    static constexpr uint32_t kMaxTakes = 1023;
    static constexpr uint32_t kBlockFrames = 64;
    // The sub-block the buffers are backed for before the host gives its
    // block size.
    static constexpr uint32_t kDefaultBackedFrames = 4096;
    static constexpr int32_t kRecordSourceMaster = 1;
    static constexpr int32_t kRecordSourceExternal = 38;
    static constexpr int32_t kRecordSourceFirstCDVL = 39;
    // The block's table: 64 host outputs and the four aux pairs.
    static constexpr uint32_t kNumSourceChannels = 72;
    static constexpr uint32_t kMaxBarsPart = 16;
    static constexpr float kStartThresholdDefault = 0.1f;
    static constexpr float kStopThresholdDefault = 0.00562f;
    // e_displayErrorMessage codes.
    enum ErrorCode : int
    {
        kErrorNoSampleBlock = 1,
        kErrorBadSubBlock = 2,
        kErrorEmptySubBlock = 3,
        kErrorPreRollPosition = 4,
    };

    // Allocates every buffer and tries the exchange library (a failure is one
    // trace line). Editor thread.
    Sampler();
    ~Sampler() override;

    // The instrument gives the port, the memory manager and the time info;
    // posts e_updateSamplerState. Editor thread, before blocks run.
    void SetTorva(Torva* torva);
    Torva* GetTorva() const noexcept { return m_torva; }
    // A rate above 1 that differs clears the takes and forces idle. Main
    // thread, while the host does not process.
    void SetSampleRate(float rate) noexcept;
    // Backs the buffers a sub-block of up to `size` frames uses. Main thread,
    // while the host does not process.
    void SetBlockSize(int32_t size) noexcept { BackFrames(size > 0 ? static_cast<uint32_t>(size) : 0u); }

    // --- audio thread
    // The synth-side handler of the sampler's message range. Audio thread.
    void HandleMessage(VMessaging::Message* message) noexcept override;
    // One sub-block: the two inputs, the block's 72 channel pointers, its
    // length (at most 88200) and 2 input channels. False when the sub-block
    // was ignored. Audio thread.
    bool ProcessSamples(float** inputs, float** outputs, uint32_t frames, uint32_t channels) noexcept
    {
        return ProcessSamples(inputs, outputs, 0, frames, channels);
    }
    // What the caller knows to hold +0 over the sub-block: the two inputs, and
    // the channels a recorded output location reads.
    struct KnownSilence
    {
        bool inputs;
        bool channels;
    };
    // The same with the outputs' pointers at the block's start and the
    // sub-block at offset into them. Audio thread.
    bool ProcessSamples(float** inputs, float** outputs, uint32_t offset, uint32_t frames, uint32_t channels,
                        KnownSilence known = {}) noexcept;
    // Whether the last ProcessSamples added its thru into the first output
    // pair. Audio thread.
    bool WroteThru() const noexcept { return m_wroteThru; }
    // Every MIDI event of the block: a note-on (command 144, any velocity)
    // sets the pending start of an armed MIDI-mode sampler to its offset, the
    // earliest of the block winning. Audio thread.
    void ProcessMIDI(unsigned command, unsigned channel, unsigned note, unsigned velocity, int offset) noexcept;
    // Both meters to 0. Editor thread (the instrument's meter clearing).
    void ClearMeters() noexcept;

    // Whether the message, or a binding it brings, can arm an idle sampler
    // (its recording then writes the memory manager's first sample blocks,
    // which the poster backs first). Any thread.
    static bool CanArm(const VMessaging::Message& message) noexcept;
    static bool CanArm(const Binding& binding) noexcept;

    // The operations the messages run. Audio thread (tests: before blocks run).
    void ArmRecord() noexcept;
    void DisarmRecord() noexcept;
    void StartRecording(bool withPreRoll) noexcept;
    void StopRecording() noexcept;
    void ClearTake(uint32_t index) noexcept;
    void ClearTakes() noexcept;
    void SetStartMode(StartMode mode) noexcept;
    void SetChannelMode(SamplerChannelMode mode) noexcept;
    void SetRecordSource(int32_t source) noexcept { m_recordSource.store(source, kRelaxed); }

    // --- ISamplerEditorDelegate. Any thread unless said.
    int32_t GetState() const noexcept override { return m_state.load(kRelaxed); }
    void GetMeterLevels(float& left, float& right, bool& startCrossed, bool& stopCrossed) const noexcept override;
    StartMode GetStartMode() const noexcept override { return m_startMode.load(kRelaxed); }
    TimedMode GetTimedMode() const noexcept override { return m_timedMode.load(kRelaxed); }
    const char* GetStartModeText(StartMode mode) const noexcept override;
    const char* GetTimedModeText(TimedMode mode) const noexcept override;
    float GetInputGain01() const noexcept override { return m_inputGain.load(kRelaxed); }
    float GetOutputGain01() const noexcept override { return m_outputGain.load(kRelaxed); }
    float GetStartThreshold02() const noexcept override { return m_startThreshold.load(kRelaxed); }
    float GetStopThreshold02() const noexcept override { return m_stopThreshold.load(kRelaxed); }
    float GetSampleRate() const noexcept override { return m_sampleRate.load(kRelaxed); }
    SamplerChannelMode GetChannelMode() const noexcept override { return m_channelMode.load(kRelaxed); }
    bool GetBeatsMode() const noexcept override { return m_beatsMode.load(kRelaxed); }
    void GetRecordTimeBarsBeats(uint32_t& bars, uint32_t& beats) const noexcept override;
    float GetRecordTimeSecs() const noexcept override { return m_recordSeconds.load(kRelaxed); }
    // The page's fade-out: 5 ms of frames.
    uint32_t GetNumFadeOutFrames() const noexcept override;
    bool GetThruMode() const noexcept override { return m_thru.load(kRelaxed); }
    // Editor thread.
    void UpdateCDVLSources() override { UpdateProducerList(); }
    const std::vector<VFoundation::SString>& GetCDVLSourceNames() const override { return GetProducerNames(); }
    const std::vector<ProducerHandle>& GetCDVLSources() const override { return GetProducers(); }
    // A source chosen by the user is remembered by its producer's name: the
    // state keeps it and the sampler connects to it again whenever that
    // producer appears (after a reload, or when it left and came back).
    bool ConnectToCDVLSource(int index) override;
    bool DisconnectFromCDVLSource() override;
    // Empty while nothing is amiss; else what the sampler waits for, or that
    // a restored exchange source came without a name. Editor thread.
    VFoundation::SString GetCDVLSourceStatus() const override;
    bool ResyncToCDVLSource() override { return ReconnectToProducer() == kOK; }
    const VFoundation::SString& GetDeferredCDVLSourceConnectName() const override { return GetDeferredProducerName(); }
    bool ConnectDeferredCDVLSource() override { return ConnectDeferredProducer() == kOK; }
    ProducerHandle GetCDVLConnectedSource() const noexcept override { return GetConnectedProducer(); }
    int32_t GetRecordSource() const noexcept override { return m_recordSource.load(kRelaxed); }
    RecordSourceType GetRecordSourceType() const noexcept override;
    void SetAutoSamplerMode(AutoSamplerMode mode) noexcept override;
    AutoSamplerMode GetAutoSamplerMode() const noexcept override { return m_autoMode.load(kRelaxed); }
    void SetAutoSamplerTarget(const Target& target) noexcept override;
    void SetAutoSamplerTargetEngine(uint32_t engine) noexcept override;
    void SetAutoSamplerTargetPad(uint32_t pad) noexcept override;
    void SetAutoSamplerTargetLayer(uint32_t layer) noexcept override;
    Target GetAutoSamplerTarget() const noexcept override;
    // The engine part of the target, for the instrument's MIDI selection.
    int GetAutoSamplerTargetEngine() const noexcept { return static_cast<int>(m_targetEngine.load(kRelaxed)); }
    void SetAutoSamplerRecording(bool recording) noexcept override { m_autoRecording.store(recording, kRelaxed); }
    bool IsAutoSamplerRecording() const noexcept override { return m_autoRecording.load(kRelaxed); }
    // The "Sampler" child of the whole state, version 2. A restore writes the
    // page's last-used preferences and posts e_samplerLoaded. Editor thread,
    // with the audio side held.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // The exchange library changed: 0 its producers, 2 this consumer's
    // connection. Editor side: the instrument's editor tick hands the
    // library's flags over (TakePendingCallbacks).
    void Callback(int code) override;

    // Finished takes (also the index of the take being recorded). Any thread.
    uint32_t GetTakeCount() const noexcept { return m_takeCount.load(kRelaxed); }
    // Frames recorded into the current take. Any thread.
    uint32_t GetRecorded() const noexcept { return m_recorded.load(kRelaxed); }
    int32_t GetPendingStart() const noexcept { return m_pendingStart; }

private:
    static constexpr auto kRelaxed = std::memory_order_relaxed;

    bool IsStereo() const noexcept { return GetChannelMode() == kChannelStereo; }
    // The timed mode the start and auto-sampler modes give.
    void RecomputeTimedMode() noexcept;
    bool StartTake() noexcept;
    void StopTake(uint32_t length) noexcept;
    void ForceIdle() noexcept;
    // Loud: above the level in either recorded channel of the work buffers.
    bool IsLoud(uint32_t frame, float level) const noexcept;
    void AddPreRoll(const float* const* channels, uint32_t offset, uint32_t count) noexcept;
    void AddPreRoll(const float* const* channels, uint32_t index) noexcept;
    void PostPreRollFade() noexcept;
    // Appends to the open block and posts each block once it holds 64 frames.
    void PostSamplesToEditor(const float* const* channels, uint32_t offset, uint32_t count) noexcept;
    // Posts the open block, full or not: a take's last frames reach the page
    // before its stop notice.
    void FlushOpenBlock() noexcept;
    // The open block goes back to the pool unposted (its take was cleared).
    void DropOpenBlock() noexcept;
    // Notices towards the editor; nothing before the instrument is set.
    void PostNotice(uint32_t type, std::initializer_list<VFoundation::VValue> values) noexcept;
    void PostStateNotice() noexcept;
    void PostError(int code) noexcept;
    // After a library notice: the record source follows the connected
    // producer, a lost one is waited for by name, and a remembered name is
    // connected to once its producer is there; only a new connection moves
    // the record source. Editor side.
    void FollowCDVLConnection(bool connectionChanged);
    void HandleSamplerMessage(uint32_t type, VMessaging::Message& message) noexcept;

    Torva* m_torva = nullptr;
    VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>* m_port = nullptr;
    MemoryManager* m_memory = nullptr;
    const TimeInfo* m_timeInfo = nullptr;
    std::atomic<int32_t> m_state{kIdle};
    std::atomic<bool> m_beatsMode{true};
    std::atomic<uint32_t> m_recordBars{1};
    std::atomic<uint32_t> m_recordBeats{0};
    std::atomic<float> m_recordSeconds{2.0f};
    std::atomic<StartMode> m_startMode{kStartImmediate};
    std::atomic<TimedMode> m_timedMode{kTimedTimed};
    std::atomic<uint32_t> m_takeCount{0};
    std::atomic<uint32_t> m_recorded{0};
    std::atomic<float> m_inputGain{1.0f};
    std::atomic<float> m_outputGain{1.0f};
    std::atomic<bool> m_thru{false};
    std::atomic<float> m_startThreshold{kStartThresholdDefault};
    std::atomic<float> m_stopThreshold{kStopThresholdDefault};
    std::atomic<int32_t> m_recordSource{kRecordSourceMaster};
    std::atomic<SamplerChannelMode> m_channelMode{kChannelStereo};
    std::atomic<float> m_meterLeft{0.0f};
    std::atomic<float> m_meterRight{0.0f};
    std::atomic<float> m_sampleRate{44100.0f};
    std::atomic<AutoSamplerMode> m_autoMode{Single};
    std::atomic<uint32_t> m_targetEngine{0};
    std::atomic<uint32_t> m_targetPad{0};
    std::atomic<uint32_t> m_targetLayer{0};
    std::atomic<bool> m_autoRecording{false};
    // Audio thread only.
    uint32_t m_recordLength = 0;
    int32_t m_pendingStart = -1;
    uint32_t m_quietCount = 0;
    uint32_t m_preRollWrite = 0;
    uint32_t m_preRollFill = 0;
    // How many of the newest pre-roll frames are known +0, on the channels
    // the stereo flag names.
    uint32_t m_preRollSilentFrames = 0;
    bool m_preRollSilentStereo = false;
    bool m_wroteThru = false;
    // The block being filled, for take m_openTake.
    VFoundation::VObjectRef<SampleBlock> m_openBlock;
    int32_t m_openTake = 0;
    // +0 frames whose pages the system backs on first write: a block uses
    // the first frames only, and those are backed before any block runs
    // (BackFrames), so the audio thread never faults them in.
    class Frames
    {
    public:
        explicit Frames(uint32_t frames);
        ~Frames();
        Frames(const Frames&) = delete;
        Frames& operator=(const Frames&) = delete;
        float* get() const noexcept { return m_data; }
        float& operator[](uint32_t frame) const noexcept { return m_data[frame]; }
        // Backs the pages of the first `frames` frames (at most the size).
        void Back(uint32_t frames) noexcept;

    private:
        float* m_data = nullptr;
        size_t m_bytes = 0;
        size_t m_backedBytes = 0;
        bool m_mapped = false;
    };
    // The work and pull buffers' first frames backed, for sub-blocks of up
    // to `frames`. Not the audio thread.
    void BackFrames(uint32_t frames) noexcept;

    Frames m_work[2]{Frames(kWorkFrames), Frames(kWorkFrames)};
    Frames m_pull[2]{Frames(kWorkFrames), Frames(kWorkFrames)};
    std::unique_ptr<float[]> m_preRoll[2];
    // Editor side: the chosen producer's name, and whether a restored
    // exchange source had none.
    VFoundation::SString m_cdvlSourceName;
    bool m_cdvlNameMissing = false;
};
