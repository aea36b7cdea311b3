#pragma once
// Carries a scene to the audio thread, which stores it in the scene manager.
// The scene travels by value: no allocation on either side.

#include "Message.h"
#include "Scene.h"

class SceneUpdateMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(SceneUpdateMessage)

    SceneUpdateMessage();
    ~SceneUpdateMessage() override;

    // An e_sceneReplaceScene of scene `index` (value 0). Editor thread.
    void Init(int32_t index, const Scene& scene) noexcept;
    // A default scene until the first Init; then the last scene given, also
    // after the message went back to its pool. Audio thread.
    const Scene& GetScene() const noexcept { return m_scene; }

private:
    Scene m_scene;
};
