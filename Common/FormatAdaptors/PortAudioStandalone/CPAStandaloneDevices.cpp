// The audio device side: PortAudio's ALSA and JACK devices, the saved
// choices found again by display name, and the one stream of 32-bit floats
// with its rate search. Every change stops the stream first, so the callback
// never meets a list, index or buffer being changed.
#include "CPAStandalone.h"

#include "Application.h"
#include "CPluginWrapperLite.h"
#include "FileDialog.h"
#include "VObject.h"
#include "VRegistry.h"

#include <portaudio.h>
#include <pa_jack.h>

#include <algorithm>
#include <cstdio>
#include <string>

using VFoundation::ApplicationRunLoop;

// Order matters here: StartAudioStream walks this list from the front and keeps the first rate the
// device accepts, so the lowest usable rate wins once the stored one has been refused.
const int CPAStandalone::ms_trySampleRates[4] = {44100, 48000, 88200, 96000};
// Milliseconds since the running stream's first block, or 0 between streams. It is static because
// SAL_PM_TimerCallback is handed no object it could use, and atomic because the audio callback
// writes it while other threads read it.
std::atomic<int32_t> CPAStandalone::ms_portMIDITime {0};

namespace {

int StartWithPortAudio(void* stream)
{
    return Pa_StartStream(static_cast<PaStream*>(stream));
}
// Process-wide rather than per object. SetStreamStarter turns a null into the default, so
// StartAudioStream can call it unchecked.
CPAStandalone::StreamStarter s_streamStarter = &StartWithPortAudio;

// Linux offers ALSA and JACK in place of the desktop host API.
bool IsOfferedHostApi(PaHostApiTypeId type)
{
    return type == paALSA || type == paJACK;
}

// The channel count is the device's full width, not the chosen pair. Samples are interleaved, and
// the callback finds a sample at frame * device channels + channel, so this count and the device
// entry must agree.
PaStreamParameters Parameters(int deviceIndex, int channels)
{
    PaStreamParameters parameters {};
    parameters.device = deviceIndex;
    parameters.channelCount = channels;
    parameters.sampleFormat = paFloat32;
    // Zero asks for the least delay; PortAudio takes it as a wish and settles on what the device
    // can do.
    parameters.suggestedLatency = 0;
    parameters.hostApiSpecificStreamInfo = nullptr;
    return parameters;
}

// Entry k names the pair whose first channel is 2 * k, counted from zero, so a position in this
// list is a pair index. A last odd channel gets no entry: 5 channels give "1 + 2" and "3 + 4", a
// mono device gives an empty list.
std::vector<std::string> PairNames(int channels)
{
    std::vector<std::string> names;
    for (int k = 0; k < channels / 2; ++k)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%d + %d", 2 * k + 1, 2 * k + 2);
        names.emplace_back(text);
    }
    return names;
}

constexpr double kChangeLoopSeconds = 0.25;

} // namespace

void CPAStandalone::InitAudio()
{
    // A refresh enumerates anew only after PortAudio has been terminated.
    if (m_portAudioUp) Pa_Terminate();
    // Pa_Terminate closes streams that are still open, so a handle kept from before would be dead.
    m_streamOpen = false;
    m_stopRequested.store(false, std::memory_order_relaxed);
    m_stream = nullptr;
    ms_portMIDITime.store(0, std::memory_order_relaxed);
    // PortAudio's JACK client carries the module's name.
    const std::string client = VFoundation::SString(Application::GetModuleName()).StdString();
    // The name has to be set before Pa_Initialize, since that is where PortAudio connects to the
    // JACK server.
    PaJack_SetClientName(client.empty() ? "Torva2" : client.c_str());
    m_portAudioUp = Pa_Initialize() == paNoError;

    m_devices.clear();

    // A single space stands for "nothing saved". It cannot match a device, because the names built
    // below contain at least ": ".
    std::string savedInput = " ", savedOutput = " ";
    m_storedSampleRate = 44100;
    m_storedBlockSize = 512;
    m_inputPair = m_outputPair = 0;
    if (m_settings)
    {
        m_storedSampleRate = m_settings->ReadIntegerForKey("StandaloneSampleRate", 44100);
        m_storedBlockSize = std::min(m_settings->ReadIntegerForKey("StandaloneBlockSize", 512), kMaxBlockSize);
        savedInput = m_settings->ReadStringForKey("StandaloneInDevice", " ").StdString();
        savedOutput = m_settings->ReadStringForKey("StandaloneOutDevice", " ").StdString();
        m_inputPair = m_settings->ReadIntegerForKey("StandaloneInPort", 0);
        m_outputPair = m_settings->ReadIntegerForKey("StandaloneOutPort", 0);
    }
    // Both indexes are positions in m_devices, not PortAudio device numbers. During the scan -2
    // means "not found yet"; afterwards -1 means "no device".
    m_inputDevice = m_outputDevice = -2;

    const int apis = m_portAudioUp ? Pa_GetHostApiCount() : 0;
    for (int api = 0; api < apis; ++api)
    {
        const PaHostApiInfo* apiInfo = Pa_GetHostApiInfo(api);
        if (!apiInfo || !IsOfferedHostApi(apiInfo->type)) continue;
        for (int local = 0; local < apiInfo->deviceCount; ++local)
        {
            // PortAudio counts devices per host API here but opens them by a global index, so the
            // local number is converted. A negative result is an error code and the device is
            // skipped.
            const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(api, local);
            const PaDeviceInfo* info = index >= 0 ? Pa_GetDeviceInfo(index) : nullptr;
            if (!info) continue;
            SDevice device;
            device.m_hostApiType = apiInfo->type;
            device.m_hostApiDeviceIndex = local;
            device.m_inputChannels = info->maxInputChannels;
            device.m_outputChannels = info->maxOutputChannels;
            // The host API's name in front keeps one sound card apart when ALSA and JACK both list
            // it. This full string is what the settings and UpdateAudioSettings are matched
            // against.
            device.m_name = std::string(apiInfo->name) + ": " + info->name;
            device.m_deviceIndex = index;
            const int position = static_cast<int>(m_devices.size());
            // The test for -2 makes the first of several devices with the same name win.
            if (m_inputDevice == -2 && device.m_name == savedInput) m_inputDevice = position;
            if (m_outputDevice == -2 && device.m_name == savedOutput) m_outputDevice = position;
            const bool output = device.m_outputChannels > 0;
            // A device with outputs is tested as an output at full width, and as an input only if
            // it has none. StartAudioStream therefore asks again for the actual combination of
            // input and output.
            const PaStreamParameters parameters =
                Parameters(index, output ? device.m_outputChannels : device.m_inputChannels);
            for (const int rate : ms_trySampleRates)
                if (Pa_IsFormatSupported(output ? nullptr : &parameters, output ? &parameters : nullptr, rate) ==
                    paFormatIsSupported)
                    device.m_sampleRates.push_back(rate);
            m_devices.push_back(std::move(device));
        }
    }

    // The -1 is an intermediate value: InitAudioPlatform replaces it with the default input if
    // there are devices.
    if (savedInput == " " || m_inputDevice == -2) m_inputDevice = -1;
    if (savedOutput == " " || m_outputDevice == -2)
    {
        m_outputDevice = -1;
        const PaDeviceIndex fallback = m_portAudioUp ? Pa_GetDefaultOutputDevice() : paNoDevice;
        for (size_t i = 0; i < m_devices.size(); ++i)
            if (m_devices[i].m_deviceIndex == fallback)
            {
                // A pair index equal to half the channel count means "all channels" and is kept.
                // On a stereo output a stored 1 stays, while 2 falls back to 0.
                m_outputDevice = static_cast<int>(i);
                // The stored output pair must exist on the fall-back output.
                if (m_outputPair > m_devices[i].m_outputChannels / 2) m_outputPair = 0;
                break;
            }
    }
    InitAudioPlatform();
    if (m_inputDevice >= 0 && m_inputDevice < static_cast<int>(m_devices.size()))
    {
        const int channels = m_devices[size_t(m_inputDevice)].m_inputChannels;
        // Pair p needs channels 2p and 2p + 1. With 4 inputs pair 1 fits (2 + 2 = 4), but pair 2
        // would need 6 and becomes 0. A mono input allows just pair 0.
        if (channels >= 2 ? 2 * m_inputPair + 2 > channels : m_inputPair > 0) m_inputPair = 0;
    }
    if (m_inputPair < 0) m_inputPair = 0;
}

void CPAStandalone::InitAudioPlatform()
{
    // Keeps an index that is already valid. Otherwise it takes the platform default, or position 0
    // if that default is not in the list, for instance because it belongs to a host API that is
    // not offered.
    const auto settle = [this](int& index, PaDeviceIndex platformDefault) {
        if (index >= 0 && index < static_cast<int>(m_devices.size())) return;
        index = 0;
        for (size_t i = 0; i < m_devices.size(); ++i)
            if (platformDefault != paNoDevice && m_devices[i].m_deviceIndex == platformDefault)
                index = static_cast<int>(i);
    };
    settle(m_inputDevice, m_portAudioUp ? Pa_GetDefaultInputDevice() : paNoDevice);
    settle(m_outputDevice, m_portAudioUp ? Pa_GetDefaultOutputDevice() : paNoDevice);
    // With an empty list settle leaves 0, which would name an entry that does not exist.
    if (m_devices.empty()) m_inputDevice = m_outputDevice = -1;
}

void CPAStandalone::StartAudioStream()
{
    // The MIDI streams follow the audio stream: closed before it opens,
    // opened once it has started.
    CloseSelectedMidiInStreams();
    CloseSelectedMidiOutStream();
    m_streamOpen = false;
    m_stopRequested.store(false, std::memory_order_relaxed);
    m_stream = nullptr;
    ms_portMIDITime.store(0, std::memory_order_relaxed);
    m_hasStreamTimeOrigin = false;
    if (m_devices.empty() || !m_portAudioUp) return;

    const int count = static_cast<int>(m_devices.size());
    // An output is required, even if an input was chosen: the callback takes its channel layout
    // from the output entry and aborts without one.
    if (m_outputDevice < 0 || m_outputDevice >= count || m_devices[size_t(m_outputDevice)].m_outputChannels <= 0)
    {
        VCtrl::FileDialog::AlertBox(kNoOutputAlert);
        ShowAudioPreferencesWindow();
        return;
    }
    // An instrument without inputs drops the chosen input in the member itself, so the callback
    // and the getters see no input either.
    if (m_wrapper && m_wrapper->GetNumInputs() <= 0) m_inputDevice = -1;
    const SDevice& out = m_devices[size_t(m_outputDevice)];
    // One stream cannot span two host APIs: an input of the other one is
    // left closed rather than failing the output too.
    const bool withInput = m_inputDevice >= 0 && m_inputDevice < count &&
                           m_devices[size_t(m_inputDevice)].m_inputChannels > 0 &&
                           m_devices[size_t(m_inputDevice)].m_hostApiType == out.m_hostApiType;
    const PaStreamParameters outputParameters = Parameters(out.m_deviceIndex, out.m_outputChannels);
    PaStreamParameters inputParameters {};
    if (withInput)
    {
        const SDevice& in = m_devices[size_t(m_inputDevice)];
        inputParameters = Parameters(in.m_deviceIndex, in.m_inputChannels);
    }
    // A null pointer opens an output-only stream; the callback then gets a null input and leaves
    // the instrument's input buffers silent.
    const PaStreamParameters* inputs = withInput ? &inputParameters : nullptr;

    // Zero means "none found yet" and stops the search after the first success. If the stored rate
    // and 44100 are refused but 48000 is accepted, the stream runs at 48000 and m_storedSampleRate
    // keeps the user's choice.
    int rate = 0;
    if (Pa_IsFormatSupported(inputs, &outputParameters, m_storedSampleRate) == paFormatIsSupported)
        rate = m_storedSampleRate;
    for (const int candidate : ms_trySampleRates)
        if (rate == 0 && Pa_IsFormatSupported(inputs, &outputParameters, candidate) == paFormatIsSupported)
            rate = candidate;
    if (rate == 0)
    {
        VCtrl::FileDialog::AlertBox(kNoRateAlert);
        return;
    }
    // The callback uses this rate to advance the song position and to place MIDI events within a
    // block, so it must be set before the first block.
    m_runningSampleRate = rate;
    m_timeInfo.sampleRate = rate;
    if (m_wrapper) m_wrapper->SetSampleRate(static_cast<float>(rate));

    // The callback's buffers exist before the stream does.
    m_channelPointers.clear();
    // The callback hands these addresses to the instrument and plays silence unless there is one
    // per buffer. Resizing a buffer would invalidate its address, so that must wait until the
    // stream is stopped.
    for (std::vector<float>& buffer : m_channelBuffers) m_channelPointers.push_back(buffer.data());

    // The instrument must be ready before the stream starts, because the first block may arrive
    // before the start call returns. If opening fails, StopAudioStream still calls StopStreaming,
    // even without a stream.
    if (m_wrapper)
    {
        m_wrapper->SetBlockSize(m_storedBlockSize);
        m_wrapper->StartStreaming();
    }
    PaStream* stream = nullptr;
    if (Pa_OpenStream(&stream, inputs, &outputParameters, rate, static_cast<unsigned long>(m_storedBlockSize),
                      paNoFlag, &CPAStandalone::SAL_ProcessCallback, this) != paNoError)
    {
        VCtrl::FileDialog::AlertBox(kOpenFailedAlert);
        return;
    }
    // Stored before the start is tried, so that after a failed start StopAudioStream still finds
    // the handle and closes it.
    m_stream = stream;
    m_streamOpen = true;
    if (s_streamStarter(stream) != paNoError)
    {
        VCtrl::FileDialog::AlertBox(kStartFailedAlert);
        return;
    }
    OpenSelectedMidiStreams();
}

// Returns the previous starter so that the caller can put it back; null restores the PortAudio
// one.
CPAStandalone::StreamStarter CPAStandalone::SetStreamStarter(StreamStarter starter)
{
    const StreamStarter previous = s_streamStarter;
    s_streamStarter = starter ? starter : &StartWithPortAudio;
    return previous;
}

bool CPAStandalone::IsStreamRunning() const
{
    // PortAudio answers 1 for active, 0 for inactive and a negative number for an error, so the
    // result is compared with 1. A stream whose callback has aborted counts as not running
    // although its handle is still held.
    return m_stream && Pa_IsStreamActive(static_cast<PaStream*>(m_stream)) == 1;
}

void CPAStandalone::StopAudioStream()
{
    VFoundation::VObject::SetForbiddenObjectCreationThreadID(nullptr);
    // The callback reads this flag at the end of a block and then returns paAbort.
    // StartAudioStream and InitAudio clear it; otherwise a new stream would end after one block.
    m_stopRequested.store(true, std::memory_order_relaxed);
    if (m_stream)
    {
        auto* stream = static_cast<PaStream*>(m_stream);
        Pa_StopStream(stream);
        Pa_CloseStream(stream);
        m_stream = nullptr;
    }
    // Comes after the stream is closed, when no block can still be inside the instrument.
    if (m_wrapper) m_wrapper->StopStreaming();
    ms_portMIDITime.store(0, std::memory_order_relaxed);
    m_hasStreamTimeOrigin = false;
    // With the callback at rest, this also catches errors queued during the last blocks.
    PrintMidiReadErrors();
}

void CPAStandalone::ShutdownAudio()
{
    StopAudioStream();
    if (m_portAudioUp) Pa_Terminate();
    // Cleared so that a second shutdown does not terminate PortAudio again.
    m_portAudioUp = false;
    m_streamOpen = false;
}

void CPAStandalone::RefreshAudioDeviceLists()
{
    StopAudioStream();
    // The choices made since the last write survive the re-read.
    WriteAudioOptions();
    // Positions may shift when devices come or go, so the choices are found again by name from the
    // settings just written.
    InitAudio();
    StartAudioStream();
}

void CPAStandalone::UpdateAudioSettings(const AudioOptions& options)
{
    StopAudioStream();
    m_storedBlockSize = std::min(options.m_blockSize, kMaxBlockSize);
    m_storedSampleRate = options.m_sampleRate;
    if (!m_devices.empty())
    {
        // A name that is not in the list leaves its side at the present device, so one side can
        // change without the other.
        int input = m_inputDevice, output = m_outputDevice;
        bool matched = false;
        for (size_t i = 0; i < m_devices.size(); ++i)
        {
            if (m_devices[i].m_name == options.m_inputDevice) input = static_cast<int>(i), matched = true;
            if (m_devices[i].m_name == options.m_outputDevice) output = static_cast<int>(i), matched = true;
        }
        if (matched)
        {
            // A pair index belongs to its device, so a new device begins at its first pair.
            if (input != m_inputDevice) m_inputPair = 0;
            if (output != m_outputDevice) m_outputPair = 0;
            // Lets the run loop work for a moment between closing the old device and opening the
            // new one. Events handled meanwhile still see the old positions.
            ApplicationRunLoop::RunEventLoopForPeriod(kChangeLoopSeconds);
            m_inputDevice = input;
            m_outputDevice = output;
        }
    }
    // Runs even if no name matched, so that a new rate or block size takes effect.
    StartAudioStream();
}

void CPAStandalone::UpdateAudioChannelSettings(int pair, bool isInput)
{
    // The callback reads the pair indexes without a lock, so even a change of pair stops the
    // stream.
    StopAudioStream();
    if (isInput)
        m_inputPair = pair;
    else if (pair == kAllChannels)
        m_outputPair = m_outputDevice >= 0 && m_outputDevice < static_cast<int>(m_devices.size())
                           ? m_devices[size_t(m_outputDevice)].m_outputChannels / 2
                           : 0;
    else
        m_outputPair = pair;
    StartAudioStream();
}

std::vector<int> CPAStandalone::GetSupportedSampleRates() const
{
    if (m_outputDevice < 0 || m_outputDevice >= static_cast<int>(m_devices.size())) return {};
    // These are the rates the output accepted on its own during the scan; the list can be empty.
    return m_devices[size_t(m_outputDevice)].m_sampleRates;
}

int CPAStandalone::GetNumberOfInputs() const
{
    return m_wrapper ? m_wrapper->GetNumInputs() : 2;
}

// Devices without inputs are left out, so a position in this list is not a position in m_devices.
// A choice must come back by name.
std::vector<std::string> CPAStandalone::GetInputDevices() const
{
    std::vector<std::string> names;
    for (const SDevice& device : m_devices)
        if (device.m_inputChannels > 0) names.push_back(device.m_name);
    return names;
}

std::vector<std::string> CPAStandalone::GetOutputDevices() const
{
    std::vector<std::string> names;
    for (const SDevice& device : m_devices)
        if (device.m_outputChannels > 0) names.push_back(device.m_name);
    return names;
}

std::string CPAStandalone::GetInputDeviceName() const
{
    return m_inputDevice >= 0 && m_inputDevice < int(m_devices.size()) ? m_devices[size_t(m_inputDevice)].m_name
                                                                        : std::string();
}

std::string CPAStandalone::GetOutputDeviceName() const
{
    return m_outputDevice >= 0 && m_outputDevice < int(m_devices.size()) ? m_devices[size_t(m_outputDevice)].m_name
                                                                          : std::string();
}

std::vector<std::string> CPAStandalone::GetInputDeviceChannels() const
{
    if (m_inputDevice < 0 || m_inputDevice >= int(m_devices.size())) return {};
    return PairNames(m_devices[size_t(m_inputDevice)].m_inputChannels);
}

std::vector<std::string> CPAStandalone::GetOutputDeviceChannels() const
{
    if (m_outputDevice < 0 || m_outputDevice >= int(m_devices.size())) return {};
    return PairNames(m_devices[size_t(m_outputDevice)].m_outputChannels);
}

int CPAStandalone::GetOutputDeviceChannelIndex() const
{
    if (m_outputDevice < 0 || m_outputDevice >= int(m_devices.size())) return m_outputPair;
    // Undoes the encoding of UpdateAudioChannelSettings: on 8 outputs "all channels" is stored as
    // 4, which is not below 8 / 2 and so is reported as kAllChannels, while 3 is returned as it
    // is.
    return m_outputPair < m_devices[size_t(m_outputDevice)].m_outputChannels / 2 ? m_outputPair : kAllChannels;
}
