#pragma once
// The envelope shaper's core behind an abstract interface: a stereo
// processor with six parameters in a host-style table (normalised 0..1 and
// value in units, name, unit and display texts) and one output parameter,
// the meter.

#include <memory>

class TransientDesigner
{
public:
    virtual ~TransientDesigner() = default;

    // Set-up: allocates when the channel count changes; clears every
    // channel's detector.
    virtual void Configure(float sampleRate, int channelCount) = 0;
    virtual int GetParameterCount() const noexcept = 0;
    // Any thread: tear-free reads of the values the audio thread writes.
    virtual float GetParameter(int index) const noexcept = 0;
    virtual float GetParameterValue(int index) const noexcept = 0;
    virtual void GetParameterName(int index, char* text, int length) const noexcept = 0;
    virtual void GetParameterDisplay(int index, char* text, int length) const noexcept = 0;
    // Audio thread: the value, then the coefficients rebuilt.
    virtual void SetParameter(int index, float value01) noexcept = 0;
    virtual void SetParameterValue(int index, float value) noexcept = 0;
    virtual float ConvertParameter01ToParameterValue(int index, float value01) const noexcept = 0;
    virtual float ConvertParameterValueToParameter01(int index, float value) const noexcept = 0;
    // Audio thread: channelCount must not exceed the configured count.
    virtual void Process(float* const* out, const float* const* in, int frames, int channelCount) noexcept = 0;
    virtual int GetOutputParameterCount() const noexcept = 0;
    virtual float GetOutputParameter(int index) const noexcept = 0;
    // Audio thread.
    virtual void BuildCoeffs() noexcept = 0;
    // Any thread: the text GetParameterDisplay would show with the parameter
    // at this normalised value; reads nothing the audio thread writes.
    virtual void GetParameterDisplayForValue(int index, float value01, char* text, int length) const noexcept = 0;
};

// A core with the default parameters and no channels.
std::shared_ptr<TransientDesigner> CreateNewTransientDesigner();
