#include "SceneUpdateMessage.h"

V_IMPLEMENT_CLASS(SceneUpdateMessage, SceneUpdateMessage::Base)

SceneUpdateMessage::SceneUpdateMessage() : Base(TheClass()) {}

SceneUpdateMessage::~SceneUpdateMessage() = default;

void SceneUpdateMessage::Init(int32_t index, const Scene& scene) noexcept
{
    m_index = index;
    m_scene = scene;
}

void SceneUpdateMessage::Uninitialize()
{
    Base::Uninitialize();
    m_index = -1;
    m_scene = Scene();
}
