#pragma once
// Usage hits: queued from any thread but the audio thread without waiting,
// posted in batches of measurement lines by one sender thread.
//
// Settings (the application's preference store): "AnalyticsBatchURL", the
// batch endpoint, and "AnalyticsPropertyID", both empty by default; without
// an address the sender drains and drops. "AnalyticsClientID" holds the
// per-install random identifier behind the client and user ids, made on
// first use: nothing personal (account name, hardware address) is sent.

#include "VObject.h"
#include "VObjectRingBuffer.h"
#include "VString.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace VFoundation {
class VThread;
}

namespace VInternet {

class Analytics
{
public:
    // One queued hit. Its four texts share one inline buffer, so a submit
    // makes exactly one allocation; a text that does not fit is cut.
    class Hit : public VFoundation::VObject
    {
    public:
        V_DECLARE_CLASS(Hit)

        static constexpr size_t kTextCapacity = 1024;

        Hit();
        Hit(const char* applicationName, const char* applicationVersion, const char* category, const char* label,
            int value);

        const char* ApplicationName() const { return m_text + m_offsets[0]; }
        const char* ApplicationVersion() const { return m_text + m_offsets[1]; }
        const char* Category() const { return m_text + m_offsets[2]; }
        const char* Label() const { return m_text + m_offsets[3]; }
        int Value() const { return m_value; }

    private:
        uint16_t m_offsets[4] = {};
        int m_value = -1;
        char m_text[kTextCapacity] = {};
    };

    // Application name, version, event category, event action.
    using BatchEntry = std::array<VFoundation::VString, 4>;
    using Batch = std::vector<BatchEntry>;

    class AnalyticsThread
    {
    public:
        static constexpr unsigned long kQueueCapacity = 1024;
        static constexpr size_t kLinesPerRequest = 20;
        static constexpr unsigned kSleepMs = 1000;
        // Stopping: a request under way and the final drain end by this long
        // after the stop, whatever the network does.
        static constexpr long kStopBudgetMs = 2000;
        static constexpr long kFinalConnectTimeoutMs = 2000;
        static constexpr long kFinalRequestTimeoutMs = 3000;

        AnalyticsThread();
        // Wakes the sender, lets it make its final drain and waits for it.
        // Main thread.
        virtual ~AnalyticsThread();
        AnalyticsThread(const AnalyticsThread&) = delete;
        AnalyticsThread& operator=(const AnalyticsThread&) = delete;

        bool Start();
        // Any thread but the audio thread: takes the reference or leaves it.
        bool Push(VFoundation::VObjectRef<Hit>& hit) noexcept { return m_queue.PushObject(hit); }

        static void* SThreadProc(void* data);
        void SendPendingEvents();
        void SendHits(const Batch& batch);

    private:
        VFoundation::VObjectRingBufferTmpl<Hit> m_queue;
        VFoundation::VObjectRef<VFoundation::VThread> m_thread;
        std::atomic<bool> m_stopRequested{false};
        bool m_finished = false; // under m_mutex
        // Wakes the sender early and tells the stopper it has finished.
        std::mutex m_mutex;
        std::condition_variable m_wake;
        // 0 until a stop: then when requests still under way are abandoned.
        std::atomic<int64_t> m_abortAtMs{0};
    };

    // Main thread. Creates the sender when there is none.
    static void StartThread();
    // Main thread. Posts what is queued and stops the sender; returns within
    // about 4 s even without a network. Nothing when there is none.
    static void StopThread();
    static bool IsRunning();
    // Any thread but the audio thread (it allocates): never blocks. Dropped
    // without allocating when no sender runs; dropped when the queue is full.
    static void SubmitHit(const char* applicationName, const char* applicationVersion, const char* category,
                          const char* label, int value);

    static VFoundation::VString GetUserAgentString();
    // One measurement line, every value percent-encoded; the time does not
    // enter it.
    static VFoundation::VString GetPOSTData(const BatchEntry& entry, long timeMs);
    // The first 64 bits of the per-install identifier; 0 when there is no
    // preference store to keep one in.
    static uint64_t GetClientMACHash();
    static VFoundation::VString GetUserID();

    // Percent-encoding of everything but the RFC 3986 unreserved characters.
    static std::string EncodeValue(const char* text);
    // The "ev" of an action: the number after its first "=", else 0.
    static int EventValueOf(const char* action);

    // Tests: sees every submitted hit's five fields before anything else
    // happens to it, whether or not a sender runs. Any thread calls it.
    using HitObserver = void (*)(const char* applicationName, const char* applicationVersion, const char* category,
                                 const char* label, int value);
    static void SetHitObserver(HitObserver observer);

private:
    // The sender, and the submits that may be using it: StopThread takes it
    // out, then waits for those to finish before destroying it.
    static std::atomic<AnalyticsThread*> m_sWorker;
    static std::atomic<int> ms_submitsInside;
    static std::atomic<HitObserver> ms_observer;
};

} // namespace VInternet
