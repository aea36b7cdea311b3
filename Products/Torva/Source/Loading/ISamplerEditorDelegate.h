#pragma once
// What the sampler page reads of the audio-input sampler and how it drives
// it. Getters read single words the audio thread writes: any thread.

#include "ConduvelConsumerUser.h"
#include "SString.h"
#include "SerializationNode.h"

#include <cstdint>
#include <vector>

class EnumNames;

class ISamplerEditorDelegate
{
public:
    enum StartMode : int32_t
    {
        kStartImmediate = 0,
        kStartMIDI = 1,
        kStartHost = 2,
        kStartThreshold = 3,
        kStartTimedMIDI = 4,
        kNumberOfStartModes = 5,
    };
    enum TimedMode : int32_t
    {
        kTimedFree = 0,
        kTimedTimed = 1,
        kTimedLoop = 2,
        kNumberOfTimedModes = 3,
    };
    enum AutoSamplerMode : int32_t
    {
        Slice = 0,
        Single = 1,
        NextLayer = 2,
        NextPad = 3,
        NextLayerAndPad = 4,
        NoAutoAllocation = 5,
    };
    enum SamplerChannelMode : int32_t
    {
        kChannelStereo = 0,
        kChannelFirst = 1,  // left only
        kChannelSecond = 2, // right only
        kNumberOfChannelModes = 3,
    };
    // Record source types.
    enum RecordSourceType : int32_t
    {
        kSourceExternal = 0,
        kSourceOutputLocation = 1,
        kSourceCDVL = 2,
    };
    struct Target
    {
        uint32_t engine = 0;
        uint32_t pad = 0;
        uint32_t layer = 0;
    };
    using ProducerHandle = ConduvelConsumerUser::ProducerHandle;

    // The name of an auto-sampler mode; throws std::out_of_range for a value
    // outside the six. Editor thread.
    static VFoundation::SString ToString(AutoSamplerMode mode);

    virtual ~ISamplerEditorDelegate() = default;
    virtual int32_t GetState() const noexcept = 0;
    virtual void GetMeterLevels(float& left, float& right, bool& startCrossed, bool& stopCrossed) const noexcept = 0;
    virtual StartMode GetStartMode() const noexcept = 0;
    virtual TimedMode GetTimedMode() const noexcept = 0;
    virtual const char* GetStartModeText(StartMode mode) const noexcept = 0;
    virtual const char* GetTimedModeText(TimedMode mode) const noexcept = 0;
    virtual float GetInputGain01() const noexcept = 0;
    virtual float GetOutputGain01() const noexcept = 0;
    virtual float GetStartThreshold02() const noexcept = 0;
    virtual float GetStopThreshold02() const noexcept = 0;
    virtual float GetSampleRate() const noexcept = 0;
    virtual SamplerChannelMode GetChannelMode() const noexcept = 0;
    virtual bool GetBeatsMode() const noexcept = 0;
    virtual void GetRecordTimeBarsBeats(uint32_t& bars, uint32_t& beats) const noexcept = 0;
    virtual float GetRecordTimeSecs() const noexcept = 0;
    virtual uint32_t GetNumFadeOutFrames() const noexcept = 0;
    virtual bool GetThruMode() const noexcept = 0;
    // The exchange-library sources. Editor thread.
    virtual void UpdateCDVLSources() = 0;
    virtual const std::vector<VFoundation::SString>& GetCDVLSourceNames() const = 0;
    virtual const std::vector<ProducerHandle>& GetCDVLSources() const = 0;
    virtual bool ConnectToCDVLSource(int index) = 0;
    virtual bool DisconnectFromCDVLSource() = 0;
    virtual bool ResyncToCDVLSource() = 0;
    virtual const VFoundation::SString& GetDeferredCDVLSourceConnectName() const = 0;
    virtual bool ConnectDeferredCDVLSource() = 0;
    // What the sampler's status says of the exchange source: empty, the name
    // it waits for, or that a restored source had no name.
    virtual VFoundation::SString GetCDVLSourceStatus() const = 0;
    virtual ProducerHandle GetCDVLConnectedSource() const noexcept = 0;
    virtual int32_t GetRecordSource() const noexcept = 0;
    virtual RecordSourceType GetRecordSourceType() const noexcept = 0;
    // The auto-sampler settings the page keeps here. Audio thread (through
    // messages) or the page.
    virtual void SetAutoSamplerMode(AutoSamplerMode mode) noexcept = 0;
    virtual AutoSamplerMode GetAutoSamplerMode() const noexcept = 0;
    virtual void SetAutoSamplerTarget(const Target& target) noexcept = 0;
    virtual void SetAutoSamplerTargetEngine(uint32_t engine) noexcept = 0;
    virtual void SetAutoSamplerTargetPad(uint32_t pad) noexcept = 0;
    virtual void SetAutoSamplerTargetLayer(uint32_t layer) noexcept = 0;
    virtual Target GetAutoSamplerTarget() const noexcept = 0;
    virtual void SetAutoSamplerRecording(bool recording) noexcept = 0;
    virtual bool IsAutoSamplerRecording() const noexcept = 0;
    virtual void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) = 0;
    virtual void Callback(int code) = 0;

protected:
    // Splits the names once, on first use.
    static const EnumNames& CreateAutoSamplerModeMap();
};
