#pragma once
// The pattern editor's one road to the audio side. A gesture may post
// thousands of step messages, more than the to-synth ring and the message
// pool hold; none of them may be lost. When the pool or the ring refuses a
// post, the edits posted so far are applied first (by the audio thread, or
// by the instrument's fallback drain when the host runs no blocks), the
// notices they raised are handed to the editor side (they hold messages of
// the same pool), and the post is tried again; a post that still fails
// after 50 ms is traced as an error. Editor thread.

#include "IEditorDelegate.h"
#include "Message.h"
#include "SValue.h"

#include <cstdint>
#include <functional>
#include <initializer_list>

class PatternEditMessages
{
public:
    using Message = VMessaging::Message;
    // The longest a post retries, and the longest ApplyPendingEditsIfIdle waits.
    static constexpr double kPatienceSeconds = 0.05;
    // With no block for this long the host is taken to have stopped playing.
    static constexpr double kNoBlockSeconds = 0.05;

    // One message of the main class with the indices (-1 for those left out)
    // and up to three values. `taken` runs once, after the first pooled
    // message was had and before anything is posted: an operation records
    // its undo entry there, so an edit that cannot be sent records none.
    // False without a delegate or a port, or when the post failed for 50 ms.
    static bool Send(IEditorDelegate* delegate, uint32_t type, std::initializer_list<int32_t> indices,
                     const VFoundation::SValue& value0 = {}, const VFoundation::SValue& value1 = {},
                     const VFoundation::SValue& value2 = {}, const std::function<void()>& taken = {});
    // A pooled message filled by the caller: `fill` gets a fresh message of
    // the main class on each try (so objects it attaches go with the try
    // that is queued).
    static bool SendFilled(IEditorDelegate* delegate, const std::function<void(Message&)>& fill,
                           const std::function<void()>& taken = {});
    // To the editor side's handlers (on their next drain), not to the audio
    // thread. Only the editor thread drains that queue, so a refusal is not
    // waited out here: it is traced and reported.
    static bool SendToEditor(IEditorDelegate* delegate, uint32_t type, std::initializer_list<int32_t> indices,
                             const VFoundation::SValue& value0 = {});

    // Returns once every message posted so far has been handled, 50 ms at
    // most: the fallback drain runs here when no block ran for 50 ms,
    // otherwise this waits for the audio thread, a millisecond at a time.
    // True when they were handled. A caller that must read what it just
    // posted (a selection) calls this in place of a bare sleep.
    static bool ApplyPendingEditsIfIdle(IEditorDelegate* delegate);

private:
    PatternEditMessages() = delete;
    // `type` names the message in the trace of a post that failed before
    // any message was filled.
    static bool SendThrough(IEditorDelegate* delegate, const std::function<void(Message&)>& fill,
                            const std::function<void()>& taken, uint32_t type);
};
