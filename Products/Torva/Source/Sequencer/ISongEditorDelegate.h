#pragma once
// What the song editor and the export job read of the song sequencer. The
// editor calls it from its own thread: every answer is a lock-free read.

class TimeInfo;

class ISongEditorDelegate
{
public:
    virtual ~ISongEditorDelegate() = default;
    // 0 off, 1 armed, 2 recording.
    virtual int GetRecordState() const noexcept = 0;
    // Null without a delegate.
    virtual const TimeInfo* GetTimeInfo() const noexcept = 0;
    virtual bool IsErasing(unsigned track) const noexcept = 0;
    virtual bool IsShuffleModeEnabled() const noexcept = 0;
    // Song mode.
    virtual bool IsActive() const noexcept = 0;
    virtual bool IsInternalLoopEnabled() const noexcept = 0;
    virtual bool IsHostLoopEnabled() const noexcept = 0;
    virtual double GetEffectivePpqPos() const noexcept = 0;
    virtual bool IsLoopActive() const noexcept = 0;
    virtual double GetCurrentLoopStartQN() const noexcept = 0;
    virtual double GetCurrentLoopEndQN() const noexcept = 0;
    // The latest end of all tracks, 0 for an empty song.
    virtual double GetSongLengthQN() const noexcept = 0;
    virtual double GetEditorPixelsPerQN() const noexcept = 0;
    virtual void SetEditorPixelsPerQN(double pixels) noexcept = 0;
    virtual double GetEditorStartTimeQN() const noexcept = 0;
    virtual void SetEditorStartTimeQN(double start) noexcept = 0;
    virtual double GetInternalLoopStartQN() const noexcept = 0;
    virtual double GetInternalLoopEndQN() const noexcept = 0;
};
