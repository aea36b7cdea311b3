#pragma once
// Carries a loaded sample to the audio thread, which puts it into its layer.

#include "Message.h"

class AudioFileAllocationMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(AudioFileAllocationMessage)

    AudioFileAllocationMessage();
    ~AudioFileAllocationMessage() override;
};
