#pragma once
// Carries a scene to the audio thread, which stores it in the scene manager.

#include "Message.h"

class SceneUpdateMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(SceneUpdateMessage)

    SceneUpdateMessage();
    ~SceneUpdateMessage() override;
};
