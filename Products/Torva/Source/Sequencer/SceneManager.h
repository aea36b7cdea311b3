#pragma once
// The 96 scenes and the queued scene change. Stand-in: keeps the main object only.

class Torva;

class SceneManager
{
public:
    SceneManager();
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    void SetTorva(Torva* torva) { m_torva = torva; }
    Torva* GetTorva() const { return m_torva; }

private:
    Torva* m_torva = nullptr;
};
