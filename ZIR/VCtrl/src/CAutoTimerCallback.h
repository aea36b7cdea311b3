#pragma once
// The base of everything that runs on the user-interface tick of CStaticTimer.
// A client joins the list with StartTimerCallbacks, which the subclass calls
// last in its constructor (a pass on a housekeeping thread must never find it
// half built), and leaves it with StopTimerCallbacks, which a subclass calls
// first in its destructor (nor half destroyed); the destructor leaves it too.

#include <atomic>

namespace VCtrl {

class CStaticTimer;

class CAutoTimerCallback
{
public:
    // A divider of 0 or less ticks on every pass; n ticks on the passes whose
    // global count is a multiple of n.
    explicit CAutoTimerCallback(int divider = 1);
    virtual ~CAutoTimerCallback();
    CAutoTimerCallback(const CAutoTimerCallback&) = delete;
    CAutoTimerCallback& operator=(const CAutoTimerCallback&) = delete;

    virtual void ATC_Tick() {}
    // Once per pass for every listed callback that names this one.
    virtual void ATC_Complete() {}

    // A paused callback stays listed and still names its notifier. Any thread.
    void ATC_Pause() { m_paused.store(true, std::memory_order_relaxed); }
    void ATC_Resume() { m_paused.store(false, std::memory_order_relaxed); }
    bool ATC_IsPaused() const { return m_paused.load(std::memory_order_relaxed); }
    // Null clears it.
    void SetNotifierOfCompletion(CAutoTimerCallback* notifier) { m_notifier.store(notifier, std::memory_order_relaxed); }
    int GetDivider() const { return m_divider; }

protected:
    // Lists the callback (again, when already listed).
    void StartTimerCallbacks();
    // No pass reaches the object from here on; a pass running on another
    // thread is waited for. Harmless twice.
    void StopTimerCallbacks();
    // For controls that tick only while in a root: joins once (call it last
    // when attached) or leaves (call it first when detached or destroyed).
    void SetTicking(bool on);
    bool IsTicking() const { return m_ticking; }

private:
    friend class CStaticTimer;

    const int m_divider;
    std::atomic<bool> m_paused{false};
    std::atomic<CAutoTimerCallback*> m_notifier{nullptr};
    bool m_ticking = false; // editor thread
};

} // namespace VCtrl
