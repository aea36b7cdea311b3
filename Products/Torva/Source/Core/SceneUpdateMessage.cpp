#include "SceneUpdateMessage.h"

V_IMPLEMENT_CLASS(SceneUpdateMessage, SceneUpdateMessage::Base)

SceneUpdateMessage::SceneUpdateMessage() : Base(TheClass()) {}

SceneUpdateMessage::~SceneUpdateMessage() = default;
