// The device side. Until the audio and MIDI device layers land it lists no
// device (the start then shows the no-driver alert), opens no stream and
// reads and keeps the stored values the settings write gives back.
#include "CPAStandalone.h"

#include "VRegistry.h"

#include <algorithm>

void CPAStandalone::InitAudio()
{
    m_devices.clear();
    m_inputDevice = m_outputDevice = -1;
    if (!m_settings) return;
    m_storedSampleRate = m_settings->ReadIntegerForKey("StandaloneSampleRate", 44100);
    m_storedBlockSize = std::min(m_settings->ReadIntegerForKey("StandaloneBlockSize", 512), 1024);
    m_inputPair = m_settings->ReadIntegerForKey("StandaloneInPort", 0);
    m_outputPair = m_settings->ReadIntegerForKey("StandaloneOutPort", 0);
}

void CPAStandalone::StartAudioStream()
{
    if (m_devices.empty()) return;
}

void CPAStandalone::StopAudioStream()
{
    m_streamOpen = false;
}

void CPAStandalone::ShutdownAudio()
{
    StopAudioStream();
}

void CPAStandalone::InitMidi()
{
    m_midiInputs.clear();
    m_midiOutputs.clear();
    m_midiOutput = -1;
}

void CPAStandalone::ShutdownMidi() {}

void CPAStandalone::ReceiveMidiEvents(VstEvents*) noexcept {}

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
