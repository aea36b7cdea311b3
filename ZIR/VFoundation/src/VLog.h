#pragma once
// The process log: printf-style trace lines on standard error, indented one
// space per open timed section, plus a log that writes into a file of its own
// and the line list a job gathers for its owner.

#include "SString.h"
#include "VCriticalSection.h"
#include "VObject.h"
#include "VObjectRingBuffer.h"
#include "VSemaphore.h"
#include "VStopWatch.h"
#include "VString.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace VFoundation {

class VThread;

// While false nothing reaches standard error.
extern bool ms_bVerbose;

class VLog : public VObject
{
public:
    V_DECLARE_CLASS(VLog)

    explicit VLog(VClass* cls = nullptr);
    ~VLog() override;

    VLog(const VLog&) = delete;
    VLog& operator=(const VLog&) = delete;

    static void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void TraceNoExpand(const char* text);
    static void TraceDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void Trace(const VObject& object);
    static void Divider();

    // Writes text to standard error under the log's lock, ending it with a
    // line feed when it has none.
    void AddString(const char* text);

    // Null while the process starts up or shuts down.
    static VLog* GetDefaultLog();
    static void SetLog(VLog* log);
    static void DestroyDefaultLog();
    static void SetSafeStartup();
    static void SetSafeShutdown();
    static void StartLoggingContext(const char* name);
    static void EndLoggingContext();

    // A timed section: a START line now, an END line with the elapsed time and
    // the resident memory when it goes; lines in between are indented.
    class VLogContext : public VObject
    {
    public:
        V_DECLARE_CLASS(VLogContext)

        explicit VLogContext(const char* name = nullptr, VLog* log = nullptr, VClass* cls = nullptr);
        ~VLogContext() override;

        VLogContext(const VLogContext&) = delete;
        VLogContext& operator=(const VLogContext&) = delete;

        void WriteFooter();

    private:
        VObjectRef<VString> name;
        VStopWatch stopWatch;
        int32_t startDepth;
        VLog* log;
    };

    std::atomic<int32_t> depth;
    VObjectRef<VCriticalSection> lock;

    static std::atomic<VLog*> ms_theLog;
    static bool ms_bInStartup;
    static bool ms_bInShutdown;

protected:
    static bool InRawPhase() { return ms_bInStartup || ms_bInShutdown; }
    static void WriteToStandardError(const char* text, size_t length);
    // Takes the default log, making it when there is none (never in the raw phase).
    static VLog* DefaultLogCreatingIt();
};

// A log that writes a header and strings into a file of its own.
class VLogFile : public VLog
{
public:
    V_DECLARE_CLASS(VLogFile)

    explicit VLogFile(const char* path = nullptr, VClass* cls = nullptr);
    ~VLogFile() override;

    bool Open(const char* path);
    // Writes text into the file verbatim; without a file it goes to the process log.
    void AddString(const char* text);
    bool ShutdownLoggingThread();
    bool IsLoggingThreadRunning() const { return m_bThreadIsRunning; }

private:
    FILE* file;
    char* path;
    VObjectRef<VThread> m_writingThread;
    VObjectRingBufferTmpl<VString> lineRing;
    bool m_bThreadIsRunning;
    bool threadCanContinue;
    VSemaphore lineSemaphore;
    VSemaphore shutdownSemaphore;
    bool queueLines;
};

// Lines a job gathers on its worker thread for its owner to read on another.
class JobLog
{
public:
    enum LogTypes : int
    {
        kLogTypeFlagged = 2,
        kLogTypeAll = 3,
    };

    using Lines = std::vector<std::pair<VObjectRef<VString>, bool>>;

    JobLog();
    ~JobLog();

    void AddLogString(const char* text, bool setAsStatus, bool flagged);
    void AddLogString(const VObjectRef<VString>& text, bool setAsStatus, bool flagged);
    void AddLogString(const SString& text, bool setAsStatus, bool flagged);

    // Fills out with all lines, or with the flagged ones for kLogTypeFlagged;
    // clear then empties the whole list.
    void GetLogStrings(Lines& out, LogTypes types, bool clear);

    SString GetStatusText();

private:
    VObjectRef<VCriticalSection> lock;
    SString statusText;
    Lines lines;
};

} // namespace VFoundation
