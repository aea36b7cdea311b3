#pragma once
// Asks the audio thread to play a file through the preview voice.

#include "Message.h"

class PlaybackMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(PlaybackMessage)

    PlaybackMessage();
    ~PlaybackMessage() override;
};
