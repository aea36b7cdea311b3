#include "VoiceList.h"

#include <algorithm>

VoiceList::VoiceList(std::size_t capacity) : m_capacity(capacity)
{
    m_voices.reserve(capacity);
}

bool VoiceList::PushVoiceToIdentifierSlot(TorvaVoice* voice) noexcept
{
    if (!voice) return false;
    if (Contains(voice)) return true;
    // A pool never holds more voices than its capacity; past it the voice is
    // refused rather than the vector grown on the audio thread.
    if (m_voices.size() >= m_voices.capacity()) return false;
    m_voices.push_back(voice);
    return true;
}

void VoiceList::CopyOf(const VoiceList& other) noexcept
{
    const std::size_t n = std::min(other.m_voices.size(), m_voices.capacity());
    m_voices.assign(other.m_voices.begin(), other.m_voices.begin() + static_cast<std::ptrdiff_t>(n));
}

TorvaVoice* VoiceList::PopVoice() noexcept
{
    if (m_voices.empty()) return nullptr;
    TorvaVoice* last = m_voices.back();
    m_voices.pop_back();
    return last;
}

void VoiceList::RemoveVoice(const TorvaVoice* voice) noexcept
{
    std::erase(m_voices, voice);
}

bool VoiceList::Contains(const TorvaVoice* voice) const noexcept
{
    return std::find(m_voices.begin(), m_voices.end(), voice) != m_voices.end();
}
