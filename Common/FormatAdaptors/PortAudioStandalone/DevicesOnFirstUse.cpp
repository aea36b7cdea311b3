// PortAudio and PortMidi are loaded the first time the standalone asks them
// for devices, not when the bundle is: a host's instance never opens a
// device, and the two with ALSA, JACK and Berkeley DB behind them are a good
// part of what the loader maps and relocates for it. The entry points below
// stand in for the libraries' own under the same names (hidden, as every
// symbol of the bundle is) and forward to the libraries Debian ships, found
// as the loader finds them (so a test's run path or LD_LIBRARY_PATH still
// picks its own). Each library's entries are looked up all at once on the
// thread that asks first (never the audio callback: a stream or a MIDI port
// is open before the callback runs). Without a library, every call fails as
// the library fails when it cannot start: an error code, no device.
#include <pa_jack.h>
#include <portaudio.h>
#include <portmidi.h>

#include <dlfcn.h>

#include "PlatformLibraryEntry.h"

namespace {

using VFoundation::Platform::FindEntry;

struct AudioEntries
{
    decltype(&::Pa_Initialize) initialize;
    decltype(&::Pa_Terminate) terminate;
    decltype(&::Pa_GetHostApiCount) hostApiCount;
    decltype(&::Pa_GetHostApiInfo) hostApiInfo;
    decltype(&::Pa_HostApiDeviceIndexToDeviceIndex) hostApiDeviceIndex;
    decltype(&::Pa_GetDeviceInfo) deviceInfo;
    decltype(&::Pa_IsFormatSupported) isFormatSupported;
    decltype(&::Pa_GetDefaultInputDevice) defaultInput;
    decltype(&::Pa_GetDefaultOutputDevice) defaultOutput;
    decltype(&::Pa_OpenStream) openStream;
    decltype(&::Pa_StartStream) startStream;
    decltype(&::Pa_IsStreamActive) isStreamActive;
    decltype(&::Pa_StopStream) stopStream;
    decltype(&::Pa_CloseStream) closeStream;
    decltype(&::PaJack_SetClientName) setJackClientName;
};

// Never unloaded: the host back ends keep process-wide state and threads.
const AudioEntries* LoadAudio()
{
    static AudioEntries entries{};
    void* library = ::dlopen("libportaudio.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    const bool found = FindEntry(library, "Pa_Initialize", entries.initialize) &&
                       FindEntry(library, "Pa_Terminate", entries.terminate) &&
                       FindEntry(library, "Pa_GetHostApiCount", entries.hostApiCount) &&
                       FindEntry(library, "Pa_GetHostApiInfo", entries.hostApiInfo) &&
                       FindEntry(library, "Pa_HostApiDeviceIndexToDeviceIndex", entries.hostApiDeviceIndex) &&
                       FindEntry(library, "Pa_GetDeviceInfo", entries.deviceInfo) &&
                       FindEntry(library, "Pa_IsFormatSupported", entries.isFormatSupported) &&
                       FindEntry(library, "Pa_GetDefaultInputDevice", entries.defaultInput) &&
                       FindEntry(library, "Pa_GetDefaultOutputDevice", entries.defaultOutput) &&
                       FindEntry(library, "Pa_OpenStream", entries.openStream) &&
                       FindEntry(library, "Pa_StartStream", entries.startStream) &&
                       FindEntry(library, "Pa_IsStreamActive", entries.isStreamActive) &&
                       FindEntry(library, "Pa_StopStream", entries.stopStream) &&
                       FindEntry(library, "Pa_CloseStream", entries.closeStream) &&
                       FindEntry(library, "PaJack_SetClientName", entries.setJackClientName);
    return found ? &entries : nullptr;
}

const AudioEntries* Audio()
{
    static const AudioEntries* const library = LoadAudio();
    return library;
}

struct MidiEntries
{
    decltype(&::Pm_Initialize) initialize;
    decltype(&::Pm_Terminate) terminate;
    decltype(&::Pm_CountDevices) countDevices;
    decltype(&::Pm_GetDeviceInfo) deviceInfo;
    decltype(&::Pm_OpenInput) openInput;
    decltype(&::Pm_OpenOutput) openOutput;
    decltype(&::Pm_Close) close;
    decltype(&::Pm_Read) read;
    decltype(&::Pm_Write) write;
};

const MidiEntries* LoadMidi()
{
    static MidiEntries entries{};
    void* library = ::dlopen("libportmidi.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    const bool found = FindEntry(library, "Pm_Initialize", entries.initialize) &&
                       FindEntry(library, "Pm_Terminate", entries.terminate) &&
                       FindEntry(library, "Pm_CountDevices", entries.countDevices) &&
                       FindEntry(library, "Pm_GetDeviceInfo", entries.deviceInfo) &&
                       FindEntry(library, "Pm_OpenInput", entries.openInput) &&
                       FindEntry(library, "Pm_OpenOutput", entries.openOutput) &&
                       FindEntry(library, "Pm_Close", entries.close) &&
                       FindEntry(library, "Pm_Read", entries.read) && FindEntry(library, "Pm_Write", entries.write);
    return found ? &entries : nullptr;
}

const MidiEntries* Midi()
{
    static const MidiEntries* const library = LoadMidi();
    return library;
}

} // namespace

extern "C" {

PaError Pa_Initialize(void)
{
    const auto* library = Audio();
    return library ? library->initialize() : paInternalError;
}

PaError Pa_Terminate(void)
{
    const auto* library = Audio();
    return library ? library->terminate() : paNotInitialized;
}

PaHostApiIndex Pa_GetHostApiCount(void)
{
    const auto* library = Audio();
    return library ? library->hostApiCount() : paNotInitialized;
}

const PaHostApiInfo* Pa_GetHostApiInfo(PaHostApiIndex hostApi)
{
    const auto* library = Audio();
    return library ? library->hostApiInfo(hostApi) : nullptr;
}

PaDeviceIndex Pa_HostApiDeviceIndexToDeviceIndex(PaHostApiIndex hostApi, int hostApiDeviceIndex)
{
    const auto* library = Audio();
    return library ? library->hostApiDeviceIndex(hostApi, hostApiDeviceIndex) : paNotInitialized;
}

const PaDeviceInfo* Pa_GetDeviceInfo(PaDeviceIndex device)
{
    const auto* library = Audio();
    return library ? library->deviceInfo(device) : nullptr;
}

PaError Pa_IsFormatSupported(const PaStreamParameters* inputParameters, const PaStreamParameters* outputParameters,
                             double sampleRate)
{
    const auto* library = Audio();
    return library ? library->isFormatSupported(inputParameters, outputParameters, sampleRate) : paNotInitialized;
}

PaDeviceIndex Pa_GetDefaultInputDevice(void)
{
    const auto* library = Audio();
    return library ? library->defaultInput() : paNoDevice;
}

PaDeviceIndex Pa_GetDefaultOutputDevice(void)
{
    const auto* library = Audio();
    return library ? library->defaultOutput() : paNoDevice;
}

PaError Pa_OpenStream(PaStream** stream, const PaStreamParameters* inputParameters,
                      const PaStreamParameters* outputParameters, double sampleRate, unsigned long framesPerBuffer,
                      PaStreamFlags streamFlags, PaStreamCallback* streamCallback, void* userData)
{
    const auto* library = Audio();
    return library ? library->openStream(stream, inputParameters, outputParameters, sampleRate, framesPerBuffer,
                                         streamFlags, streamCallback, userData)
                   : paNotInitialized;
}

// A stream came from the library: it is loaded.
PaError Pa_StartStream(PaStream* stream)
{
    const auto* library = Audio();
    return library ? library->startStream(stream) : paBadStreamPtr;
}

PaError Pa_IsStreamActive(PaStream* stream)
{
    const auto* library = Audio();
    return library ? library->isStreamActive(stream) : paBadStreamPtr;
}

PaError Pa_StopStream(PaStream* stream)
{
    const auto* library = Audio();
    return library ? library->stopStream(stream) : paBadStreamPtr;
}

PaError Pa_CloseStream(PaStream* stream)
{
    const auto* library = Audio();
    return library ? library->closeStream(stream) : paBadStreamPtr;
}

PaError PaJack_SetClientName(const char* name)
{
    const auto* library = Audio();
    return library ? library->setJackClientName(name) : paNotInitialized;
}

PmError Pm_Initialize(void)
{
    const auto* library = Midi();
    return library ? library->initialize() : pmHostError;
}

PmError Pm_Terminate(void)
{
    const auto* library = Midi();
    return library ? library->terminate() : pmNoError;
}

int Pm_CountDevices(void)
{
    const auto* library = Midi();
    return library ? library->countDevices() : 0;
}

const PmDeviceInfo* Pm_GetDeviceInfo(PmDeviceID id)
{
    const auto* library = Midi();
    return library ? library->deviceInfo(id) : nullptr;
}

PmError Pm_OpenInput(PortMidiStream** stream, PmDeviceID inputDevice, void* inputDriverInfo, int32_t bufferSize,
                     PmTimeProcPtr time_proc, void* time_info)
{
    const auto* library = Midi();
    return library ? library->openInput(stream, inputDevice, inputDriverInfo, bufferSize, time_proc, time_info)
                   : pmHostError;
}

PmError Pm_OpenOutput(PortMidiStream** stream, PmDeviceID outputDevice, void* outputDriverInfo, int32_t bufferSize,
                      PmTimeProcPtr time_proc, void* time_info, int32_t latency)
{
    const auto* library = Midi();
    return library ? library->openOutput(stream, outputDevice, outputDriverInfo, bufferSize, time_proc, time_info,
                                         latency)
                   : pmHostError;
}

PmError Pm_Close(PortMidiStream* stream)
{
    const auto* library = Midi();
    return library ? library->close(stream) : pmBadPtr;
}

// Audio thread (the callback reads an open input): the library was loaded
// when the input was opened, so this is a load of the static and a call.
int Pm_Read(PortMidiStream* stream, PmEvent* buffer, int32_t length)
{
    const auto* library = Midi();
    return library ? library->read(stream, buffer, length) : pmBadPtr;
}

PmError Pm_Write(PortMidiStream* stream, PmEvent* buffer, int32_t length)
{
    const auto* library = Midi();
    return library ? library->write(stream, buffer, length) : pmBadPtr;
}

} // extern "C"
