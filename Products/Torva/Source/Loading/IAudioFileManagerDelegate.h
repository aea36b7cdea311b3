#pragma once
// What the audio-file manager asks of the main object. Empty until the
// loading hub is built.

class IAudioFileManagerDelegate
{
public:
    virtual ~IAudioFileManagerDelegate() = default;
};
