#pragma once
// One loaded sound file: where it came from, its name, its identity and its
// audio.

#include "SString.h"
#include "VObject.h"
#include "VSound.h"

class AudioFile : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(AudioFile)

    AudioFile();
    ~AudioFile() override;

    const VFoundation::SString& GetPath() const { return m_path; }
    const VFoundation::SString& GetName() const { return m_name; }
    // Unique per load within the process.
    uint64_t GetIdentity() const { return m_identity; }
    VAudio::VSound* GetSound() const { return m_sound.get(); }

    void SetSource(const VFoundation::SString& path, VFoundation::VObjectRef<VAudio::VSound> sound);

private:
    VFoundation::SString m_path;
    VFoundation::SString m_name;
    uint64_t m_identity = 0;
    VFoundation::VObjectRef<VAudio::VSound> m_sound;
};
