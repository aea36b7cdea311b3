/*
 * Fills its output with one constant value and keeps the settings and transport counts that
 * callers read back. The trigger and parameter accessors check their indices before touching the
 * fixed-size arrays: a write outside them is dropped, and a read gives false or 0.
 */
#include "Modulator.h"

V_IMPLEMENT_CLASS(Modulator, VFoundation::VObject)

Modulator::Modulator() : VObject(TheClass()) {}

Modulator::~Modulator() = default;

void Modulator::Process(float* out, int n, float, IQuellixHost*, float) noexcept
{
    for (int i = 0; i < n; ++i) out[i] = m_output;
}

void Modulator::TransportStarted(float position, float, IQuellixHost*) noexcept
{
    ++m_starts;
    m_lastStartPosition = position;
}

void Modulator::SetTriggerPad(char engine, char pad, bool on) noexcept
{
    // Plain char may be signed, so the lower bound matters as much as the upper one.
    if (engine >= 0 && engine < 8 && pad >= 0 && pad < 64) m_triggerPads[static_cast<int>(engine)][static_cast<int>(pad)] = on;
}

bool Modulator::IsTriggerPad(int engine, int pad) const noexcept
{
    return engine >= 0 && engine < 8 && pad >= 0 && pad < 64 && m_triggerPads[engine][pad];
}

void Modulator::SetEngineTrigger(char engine, bool on) noexcept
{
    if (engine >= 0 && engine < 8) m_engineTriggers[static_cast<int>(engine)] = on;
}

bool Modulator::IsEngineTrigger(int engine) const noexcept
{
    return engine >= 0 && engine < 8 && m_engineTriggers[engine];
}

void Modulator::SetParameter(unsigned char parameter, float value, Defines::QuellixSources column) noexcept
{
    if (parameter < kStandInParameters && column >= 0 && column < 29) m_parameters[parameter][column] = value;
}

float Modulator::GetParameter(unsigned char parameter, Defines::QuellixSources column) const noexcept
{
    return parameter < kStandInParameters && column >= 0 && column < 29 ? m_parameters[parameter][column] : 0.0f;
}

void Modulator::RemoveAllModulation(Defines::QuellixSources source) noexcept
{
    // Column 0 is refused here although SetParameter accepts it, so its values survive. Source 5
    // clears column 5 in all 32 parameter rows and leaves the other columns alone.
    if (source <= 0 || source >= 29) return;
    for (auto& row : m_parameters) row[source] = 0.0f;
}
