#pragma once
// A recorded step on its way from the audio thread's note input to a pattern.

#include "Message.h"

class StepRecordMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(StepRecordMessage)

    StepRecordMessage();
    ~StepRecordMessage() override;
};
