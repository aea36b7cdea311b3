/*
 * Writes trace lines to standard error through one shared default log, and adds a file-backed log,
 * timed nested sections and an in-memory line list for jobs. The static calls fetch the default
 * log from ms_theLog, making it on first use, and hold its lock while writing. In the raw phase no
 * log is made: Trace and TraceNoExpand write straight to standard error without lock or indent.
 * Sections raise and lower the default log's depth, which Trace turns into leading spaces. JobLog
 * stands apart, with its own lock and storage.
 */
#include "VLog.h"

#include "VDate.h"
#include "VFileManager.h"
#include "VProcess.h"
#include "VThread.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace VFoundation {

// Gates what goes to standard error through Trace, TraceNoExpand and VLog::AddString; a VLogFile
// with an open file writes regardless.
bool ms_bVerbose = true;

// Holds a counted reference to the log it points at, so whoever swaps the pointer out must release
// the old one.
std::atomic<VLog*> VLog::ms_theLog{nullptr};
bool VLog::ms_bInStartup = true;
bool VLog::ms_bInShutdown = false;

namespace {

constexpr int kMaximumIndent = 10;
constexpr size_t kLineBufferSize = 1024;
const char kDividerLine[] = "------------------------------------------------------------------------------\n";

// Limits only the indent, not the stored depth: 14 nested sections still indent by 10, and leaving
// four of them brings the depth to 10 with no visible change. The limit also keeps the indent far
// below the size of Trace's line buffer.
int ClampedDepth(int32_t depth)
{
    if (depth < 0) return 0;
    return depth > kMaximumIndent ? kMaximumIndent : depth;
}

// Formats into buffer when the text fits, otherwise into overflow; returns the
// text and sets length. Numbers are formatted in the POSIX locale.
const char* FormatText(char* buffer, size_t size, std::string& overflow, size_t& length, const char* format, va_list args)
    __attribute__((format(printf, 5, 0)));

const char* FormatText(char* buffer, size_t size, std::string& overflow, size_t& length, const char* format, va_list args)
{
    va_list again;
    // The first FormatV uses up args, so a second pass over the same arguments needs its own copy,
    // ended on each return path.
    va_copy(again, args);
    const int needed = SString::FormatV(buffer, size, format, args);
    if (needed < 0)
    {
        va_end(again);
        buffer[0] = '\0';
        length = 0;
        return buffer;
    }
    // needed leaves out the terminator, hence the strict comparison: with 1024 bytes, 1023
    // characters fit, while 1024 go to overflow, which is sized 1025 for the second pass and then
    // trimmed back to 1024. When the text fits, overflow stays empty, and Trace relies on that to
    // tell where the line is.
    if (static_cast<size_t>(needed) < size)
    {
        va_end(again);
        length = static_cast<size_t>(needed);
        return buffer;
    }
    // A long line is kept whole rather than cut.
    overflow.assign(static_cast<size_t>(needed) + 1, '\0');
    SString::FormatV(overflow.data(), overflow.size(), format, again);
    va_end(again);
    overflow.resize(static_cast<size_t>(needed));
    length = overflow.size();
    return overflow.c_str();
}

} // namespace

V_IMPLEMENT_CLASS(VLog, VObject)

VLog::VLog(VClass* cls)
    : VObject(cls ? cls : VLog::TheClass()), depth(0), lock(MakeRef<VCriticalSection>())
{
}

VLog::~VLog() = default;

void VLog::WriteToStandardError(const char* text, size_t length)
{
    if (!stderr || length == 0) return;
    std::fwrite(text, 1, length, stderr);
}

// Returns a borrowed pointer, or null in the raw phase, so callers must check it.
VLog* VLog::DefaultLogCreatingIt()
{
    if (InRawPhase()) return nullptr;
    VLog* log = ms_theLog.load(std::memory_order_acquire);
    if (log) return log;
    VLog* made = new VLog();
    // This reference belongs to ms_theLog and is taken before the pointer is published, so another
    // thread can't see a log that nobody holds.
    made->Retain();
    VLog* expected = nullptr;
    if (ms_theLog.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
    // Another thread made one at the same moment: everyone uses that one.
    made->Release();
    // The failed exchange has stored the winning thread's log in expected.
    return expected;
}

void VLog::Trace(const char* format, ...)
{
    if (InRawPhase())
    {
        if (!ms_bVerbose || !format) return;
        char buffer[kLineBufferSize];
        std::string overflow;
        size_t length = 0;
        va_list args;
        va_start(args, format);
        const char* text = FormatText(buffer, sizeof buffer, overflow, length, format, args);
        va_end(args);
        WriteToStandardError(text, length);
        return;
    }
    VLog* log = DefaultLogCreatingIt();
    if (!log || !format) return;

    char buffer[kLineBufferSize];
    const int indent = ClampedDepth(log->depth.load());
    // The spaces go in first and the text is formatted behind them, so a line that fits needs no
    // second copy. At depth 3 the text has 1021 bytes left, terminator included.
    std::memset(buffer, ' ', static_cast<size_t>(indent));
    std::string overflow;
    size_t length = 0;
    va_list args;
    va_start(args, format);
    FormatText(buffer + indent, sizeof buffer - static_cast<size_t>(indent), overflow, length, format, args);
    va_end(args);
    // Overflow text was formatted without the indent, so it gets its spaces here; length grows by
    // the indent in both cases.
    if (!overflow.empty()) overflow.insert(0, static_cast<size_t>(indent), ' ');
    const char* line = overflow.empty() ? buffer : overflow.c_str();
    length += static_cast<size_t>(indent);

    // A line is dropped rather than waited for without limit when the lock can't be had in time.
    if (!ms_bVerbose || !log->lock || !log->lock->TryEnter(100)) return;
    WriteToStandardError(line, length);
    if (length > 0 && line[length - 1] != '\n') WriteToStandardError("\n", 1);
    log->lock->Leave();
}

void VLog::AddString(const char* text)
{
    if (!ms_bVerbose || !lock || !lock->TryEnter(100)) return;
    if (text)
    {
        const size_t length = std::strlen(text);
        WriteToStandardError(text, length);
        if (length > 0 && text[length - 1] != '\n') WriteToStandardError("\n", 1);
    }
    lock->Leave();
}

void VLog::TraceNoExpand(const char* text)
{
    if (InRawPhase())
    {
        if (ms_bVerbose && text) WriteToStandardError(text, std::strlen(text));
        return;
    }
    VLog* log = DefaultLogCreatingIt();
    if (!log || !log->lock) return;
    // The qualified call bypasses virtual dispatch, so the text goes to standard error even when
    // the default log is a VLogFile.
    log->VLog::AddString(text);
}

// Arguments are still evaluated at the call, but nothing is formatted or written.
void VLog::TraceDebug(const char*, ...) {}

void VLog::Trace(const VObject&) {}

void VLog::Divider()
{
    if (InRawPhase()) return;
    if (!DefaultLogCreatingIt()) return;
    Trace("%s", kDividerLine);
}

VLog* VLog::GetDefaultLog()
{
    return DefaultLogCreatingIt();
}

// Setting null is allowed: the next trace outside the raw phase then makes a fresh default log.
void VLog::SetLog(VLog* log)
{
    VLog* current = ms_theLog.load(std::memory_order_acquire);
    if (log == current) return;
    if (stderr) std::fflush(stderr);
    // The new log is retained before it becomes visible. The exchange hands each old pointer to
    // one caller, so it is released once.
    if (log) log->Retain();
    VLog* previous = ms_theLog.exchange(log, std::memory_order_acq_rel);
    if (previous) previous->Release();
}

void VLog::DestroyDefaultLog()
{
    VLog* previous = ms_theLog.exchange(nullptr, std::memory_order_acq_rel);
    if (previous) previous->Release();
}

void VLog::SetSafeStartup()
{
    ms_bInStartup = false;
    ms_bInShutdown = false;
}

void VLog::SetSafeShutdown()
{
    DestroyDefaultLog();
    ms_bInShutdown = true;
}

void VLog::StartLoggingContext(const char*) {}

void VLog::EndLoggingContext() {}

// ---------------------------------------------------------------------------

V_IMPLEMENT_CLASS_RECORD(VLog::VLogContext, VObject, "VLogContext")
V_IMPLEMENT_CLASS_NO_FACTORY(VLog::VLogContext)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(VLog::VLogContext)

VLog::VLogContext::VLogContext(const char* sectionName, VLog* owner, VClass* cls)
    : VObject(cls ? cls : VLogContext::TheClass()), stopWatch(true), startDepth(0), log(owner)
{
    if (!log) log = GetDefaultLog();
    if (sectionName) name = VString::NewString(sectionName);
    // Traced before the depth is raised, so the START line keeps the outer indent. From depth 2,
    // START is indented by 2 and the lines inside by 3.
    Trace("[ %s - START ]\n", name ? name->CString() : "");
    if (log)
    {
        startDepth = ClampedDepth(log->depth.load());
        if (!InRawPhase())
        {
            // Sections share the default log's depth, whichever log they name.
            if (VLog* defaultLog = DefaultLogCreatingIt()) defaultLog->depth.fetch_add(1);
        }
    }
}

VLog::VLogContext::~VLogContext()
{
    WriteFooter();
}

void VLog::VLogContext::WriteFooter()
{
    if (log && !InRawPhase())
    {
        VLog* defaultLog = DefaultLogCreatingIt();
        if (defaultLog)
        {
            int32_t current = defaultLog->depth.load();
            // Lowering the depth before the END line aligns it with START. A failed exchange
            // reloads current, so the loop retries with the fresh value and stops at 0 instead of
            // going negative.
            while (current != 0 && !defaultLog->depth.compare_exchange_weak(current, current - 1)) {}
        }
    }
    const double bytes = static_cast<double>(VProcess::GetMemoryCurrentRSS());
    const double seconds = stopWatch.GetElapsedTime();
    Trace("[ %s - END ]  %5.4lfs  %.3lfMB\n", name ? name->CString() : "", seconds, bytes * (1.0 / 1048576.0));
}

// ---------------------------------------------------------------------------

V_IMPLEMENT_CLASS_NAMED(VLogFile, VLog, "VLogFile")

VLogFile::VLogFile(const char* filePath, VClass* cls)
    : VLog(cls ? cls : VLogFile::TheClass()),
      file(nullptr),
      path(nullptr),
      m_bThreadIsRunning(false),
      threadCanContinue(false),
      queueLines(true)
{
    lineSemaphore.Init(4096, "VLogFile");
    shutdownSemaphore.Init(1, "VLogFileShutdown");
    if (filePath) Open(filePath);
}

VLogFile::~VLogFile()
{
    if (m_writingThread) ShutdownLoggingThread();
    if (file)
    {
        const bool entered = lock && lock->TryEnter(100);
        std::fflush(file);
        std::fclose(file);
        file = nullptr;
        delete[] path;
        path = nullptr;
        if (entered) lock->Leave();
    }
    delete[] path;
}

bool VLogFile::Open(const char* filePath)
{
    if (file || !filePath) return false;
    delete[] path;
    // Zero-filled, so copying at most 259 characters always leaves a terminator.
    path = new char[260]();
    // A longer path is refused rather than cut: a cut path names another file.
    if (std::strlen(filePath) > 259)
    {
        delete[] path;
        path = nullptr;
        return false;
    }
    std::strncpy(path, filePath, 259);
    file = VFileManager::zir_fopen(path, "w");
    if (!file)
    {
        delete[] path;
        path = nullptr;
        return false;
    }
    const SString header = VDate::NowAsString(VDate::DateAndTimeFormat);
    // Runs after file is set, so the date header goes into the file and not to standard error.
    AddString(header.CString());
    AddString("\n");
    return true;
}

void VLogFile::AddString(const char* text)
{
    if (!file)
    {
        VLog::AddString(text);
        return;
    }
    // Unlike the base version, this adds no newline; the caller supplies it.
    if (text) std::fputs(text, file);
}

// Doesn't wait for the thread: the result only tells whether m_bThreadIsRunning was already false.
bool VLogFile::ShutdownLoggingThread()
{
    VLogContext context("ShutdownLoggingThread", GetDefaultLog());
    queueLines = false;
    Trace("Writing thread handle exists?: %s\n", m_writingThread ? "YES" : "NO");
    Trace("Writing thread is running?     %s\n", m_bThreadIsRunning ? "YES" : "NO");
    Trace("Writing thread can continue?   %s\n", threadCanContinue ? "YES" : "NO");
    if (!m_writingThread && m_bThreadIsRunning)
        Trace("%s", "m_writingThread has already been set to zero, but thread is still running according to m_bThreadIsRunning\n");
    return !m_bThreadIsRunning;
}

// ---------------------------------------------------------------------------

JobLog::JobLog() : lock(MakeRef<VCriticalSection>()) {}

JobLog::~JobLog() = default;

// Enters the lock and then calls an overload that enters it again, so the lock must let its owning
// thread re-enter.
void JobLog::AddLogString(const char* text, bool setAsStatus, bool flagged)
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(lock);
    AddLogString(VString::NewString(text), setAsStatus, flagged);
}

void JobLog::AddLogString(const VObjectRef<VString>& text, bool setAsStatus, bool flagged)
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(lock);
    // A null reference is stored as an empty line, so readers of the list needn't check for null.
    VObjectRef<VString> line = text ? text : VString::NewString("");
    lines.emplace_back(line, flagged);
    if (setAsStatus) statusText = line->CString();
}

void JobLog::AddLogString(const SString& text, bool setAsStatus, bool flagged)
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(lock);
    AddLogString(MakeRef<VString>(text), setAsStatus, flagged);
}

// Replaces the contents of out. The filter limits what is copied, not what is cleared: with five
// lines, two of them flagged, a flagged fetch with clear returns two and empties all five. The
// status text is left as it was.
void JobLog::GetLogStrings(Lines& out, LogTypes types, bool clear)
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(lock);
    out.clear();
    for (const auto& line : lines)
        if (types != kLogTypeFlagged || line.second) out.push_back(line);
    if (clear && !lines.empty()) lines.clear();
}

SString JobLog::GetStatusText()
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(lock);
    return statusText;
}

} // namespace VFoundation
