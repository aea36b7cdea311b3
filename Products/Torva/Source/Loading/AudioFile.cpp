#include "AudioFile.h"

#include <strings.h>

V_IMPLEMENT_CLASS(AudioFile, VFoundation::VObject)

namespace {
constexpr size_t kMaxIdentityBytes = 63;
}

AudioFile::AudioFile() : VObject(TheClass()) {}

AudioFile::~AudioFile() = default;

void AudioFile::SetFileName(const VFoundation::SString& path)
{
    m_path = path;
    const std::string text = path.CString();
    const size_t slash = text.find_last_of('/');
    const std::string component = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t dot = component.find_last_of('.');
    std::string name = component;
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    m_name = name;
    std::string identity = component;
    if (dot != std::string::npos && ::strcasecmp(component.c_str() + dot + 1, "truncated") == 0) identity.resize(dot);
    if (identity.size() > kMaxIdentityBytes) identity.resize(kMaxIdentityBytes);
    m_identity = identity;
}

void AudioFile::SetSource(const VFoundation::SString& path, VFoundation::VObjectRef<VAudio::VSound> sound)
{
    SetFileName(path);
    m_sound = std::move(sound);
    m_hasBuffer = m_sound && m_sound->GetAudioBuffer();
    m_frames = m_hasBuffer ? m_sound->GetLengthInSampleFrames() : 0;
    m_sampleRate = m_hasBuffer ? m_sound->GetSampleRate() : 0.0f;
    m_loopMarkers.Initialize(0, m_frames);
}

void AudioFile::SetSliceAnalysisBPMs(float user, float master) noexcept
{
    m_userBPM = user;
    m_masterBPM = master;
}

bool AudioFile::IsTruncatedCopyOfAudioFile(const AudioFile&) const noexcept
{
    return false;
}
