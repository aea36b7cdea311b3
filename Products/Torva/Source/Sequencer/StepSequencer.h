#pragma once
// Steps every engine's current pattern. Stand-in: keeps its delegate and
// records the sub-blocks it is asked to play, with the song position and the
// floating-point state each one ran under.

#include "StandInCalls.h"

class Torva;

class StepSequencer
{
public:
    StepSequencer();
    ~StepSequencer();
    StepSequencer(const StepSequencer&) = delete;
    StepSequencer& operator=(const StepSequencer&) = delete;

    void SetTorva(Torva* torva) { m_torva = torva; }
    Torva* GetTorva() const { return m_torva; }

    // a = start, b = end, c = the sub-block position; kind = the rounding
    // mode with the control word's flush and denormal bits above bit 16.
    // Audio thread.
    void Process(double start, double length, unsigned startSample, unsigned endSample) noexcept;
    StandInCalls<1024>& Calls() noexcept { return m_calls; }

private:
    Torva* m_torva = nullptr;
    StandInCalls<1024> m_calls;
};
