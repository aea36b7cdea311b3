#pragma once
// One of a voice pool's lists (free, playing, kill): voice pointers in a
// vector reserved to the pool's capacity at set-up, so that the audio thread
// moves voices between lists without allocating.

#include <cstddef>
#include <vector>

class TorvaVoice;

class VoiceList
{
public:
    // Reserves room for capacity voices. Set-up only.
    explicit VoiceList(std::size_t capacity);

    // False for null; true without change when the voice is already listed;
    // otherwise appends it. Never allocates while the list holds fewer than
    // its capacity. Audio thread.
    bool PushVoiceToIdentifierSlot(TorvaVoice* voice) noexcept;
    // Removes and returns the last voice; null when empty. Audio thread.
    TorvaVoice* PopVoice() noexcept;
    // Removes every occurrence, keeping the order of the rest. Audio thread.
    void RemoveVoice(const TorvaVoice* voice) noexcept;
    // Audio thread.
    bool Contains(const TorvaVoice* voice) const noexcept;
    void Clear() noexcept { m_voices.clear(); }
    // Takes the other list's voices in its order: a list holds each voice
    // once, so nothing is searched. Never allocates while the other holds no
    // more than this one's capacity (a longer list is cut there). Audio thread.
    void CopyOf(const VoiceList& other) noexcept;
    std::size_t Size() const noexcept { return m_voices.size(); }
    std::size_t Capacity() const noexcept { return m_capacity; }
    const std::vector<TorvaVoice*>& GetVoices() const noexcept { return m_voices; }

private:
    std::vector<TorvaVoice*> m_voices;
    std::size_t m_capacity;
};
