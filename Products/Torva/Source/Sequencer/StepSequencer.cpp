#include "StepSequencer.h"

#include "LifecycleTrace.h"
#include "Torva.h"

#include <cfenv>
#include <xmmintrin.h>

StepSequencer::StepSequencer()
{
    LifecycleTrace::Record("+StepSequencer");
}

StepSequencer::~StepSequencer()
{
    LifecycleTrace::Record("-StepSequencer");
}

void StepSequencer::Process(double, double, unsigned startSample, unsigned endSample) noexcept
{
    const int environment = std::fegetround() | static_cast<int>((_mm_getcsr() & 0x8040u) << 16);
    const double position = m_torva ? m_torva->GetTimeInfo()->GetSubBlockPosition() : 0.0;
    m_calls.Add(environment, startSample, endSample, position);
}

void StepSequencer::StartVoice(int step, unsigned pad, unsigned engine, double samplesPerSixteenth, double offset,
                               unsigned velocity, double pitch, bool flag, double timing) noexcept
{
    if (m_startCount >= kMaxRecordedStarts) return;
    m_starts[m_startCount++] = {step, pad, engine, samplesPerSixteenth, offset, velocity, pitch, flag, timing};
}
