/*
 * Public fields hold the state behind both fakes: a setter first logs the request, then overwrites
 * the field that the matching getter reads, so a window that asks again sees its own choice. A
 * test fills the fields beforehand and checks the logs afterwards. A refresh swaps in the
 * "AfterRefresh" fields, and the two classes treat ones left unfilled differently. Nothing is
 * locked, so an object must not be used from two threads at once.
 */
#pragma once
// Delegates of the tests' own for the preference windows: they answer like
// the shell from plain fields, record every change and take it as the shell
// would. Shared by the window tests and benchmarks.
#include "IAudioOptionsDelegate.h"
#include "IMIDIOptionsDelegate.h"
#include "VendorCallRecords.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace OptionsTest {

inline std::string SourceSkin(const char* name)
{
    // TORVA_SOURCE_ROOT has to come from the build as a string; the skins are then found in the
    // source tree whatever the working directory.
    return std::string(TORVA_SOURCE_ROOT) + "/Products/Torva/Resources/" + name;
}

inline VendorSkinRecord Record(const std::string& path, int width, int height)
{
    VendorSkinRecord record {};
    // strncpy adds no terminator when it fills its limit. The record starts zeroed and the last
    // byte is left out of the copy, so a path that is too long is cut but still terminated.
    std::strncpy(record.path, path.c_str(), sizeof record.path - 1);
    record.width = width;
    record.height = height;
    return record;
}

inline std::vector<std::string> Pairs(int channels)
{
    std::vector<std::string> names;
    // Channels are numbered from 1 and an odd last one is dropped: 8 gives "1 + 2" to "7 + 8", 3
    // gives only "1 + 2", and 0 or 1 gives an empty list.
    for (int k = 0; k < channels / 2; ++k)
        names.push_back(std::to_string(2 * k + 1) + " + " + std::to_string(2 * k + 2));
    return names;
}

class FakeAudioShell : public IAudioOptionsDelegate
{
public:
    std::string skin = SourceSkin("AudioOptions.skin");
    int rate = 44100, block = 512, inputs = 2;
    std::vector<int> rates = {44100, 48000, 96000};
    std::vector<std::string> ins = {"ALSA: torvacapture", "ALSA: torvanull"};
    std::vector<std::string> outs = {"ALSA: torvanull", "ALSA: torvaeight"};
    std::string in = "ALSA: torvanull", out = "ALSA: torvaeight";
    // Pairs count from 0, so outPair 1 is "3 + 4" of the eight output channels.
    int inChannels = 2, outChannels = 8, inPair = 0, outPair = 1;
    std::vector<AudioOptions> settings;
    std::vector<std::pair<int, bool>> channels;
    int refreshes = 0;
    std::vector<std::string> outsAfterRefresh;
    int outChannelsAfterRefresh = 0;

    int GetSampleRate() const override { return rate; }
    std::vector<int> GetSupportedSampleRates() const override { return rates; }
    int GetBlockSize() const override { return block; }
    int GetNumberOfInputs() const override { return inputs; }
    std::vector<std::string> GetInputDevices() const override { return ins; }
    std::vector<std::string> GetOutputDevices() const override { return outs; }
    std::vector<std::string> GetInputOutputDevices() const override { return {}; }
    // The device index getters are constants and do not follow in and out; the name getters carry
    // the selection.
    int GetInputDeviceIndex() const override { return 0; }
    std::string GetInputDeviceName() const override { return in; }
    int GetASIODeviceIndex() const override { return 0; }
    std::vector<std::string> GetInputDeviceChannels() const override { return Pairs(inChannels); }
    int GetInputDeviceChannelIndex() const override { return inPair; }
    int GetOutputDeviceIndex() const override { return 0; }
    std::string GetOutputDeviceName() const override { return out; }
    std::vector<std::string> GetOutputDeviceChannels() const override { return Pairs(outChannels); }
    int GetOutputDeviceChannelIndex() const override { return outPair; }
    void UpdateAudioSettings(const AudioOptions& options) override
    {
        // Channel counts and pairs stay as they were when the device changes; a test that wants
        // others sets them itself.
        settings.push_back(options);
        rate = options.m_sampleRate;
        block = options.m_blockSize;
        in = options.m_inputDevice;
        out = options.m_outputDevice;
    }
    void UpdateAudioChannelSettings(int pair, bool isInput) override
    {
        channels.emplace_back(pair, isInput);
        (isInput ? inPair : outPair) = pair;
    }
    void ShowAudioPreferencesWindow() override {}
    void HideAudioPreferencesWindow() override {}
    VCtrl::VWindow* GetPluginWindow() const override { return nullptr; }
    void ShowASIOControlPanel() override {}
    VendorSkinRecord GetAudioResourcePath() override { return Record(skin, 320, 600); }
    void RefreshAudioDeviceLists() override
    {
        ++refreshes;
        // An empty list means "no change", so front() always has an element. Inputs are left alone
        // by a refresh.
        if (!outsAfterRefresh.empty()) outs = outsAfterRefresh, out = outs.front();
        // Zero keeps the count. A new count resets the pair, since the old one may no longer
        // exist: going from 8 channels to 2 leaves one pair, and index 1 would be past its end.
        if (outChannelsAfterRefresh) outChannels = outChannelsAfterRefresh, outPair = 0;
    }
};

class FakeMIDIShell : public IMIDIOptionsDelegate
{
public:
    struct Input
    {
        std::string name;
        bool enabled, clock;
    };
    std::string skin = SourceSkin("MIDIOptions.skin");
    std::vector<Input> ins = {{"Pads", true, true}, {"Drum Machine", false, false}};
    std::vector<std::string> outs = {"Synth", "Sampler"};
    int out = 1;
    bool sync = false;
    // One log for setters and refreshes together, so tests can check order across them, as in
    // "enable 1 on", "clock 1 on", "refresh". Getters leave no entry.
    std::vector<std::string> calls;
    // What the next scan finds.
    std::vector<Input> insAfterRefresh;
    std::vector<std::string> outsAfterRefresh;
    bool syncAfterRefresh = false;

    void SetSyncStatus(bool on) override
    {
        calls.push_back(std::string("sync ") + (on ? "on" : "off"));
        sync = on;
    }
    bool GetSyncStatus() const override { return sync; }
    std::vector<std::string> GetMIDIOutDevices() const override { return outs; }
    int GetMIDIOutDeviceIndex() const override { return out; }
    std::vector<std::string> GetMIDIInDevices() const override
    {
        std::vector<std::string> names;
        for (const Input& input : ins) names.push_back(input.name);
        return names;
    }
    // Indices are not checked here or in the other per-device calls: i must be within the current
    // list, and -1 would turn into a huge size_t.
    bool IsMIDIInDeviceEnabled(int i) const override { return ins[size_t(i)].enabled; }
    bool IsMIDIInDeviceClockSourceEnabled(int i) const override { return ins[size_t(i)].clock; }
    void SetMIDIOutDeviceIndex(int i) override
    {
        calls.push_back("out " + std::to_string(i));
        out = i;
    }
    void SetMIDIInDeviceEnabled(int i, bool on) override
    {
        calls.push_back("enable " + std::to_string(i) + (on ? " on" : " off"));
        ins[size_t(i)].enabled = on;
    }
    void SetMIDIInDeviceClockSourceEnabled(int i, bool on) override
    {
        calls.push_back("clock " + std::to_string(i) + (on ? " on" : " off"));
        ins[size_t(i)].clock = on;
    }
    void RefreshMIDIDeviceLists() override
    {
        calls.push_back("refresh");
        // Copied even when empty, so a test that fills nothing sees every device vanish. The
        // source lists are kept, and a second refresh therefore undoes enable and clock changes
        // made since the first.
        ins = insAfterRefresh;
        outs = outsAfterRefresh;
        // No output is selected after a scan, so GetMIDIOutDeviceName must not be called with this
        // index.
        out = -1;
        // Set directly rather than through SetSyncStatus, which would add a "sync" entry the
        // window never caused.
        sync = syncAfterRefresh;
    }
    // The reference points into ins and must not be kept across a refresh, which replaces the
    // list's contents.
    const std::string& GetMIDIInDeviceName(int i) const override { return ins[size_t(i)].name; }
    const std::string& GetMIDIOutDeviceName(int i) const override { return outs[size_t(i)]; }
    void ShowMIDIPreferencesWindow() override {}
    void HideMIDIPreferencesWindow() override {}
    VCtrl::VWindow* GetPluginWindow() const override { return nullptr; }
    VendorSkinRecord GetMIDIResourcePath() override { return Record(skin, 600, 400); }
};

} // namespace OptionsTest
