#pragma once
// What the audio-file manager asks of the main object when it writes the
// used files into the whole-state tree. Editor and saving threads.

#include "SString.h"
#include "VObject.h"

class AudioFile;

class IAudioFileManagerDelegate
{
public:
    virtual ~IAudioFileManagerDelegate() = default;
    // Whether a layer of any pad of the eight engines holds the file.
    virtual bool IsAudioFileBeingUsedByEngines(const VFoundation::VObjectRef<AudioFile>& file) const = 0;
    // toStored true: the text a file keeps for the path; false: the path a
    // stored text names. Empty when it cannot be converted.
    virtual VFoundation::SString ConvertSamplePath(const VFoundation::SString& path, bool toStored) = 0;
    // Copies the file into the samples folder when the save includes samples.
    virtual void SaveAudioFile(AudioFile& file) = 0;
};
