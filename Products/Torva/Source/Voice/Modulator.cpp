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
