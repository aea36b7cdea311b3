// The main object's answers to the voices that are not built yet: the
// master pitch (the master channel holds none yet) and the voice manager's
// start count. The model look-ups are the real ones.

#include "Engine.h"
#include "EngineState.h"
#include "Pad.h"
#include "StepPattern.h"
#include "Torva.h"

Engine* Torva::GetEnginePtr(int engine) const noexcept
{
    return engine >= 0 && engine < kNumEngines ? GetEngine(engine) : nullptr;
}

EngineState* Torva::GetEngineStatePtr(int engine) const noexcept
{
    Engine* owner = GetEnginePtr(engine);
    return owner ? &owner->GetEngineState() : nullptr;
}

Pad* Torva::GetPadPtr(int engine, int pad) const noexcept
{
    Engine* owner = GetEnginePtr(engine);
    if (!owner || pad < 0 || pad >= static_cast<int>(Engine::kNumberOfPads)) return nullptr;
    return owner->GetPadPtr(static_cast<unsigned>(pad));
}

StepPattern* Torva::GetPatternPtr(int engine, int pattern) const noexcept
{
    return GetEnginePtr(engine) ? GetPattern(engine, pattern) : nullptr;
}

Track* Torva::GetTrackPtr(int engine, int pattern, int pad) const noexcept
{
    StepPattern* owner = GetPatternPtr(engine, pattern);
    if (!owner || pad < 0 || pad >= static_cast<int>(Engine::kNumberOfPads)) return nullptr;
    return owner->GetTrackPtr(static_cast<unsigned>(pad));
}

double Torva::GetTempo() const noexcept
{
    return m_timeInfo.GetTempo();
}

float Torva::GetMasterPitch() const noexcept
{
    return 0.5f;
}

bool Torva::IsEngineTheCurrentEngine(int engine) const noexcept
{
    return engine == GetCurrentEngineIndex();
}

bool Torva::IsPadTheCurrentPadOfTheCurrentEngine(int pad, int engine) const noexcept
{
    return IsEngineTheCurrentEngine(engine) && pad == GetCurrentPadOfCurrentEngineIndex();
}

void Torva::VoiceDidStart(TorvaVoice*) noexcept {}
