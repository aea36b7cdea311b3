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

    // The scene at `index`. Editor thread.
    void Init(int32_t index, const Scene& scene) noexcept;
    int32_t GetSceneIndex() const noexcept { return m_index; }
    // A default scene until the first Init. Audio thread.
    const Scene& GetScene() const noexcept { return m_scene; }
    // Back in its pool: a default scene again.
    void Uninitialize() override;

private:
    int32_t m_index = -1;
    Scene m_scene;
};
