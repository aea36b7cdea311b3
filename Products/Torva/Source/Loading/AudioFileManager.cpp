#include "AudioFileManager.h"

#include "LifecycleTrace.h"

V_IMPLEMENT_CLASS(AudioFileManager, VFoundation::VObject)

AudioFileManager::AudioFileManager(IAudioFileManagerDelegate* delegate) : VObject(TheClass()), m_delegate(delegate)
{
    LifecycleTrace::Record("+AudioFileManager");
}

AudioFileManager::~AudioFileManager()
{
    LifecycleTrace::Record("-AudioFileManager");
}

VFoundation::VObjectRef<AudioFile> AudioFileManager::LoadSample(const VFoundation::SString& path, bool, bool)
{
    auto sound = VFoundation::MakeRef<VAudio::VSound>();
    if (!sound->LoadFromFile(path.CString(), VAudio::VAudioBuffer::kAudioFormatFloat, 32, 0)) return {};
    auto file = AudioFile::NewTyped();
    file->SetSource(path, std::move(sound));
    return file;
}
