#pragma once
// What the audio preferences window reads and changes: the shell answers
// and applies every change by restarting the audio stream. Main thread.

#include <string>
#include <vector>

// The private calls' record (VendorCallRecords.h).
struct VendorSkinRecord;

namespace VCtrl {
class VWindow;
}

class IAudioOptionsDelegate
{
public:
    // What the window hands over from its pop-ups; 0 for a title that is
    // not a number.
    struct AudioOptions
    {
        int m_sampleRate = 44100;
        int m_blockSize = 512;
        std::string m_inputDevice;
        std::string m_outputDevice;
    };

    virtual ~IAudioOptionsDelegate() = default;

    virtual int GetSampleRate() const = 0;
    virtual std::vector<int> GetSupportedSampleRates() const = 0;
    virtual int GetBlockSize() const = 0;
    virtual int GetNumberOfInputs() const = 0;
    virtual std::vector<std::string> GetInputDevices() const = 0;
    virtual std::vector<std::string> GetOutputDevices() const = 0;
    virtual std::vector<std::string> GetInputOutputDevices() const = 0;
    virtual int GetInputDeviceIndex() const = 0;
    virtual std::string GetInputDeviceName() const = 0;
    virtual int GetASIODeviceIndex() const = 0;
    virtual std::vector<std::string> GetInputDeviceChannels() const = 0;
    virtual int GetInputDeviceChannelIndex() const = 0;
    virtual int GetOutputDeviceIndex() const = 0;
    virtual std::string GetOutputDeviceName() const = 0;
    virtual std::vector<std::string> GetOutputDeviceChannels() const = 0;
    // kAllOutputs when every pair is in use.
    virtual int GetOutputDeviceChannelIndex() const = 0;
    virtual void UpdateAudioSettings(const AudioOptions& options) = 0;
    // The pair (kAllOutputs: every output) of the input or output device.
    virtual void UpdateAudioChannelSettings(int pair, bool isInput) = 0;
    virtual void ShowAudioPreferencesWindow() = 0;
    virtual void HideAudioPreferencesWindow() = 0;
    virtual VCtrl::VWindow* GetPluginWindow() const = 0;
    virtual void ShowASIOControlPanel() = 0;
    // The window's skin and size; an empty path leaves the window empty.
    virtual VendorSkinRecord GetAudioResourcePath() = 0;
    virtual void RefreshAudioDeviceLists() = 0;

    static constexpr int kAllOutputs = -666;
};
