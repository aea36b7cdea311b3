/*
 * Queues log lines in a ring and writes them to a stream when FlushLogFile runs. The constructor
 * sizes the ring before opening the file, and lines added while the file is closed wait for the
 * next flush with it open.
 */
#include "LogFile.h"

#include "Paths.h"
#include "VFileManager.h"
#include "VHostArchitecture.h"

using VFoundation::SString;
using VFoundation::VString;

LogFile::LogFile()
{
    m_lines.SetCapacity(kCapacity);
    OpenLogFile();
}

LogFile::~LogFile()
{
    // Flushing comes first: lines still queued afterwards, as when the file never opened, are
    // discarded with the ring.
    FlushLogFile();
    if (m_stream.is_open()) m_stream.close();
    m_lines.RemoveAllObjects();
    m_lines.DeleteRingBufferMemory();
}

void LogFile::OpenLogFile()
{
    if (m_stream.is_open()) return;
    // ~/Library/Logs always exists where the log began; its Linux place
    // may not.
    if (!Paths::MakeLogFileFolder()) return;
    m_stream.clear();
    VFoundation::VFileManager::OpenUTF8_ofstream(m_stream, Paths::GetLogFilePath(), std::ios::out);
    if (!m_stream.is_open()) return;
    SString facts;
    VFoundation::VHostArchitecture::DumpFixedHostPropertiesToString(facts, true);
    m_stream << facts.CString() << '\n';
    m_stream.flush();
}

void LogFile::AddStringToLogFile(const char* text)
{
    VFoundation::VObjectRef<VString> line = VFoundation::MakeRef<VString>(text ? text : "");
    m_lines.PushObject(line);
}

void LogFile::FlushLogFile()
{
    if (!m_stream.is_open()) return;
    VFoundation::VObjectRef<VString> line;
    while (m_lines.PopObject(line))
    {
        m_stream << line->CString() << '\n';
        // Flushed per line, so a line already popped is not left in the stream's buffer if the
        // program dies.
        m_stream.flush();
        line = {};
    }
}

void LogFile::CloseFile()
{
    FlushLogFile();
    if (!m_stream.is_open()) return;
    m_stream.close();
    if (m_stream.is_open()) m_stream.setstate(std::ios::failbit);
}

// Appends after the earlier text and does not write the host facts again.
void LogFile::ReopenFile()
{
    if (m_stream.is_open()) return;
    m_stream.clear();
    VFoundation::VFileManager::OpenUTF8_ofstream(m_stream, Paths::GetLogFilePath(),
                                                 std::ios::out | std::ios::app | std::ios::ate);
}
