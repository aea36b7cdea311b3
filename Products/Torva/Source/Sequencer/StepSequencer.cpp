#include "StepSequencer.h"

#include "LifecycleTrace.h"

StepSequencer::StepSequencer()
{
    LifecycleTrace::Record("+StepSequencer");
}

StepSequencer::~StepSequencer()
{
    LifecycleTrace::Record("-StepSequencer");
}

void StepSequencer::StartVoice(int step, unsigned pad, unsigned engine, double samplesPerSixteenth, double offset,
                               unsigned velocity, double pitch, bool flag, double timing) noexcept
{
    if (m_startCount >= kMaxRecordedStarts) return;
    m_starts[m_startCount++] = {step, pad, engine, samplesPerSixteenth, offset, velocity, pitch, flag, timing};
}
