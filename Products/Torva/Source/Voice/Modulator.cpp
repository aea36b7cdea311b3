#include "Modulator.h"

V_IMPLEMENT_CLASS(Modulator, VFoundation::VObject)

namespace {

constexpr const char* kTypeNames[] = {"LFO",          "MorphingLFO", "SampleAndHold", "ADEnvelope",
                                      "MiniSequencer", "Maths",       "Constant",      "BouncingBall"};
constexpr const char* kShortNames[] = {"LFO", "MLFO", "S&H", "AD Env", "Seq", "Maths", "Constant", "Bounce"};

bool IsType(int32_t type) noexcept
{
    return type >= 0 && type < Modulator::kTypeNone;
}

} // namespace

Modulator::Modulator(int32_t type) : VObject(TheClass()), m_type(type) {}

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

const char* Modulator::ToString(int32_t type) noexcept
{
    return IsType(type) ? kTypeNames[type] : "";
}

const char* Modulator::GetShortNameForModulator(int32_t type) noexcept
{
    return IsType(type) ? kShortNames[type] : "";
}
