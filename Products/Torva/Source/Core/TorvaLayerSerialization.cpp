// The main object's answers to the layers it stores and restores.
#include "Torva.h"

VFoundation::SString Torva::ConvertSamplePath(const VFoundation::SString& path, bool toStored)
{
    if (toStored) return path;
    return path.StdString().starts_with('/') ? path : VFoundation::SString();
}

void Torva::SaveAudioFile(AudioFile&) {}
