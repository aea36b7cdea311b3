#include "AnalyticsHelper.h"

#include "Analytics.h"
#include "CStaticTimer.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Styles.h"
#include "VDate.h"
#include "VHostArchitecture.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>

using VFoundation::SString;

namespace {

constexpr const char* kApplicationName = "Torva2";

std::atomic<AnalyticsHelper::Clock> g_clock{nullptr};

double Now()
{
    const AnalyticsHelper::Clock clock = g_clock.load();
    return clock ? clock() : VCtrl::CStaticTimer::GetCurrentSystemTimeMs();
}

void Submit(const char* category, const char* label, int value)
{
    AnalyticsHelper::SubmitHit(SString(category), SString(label), value);
}

void SubmitBoolean(const char* category, const char* label, const char* key, bool defaultValue)
{
    Submit(category, label, Options::ReadBoolean(SString(key), defaultValue) ? 1 : 0);
}

void SubmitText(const char* category, const char* label, const char* key, const SString& defaultValue)
{
    const SString value = Options::ReadString(SString(key), defaultValue);
    Submit(category, (std::string(label) + ":" + value.StdString()).c_str(), -1);
}

const char* MIDINumberingName(int32_t numbering)
{
    switch (numbering)
    {
    case 0: return "normal";
    case 1: return "octMinus2";
    case 2: return "octMinus1";
    default: return "?";
    }
}

} // namespace

std::atomic<AnalyticsHelper*> AnalyticsHelper::ms_instance{nullptr};
std::atomic<int> AnalyticsHelper::ms_submitsInside{0};

AnalyticsHelper::AnalyticsHelper(const char* version, double startTime)
    : m_version(version ? version : ""), m_startTime(startTime)
{
}

void AnalyticsHelper::StartupAnalytics(const SString& version)
{
    if (ms_instance.load()) return;
    ms_instance.store(new AnalyticsHelper(version.CString(), Now()));
    VInternet::Analytics::StartThread();
    Submit("instance.create.session.start-time", VFoundation::VDate::NowAsString("%H:%M:%S").CString(), -1);
    LogUserPreferences();
    LogMachineInfo();
}

void AnalyticsHelper::ShutdownAnalytics()
{
    // Taken out first: a submit from another thread from now on drops its hit.
    const std::unique_ptr<AnalyticsHelper> instance(ms_instance.exchange(nullptr));
    if (!instance) return;
    auto send = [&instance](const char* category, const char* label) {
        VInternet::Analytics::SubmitHit(kApplicationName, instance->m_version.c_str(), category, label, -1);
    };
    send("instance.destroy.session.end-time", VFoundation::VDate::NowAsString("%H:%M:%S").CString());
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%d", static_cast<int>((Now() - instance->m_startTime) * 0.000001));
    send("instance.destroy.session.length-seconds", seconds);
    VInternet::Analytics::StopThread();
    // A submit that read the instance before the exchange is done with it
    // before it goes.
    while (ms_submitsInside.load() > 0) std::this_thread::yield();
}

void AnalyticsHelper::SubmitHit(const SString& category, const SString& label, int value)
{
    if (!ms_instance.load()) return;
    // Counted inside, so the instance outlives this use should the period end meanwhile.
    ms_submitsInside.fetch_add(1);
    if (const AnalyticsHelper* instance = ms_instance.load())
        VInternet::Analytics::SubmitHit(kApplicationName, instance->m_version.c_str(), category.CString(),
                                        label.CString(), value);
    ms_submitsInside.fetch_sub(1);
}

bool AnalyticsHelper::IsRunning()
{
    return ms_instance.load() != nullptr;
}

void AnalyticsHelper::LogUserPreferences()
{
    using namespace OptionKeys;
    const char* prefs = "instance.create.preferences";
    SubmitBoolean(prefs, "pattern-editor-right-click-opens-menu", kOptionKeyPatternEditorRightClickMenu, false);
    SubmitBoolean(prefs, "forced-layers-fall-through-if-none-found", kOptionKeyForcedLayersFallThrough, false);
    SubmitBoolean(prefs, "auto-assign-midi-ccs-to-graphs-for-export", kOptionKeyPatternAutoAssignMIDICC, true);
    SubmitBoolean(prefs, "quantize-loops-on-load", kOptionKeyAllocatorQuantizeREX, false);
    SubmitBoolean(prefs, "auxes-are-pre-fade-by-default", kOptionKeyAuxesArePreFade, false);
    SubmitBoolean(prefs, "reset-layer-settings-on-load", kOptionKeyAllocatorResetLayerOnLoad, false);
    SubmitBoolean(prefs, "send-active-sensing-messages", kOptionKeySendActiveSensing, false);
    SubmitBoolean(prefs, "restore-outputs-on-preset-load", kOptionKeyAllocatorRestoreOutputsOnLoad, true);
    SubmitBoolean(prefs, "respond-to-keyboard-controls", kOptionKeyRespondToKeyboard, true);
    SubmitBoolean(prefs, "respond-to-extended-keyboard-controls", kOptionKeyRespondToExtendedKeyboard, false);
    SubmitBoolean(prefs, "use-y-axis-pad-velocity-mode", kOptionKeyPadVelocityMode, false);
    SubmitBoolean(prefs, "use-audio-unit-host-timing-correction", kOptionKeySequencerRetardation, false);
    SubmitText(prefs, "metronome", kOptionKeyMetronomeSounds, SString("Default"));
    SubmitText(prefs, "pattern-shading-mode", kOptionKeyPatternEditorShadingMode, SString("Fixed"));
    SubmitText(prefs, "ui-style", kOptionKeyStyleSheetName, Styles::GetDefaultStyleSheetName());
    SubmitText(prefs, "modulator-remove-behaviour", kOptionKeyRemoveModulatorBehaviour, SString("Prompt"));
    Submit(prefs, "number-of-undo-stages", Options::ReadInteger(SString(kOptionKeyMaxUndoSteps), 20));
    Submit(prefs, "ui-scaling", Options::ReadInteger(SString(kOptionKeyEditorScaling), 100));
    char numbering[64];
    std::snprintf(numbering, sizeof numbering, "midi-numbering:%s",
                  MIDINumberingName(Options::ReadInteger(SString(kOptionKeyMIDINumbering), 1)));
    Submit(prefs, numbering, -1);

    const char* transport = "instance.create.transport-preferences";
    SubmitBoolean(transport, "follow-playback-cursor", kOptionKeyPatternEditorFollow, false);
    SubmitBoolean(transport, "pad-selection-follows-midi", kOptionKeyPadSelectionFollowsNotes, true);
    SubmitBoolean(transport, "engine-selection-follows-midi", kOptionKeyEngineSelectionFollowsNotes, false);
    SubmitBoolean(transport, "only-pre-roll-when-recording", kOptionKeyPrerollOnlyWhenRecording, true);
    SubmitBoolean(transport, "metronome-only-when-recording", kOptionKeyMetroOnWhenRecording, false);
    SubmitBoolean(transport, "wait-for-midi-input-when-recording", kOptionKeyRecordingWaitsForMIDI, false);
    SubmitText(transport, "pre-roll", kOptionKeyPrerollTime, SString("PrerollOff"));
}

void AnalyticsHelper::LogMachineInfo()
{
    using VFoundation::VHostArchitecture;
    using CPU = VHostArchitecture::VCPUInfo;
    const char* cpu = "hardware.cpu";
    // The host facts' sizes as signed 32-bit values, shifted as such.
    auto shifted = [](uint64_t bytes, int bits) { return static_cast<int32_t>(bytes) >> bits; };
    Submit(cpu, "cache-size-l1-kb", shifted(CPU::CacheSizeL1(), 10));
    Submit(cpu, "cache-size-l2-kb", shifted(CPU::CacheSizeL2(), 10));
    Submit(cpu, "cache-size-l3-kb", shifted(CPU::CacheSizeL3(), 10));
    Submit(cpu, "bus-freq-mhz", shifted(CPU::BusFrequency(), 20));
    Submit(cpu, "type", CPU::CPUType());
    Submit(cpu, "sub-type", CPU::CPUSubType());
    Submit(cpu, "has-fpu", CPU::HasFPU() ? 1 : 0);
    Submit(cpu, "has-mmx", CPU::HasMMX() ? 1 : 0);
    Submit(cpu, "has-sse", CPU::HasSSE() ? 1 : 0);
    Submit(cpu, "has-sse2", CPU::HasSSE2() ? 1 : 0);
    Submit(cpu, "has-sse3", CPU::HasSSE3() ? 1 : 0);
    Submit(cpu, "has-sse3-supp", CPU::HasSSE3_Supp() ? 1 : 0);
    Submit(cpu, "has-sse4-1", CPU::HasSSE4_1() ? 1 : 0);
    Submit(cpu, "has-see4-2", CPU::HasSSE4_2() ? 1 : 0);
    Submit(cpu, "has-aes", CPU::HasAES() ? 1 : 0);
    Submit(cpu, "has-avx", CPU::HasAVX() ? 1 : 0);
    Submit(cpu, "has-fma", CPU::HasFMA() ? 1 : 0);
    Submit(cpu, "has-hyper-threading", CPU::HasHyperThreading() ? 1 : 0);
    Submit(cpu, ("vendor:" + CPU::ToString(CPU::GetCPUVendor()).StdString()).c_str(), -1);
    Submit(cpu, "processor-count", VHostArchitecture::ProcessorCount());
    Submit(cpu, "processor-speed-mhz", static_cast<int>(VHostArchitecture::ProcessorSpeed()));
    Submit(cpu, ("processor-name:" + VHostArchitecture::ProcessorName().StdString()).c_str(), -1);
    Submit("hardware.physical-memory", "total-mb", static_cast<int>(VHostArchitecture::PhysicalMemoryTotal() >> 20));
}

void AnalyticsHelper::SetClock(Clock clock)
{
    g_clock.store(clock);
}
