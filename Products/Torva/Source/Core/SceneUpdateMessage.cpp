/*
 * Copies a scene and its index into the message, so that the audio thread reads the message's own
 * scene, not the sender's.
 */
#include "SceneUpdateMessage.h"

#include "MessageType.h"

V_IMPLEMENT_CLASS(SceneUpdateMessage, SceneUpdateMessage::Base)

SceneUpdateMessage::SceneUpdateMessage() : Base(TheClass()) {}

SceneUpdateMessage::~SceneUpdateMessage() = default;

void SceneUpdateMessage::Init(int32_t index, const Scene& scene) noexcept
{
    SetMessageType(MessageType::e_sceneReplaceScene);
    SetMessageValue(0, VFoundation::VValue(static_cast<int>(index)));
    m_scene.CopyFrom(scene);
}
