#include "AudioFile.h"

#include <atomic>

V_IMPLEMENT_CLASS(AudioFile, VFoundation::VObject)

namespace {
std::atomic<uint64_t> g_nextIdentity{1};
}

AudioFile::AudioFile() : VObject(TheClass()) {}

AudioFile::~AudioFile() = default;

void AudioFile::SetSource(const VFoundation::SString& path, VFoundation::VObjectRef<VAudio::VSound> sound)
{
    m_path = path;
    const std::string text = path.CString();
    const size_t slash = text.find_last_of('/');
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    m_name = name;
    m_identity = g_nextIdentity.fetch_add(1, std::memory_order_relaxed);
    m_sound = std::move(sound);
}
