/*
 * Turns messages into text lines on the posting threads and writes them to disk on a thread of its
 * own. A fixed stock of line objects circles between two rings: LogMessage takes one from the
 * pool, fills and queues it, and the writer prints it and hands it back. When the stock runs out,
 * messages are dropped and a flag makes an "Overflow" line precede the next one logged.
 * StartLogging creates the rings and the thread, and StopLogging joins the thread before closing
 * the file. The summary is separate: a tree of counters whose leaves are written as name and
 * count.
 */
#include "MessageLogger.h"

#include "Message.h"
#include "VHostArchitecture.h"
#include "VProcess.h"

#include <chrono>
#include <cinttypes>
#include <memory>

using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

V_IMPLEMENT_CLASS_NAMED(MessageLogSummary::Bucket, VFoundation::VObject, "MessageLogSummary::Bucket")

namespace {

// Shared by all loggers in the process, to number their writer threads from 1.
std::atomic<int> s_loggerStarts{0};

} // namespace

// ---------------------------------------------------------------------------
// Summary

MessageLogSummary::Bucket::Bucket(const char* bucketName, VFoundation::VClass* cls)
    : VObject(cls ? cls : Bucket::TheClass()), name(bucketName ? bucketName : "")
{
}

// Returns null for an identifier already present and leaves that bucket alone. Without a name the
// identifier serves, so 42 is called "42". The map owns the new bucket; the returned pointer is
// borrowed.
MessageLogSummary::Bucket* MessageLogSummary::Bucket::AddSubBucket(uint64_t identifier, const char* bucketName)
{
    if (subBuckets.count(identifier)) return nullptr;
    // Declared outside the branch because bucketName may point into it until the bucket is made.
    char number[32];
    if (!bucketName || !*bucketName)
    {
        std::snprintf(number, sizeof number, "%" PRIu64, identifier);
        bucketName = number;
    }
    VObjectRef<Bucket> bucket = VFoundation::MakeRef<Bucket>(bucketName);
    Bucket* result = bucket.get();
    subBuckets.emplace(identifier, std::move(bucket));
    return result;
}

MessageLogSummary::Bucket* MessageLogSummary::Bucket::GetSubBucket(uint64_t identifier) const
{
    auto it = subBuckets.find(identifier);
    return it == subBuckets.end() ? nullptr : it->second.get();
}

// Looks at direct children only and ignores an unknown identifier. The count is atomic but the map
// has no lock, so build the tree before several threads count in it.
void MessageLogSummary::Bucket::IncrementBucket(uint64_t identifier)
{
    if (Bucket* b = GetSubBucket(identifier)) b->Increment();
}

// The start itself is never visited: a null start, or one without sub-buckets, is done at once.
MessageLogSummary::BucketIterator::BucketIterator(const Bucket* start)
{
    if (start) Descend(start);
}

// Follows first children down to a leaf, pushing one entry per level. If the root holds 1, and 1
// holds 5 and 9, the stack becomes root at 1, then 1 at 5, and the current bucket is 5.
void MessageLogSummary::BucketIterator::Descend(const Bucket* from)
{
    for (const Bucket* b = from; b && !b->SubBuckets().empty();)
    {
        stack.push_back({b, b->SubBuckets().begin()});
        b = stack.back().position->second.get();
    }
}

const MessageLogSummary::Bucket* MessageLogSummary::BucketIterator::operator*() const
{
    return stack.empty() ? nullptr : stack.back().position->second.get();
}

// Steps to the next sibling and down to its first leaf, or pops a level when there is none. From 5
// in the tree above it reaches 9, and after that the stack empties.
MessageLogSummary::BucketIterator& MessageLogSummary::BucketIterator::operator++()
{
    while (!stack.empty())
    {
        NodeInfo& top = stack.back();
        ++top.position;
        if (top.position != top.bucket->SubBuckets().end())
        {
            // Descend may move the stack's storage, so top must not be used after this call.
            Descend(top.position->second.get());
            return *this;
        }
        stack.pop_back();
    }
    return *this;
}

bool MessageLogSummary::WriteToFile(const SString& path, bool writeZeroCounts) const
{
    std::FILE* f = std::fopen(path.CString(), "a");
    if (!f) return false;
    for (BucketIterator it(&root); !it.IsDone(); ++it)
    {
        const Bucket* b = *it;
        if (writeZeroCounts || b->GetCount() > 0) std::fprintf(f, "%s,%d\n", b->GetName().CString(), b->GetCount());
    }
    // Closing flushes what is still buffered, so a write that fails only then also gives false.
    return std::fclose(f) == 0;
}

namespace VMessaging {

// ---------------------------------------------------------------------------
// Header

void MessageLogger::LogHeader::WriteToFile(std::FILE* f, const SString& logType) const
{
    const SString when = VFoundation::VDate::VDateAsString(date, VFoundation::VDate::FullDateNoDelimeters);
    std::fprintf(f, "%s\n", "-----LOGVERSION:1");
    std::fprintf(f, "logtype:%s\n", logType.CString());
    std::fprintf(f, "user:%s\n", user.CString());
    std::fprintf(f, "dt:%s\n", when.CString());
    std::fprintf(f, "prod:%s\n", product.CString());
    std::fprintf(f, "prodver:%s\n", productVersion.CString());
    std::fprintf(f, "prodbits:%d\n", productBits);
    std::fprintf(f, "os:%s\n", osName.CString());
    std::fprintf(f, "osvermajor:%d\n", osVersionMajor);
    std::fprintf(f, "osverminor:%d\n", osVersionMinor);
    std::fprintf(f, "osbits:%d\n", osBits);
    std::fprintf(f, "%s\n", "-----");
}

bool MessageLogger::LogHeader::WriteToFile(const SString& path, const SString& logType) const
{
    std::FILE* f = std::fopen(path.CString(), "a");
    if (!f) return false;
    WriteToFile(f, logType);
    return std::fclose(f) == 0;
}

// ---------------------------------------------------------------------------
// Logger

MessageLogger::MessageLogger() = default;

MessageLogger::~MessageLogger() { StopLogging(); }

// While the writer runs, a call only refreshes the header fields and the stored path. An empty
// path opens no file, yet the thread still starts and drains the queue.
bool MessageLogger::StartLogging(const SString& path, uint32_t lineCount, const LogHeaderClient& client)
{
    header.user = client.user;
    header.product = client.product;
    header.productVersion = client.productVersion;
    header.productBits = 64;
    header.osName = VFoundation::VHostArchitecture::OperatingSystemName(false);
    header.osVersionMajor = VFoundation::VHostArchitecture::OperatingSystemVersionMajor();
    header.osVersionMinor = VFoundation::VHostArchitecture::OperatingSystemVersionMinor();
    header.osBits = VFoundation::VHostArchitecture::OperatingSystemIs64bit() ? 64 : 32;

    if (writerThread)
    {
        logPath = path;
        return true;
    }

    lineQueue = std::make_unique<LineRing>();
    linePool = std::make_unique<LineRing>();
    // As many lines are made as each ring has slots, so lineCount bounds the backlog.
    lineQueue->SetCapacity(lineCount);
    linePool->SetCapacity(lineCount);
    for (uint32_t i = 0; i < lineCount; ++i)
    {
        VObjectRef<VString> line = VFoundation::MakeRef<VString>();
        linePool->PushObject(line);
    }

    if (!path.IsEmpty())
    {
        file = std::fopen(path.CString(), "a");
        if (!file) return false;
        header.WriteToFile(file, "detail");
    }

    // Still true after an earlier StopLogging, which would make the new writer leave its loop at
    // once.
    stopRequested.store(false);
    char threadName[64];
    std::snprintf(threadName, sizeof threadName, "MsgPortLog.%d.%d", s_loggerStarts.fetch_add(1) + 1,
                  static_cast<int>(VFoundation::VProcess::GetProcessID()));
    writerThread = VFoundation::VThread::StartThread(&WriteLogToDiskThreadProxy, this, threadName);
    if (!writerThread)
    {
        if (file) std::fclose(file);
        file = nullptr;
        return false;
    }
    logPath = path;
    return true;
}

void MessageLogger::StopLogging()
{
    if (!writerThread) return;
    {
        // Setting the flag under the mutex keeps it from slipping between the writer's check and
        // its sleep, where the notify would be missed.
        std::lock_guard<std::mutex> lock(wakeMutex);
        stopRequested.store(true);
    }
    wake.notify_all();
    // The writer uses the file without a lock, so it must have ended before the file is closed.
    writerThread->WaitForCompletion();
    writerThread.reset();
    if (file) std::fclose(file);
    file = nullptr;
}

void MessageLogger::ReturnLine(VObjectRef<VString>& line)
{
    // If the pool refuses the line, the reference is dropped here.
    if (!linePool->PushObject(line)) line.reset();
}

bool MessageLogger::QueueLine(const char* text)
{
    VObjectRef<VString> line;
    if (!linePool->PopObject(line)) return false;
    *line = text;
    if (lineQueue->PushObject(line)) return true;
    ReturnLine(line);
    return false;
}

void MessageLogger::LogMessage(Message* message)
{
    if (!lineQueue || !linePool || !message) return;

    // The gap is marked before anything newer is logged. While no line is free for the marker,
    // this message is dropped too and the flag stays up.
    if (overflowed.load())
    {
        if (!QueueLine("Overflow")) return;
        overflowed.store(false);
    }

    SString messageText;
    if (textConvertor)
    {
        // A convertor that returns false keeps the message out of the log, with no line or number
        // used.
        if (!textConvertor->ConvertMessageToTextMessageForLogging(message, messageText)) return;
    }
    else
    {
        char text[32];
        std::snprintf(text, sizeof text, "Message %d", static_cast<int>(message->GetMessageType()));
        messageText = text;
    }

    VObjectRef<VString> line;
    if (!linePool->PopObject(line))
    {
        overflowed.store(true);
        return;
    }
    const SString timeText = VFoundation::VDate::NowAsString(VFoundation::VDate::FullDateNoDelimeters);
    char text[4097];
    // Numbers start at 0 and continue across restarts; a text beyond 4096 characters is cut. A
    // line that then fails to queue leaves a gap in the numbering.
    std::snprintf(text, sizeof text, "%s,%d,%s", timeText.CString(), lineNumber.fetch_add(1), messageText.CString());
    *line = text;
    if (!lineQueue->PushObject(line))
    {
        ReturnLine(line);
        overflowed.store(true);
    }
}

// Removes the line it returns, so any caller besides the writer takes that line away from the
// file.
bool MessageLogger::GetNextLogMessage(VString& text)
{
    if (!lineQueue || !linePool) return false;
    VObjectRef<VString> line;
    if (!lineQueue->PopObject(line)) return false;
    text = *line;
    ReturnLine(line);
    return true;
}

void* MessageLogger::WriteLogToDiskThreadProxy(void* data)
{
    // The argument is the thread object; the logger is the data attached to it.
    auto* thread = static_cast<VFoundation::VThread*>(data);
    if (thread && thread->GetThreadData()) static_cast<MessageLogger*>(thread->GetThreadData())->WriteLogToDiskThread();
    if (thread) thread->MarkThreadComplete();
    return nullptr;
}

// With pause set, lines go out about 20 ms apart, so 100 queued lines take some 2 seconds. A stop
// request ends the waiting and the rest is written at full speed. Lines count as written even
// without a file.
size_t MessageLogger::WriteQueuedLines(bool pause)
{
    size_t written = 0;
    VString text;
    while (GetNextLogMessage(text))
    {
        if (file) std::fprintf(file, "%s\n", text.CString());
        ++written;
        if (pause && !stopRequested.load())
        {
            std::unique_lock<std::mutex> lock(wakeMutex);
            wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopRequested.load(); });
        }
    }
    if (written && file) std::fflush(file);
    return written;
}

void MessageLogger::WriteLogToDiskThread()
{
    while (!stopRequested.load())
    {
        WriteQueuedLines(true);
        std::unique_lock<std::mutex> lock(wakeMutex);
        // Posting threads never signal this condition, so a new line may wait up to half a second;
        // only a stop wakes the writer early.
        wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopRequested.load(); });
    }
    // Nothing queued before the stop is lost.
    WriteQueuedLines(false);
}

} // namespace VMessaging
