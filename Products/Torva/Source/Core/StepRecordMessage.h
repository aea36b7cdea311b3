#pragma once
// A recorded step on its way from the audio thread's note input to a pattern.
// Indices: 0 engine, 1 pad, 2 unused (-1), 3 pattern slot, 4 track (the pad
// again), 5 step position.

#include "Message.h"
#include "Step.h"

class StepRecordMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(StepRecordMessage)

    // The step is made here, off and at its defaults, so that a pooled message
    // never needs an allocation on the audio thread.
    StepRecordMessage();
    ~StepRecordMessage() override;

    // Audio thread (the sender fills it) and editor thread (the recorder).
    Step& GetStep() noexcept { return m_step; }
    const Step& GetStep() const noexcept { return m_step; }

private:
    Step m_step;
};
