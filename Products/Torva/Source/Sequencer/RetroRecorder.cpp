/*
 * Collects live steps in a front pattern and hands each played cycle to a back pattern, from which
 * it can be copied into a real one. The m_recorded flag ties the methods together: RecordStep
 * raises it, and the swap, the clear and the emptying after an apply act only while it is up.
 */
#include "RetroRecorder.h"

#include "LifecycleTrace.h"

#include <algorithm>
#include <cstdio>
#include <utility>

RetroRecorder::RetroRecorder()
    : m_front(VFoundation::MakeRef<StepPattern>()), m_back(VFoundation::MakeRef<StepPattern>())
{
    LifecycleTrace::Record("+RetroRecorder");
}

RetroRecorder::~RetroRecorder()
{
    LifecycleTrace::Record("-RetroRecorder");
}

void RetroRecorder::RecordStep(unsigned int step, unsigned int track, const Step& played)
{
    // The indices come from a message: never trusted to fit the buffers.
    if (step >= kBufferSteps || track >= StepPattern::kMaxTracks)
    {
        std::fprintf(stderr, "Error: RetroRecorder::RecordStep: step %u of track %u is outside the buffers\n", step,
                     track);
        return;
    }
    // A buffer track is made at full length on its first hit, so later steps need no growing.
    if (!m_front->GetTrackPtr(track))
    {
        VFoundation::VObjectRef<Track> made = VFoundation::MakeRef<Track>(kBufferSteps);
        VFoundation::VObjectRef<Track> outgoing;
        m_front->SetTrack(made, track, outgoing);
    }
    Track* into = m_front->GetTrackPtr(track);
    Step* target = into ? into->GetStep(static_cast<int>(step)) : nullptr;
    if (!target) return;
    target->CopyFrom(played, false);
    m_recorded = true;
}

void RetroRecorder::SwapFrontAndBackPatterns(int)
{
    // A silent cycle stops here, so the back buffer keeps the last played cycle through any number
    // of empty ones.
    if (!m_recorded) return;
    std::swap(m_front, m_back);
    // The new front is the old back and still holds an earlier cycle, which would otherwise mix
    // with the next one.
    m_front->TurnOffAllSteps();
    m_recorded = false;
}

void RetroRecorder::ClearAllBuffers(int steps)
{
    if (!m_recorded) return;
    // The test keeps a negative count from becoming a huge unsigned one.
    if (steps > 0) TurnOffSteps(static_cast<unsigned>(steps));
    m_recorded = false;
}

void RetroRecorder::ApplyToPattern(StepPattern& pattern)
{
    const unsigned n = pattern.GetNumberOfSteps();
    for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
    {
        Track* into = pattern.GetTrackPtr(t);
        const Track* from = m_back->GetTrackPtr(t);
        if (!into || !from) continue;
        for (unsigned c = 0; c < n; ++c)
        {
            const Step* played = from->GetStep(static_cast<int>(c));
            Step* target = into->GetStep(static_cast<int>(c));
            if (played && target && played->IsStepOn()) target->CopyFrom(*played, false);
        }
    }
    if (!m_recorded) return;
    TurnOffSteps(kBufferSteps);
    m_recorded = false;
}

void RetroRecorder::TurnOffSteps(unsigned steps) noexcept
{
    for (StepPattern* buffer : {m_front.get(), m_back.get()})
        for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
            if (Track* track = buffer->GetTrackPtr(t))
            {
                // Held to the allocated steps because the result of GetStep is used without a null
                // check.
                const unsigned n = std::min(steps, track->GetNumberOfAllocatedSteps());
                for (unsigned c = 0; c < n; ++c) track->GetStep(static_cast<int>(c))->SetStepOff();
            }
}
