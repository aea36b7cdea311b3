#pragma once
// Keeps what was played live over the running pattern, armed or not: the
// front buffer collects the current cycle, the back buffer holds the last
// cycle in which something was played, so it can be grabbed into a pattern
// afterwards. Editor thread only; the audio thread never touches it.

#include "StepPattern.h"
#include "VObject.h"

class RetroRecorder
{
public:
    // Buffer tracks hold this many steps, made on first use.
    static constexpr unsigned kBufferSteps = StepPattern::kMaxNumberOfSteps;

    RetroRecorder();
    virtual ~RetroRecorder();
    RetroRecorder(const RetroRecorder&) = delete;
    RetroRecorder& operator=(const RetroRecorder&) = delete;

    // A played step into the front buffer. A step at 1024 or beyond, or a
    // track at 64 or beyond, is dropped with an "Error:" trace.
    void RecordStep(unsigned int step, unsigned int track, const Step& played);
    // At the pattern's wrap: the cycle just played becomes the back buffer,
    // when anything was played in it.
    void SwapFrontAndBackPatterns(int unused);
    // When anything was recorded: the first `steps` steps of both buffers off.
    void ClearAllBuffers(int steps);
    // The back buffer's steps that are on, within the pattern's count, into
    // the pattern; then, when anything was recorded, both buffers empty.
    void ApplyToPattern(StepPattern& pattern);

    // For the editor and the tests.
    bool HasRecorded() const noexcept { return m_recorded; }
    const StepPattern& GetFrontPattern() const noexcept { return *m_front; }
    const StepPattern& GetBackPattern() const noexcept { return *m_back; }

private:
    void TurnOffSteps(unsigned steps) noexcept;

    VFoundation::VObjectRef<StepPattern> m_front;
    VFoundation::VObjectRef<StepPattern> m_back;
    bool m_recorded = false;
};
