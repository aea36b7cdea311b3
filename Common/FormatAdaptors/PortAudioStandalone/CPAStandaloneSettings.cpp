// The shell's settings (its own preference domain, every write at once) and
// the usage hits of a start.
#include "CPAStandalone.h"

#include "Analytics.h"
#include "Application.h"
#include "CPluginWrapperLite.h"
#include "VRegistry.h"
#include "VWindow.h"

#include <cstdio>

using VFoundation::SString;

// Prefix for the clock source flag, kept apart from the enabled flag of the same input. InitMidi
// reads with it, while ChangeMidiInput and WriteRegistryOptions write with it, so they must agree
// on it.
const char* const CPAStandalone::ms_clockSourcePrefix = "StandaloneMIDIInputDevice_ClockSource_";

// The module name is part of the path, so products with different module names keep separate
// settings.
VFoundation::VString CPAStandalone::GetRegistryPath() const
{
    return VFoundation::VString(SString("com.Vendrasil.") + SString(Application::GetModuleName()) +
                                SString(".Standalone"));
}

// Writes the stored rate and block size with the current devices and port pairs. A missing device
// name is saved as a single blank instead of an empty string.
void CPAStandalone::WriteAudioOptions()
{
    if (!m_settings) return;
    VFoundation::VRegistry& settings = *m_settings;
    settings.WriteIntegerForKey("StandaloneSampleRate", m_storedSampleRate);
    settings.WriteIntegerForKey("StandaloneBlockSize", m_storedBlockSize);
    const std::string in = GetInputDeviceName(), out = GetOutputDeviceName();
    settings.WriteStringForKey("StandaloneInDevice", in.empty() ? " " : in);
    settings.WriteStringForKey("StandaloneOutDevice", out.empty() ? " " : out);
    settings.WriteIntegerForKey("StandaloneInPort", m_inputPair);
    settings.WriteIntegerForKey("StandaloneOutPort", m_outputPair);
}

// Saves the audio options, then the MIDI ones under the same keys and with the same words that
// InitMidi compares against. "True" and "Enabled" are matched exactly there, so another spelling
// would read back as off.
void CPAStandalone::WriteRegistryOptions()
{
    if (!m_settings) return;
    WriteAudioOptions();
    VFoundation::VRegistry& settings = *m_settings;
    settings.WriteStringForKey("StandaloneSyncToMIDIClock", GetSyncStatus() ? "True" : "False");
    // The blank only when the user chose none: an output absent this session
    // keeps its name for the next.
    settings.WriteStringForKey("StandaloneMIDIOutputDevice", m_midiOutputChoice.empty() ? " " : m_midiOutputChoice);
    for (const SMidiIn& input : m_midiIns)
    {
        settings.WriteStringForKey(SString("StandaloneMIDIInputDevice_") + SString(input.m_name),
                                   input.m_enabled ? "Enabled" : "Disabled");
        settings.WriteStringForKey(SString(ms_clockSourcePrefix) + SString(input.m_name),
                                   input.m_clockSource ? "Enabled" : "Disabled");
    }
}

// Needs both settings and a window, so it has to be called while the window still exists;
// otherwise the last saved position stays.
void CPAStandalone::WriteWindowPosition()
{
    if (!m_settings || !m_window) return;
    const VCtrl::TPoint<int> origin = m_window->GetOrigin();
    m_settings->WriteIntegerForKey("windowX", origin.x);
    m_settings->WriteIntegerForKey("windowY", origin.y);
}

// Adds the instrument's name and version to a hit, so without a wrapper nothing is sent. Callers
// with no figure to report pass -1 as the value, and "-" when there is no label either.
void CPAStandalone::SubmitUsageHit(const char* category, const char* label, int value)
{
    if (!m_wrapper) return;
    // Zeroed, with one byte beyond the longest name, so it reads as an empty string if nothing is
    // written to it.
    char name[kVstMaxEffectNameLen + 1] = {};
    m_wrapper->GetPluginName(name);
    char version[16];
    std::snprintf(version, sizeof version, "%d", m_wrapper->GetPluginVersion());
    VInternet::Analytics::SubmitHit(name, version, category, label, value);
}

// Reports the previous session's end, then the audio and MIDI devices, then the audio format. A
// cleanShutdown of 0 means that session did not end properly and adds the crash hit.
void CPAStandalone::SendAnalytics(int32_t cleanShutdown)
{
    if (!m_wrapper) return;
    const auto hit = [&](const char* category, const std::string& label, int value) {
        SubmitUsageHit(category, label.c_str(), value);
    };
    // The format must take exactly two strings. A device called Line gives "in.available:Line";
    // text beyond 511 characters is cut off, not written past the buffer.
    const auto labelled = [](const char* format, const char* a, const std::string& b) {
        char text[512];
        std::snprintf(text, sizeof text, format, a, b.c_str());
        return std::string(text);
    };

    VInternet::Analytics::StartThread();
    if (cleanShutdown == 0) hit("instance.crash.standalone", "-", -1);
    for (const std::string& device : GetInputDevices())
        hit("hardware.audio", labelled("%s.available:%s", "in", device), -1);
    hit("hardware.audio", labelled("%s.current:%s", "in", GetInputDeviceName()), -1);
    for (const std::string& device : GetOutputDevices())
        hit("hardware.audio", labelled("%s.available:%s", "out", device), -1);
    hit("hardware.audio", labelled("%s.current:%s", "out", GetOutputDeviceName()), -1);
    for (const SMidiIn& input : m_midiIns)
    {
        char text[512];
        std::snprintf(text, sizeof text, "%s.%s:%s", "in", input.m_enabled ? "enabled" : "disabled",
                      input.m_name.c_str());
        hit("hardware.midi", text, -1);
    }
    for (size_t i = 0; i < m_midiOutputs.size(); ++i)
    {
        char text[512];
        // Compares list positions, so the chosen output alone is marked enabled; with m_midiOutput
        // at -1 they are all reported as disabled.
        std::snprintf(text, sizeof text, "%s.%s:%s", "out", int(i) == m_midiOutput ? "enabled" : "disabled",
                      m_midiOutputs[i].m_name.c_str());
        hit("hardware.midi", text, -1);
    }
    // These two hits carry their figure in the value, where the hits above pass -1.
    hit("hardware.audio", "sample-rate", m_storedSampleRate);
    hit("hardware.audio", "buffer-size", m_storedBlockSize);
}
