#include "SceneManager.h"

#include "LifecycleTrace.h"
#include "Message.h"

SceneManager::SceneManager()
{
    LifecycleTrace::Record("+SceneManager");
}

SceneManager::~SceneManager()
{
    LifecycleTrace::Record("-SceneManager");
}

void SceneManager::HandleMessage(VMessaging::Message* message) noexcept
{
    if (message) m_calls.Add(kMessage, message->GetMessageType());
}
