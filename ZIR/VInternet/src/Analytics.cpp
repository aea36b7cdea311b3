/*
 * Queues usage records from calling threads in a ring and has one background thread turn them into
 * percent-encoded lines, posted in batches to the address read from the application registry.
 * SubmitHit builds a Hit and pushes it; the thread wakes about once a second, empties the ring and
 * formats the hits with a shared client identity. That identity has its own mutex, since callers
 * outside the thread can ask for it too. Stopping first unpublishes the worker, then waits out
 * submits in progress, and only then destroys it, which brings a last drain under a deadline.
 */
#include "Analytics.h"

#include "Application.h"
#include "PlatformHTTP.h"
#include "VData.h"
#include "VHostArchitecture.h"
#include "VRegistry.h"
#include "VThread.h"
#include "VURL.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace VInternet {

using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace {

constexpr const char* kBatchURLKey = "AnalyticsBatchURL";
constexpr const char* kPropertyIDKey = "AnalyticsPropertyID";
constexpr const char* kClientIDKey = "AnalyticsClientID";

// A missing registry reads like an unset key, so callers need only handle the empty string.
SString ReadSetting(const char* key)
{
    VFoundation::VRegistry* registry = VFoundation::VRegistry::GetApplicationRegistry();
    return registry ? registry->ReadStringForKey(key, "") : SString();
}

// The first 16 hex digits of a UUID text, braces and hyphens skipped.
uint64_t First64Bits(const std::string& uuid)
{
    uint64_t value = 0;
    int digits = 0;
    for (char c : uuid)
    {
        int nibble = -1;
        if (c >= '0' && c <= '9') nibble = c - '0';
        else if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        else if (c == '{' || c == '}' || c == '-') continue;
        else return 0;
        // Earlier digits move up four bits: "1A" gives 1, then 0x1A. Text with fewer than 16
        // digits, or with a foreign character, yields 0, which callers take as unusable.
        value = (value << 4) | static_cast<uint64_t>(nibble);
        if (++digits == 16) return value;
    }
    return 0;
}

// The client hash and the user id: made once, by whichever thread drains
// first; while the hash is 0 it is tried again.
std::mutex g_identityMutex;
uint64_t g_clientHash = 0;
std::string g_userID;

// The caller holds g_identityMutex. Stored text that does not parse to a nonzero value is replaced
// by a new GUID and written back, so later runs find the same identifier.
uint64_t ClientHashLocked()
{
    if (g_clientHash != 0) return g_clientHash;
    VFoundation::VRegistry* registry = VFoundation::VRegistry::GetApplicationRegistry();
    if (!registry) return 0;
    std::string stored = registry->ReadStringForKey(kClientIDKey, "").StdString();
    if (First64Bits(stored) == 0)
    {
        stored = VCryptography::VCrypto::CreateGUID().StdString();
        if (First64Bits(stored) == 0) return 0;
        registry->WriteStringForKey(kClientIDKey, stored.c_str());
    }
    g_clientHash = First64Bits(stored);
    return g_clientHash;
}

// A copy of both values taken under the lock, so lines can be formatted without holding it.
struct Identity
{
    uint64_t hash;
    std::string user;
};

Identity CurrentIdentity()
{
    std::lock_guard<std::mutex> lock(g_identityMutex);
    const uint64_t hash = ClientHashLocked();
    if (g_userID.empty() && hash != 0)
    {
        // The longest text is "anon", 16 hex digits, "x" and the terminator, 22 bytes. A hash of
        // 0x1a gives "anon1ax".
        char text[32];
        std::snprintf(text, sizeof text, "anon%lux", static_cast<unsigned long>(hash));
        g_userID = text;
    }
    // This fallback is not stored in g_userID, so a later call can still make the real id.
    if (hash == 0) return {0, "anon0x"};
    return {hash, g_userID};
}

std::string MeasurementLine(const Analytics::BatchEntry& entry, const std::string& propertyID,
                            const Identity& identity)
{
    char cid[32];
    std::snprintf(cid, sizeof cid, "M%lx", static_cast<unsigned long>(identity.hash));
    // The value is parsed back out of the action text: "queued=7" is sent as ea=queued%3D7 with
    // ev=7, and an action without "=" gets ev=0.
    const std::string ev = std::to_string(Analytics::EventValueOf(entry[3].CString()));
    std::string line = "v=1&tid=" + Analytics::EncodeValue(propertyID.c_str());
    line += "&cid=" + Analytics::EncodeValue(cid);
    line += "&an=" + Analytics::EncodeValue(entry[0].CString());
    line += "&av=" + Analytics::EncodeValue(entry[1].CString());
    line += "&t=event";
    line += "&ec=" + Analytics::EncodeValue(entry[2].CString());
    line += "&ea=" + Analytics::EncodeValue(entry[3].CString());
    line += "&el=na";
    line += "&ev=" + Analytics::EncodeValue(ev.c_str());
    line += "&uid=" + Analytics::EncodeValue(identity.user.c_str());
    return line;
}

} // namespace

// ---------------------------------------------------------------------------
// Hit

V_IMPLEMENT_CLASS_NAMED(Analytics::Hit, VFoundation::VObject, "Hit")

Analytics::Hit::Hit() : VObject(Hit::TheClass())
{
    // With zero offsets and a zeroed buffer, each accessor returns an empty string.
    for (uint16_t& offset : m_offsets) offset = 0;
}

// Packs the texts one after another, each with its terminator: "Torva2", "2.0", "offline", "first"
// get the offsets 0, 7, 11 and 19. If the first text fills its room of 1020 bytes, the others come
// out empty at 1021, 1022 and 1023, still terminated. A null text is stored as empty.
Analytics::Hit::Hit(const char* applicationName, const char* applicationVersion, const char* category,
                    const char* label, int value)
    : VObject(Hit::TheClass()), m_value(value)
{
    const char* texts[4] = {applicationName, applicationVersion, category, label};
    size_t used = 0;
    for (int i = 0; i < 4; ++i)
    {
        // Each text keeps room for the terminators of those after it.
        const size_t room = kTextCapacity - used - static_cast<size_t>(4 - i);
        const char* text = texts[i] ? texts[i] : "";
        // strnlen stops at the room left. If the byte there is a UTF-8 continuation byte, the cut
        // moves back to before the lead byte, so a two-byte character straddling the limit is
        // dropped whole.
        size_t length = ::strnlen(text, room);
        // Never cut inside a UTF-8 sequence.
        if (text[length] != '\0')
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
        m_offsets[i] = static_cast<uint16_t>(used);
        std::memcpy(m_text + used, text, length);
        m_text[used + length] = '\0';
        used += length + 1;
    }
}

// ---------------------------------------------------------------------------
// The sender

Analytics::AnalyticsThread::AnalyticsThread()
{
    m_queue.SetCapacity(kQueueCapacity);
}

// On false there is no thread, and the destructor skips the stop handshake that would otherwise
// wait for m_finished.
bool Analytics::AnalyticsThread::Start()
{
    char name[64];
    std::snprintf(name, sizeof name, "AnalyticsSender %p", static_cast<void*>(this));
    m_thread = VFoundation::VThread::StartThread(&AnalyticsThread::SThreadProc, this, name);
    return static_cast<bool>(m_thread);
}

Analytics::AnalyticsThread::~AnalyticsThread()
{
    if (m_thread)
    {
        // Stored before the stop flag, so a sender that sees the flag also finds a nonzero
        // deadline for its final drain.
        m_abortAtMs.store(VFoundation::Platform::SteadyMilliseconds() + kStopBudgetMs);
        {
            // Setting the flag under the mutex keeps it from falling between the sender's check
            // and its wait; the wake-up would be lost and the stop delayed by up to kSleepMs.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopRequested.store(true);
        }
        m_wake.notify_all();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_finished; });
        lock.unlock();
        // m_finished is not enough to destroy the object: the sender still notifies m_wake after
        // setting it, so the thread itself has to be waited for.
        m_thread->WaitForCompletion();
        m_thread = {};
    }
    m_queue.RemoveAllObjects();
}

void* Analytics::AnalyticsThread::SThreadProc(void* data)
{
    auto* thread = static_cast<VFoundation::VThread*>(data);
    auto* self = static_cast<AnalyticsThread*>(thread->GetThreadData());
    {
        // A request under way when the stop comes is abandoned at the
        // stop's deadline.
        VURL::ScopedRequestLimits limits({0, 0, &self->m_abortAtMs});
        while (!self->m_stopRequested.load())
        {
            // Runs without m_mutex, so the destructor can set the stop flag while a request is
            // under way.
            self->SendPendingEvents();
            std::unique_lock<std::mutex> lock(self->m_mutex);
            // SubmitHit does not notify, so a hit can wait up to kSleepMs before it is popped;
            // only a stop ends the sleep early by design.
            self->m_wake.wait_for(lock, std::chrono::milliseconds(kSleepMs),
                                  [self] { return self->m_stopRequested.load(); });
        }
    }
    {
        // The final drain: short limits, and nothing after the deadline.
        VURL::ScopedRequestLimits limits({kFinalRequestTimeoutMs, kFinalConnectTimeoutMs, &self->m_abortAtMs});
        // Picks up hits queued since the last pass: 100 waiting hits go out as five requests of
        // 20, as long as the deadline has not passed.
        self->SendPendingEvents();
    }
    {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_finished = true;
    }
    self->m_wake.notify_all();
    thread->MarkThreadComplete();
    return nullptr;
}

// Empties the ring, sending a batch at every 20th hit and the rest at the end: 45 hits make
// batches of 20, 20 and 5.
void Analytics::AnalyticsThread::SendPendingEvents()
{
    Batch batch;
    VObjectRef<Hit> hit;
    while (m_queue.PopObject(hit))
    {
        // The 16 spare bytes hold "=", the longest int at 11 characters and the terminator. A
        // value of -1 means no number, so the label stands alone.
        char action[Hit::kTextCapacity + 16];
        if (hit->Value() == -1) std::snprintf(action, sizeof action, "%s", hit->Label());
        else std::snprintf(action, sizeof action, "%s=%d", hit->Label(), hit->Value());
        char category[Hit::kTextCapacity + 16];
        // Gives, for example, "zerm.app.Torva2:offline". Name and category come from the same
        // 1024-byte buffer, so together with the prefix they fit.
        std::snprintf(category, sizeof category, "zerm.app.%s:%s", hit->ApplicationName(), hit->Category());
        batch.push_back({VString(hit->ApplicationName()), VString(hit->ApplicationVersion()), VString(category),
                         VString(action)});
        hit = {};
        if (batch.size() == kLinesPerRequest)
        {
            SendHits(batch);
            batch.clear();
        }
    }
    if (!batch.empty()) SendHits(batch);
}

void Analytics::AnalyticsThread::SendHits(const Batch& batch)
{
    const SString address = ReadSetting(kBatchURLKey);
    // Returns before CurrentIdentity, so sending without an address does not create a client
    // identifier.
    if (address.StdString().empty()) return;
    // Once the stop's deadline has passed the rest is dropped unsent.
    const int64_t abortAt = m_abortAtMs.load();
    if (abortAt != 0 && VFoundation::Platform::SteadyMilliseconds() >= abortAt) return;
    const std::string propertyID = ReadSetting(kPropertyIDKey).StdString();
    const Identity identity = CurrentIdentity();
    const std::string headers = "User-Agent: " + GetUserAgentString().StdString();
    std::string body;
    // Each line ends in a newline. The values are percent-encoded, so none can contain a newline
    // and split a line in two.
    for (const BatchEntry& entry : batch) body += MeasurementLine(entry, propertyID, identity) + "\n";
    try
    {
        // The answer is released unread.
        VURL::GetContentsOfURL(address.CString(), nullptr, body.c_str(), headers.c_str());
    }
    catch (...)
    {
        // A failed request loses its batch; the sender goes on.
    }
}

// ---------------------------------------------------------------------------
// Analytics

std::atomic<Analytics::AnalyticsThread*> Analytics::m_sWorker{nullptr};
// Raised before a submit reads m_sWorker, while StopThread clears m_sWorker before reading this.
// The default sequentially consistent order is needed: with a weaker one, each side could miss the
// other's write.
std::atomic<int> Analytics::ms_submitsInside{0};
std::atomic<Analytics::HitObserver> Analytics::ms_observer{nullptr};

void Analytics::StartThread()
{
    if (m_sWorker.load()) return;
    auto worker = std::make_unique<AnalyticsThread>();
    if (!worker->Start()) return;
    AnalyticsThread* none = nullptr;
    // Main thread only; a second start lost to a race stops its own again.
    if (m_sWorker.compare_exchange_strong(none, worker.get())) worker.release();
}

void Analytics::StopThread()
{
    // The exchange hands ownership to one caller; a repeated stop gets null and returns.
    std::unique_ptr<AnalyticsThread> worker(m_sWorker.exchange(nullptr));
    if (!worker) return;
    // A submit that read the worker before the exchange finishes its push
    // first, so the sender is never destroyed under it. Later submits see
    // none and never enter, so this wait is short.
    while (ms_submitsInside.load() > 0) std::this_thread::yield();
    worker.reset();
}

bool Analytics::IsRunning()
{
    return m_sWorker.load() != nullptr;
}

void Analytics::SubmitHit(const char* applicationName, const char* applicationVersion, const char* category,
                          const char* label, int value)
{
    if (HitObserver observer = ms_observer.load()) observer(applicationName, applicationVersion, category, label, value);
    // A cheap way out without a sender. It proves nothing about the worker's lifetime; the second
    // load, made after the count is raised, is the one that may be used.
    if (!m_sWorker.load()) return;
    ms_submitsInside.fetch_add(1);
    if (AnalyticsThread* worker = m_sWorker.load())
    {
        VObjectRef<Hit> hit = VFoundation::MakeRef<Hit>(applicationName, applicationVersion, category, label, value);
        // A full ring loses the hit; the reference releases it.
        worker->Push(hit);
    }
    // Comes after the last use of the worker, since StopThread may destroy it as soon as the count
    // reaches 0.
    ms_submitsInside.fetch_sub(1);
}

VString Analytics::GetUserAgentString()
{
    using VFoundation::VHostArchitecture;
    char text[512];
    std::snprintf(text, sizeof text, "Torva2 (%s; %s %s ; %s)", "genericDesktop",
                  VHostArchitecture::VCPUInfo::ToString(VHostArchitecture::VCPUInfo::GetCPUVendor()).CString(),
                  VHostArchitecture::OperatingSystemName(false).CString(), VHostArchitecture::GetSystemLanguage());
    // One header line: nothing from the host may break it.
    for (char* c = text; *c; ++c)
        if (*c == '\r' || *c == '\n') *c = ' ';
    return VString(text);
}

VString Analytics::GetPOSTData(const BatchEntry& entry, long)
{
    return VString(MeasurementLine(entry, ReadSetting(kPropertyIDKey).StdString(), CurrentIdentity()));
}

// Takes the mutex itself, so it must not be called with g_identityMutex held. The first call may
// create and store the identifier.
uint64_t Analytics::GetClientMACHash()
{
    std::lock_guard<std::mutex> lock(g_identityMutex);
    return ClientHashLocked();
}

VString Analytics::GetUserID()
{
    return VString(CurrentIdentity().user);
}

std::string Analytics::EncodeValue(const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
    {
        // The unsigned type matters for bytes above 127: a negative char would index in front of
        // kHex. "=" becomes %3D, and a two-byte UTF-8 character becomes two escapes.
        const auto c = static_cast<unsigned char>(*p);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

int Analytics::EventValueOf(const char* action)
{
    const char* equals = action ? std::strchr(action, '=') : nullptr;
    int value = 0;
    // Reads the leading number only: "a=12px" gives 12, "a=3=4" gives 3 and "a=x" gives 0.
    if (!equals || std::sscanf(equals, "=%d", &value) != 1) return 0;
    return value;
}

// Null turns observation off. A submit that has already loaded the old pointer may still call it
// after this returns.
void Analytics::SetHitObserver(HitObserver observer)
{
    ms_observer.store(observer);
}

} // namespace VInternet
