#pragma once

// Writes the messages that pass through a port to a log file without making
// the posting threads wait for the disk: a line is formatted into a pre-made
// line object, queued on a lock-free ring, and the logger's own writer thread
// writes it. Also keeps the summary: a tree of named counters.

#include "SString.h"
#include "VDate.h"
#include "VObject.h"
#include "VObjectRingBuffer.h"
#include "VString.h"
#include "VThread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace VMessaging {
class Message;
}

class MessageLogSummary
{
public:
    class Bucket : public VFoundation::VObject
    {
    public:
        V_DECLARE_CLASS(Bucket)

        explicit Bucket(const char* name = "", VFoundation::VClass* cls = nullptr);

        Bucket* AddSubBucket(uint64_t identifier, const char* name);
        Bucket* GetSubBucket(uint64_t identifier) const;
        void IncrementBucket(uint64_t identifier);
        void Increment() { count.fetch_add(1, std::memory_order_relaxed); }
        const VFoundation::SString& GetName() const { return name; }
        int32_t GetCount() const { return count.load(std::memory_order_relaxed); }
        const std::map<uint64_t, VFoundation::VObjectRef<Bucket>>& SubBuckets() const { return subBuckets; }

    private:
        VFoundation::SString name;
        std::atomic<int32_t> count{0};
        std::map<uint64_t, VFoundation::VObjectRef<Bucket>> subBuckets;
    };

    // Visits, depth first and in identifier order, every bucket below the start
    // that has no sub-buckets.
    class BucketIterator
    {
    public:
        explicit BucketIterator(const Bucket* start);
        bool IsDone() const { return stack.empty(); }
        const Bucket* operator*() const;
        BucketIterator& operator++();

    private:
        struct NodeInfo
        {
            const Bucket* bucket;
            std::map<uint64_t, VFoundation::VObjectRef<Bucket>>::const_iterator position;
        };
        void Descend(const Bucket* from);
        std::vector<NodeInfo> stack;
    };

    MessageLogSummary() : root("") {}
    Bucket& GetRootBucket() { return root; }
    Bucket* CreateBucket(uint64_t identifier, const char* name) { return root.AddSubBucket(identifier, name); }
    Bucket* GetBucket(uint64_t identifier) const { return root.GetSubBucket(identifier); }
    void IncrementBucket(uint64_t identifier) { root.IncrementBucket(identifier); }
    bool WriteToFile(const VFoundation::SString& path, bool writeZeroCounts) const;

private:
    Bucket root;
};

namespace VMessaging {

class IMessageLogTextConvertor
{
public:
    virtual ~IMessageLogTextConvertor() = default;
    virtual bool ConvertMessageToTextMessageForLogging(Message* message, VFoundation::SString& text) = 0;
};

class MessageLogger
{
public:
    struct LogHeaderClient
    {
        VFoundation::SString user;
        VFoundation::SString product;
        VFoundation::SString productVersion;
    };

    struct LogHeader
    {
        void WriteToFile(std::FILE* file, const VFoundation::SString& logType) const;
        bool WriteToFile(const VFoundation::SString& path, const VFoundation::SString& logType) const;

        VFoundation::SString user{"unknown"};
        VFoundation::SString product{"unknown"};
        VFoundation::SString productVersion{"a.b.c.d."};
        VFoundation::SString osName;
        int32_t osVersionMajor = 0;
        int32_t osVersionMinor = 0;
        int32_t productBits = 0;
        VFoundation::VDate date; // when the header was made
        int32_t osBits = 0;
    };

    MessageLogger();
    ~MessageLogger();
    MessageLogger(const MessageLogger&) = delete;
    MessageLogger& operator=(const MessageLogger&) = delete;

    bool StartLogging(const VFoundation::SString& path, uint32_t lineCount, const LogHeaderClient& client);
    // Ends the writer thread after it has written every queued line, then
    // closes the file.
    void StopLogging();
    // Safe to call from several threads at once; never from the audio thread.
    void LogMessage(Message* message);
    void SetLoggingTextConvertor(IMessageLogTextConvertor* convertor) { textConvertor = convertor; }
    bool GetNextLogMessage(VFoundation::VString& text);

    const LogHeader& GetHeader() const { return header; }
    MessageLogSummary& GetSummary() { return summary; }
    const VFoundation::SString& GetLogPath() const { return logPath; }
    bool IsLogging() const { return static_cast<bool>(writerThread); }

    static void* WriteLogToDiskThreadProxy(void* data);
    void WriteLogToDiskThread();

private:
    using LineRing = VFoundation::VObjectRingBufferTmpl<VFoundation::VString>;
    bool QueueLine(const char* text);
    void ReturnLine(VFoundation::VObjectRef<VFoundation::VString>& line);
    size_t WriteQueuedLines(bool pause);

    std::unique_ptr<LineRing> lineQueue;
    std::unique_ptr<LineRing> linePool;
    std::atomic<bool> overflowed{false};
    VFoundation::VObjectRef<VFoundation::VThread> writerThread;
    IMessageLogTextConvertor* textConvertor = nullptr;
    VFoundation::SString logPath;
    std::FILE* file = nullptr;
    std::atomic<bool> stopRequested{false};
    std::atomic<int32_t> lineNumber{0};
    LogHeader header;
    MessageLogSummary summary;

    std::mutex wakeMutex; // only the writer and the stopping thread take it
    std::condition_variable wake;
};

} // namespace VMessaging
