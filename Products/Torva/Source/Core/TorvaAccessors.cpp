// The main object's small accessors: current objects, macros, levels and the
// output locations in use.
#include "Torva.h"

#include "AudioOutputs.h"
#include "Defines.h"
#include "Clipboard.h"
#include "Engine.h"
#include "EngineState.h"
#include "GlobalAux.h"
#include "Pad.h"

#include <set>

namespace {

// Parent counts as Master; the aux-bus locations (34 up) are skipped.
bool AddLocation(std::set<int32_t>& used, int32_t location)
{
    // The result tells the caller whether the location can be heard at an output of its own. False
    // means an aux bus, and nothing was stored.
    if (location >= AudioOutputs::kAux1) return false;
    used.insert(location == AudioOutputs::kParent ? static_cast<int32_t>(AudioOutputs::kMaster) : location);
    // True also for a location already in the set, so it does not mean a new entry.
    return true;
}

} // namespace

int Torva::GetCurrentPadOfCurrentEngineIndex() const noexcept
{
    const Engine* engine = GetEngine(GetCurrentEngineIndex());
    // With no engine the answer is 0, which is also the first pad's index: callers cannot tell the
    // two apart.
    return engine ? engine->GetEngineState().GetCurrentPad() : 0;
}

int Torva::GetCurrentLayerOfCurrentPadOfCurrentEngineIndex() const noexcept
{
    const Engine* engine = GetEngine(GetCurrentEngineIndex());
    // The current layer is kept per pad, so the engine's current pad is looked up first.
    return engine ? static_cast<int>(engine->GetEngineState().GetCurrentLayer(GetCurrentPadOfCurrentEngineIndex()))
                  : 0;
}

// The pointer leads into the engine's own state, so it must not be used after that engine is gone.
// Null when there is no engine at the index.
EngineState* Torva::GetEngineState(int index) const noexcept
{
    Engine* engine = GetEngine(index);
    return engine ? &engine->GetEngineState() : nullptr;
}

StepPattern* Torva::GetPattern(int engine, int pattern) const noexcept
{
    const Engine* owner = GetEngine(engine);
    // The range is checked while the index is still signed: cast first, -1 would become a huge
    // unsigned value.
    if (!owner || pattern < 0 || pattern >= static_cast<int>(Engine::kNumberOfPatterns)) return nullptr;
    return owner->GetPatternPtr(static_cast<unsigned>(pattern));
}

unsigned Torva::GetCurrentPatternForEngine(unsigned engine) const noexcept
{
    const Engine* owner = GetEngine(static_cast<int>(engine));
    return owner ? static_cast<unsigned>(owner->GetEngineState().GetCurrentPattern()) : 0u;
}

int Torva::GetCurrentPatternOfCurrentEngineIndex() const noexcept
{
    const Engine* engine = GetEngine(GetCurrentEngineIndex());
    return engine ? engine->GetEngineState().GetCurrentPattern() : 0;
}

float Torva::GetMacroValue(int macro) const noexcept
{
    return macro >= 0 && macro < kNumMacros ? m_macroValues[macro] : 0.0f;
}

void Torva::SetMacroName(int macro, const VFoundation::SString& name)
{
    if (macro >= 0 && macro < kNumMacros) m_macroNames[macro] = name;
}

// Peaks, not momentary levels: the audio block only raises them, reading does not reset them, and
// ClearAllMeters sets them to 0. The two loads are separate, so left and right may come from
// different blocks.
void Torva::GetMasterOutputLevels(float& left, float& right) const noexcept
{
    left = m_masterOutputLevels[0].load(std::memory_order_relaxed);
    right = m_masterOutputLevels[1].load(std::memory_order_relaxed);
}

// Held in the same way. A bypassed block returns before its input is measured, so it leaves these
// as they were.
void Torva::GetMasterInputLevels(float& left, float& right) const noexcept
{
    left = m_masterInputLevels[0].load(std::memory_order_relaxed);
    right = m_masterInputLevels[1].load(std::memory_order_relaxed);
}

// Lists each location once, in ascending order. An engine on Parent with a pad on Master gives a
// single Master entry.
void Torva::GetUsedAudioOutputs(std::vector<int32_t>& list) const
{
    list.clear();
    std::set<int32_t> used;
    // The result is ignored here: an aux-routed engine still has its pads looked at below.
    for (const auto& engine : m_engines)
        if (engine) AddLocation(used, engine->GetOutputLocation());
    for (const auto& aux : m_globalAux)
        if (aux) AddLocation(used, aux->GetOutputLocation());
    for (const auto& engine : m_engines)
    {
        if (!engine) continue;
        for (unsigned p = 0; p < Engine::kNumberOfPads; ++p)
        {
            const auto& pad = engine->GetPad(p);
            // The test itself records the pad's location.
            if (!pad || !AddLocation(used, pad->GetOutputLocation())) continue; // an aux-routed pad takes its layers
            for (unsigned l = 0; l < Pad::kNumberOfLayers; ++l)
            {
                const VFoundation::VObjectRef<Layer> layer = pad->GetLayer(l);
                // A layer without a valid waveform adds no location.
                if (layer && layer->IsWaveformValid()) AddLocation(used, layer->GetOutputLocation());
            }
        }
    }
    list.assign(used.begin(), used.end());
}

void Torva::ForceClearAllSamples()
{
    for (auto& engine : m_engines)
        if (engine) engine->ForceClearAllSamples();
    // The clipboard has sample memory of its own, which the pass over the engines does not reach.
    if (m_clipboard) m_clipboard->ClearSampleMemory();
}
