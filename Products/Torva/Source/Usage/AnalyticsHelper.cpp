/*
 * Sends usage hits under one application name while a reporting period is open, and turns a model
 * being saved into a series of such hits. StartupAnalytics publishes the helper that marks the
 * period, ShutdownAnalytics takes it away, and SubmitHit reaches it through an atomic pointer
 * guarded by a count of callers inside. The save reports go through ReportSave, which makes a
 * SaveStatistics, has a Fill method copy facts out of the model, and then lets SubmitStatistics
 * turn that copy into labels and values. The Fill methods nest from preset through engine and pad
 * to effect chain, and the Submit methods follow the same nesting.
 */
#include "AnalyticsHelper.h"

#include "Analytics.h"
#include "AudioFile.h"
#include "Binding.h"
#include "BindingMap.h"
#include "CStaticTimer.h"
#include "Effect.h"
#include "EffectChain.h"
#include "Engine.h"
#include "EngineState.h"
#include "Layer.h"
#include "Modulator.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "Scene.h"
#include "SceneManager.h"
#include "Step.h"
#include "StepPattern.h"
#include "Styles.h"
#include "Torva.h"
#include "Track.h"
#include "VDate.h"
#include "VHostArchitecture.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using VFoundation::SString;

namespace {

// Used by SubmitHit and by the closing hits of ShutdownAnalytics, so both are filed under the same
// application.
constexpr const char* kApplicationName = "Torva2";

// Null stands for the system clock. Atomic because SetClock may store while another thread reads
// in Now.
std::atomic<AnalyticsHelper::Clock> g_clock{nullptr};

double Now()
{
    // Loaded once, so the pointer tested is the pointer called even if SetClock stores null in
    // between.
    const AnalyticsHelper::Clock clock = g_clock.load();
    return clock ? clock() : VCtrl::CStaticTimer::GetCurrentSystemTimeMs();
}

void Submit(const char* category, const char* label, int value)
{
    // Goes through the public SubmitHit, so these hits too are dropped when no period runs.
    AnalyticsHelper::SubmitHit(SString(category), SString(label), value);
}

void SubmitBoolean(const char* category, const char* label, const char* key, bool defaultValue)
{
    // A switch travels in the hit's value as 1 or 0, unlike the texts of SubmitText, which go into
    // the label.
    Submit(category, label, Options::ReadBoolean(SString(key), defaultValue) ? 1 : 0);
}

void SubmitText(const char* category, const char* label, const char* key, const SString& defaultValue)
{
    const SString value = Options::ReadString(SString(key), defaultValue);
    // A hit's value is an int, so the text joins the label: "metronome" with "Default" becomes
    // "metronome:Default", and -1 says there is no value. The joined string is a temporary that
    // lives until Submit returns, so its c_str() holds for the call.
    Submit(category, (std::string(label) + ":" + value.StdString()).c_str(), -1);
}

// The option's numbers are not in order of octave: 1 is two octaves down and 2 is one. A number
// outside 0 to 2 is reported as "?" rather than failing.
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

// Non-null exactly while a period runs. It owns the helper from the release() in StartupAnalytics
// until the exchange in ShutdownAnalytics.
std::atomic<AnalyticsHelper*> AnalyticsHelper::ms_instance{nullptr};
// How many SubmitHit calls are between their increment and decrement; the helper may be deleted
// only once this is back to 0.
std::atomic<int> AnalyticsHelper::ms_submitsInside{0};

// A null version becomes an empty string, because building a std::string from null is undefined.
AnalyticsHelper::AnalyticsHelper(const char* version, double startTime)
    : m_version(version ? version : ""), m_startTime(startTime)
{
}

void AnalyticsHelper::StartupAnalytics(const SString& version)
{
    // Quick way out for a further instance. It decides nothing when two threads pass it together;
    // the compare-exchange below does.
    if (ms_instance.load()) return;
    // Instances made on several threads at once: the first to put its helper
    // in starts the session, the others drop theirs.
    auto made = std::make_unique<AnalyticsHelper>(version.CString(), Now());
    // The exchange needs a variable holding the expected null, and overwrites it with the present
    // pointer when it fails.
    AnalyticsHelper* none = nullptr;
    if (!ms_instance.compare_exchange_strong(none, made.get())) return;
    // Ownership passes to ms_instance only now. Released before the exchange had succeeded, the
    // helper of a losing thread would leak.
    made.release();
    // Only the thread that won the exchange gets here, so one period starts the sender once.
    VInternet::Analytics::StartThread();
    // The helper has to be published by this point, since this hit and the ones from the two Log
    // calls go through SubmitHit, which drops them while the pointer is null.
    Submit("instance.create.session.start-time", VFoundation::VDate::NowAsString("%H:%M:%S").CString(), -1);
    LogUserPreferences();
    LogMachineInfo();
}

void AnalyticsHelper::ShutdownAnalytics()
{
    // Taken out first: a submit from another thread from now on drops its hit.
    const std::unique_ptr<AnalyticsHelper> instance(ms_instance.exchange(nullptr));
    // Either no period runs or another caller's exchange took the helper first; the exchange hands
    // it to one caller only, so the closing hits are not sent twice.
    if (!instance) return;
    // SubmitHit would drop these hits, as the pointer is already null, so they go straight to the
    // sender with the version of the helper held here.
    auto send = [&instance](const char* category, const char* label) {
        VInternet::Analytics::SubmitHit(kApplicationName, instance->m_version.c_str(), category, label, -1);
    };
    send("instance.destroy.session.end-time", VFoundation::VDate::NowAsString("%H:%M:%S").CString());
    char seconds[32];
    // The clock counts microseconds: a difference of 90,500,000 gives 90.5, which the cast cuts to
    // "90".
    std::snprintf(seconds, sizeof seconds, "%d", static_cast<int>((Now() - instance->m_startTime) * 0.000001));
    send("instance.destroy.session.length-seconds", seconds);
    // Comes after the two closing hits, so that they are queued before the sender stops.
    VInternet::Analytics::StopThread();
    // A submit that read the instance before the exchange is done with it
    // before it goes.
    while (ms_submitsInside.load() > 0) std::this_thread::yield();
}

void AnalyticsHelper::SubmitHit(const SString& category, const SString& label, int value)
{
    SubmitHit(category.CString(), label.CString(), value);
}

void AnalyticsHelper::SubmitHit(const char* category, const char* label, int value)
{
    // Spares the shared counter when no period runs. This load protects nothing; the one made
    // under the count does.
    if (!ms_instance.load()) return;
    // Counted inside, so the instance outlives this use should the period end meanwhile.
    ms_submitsInside.fetch_add(1);
    // Loaded again after the increment. ShutdownAnalytics clears the pointer first and reads the
    // count afterwards, so either this load sees null or the shutdown sees the raised count and
    // waits. That holds only with the sequentially consistent order these atomics use by default;
    // a weaker one would let both miss each other.
    if (const AnalyticsHelper* instance = ms_instance.load())
        VInternet::Analytics::SubmitHit(kApplicationName, instance->m_version.c_str(), category, label, value);
    // A return added between the increment and this line would leave ShutdownAnalytics waiting for
    // ever.
    ms_submitsInside.fetch_sub(1);
}

bool AnalyticsHelper::IsRunning()
{
    // A snapshot: the period may end right after. Enough for skipping work, while SubmitHit makes
    // its own check before using the helper.
    return ms_instance.load() != nullptr;
}

// Reads the options as they stand at the call, one hit for each, in two categories. Nothing here
// follows later changes, so the report shows the state at the start of the period.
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
    // Numbers fit the hit's value, so the label stays a plain name here.
    Submit(prefs, "number-of-undo-stages", Options::ReadInteger(SString(kOptionKeyMaxUndoSteps), 20));
    Submit(prefs, "ui-scaling", Options::ReadInteger(SString(kOptionKeyEditorScaling), 100));
    char numbering[64];
    // The longest result, "midi-numbering:octMinus2", has 24 characters, so 64 leave ample room;
    // the fallback 1 given here is the one named "octMinus2".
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
    // The shift by 10 bits turns bytes into the kilobytes of the label: 32768 gives 32.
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
    // Shifted first and narrowed afterwards: 17179869184 bytes give 16384. Cast to int before the
    // shift, such a total would lose its high bits.
    Submit("hardware.physical-memory", "total-mb", static_cast<int>(VHostArchitecture::PhysicalMemoryTotal() >> 20));
}

// Best set before StartupAnalytics: the start time is read from the clock in force then, and a
// change during the period would make the length a difference between two clocks.
void AnalyticsHelper::SetClock(Clock clock)
{
    g_clock.store(clock);
}

// --- statistics of saved content

namespace {

// Stands for "no number" where 0 is a real index, as in an unused effect slot, an unused modulator
// slot or statistics sent without an engine.
constexpr int kNoNumber = -1;
constexpr int kSlots = EffectChain::kNumberOfEffectSlots;
// The model's sizes are cast to int so that the loops below can count in int without mixing signed
// and unsigned.
constexpr int kLayers = static_cast<int>(Pad::kNumberOfLayers);
constexpr int kPads = static_cast<int>(Engine::kNumberOfPads);
constexpr int kPatterns = static_cast<int>(Engine::kNumberOfPatterns);
constexpr int kTracks = static_cast<int>(StepPattern::kMaxTracks);
constexpr int kEngines = Torva::kNumEngines;
constexpr int kModulatorSlots = Torva::kNumModulators;

// Labels are cut at this length; every text in them is far shorter.
using Label = char[512];

// What one save holds, filled from the model and then sent. Lives for one
// call only; the preset's eight engines make it large, so it lives on the heap.
class SaveStatistics
{
public:
    // Picks the category of the hits and the member that SubmitStatistics sends, so the Fill
    // method paired with a kind in ReportSave must write that same member.
    enum class Kind
    {
        kPreset,
        kEngine,
        kKit,
        kPad,
        kPattern,
        kPatternBank,
        kMappings,
    };

    struct EffectChainInfo
    {
        int effectsUsed = 0;
        // Holds s for a used slot s and kNoNumber otherwise, so it doubles as the used flag. The
        // list must have as many entries as there are slots: entries left out would start at 0 and
        // pass for used.
        int slotNumber[kSlots] = {kNoNumber, kNoNumber, kNoNumber, kNoNumber, kNoNumber, kNoNumber};
        // The catalogue's static names: nothing to copy.
        const char* typeName[kSlots] = {};
    };
    struct PadInfo
    {
        // Set by FillKitInfo, since FillPadInfo is not told the pad's place in the kit.
        int padNumber = kNoNumber;
        int layersUsed = 0;
        int layerEffectsUsed = 0;
        std::string sampleFileName[kLayers]; // empty: no sample
        EffectChainInfo layerChain[kLayers];
        // The pad's own chain, counted apart: its effects are not part of layerEffectsUsed.
        EffectChainInfo padChain;
    };
    struct KitInfo
    {
        int padsUsed = 0;
        int layersUsed = 0;
        PadInfo pads[kPads];
    };
    struct PatternInfo
    {
        int patternNumber = kNoNumber;
        int stepsUsed = 0;
        // Stays 0 for an empty pattern, because FillPatternInfo returns before reading the length.
        int lengthInSteps = 0;
    };
    struct PatternBankInfo
    {
        int patternsUsed = 0;
        int patternStepsUsed = 0;
        PatternInfo patterns[kPatterns];
    };
    struct EngineInfo
    {
        int engineNumber = kNoNumber;
        // The engine's pattern power switch, not a sign that the kit holds samples; enginesUsed
        // counts by it.
        bool enabled = false;
        int layerEffectsUsed = 0;
        int padEffectsUsed = 0;
        KitInfo kit;
        PatternBankInfo bank;
        EffectChainInfo engineChain;
    };
    struct ModulatorSlotInfo
    {
        int slotNumber = kNoNumber;
        std::string name;
    };
    struct Mapping
    {
        int channel = 0; // 1 .. 16
        int controller = 0;
        std::string targetPath;
        std::string targetName;
        std::string typeName;
    };
    struct MappingMapInfo
    {
        std::vector<Mapping> mappings;
    };
    struct PresetInfo
    {
        float tempo = 0.0f;
        int enginesUsed = 0;
        int padsUsed = 0;
        int layersUsed = 0;
        int layerEffectsUsed = 0;
        int padEffectsUsed = 0;
        int engineEffectsUsed = 0;
        int totalEffectsUsed = 0;
        int uniqueSamplesUsed = 0;
        int scenesUsed = 0;
        EngineInfo engines[kEngines];
        ModulatorSlotInfo modulators[kModulatorSlots];
        MappingMapInfo mappings;
    };

    explicit SaveStatistics(Kind kind) : m_kind(kind) {}

    // The Fill methods expect a freshly made info: they raise counters and append to lists without
    // resetting them, so filling the same object twice would count its content twice.
    static void FillEffectChainInfo(const EffectChain& chain, EffectChainInfo& info);
    static void FillPadInfo(const Pad* pad, PadInfo& info);
    static void FillKitInfo(const Engine& engine, KitInfo& info);
    static void FillPatternInfo(const StepPattern* pattern, PatternInfo& info);
    static void FillPatternBankInfo(const Engine& engine, PatternBankInfo& info);
    static void FillEngineInfo(const Engine& engine, EngineInfo& info);
    static void FillMappingsInfo(const BindingMap& map, MappingMapInfo& info);
    void FillPresetInfo(const Torva& torva);

    void SubmitStatistics() const;

    Kind m_kind;
    // One report fills just one of these members; the rest keep their defaults and are not sent.
    PresetInfo m_preset;
    EngineInfo m_engine;
    KitInfo m_kit;
    PadInfo m_pad;
    PatternInfo m_pattern;
    PatternBankInfo m_patternBank;
    MappingMapInfo m_mappings;

private:
    const char* Category() const;
    // Each hit checks the period again inside SubmitHit, so if it ends halfway through a report,
    // the remaining hits are dropped.
    void Send(const char* label, int value) const { AnalyticsHelper::SubmitHit(Category(), label, value); }
    void SendPresetStatistics() const;
    void SubmitEngineStatistics(const EngineInfo& engine) const;
    void SubmitPadStatistics(const PadInfo& pad, int engine) const;
    void SubmitPatternStatistics(const PatternInfo& pattern, int engine) const;
    void SubmitPatternBankStatistics(const PatternBankInfo& bank, int engine) const;
    void SubmitMappingStatistics(const MappingMapInfo& mappings) const;
    void SubmitEffectChainStatistics(const EffectChainInfo& chain, int engine, int pad, int layer) const;
};

// The attribute has the compiler check the arguments against the format. Label is taken by
// reference to keep the array type: as a plain pointer, sizeof would give the pointer's size
// instead of 512.
__attribute__((format(printf, 2, 3))) void Format(Label& label, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    // Writes at most 511 characters and a terminating zero, so a longer text is cut but still ends
    // properly.
    std::vsnprintf(label, sizeof label, format, arguments);
    va_end(arguments);
}

void SaveStatistics::FillEffectChainInfo(const EffectChain& chain, EffectChainInfo& info)
{
    for (int s = 0; s < kSlots; ++s)
    {
        const Effect* effect = chain.GetEffect(s);
        if (!effect) continue;
        const char* name = Effect::EffectTypeToString(effect->GetEffectType());
        // "No Effect" is a name too: a slot holding type 0 counts.
        if (!name || !*name) continue;
        // Slots keep their position, so gaps remain: effects in slots 0 and 2 alone give 0, -1, 2
        // at the front and an effectsUsed of 2.
        info.slotNumber[s] = s;
        info.typeName[s] = name;
        ++info.effectsUsed;
    }
}

void SaveStatistics::FillPadInfo(const Pad* pad, PadInfo& info)
{
    // Leaves info at its defaults, so a missing pad counts as one with 0 layers. For a pad that
    // reports itself empty, not even the effect chains are looked at.
    if (!pad || pad->IsPadEmpty()) return;
    for (int i = 0; i < kLayers; ++i)
    {
        const Layer* layer = pad->GetLayerPtr(static_cast<unsigned>(i));
        if (!layer) continue;
        // The whole path is kept, as FillPresetInfo tells samples apart by it. An empty path
        // counts as no sample.
        if (const AudioFile* file = layer->GetAudioFilePtr()) info.sampleFileName[i] = file->GetPath().StdString();
        FillEffectChainInfo(layer->GetEffectChain(), info.layerChain[i]);
        // A chain without a sample still counts among the layer effects.
        if (!info.sampleFileName[i].empty()) ++info.layersUsed;
        info.layerEffectsUsed += info.layerChain[i].effectsUsed;
    }
    FillEffectChainInfo(pad->GetEffectChain(), info.padChain);
}

void SaveStatistics::FillKitInfo(const Engine& engine, KitInfo& info)
{
    for (int i = 0; i < kPads; ++i)
    {
        PadInfo& pad = info.pads[i];
        FillPadInfo(engine.GetPadPtr(static_cast<unsigned>(i)), pad);
        // Set here for unused pads too, for which FillPadInfo returns early.
        pad.padNumber = i;
        // Only layers with a sample make a pad used; one that holds nothing but effects adds to
        // the effect counts and not to this one.
        if (pad.layersUsed > 0) ++info.padsUsed;
        info.layersUsed += pad.layersUsed;
    }
}

void SaveStatistics::FillPatternInfo(const StepPattern* pattern, PatternInfo& info)
{
    if (!pattern || pattern->IsEmpty(false)) return;
    info.lengthInSteps = static_cast<int>(pattern->GetNumberOfSteps());
    for (int t = 0; t < kTracks; ++t)
    {
        const Track* track = pattern->GetTrackPtr(static_cast<unsigned>(t));
        if (!track) continue;
        const int steps = static_cast<int>(track->GetNumberOfAllocatedSteps());
        // The bound is what the track has allocated, not the pattern's length, and the count runs
        // over the tracks together. It can therefore exceed lengthInSteps: three tracks with 8
        // steps on in a 16-step pattern give 24.
        for (int s = 0; s < steps; ++s)
            if (const Step* step = track->GetStep(s); step && step->IsStepOn()) ++info.stepsUsed;
    }
}

void SaveStatistics::FillPatternBankInfo(const Engine& engine, PatternBankInfo& info)
{
    for (int i = 0; i < kPatterns; ++i)
    {
        PatternInfo& pattern = info.patterns[i];
        FillPatternInfo(engine.GetPatternPtr(static_cast<unsigned>(i)), pattern);
        pattern.patternNumber = i;
        // A pattern with no step switched on is not used, even if IsEmpty did not call it empty.
        if (pattern.stepsUsed > 0) ++info.patternsUsed;
        info.patternStepsUsed += pattern.stepsUsed;
    }
}

void SaveStatistics::FillEngineInfo(const Engine& engine, EngineInfo& info)
{
    // The index the engine gives for itself, which serves when it is saved alone; FillPresetInfo
    // replaces it with its own loop index.
    info.engineNumber = static_cast<int>(engine.GetIndex());
    info.enabled = engine.GetEngineState().IsPatternPowerOn();
    FillKitInfo(engine, info.kit);
    FillPatternBankInfo(engine, info.bank);
    FillEffectChainInfo(engine.GetEffectChain(), info.engineChain);
    // Has to follow FillKitInfo, which fills these pads. The effects are summed here because
    // KitInfo has counters for pads and layers only.
    for (const PadInfo& pad : info.kit.pads)
    {
        info.layerEffectsUsed += pad.layerEffectsUsed;
        info.padEffectsUsed += pad.padChain.effectsUsed;
    }
}

void SaveStatistics::FillMappingsInfo(const BindingMap& map, MappingMapInfo& info)
{
    // The order of the loops is the order of the report: by channel, then by controller, then as
    // the map lists the bindings.
    for (int c = 0; c < static_cast<int>(BindingMap::kNumChannels); ++c)
        for (int n = 0; n < static_cast<int>(BindingMap::kNumControllers); ++n)
            for (const BindingMap::BindingRef& binding : map.GetAllCCBindingsFor(c, n))
            {
                if (!binding) continue;
                // Channels count from 0 in the map and from 1 in the report, so c = 9 is sent as
                // 10. The texts become strings of the Mapping's own, so nothing points into the
                // binding afterwards.
                info.mappings.push_back({c + 1, n, binding->GetPath().CString(), binding->GetName().CString(),
                                         Binding::ToString(binding->GetBindingType()).StdString()});
            }
}

void SaveStatistics::FillPresetInfo(const Torva& torva)
{
    PresetInfo& preset = m_preset;
    preset.tempo = static_cast<float>(torva.GetTempo());
    // Pointers into the strings of preset.engines, which do not move during this call, so sorting
    // copies no paths.
    std::vector<const std::string*> names;
    // The most names one engine can yield. clear() keeps the capacity, so one allocation serves
    // the whole loop.
    names.reserve(static_cast<size_t>(kPads * kLayers));
    for (int i = 0; i < kEngines; ++i)
    {
        EngineInfo& engine = preset.engines[i];
        if (const Engine* model = torva.GetEngine(i)) FillEngineInfo(*model, engine);
        // Set even when the engine is missing, so its labels carry the right number and not -1.
        engine.engineNumber = i;
        if (engine.enabled) ++preset.enginesUsed;
        preset.padsUsed += engine.kit.padsUsed;
        preset.layersUsed += engine.kit.layersUsed;
        preset.layerEffectsUsed += engine.layerEffectsUsed;
        preset.padEffectsUsed += engine.padEffectsUsed;
        preset.engineEffectsUsed += engine.engineChain.effectsUsed;
        // Distinct within the engine only: a sample shared by two engines counts twice.
        names.clear();
        for (const PadInfo& pad : engine.kit.pads)
            for (const std::string& name : pad.sampleFileName)
                if (!name.empty()) names.push_back(&name);
        // unique drops only neighbours that are equal, hence the sort first. Both compare the
        // strings and not the pointers: paths a, b, a are sorted to a, a, b and cut to a, b, which
        // adds 2.
        std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
        names.erase(std::unique(names.begin(), names.end(),
                                [](const std::string* a, const std::string* b) { return *a == *b; }),
                    names.end());
        preset.uniqueSamplesUsed += static_cast<int>(names.size());
    }
    // The three sums are complete only after the loop over the engines.
    preset.totalEffectsUsed = preset.layerEffectsUsed + preset.padEffectsUsed + preset.engineEffectsUsed;
    if (const SceneManager* scenes = torva.GetSceneEditorDelegate())
        for (unsigned i = 0; i < SceneManager::kNumScenes; ++i)
            if (scenes->GetScene(i).IsUsed()) ++preset.scenesUsed;
    for (int b = 0; b < kModulatorSlots; ++b)
    {
        const Modulator* modulator = torva.GetModulator(b).get();
        // A slot of no type is left out of the file, and so out of the report.
        if (!modulator || modulator->GetModulationType() == Modulator::kTypeNone) continue;
        // A used slot is stored at its own index; SendPresetStatistics skips the entries still
        // holding kNoNumber.
        preset.modulators[b].slotNumber = b;
        preset.modulators[b].name =
            Modulator::GetLongNameForModulator(modulator->GetModulationType(), false).StdString();
    }
    if (const BindingMap* map = torva.GetBindingMap()) FillMappingsInfo(*map, preset.mappings);
}

const char* SaveStatistics::Category() const
{
    // There is no default label, so the compiler can warn when a new Kind has no category; the
    // return at the end covers a value outside the enumerators.
    switch (m_kind)
    {
    case Kind::kPreset: return "data.save-preset-detailed";
    case Kind::kEngine: return "data.save-engine-detailed";
    case Kind::kKit: return "data.save-kit-detailed";
    case Kind::kPad: return "data.save-pad-detailed";
    case Kind::kPattern: return "data.save-pattern-detailed";
    case Kind::kPatternBank: return "data.save-pattern-bank-detailed";
    case Kind::kMappings: return "data.save-mappings-detailed";
    }
    return "";
}

void SaveStatistics::SubmitStatistics() const
{
    switch (m_kind)
    {
    case Kind::kPreset: SendPresetStatistics(); return;
    case Kind::kEngine: SubmitEngineStatistics(m_engine); return;
    case Kind::kKit:
        // The kit's own totals are not sent on this path, only the figures of each pad in order.
        for (const PadInfo& pad : m_kit.pads) SubmitPadStatistics(pad, kNoNumber);
        return;
    case Kind::kPad: SubmitPadStatistics(m_pad, kNoNumber); return;
    case Kind::kPattern: SubmitPatternStatistics(m_pattern, kNoNumber); return;
    case Kind::kPatternBank: SubmitPatternBankStatistics(m_patternBank, kNoNumber); return;
    case Kind::kMappings: SubmitMappingStatistics(m_mappings); return;
    }
}

void SaveStatistics::SendPresetStatistics() const
{
    const PresetInfo& preset = m_preset;
    // The value is an int, so the tempo goes out in hundredths: 120.5 becomes 12050.
    Send("tempo", static_cast<int>(preset.tempo * 100.0f));
    // The totals from here on cover every engine, although details are sent for two of them.
    Send("num-engines-used", preset.enginesUsed);
    Send("num-pads-used", preset.padsUsed);
    Send("num-layers-used", preset.layersUsed);
    Send("num-layer-effects-used", preset.layerEffectsUsed);
    Send("num-pad-effects-used", preset.padEffectsUsed);
    Send("num-engine-effects-used", preset.engineEffectsUsed);
    Send("num-total-effects-used", preset.totalEffectsUsed);
    Send("num-unique-samples-used", preset.uniqueSamplesUsed);
    Send("num-scenes-used", preset.scenesUsed);
    // Only the first two engines: the report of all eight would not fit the queue.
    SubmitEngineStatistics(preset.engines[0]);
    SubmitEngineStatistics(preset.engines[1]);
    Label label;
    for (const ModulatorSlotInfo& slot : preset.modulators)
    {
        if (slot.slotNumber == kNoNumber) continue;
        Format(label, "quellix.slot%d:%s", slot.slotNumber, slot.name.c_str());
        Send(label, -1);
    }
    // Sent last, so with a queue that fills up during the report the mappings are more likely to
    // be lost than the totals at the top.
    SubmitMappingStatistics(preset.mappings);
}

void SaveStatistics::SubmitEngineStatistics(const EngineInfo& engine) const
{
    const int e = engine.engineNumber;
    Label prefix;
    Format(prefix, "engine%d.", e);
    Label label;
    // Joins prefix and name, so engine 0 sends "engine0.enabled". It writes to label and only
    // reads prefix; the two must stay separate buffers, as vsnprintf may not read from the one it
    // writes.
    auto send = [&](const char* name, int value) {
        Format(label, "%s%s", prefix, name);
        Send(label, value);
    };
    send("enabled", engine.enabled ? 1 : 0);
    send("num-pads-used", engine.kit.padsUsed);
    send("num-layers-used", engine.kit.layersUsed);
    send("num-layer-effects-used", engine.layerEffectsUsed);
    send("num-pad-effects-used", engine.padEffectsUsed);
    send("num-patterns-used", engine.bank.patternsUsed);
    send("num-pattern-steps-used", engine.bank.patternStepsUsed);
    for (const PadInfo& pad : engine.kit.pads) SubmitPadStatistics(pad, e);
    SubmitPatternBankStatistics(engine.bank, e);
    SubmitEffectChainStatistics(engine.engineChain, e, kNoNumber, kNoNumber);
}

void SaveStatistics::SubmitPadStatistics(const PadInfo& pad, int engine) const
{
    // Within an engine only used pads speak; alone or in a kit every pad does.
    if (engine >= 0 && pad.layersUsed < 1) return;
    // Stays empty without an engine: a pad then sends "enabled", where pad 5 of engine 0 sends
    // "engine0.pad5.enabled".
    Label prefix = "";
    if (engine >= 0) Format(prefix, "engine%d.pad%d.", engine, pad.padNumber);
    Label label;
    Format(label, "%senabled", prefix);
    Send(label, pad.layersUsed > 0 ? 1 : 0);
    Format(label, "%snum-layers-used", prefix);
    Send(label, pad.layersUsed);
    Format(label, "%snum-layer-effects-used", prefix);
    Send(label, pad.layerEffectsUsed);
    SubmitEffectChainStatistics(pad.padChain, engine, pad.padNumber, kNoNumber);
    // Goes over each layer, with or without a sample, to match layerEffectsUsed; a chain without
    // effects sends nothing.
    for (int l = 0; l < kLayers; ++l) SubmitEffectChainStatistics(pad.layerChain[l], engine, pad.padNumber, l);
}

void SaveStatistics::SubmitPatternStatistics(const PatternInfo& pattern, int engine) const
{
    Label prefix = "";
    // Pattern 3 of engine 1 sends "engine1.pattern3.num-steps-used", a pattern saved alone just
    // "num-steps-used".
    if (engine >= 0) Format(prefix, "engine%d.pattern%d.", engine, pattern.patternNumber);
    Label label;
    Format(label, "%snum-steps-used", prefix);
    Send(label, pattern.stepsUsed);
    Format(label, "%slength-in-steps", prefix);
    Send(label, pattern.lengthInSteps);
}

void SaveStatistics::SubmitPatternBankStatistics(const PatternBankInfo& bank, int engine) const
{
    Label prefix = "";
    if (engine >= 0) Format(prefix, "engine%d.", engine);
    Label label;
    Format(label, "%snum-patterns-used", prefix);
    Send(label, bank.patternsUsed);
    Format(label, "%snum-pattern-steps-used", prefix);
    Send(label, bank.patternStepsUsed);
    // The same test by which FillPatternBankInfo counts, so the number of patterns detailed here
    // equals patternsUsed.
    for (const PatternInfo& pattern : bank.patterns)
        if (pattern.stepsUsed > 0) SubmitPatternStatistics(pattern, engine);
}

void SaveStatistics::SubmitMappingStatistics(const MappingMapInfo& mappings) const
{
    Label label;
    // Five hits for each mapping, tied together by their order alone: none of them carries a
    // number for the mapping, so the sequence from channel to type must be kept.
    for (const Mapping& mapping : mappings.mappings)
    {
        Send("mapping.midi-channel", mapping.channel);
        Send("mapping.cc-index", mapping.controller);
        Format(label, "mapping.target-path:%s", mapping.targetPath.c_str());
        Send(label, -1);
        Format(label, "mapping.target-name:%s", mapping.targetName.c_str());
        Send(label, -1);
        Format(label, "mapping.type:%s", mapping.typeName.c_str());
        Send(label, -1);
    }
}

void SaveStatistics::SubmitEffectChainStatistics(const EffectChainInfo& chain, int engine, int pad, int layer) const
{
    Label name;
    // The layer is tested first because a layer's chain comes with a pad number too. Engine 0, pad
    // 5, layer 1 gives "engine0.pad5.layer1.effects"; the chain of the pad itself, with layer -1,
    // gives "engine0.pad5.effects".
    if (layer >= 0 && engine < 0)
        Format(name, "pad%d.layer%d.effects", pad, layer);
    else if (layer >= 0)
        Format(name, "engine%d.pad%d.layer%d.effects", engine, pad, layer);
    else if (pad < 0)
        Format(name, "engine%d.effects", engine);
    else if (engine < 0)
        Format(name, "pad%d.effects", pad);
    else
        Format(name, "engine%d.pad%d.effects", engine, pad);
    Label label;
    for (int s = 0; s < kSlots; ++s)
    {
        // Also guards the %s below, as typeName is null for an unused slot.
        if (chain.slotNumber[s] == kNoNumber) continue;
        Format(label, "%s.slot%u:%s", name, static_cast<unsigned>(s), chain.typeName[s]);
        Send(label, -1);
    }
}

// Built and sent only while a period runs: a save outside one pays nothing.
template <class Fill>
void ReportSave(SaveStatistics::Kind kind, Fill fill)
{
    // Only saves work: should the period end after this check, the statistics are still built and
    // SubmitHit drops the hits.
    if (!AnalyticsHelper::IsRunning()) return;
    const auto statistics = std::make_unique<SaveStatistics>(kind);
    fill(*statistics);
    statistics->SubmitStatistics();
}

} // namespace

void AnalyticsHelper::LogPresetInfo(const Torva& torva)
{
    // Capturing by reference is enough, since ReportSave calls the lambda before it returns and
    // does not keep it.
    ReportSave(SaveStatistics::Kind::kPreset, [&](SaveStatistics& s) { s.FillPresetInfo(torva); });
}

void AnalyticsHelper::LogEngineInfo(const VFoundation::VObjectRef<Engine>& engine)
{
    ReportSave(SaveStatistics::Kind::kEngine, [&](SaveStatistics& s) {
        // A null engine leaves the statistics at their defaults, and those are still sent.
        if (engine) SaveStatistics::FillEngineInfo(*engine, s.m_engine);
    });
}

void AnalyticsHelper::LogKitInfo(const VFoundation::VObjectRef<Engine>& engine)
{
    ReportSave(SaveStatistics::Kind::kKit, [&](SaveStatistics& s) {
        // With a null engine each pad is reported as not enabled, with 0 layers.
        if (engine) SaveStatistics::FillKitInfo(*engine, s.m_kit);
    });
}

void AnalyticsHelper::LogPadInfo(const VFoundation::VObjectRef<Pad>& pad)
{
    // No test for null is needed here, because FillPadInfo takes a plain pointer and returns at
    // once when it is null.
    ReportSave(SaveStatistics::Kind::kPad, [&](SaveStatistics& s) { SaveStatistics::FillPadInfo(pad.get(), s.m_pad); });
}

void AnalyticsHelper::LogPatternInfo(const VFoundation::VObjectRef<StepPattern>& pattern)
{
    // FillPatternInfo accepts null as well; the report then gives 0 steps used and a length of 0.
    ReportSave(SaveStatistics::Kind::kPattern,
           [&](SaveStatistics& s) { SaveStatistics::FillPatternInfo(pattern.get(), s.m_pattern); });
}

void AnalyticsHelper::LogPatternBankInfo(const VFoundation::VObjectRef<Engine>& engine)
{
    ReportSave(SaveStatistics::Kind::kPatternBank, [&](SaveStatistics& s) {
        // For a null engine the two bank totals go out as 0, with no pattern after them.
        if (engine) SaveStatistics::FillPatternBankInfo(*engine, s.m_patternBank);
    });
}

void AnalyticsHelper::LogMappingsInfo(const BindingMap& map)
{
    // A map without controller bindings sends no hit, as the mapping report has no totals.
    ReportSave(SaveStatistics::Kind::kMappings,
           [&](SaveStatistics& s) { SaveStatistics::FillMappingsInfo(map, s.m_mappings); });
}
