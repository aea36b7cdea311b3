#pragma once
// Carries a new song to the audio thread, which swaps it in.

#include "Message.h"

class ReplaceSongMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(ReplaceSongMessage)

    ReplaceSongMessage();
    ~ReplaceSongMessage() override;
};
