#pragma once
// Steps every engine's current pattern. Stand-in: keeps its delegate only.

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

private:
    Torva* m_torva = nullptr;
};
