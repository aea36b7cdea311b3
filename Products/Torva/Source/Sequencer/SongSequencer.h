#pragma once
// Plays the song's parts. Stand-in: keeps the main object only.

class Torva;

class SongSequencer
{
public:
    SongSequencer();
    ~SongSequencer();
    SongSequencer(const SongSequencer&) = delete;
    SongSequencer& operator=(const SongSequencer&) = delete;

    void SetTorva(Torva* torva) { m_torva = torva; }
    Torva* GetTorva() const { return m_torva; }

private:
    Torva* m_torva = nullptr;
};
