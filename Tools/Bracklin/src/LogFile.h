#pragma once
// The application log: any thread adds lines to a lock-free ring without
// touching the file; the main thread writes them out on its tick. A line in
// the file is the text as given and a newline, nothing added.

#include "VObjectRingBuffer.h"
#include "VString.h"

#include <fstream>

class LogFile
{
public:
    static constexpr unsigned long kCapacity = 250;

    // Opens (truncating) the log and writes the host facts at its head.
    LogFile();
    // Flushes, then closes.
    virtual ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Main thread. Nothing when open already; a failure leaves it closed.
    void OpenLogFile();
    // Any thread: no lock, no file. Dropped silently when the ring is full.
    void AddStringToLogFile(const char* text);
    // Main thread. Closed: the lines stay queued.
    void FlushLogFile();
    // Main thread.
    void CloseFile();
    // Main thread: opens the same file for appending when closed.
    void ReopenFile();

    bool IsOpen() const { return m_stream.is_open(); }

private:
    VFoundation::VObjectRingBufferTmpl<VFoundation::VString> m_lines;
    std::ofstream m_stream;
};
