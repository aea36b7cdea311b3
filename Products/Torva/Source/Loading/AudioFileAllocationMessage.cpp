#include "AudioFileAllocationMessage.h"

V_IMPLEMENT_CLASS(AudioFileAllocationMessage, AudioFileAllocationMessage::Base)

AudioFileAllocationMessage::AudioFileAllocationMessage() : Base(TheClass()) {}

AudioFileAllocationMessage::~AudioFileAllocationMessage() = default;

void AudioFileAllocationMessage::SetAudioFile(const VFoundation::VObjectRef<AudioFile>& file) noexcept
{
    m_audioFile = file;
    m_fileRegion = AudioFileMarkers(file.get());
}

void AudioFileAllocationMessage::Uninitialize()
{
    Base::Uninitialize();
    m_audioFile.reset();
}
