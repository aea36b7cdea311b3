#include "SceneManager.h"

#include "LifecycleTrace.h"

SceneManager::SceneManager()
{
    LifecycleTrace::Record("+SceneManager");
}

SceneManager::~SceneManager()
{
    LifecycleTrace::Record("-SceneManager");
}
