/*
 * Setting a file also resets the first region to span it, while a null file leaves that region as
 * it was; the second region is never touched here.
 */
#include "AudioFileAllocationMessage.h"

V_IMPLEMENT_CLASS(AudioFileAllocationMessage, AudioFileAllocationMessage::Base)

AudioFileAllocationMessage::AudioFileAllocationMessage() : Base(TheClass()) {}

AudioFileAllocationMessage::~AudioFileAllocationMessage() = default;

void AudioFileAllocationMessage::SetAudioFile(const VFoundation::VObjectRef<AudioFile>& file)
{
    m_audioFile = file;
    if (m_audioFile) m_fileRegion = AudioFileMarkers(m_audioFile.get());
}

void AudioFileAllocationMessage::Uninitialize()
{
    Base::Uninitialize();
    m_audioFile.reset();
}
