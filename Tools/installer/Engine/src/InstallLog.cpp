/*
 * Writes the report and the uninstall record of one install as plain text through two file
 * descriptors. Open has to succeed first: as long as a descriptor is -1, WriteAll drops the text
 * meant for it. The public Write methods build whole lines or blocks and pass them to WriteLog or
 * WriteRecord, while AddUninstallEntry also checks that its line can be read back. Close then
 * fixes modes, ownership and seal in an order that matters, and an object that was closed cannot
 * be opened again.
 */
#include "InstallLog.h"

#include "InstallScriptParser.h"
#include "RecordSeal.h"
#include "VFileManager.h"
#include "VHostArchitecture.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

V_IMPLEMENT_CLASS(CInstallLog, VFoundation::VObject)

using VFoundation::SString;

namespace {

constexpr const char kLogSuffix[] = "_installLog.log";
constexpr const char kRecordSuffix[] = "_uninstaller.tuv";
// The reader drops longer lines whole, so a longer entry would be lost to the uninstaller. The tag
// and its comma count too: "[File]," takes 7 characters and leaves 2040 for the path.
constexpr size_t kMaximumRecordLine = 2047;

const std::string kClosingRule = "\n" + std::string(62, '-') + "\n";

// The first snprintf only measures and the second writes. Arguments the format does not use are
// ignored, so b and c may be left out. Widths such as %-25s pad short texts but never cut long
// ones.
std::string Format(const char* format, const char* a, const char* b = "", const char* c = "")
{
    const int length = std::snprintf(nullptr, 0, format, a, b, c);
    if (length <= 0) return std::string();
    // One character more for the terminator snprintf writes; it is cut off again below.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, a, b, c);
    text.resize(static_cast<size_t>(length));
    return text;
}

// The text cut or padded to exactly width characters.
std::string Fitted(const SString& text, size_t width)
{
    // Only one of the two steps changes the length: at width 240 a text of 300 is cut to 240, and
    // one of 10 gets 230 spaces.
    std::string fitted = text.StdString().substr(0, width);
    fitted.resize(width, ' ');
    return fitted;
}

// Appends to a file of the log folder. The folder may belong to the user, so
// a link planted in place of the file is refused rather than followed.
int OpenForAppending(const SString& path)
{
    // O_APPEND puts each write at the end, so an earlier run's text is kept. The umask can narrow
    // 0644 here, which is one reason Close sets the mode again.
    return open(path.CString(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
}

// One whole line (or block) per call, so a reader never sees half a row.
void WriteAll(int file, const std::string& text)
{
    // This is how writes before Open and after Close come to nothing, without a check in each
    // caller.
    if (file < 0) return;
    const char* at = text.data();
    size_t left = text.size();
    while (left > 0)
    {
        const ssize_t written = write(file, at, left);
        if (written < 0)
        {
            // A call interrupted by a signal is repeated; another error gives up the rest of this
            // text.
            if (errno == EINTR) continue;
            return;
        }
        at += written;
        left -= static_cast<size_t>(written);
    }
}

// Flushes to disk before closing, and resets the caller's variable to -1 so that a second call and
// later writes do nothing.
void CloseFile(int& file)
{
    if (file < 0) return;
    fsync(file);
    close(file);
    file = -1;
}

// The mode of the file itself, never of what a link there points to.
void SetFileMode(const SString& path, mode_t mode)
{
    if (path.IsEmpty()) return;
    // O_NONBLOCK keeps the open from waiting if a named pipe stands at this path.
    const int file = open(path.CString(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return;
    struct stat st {};
    // Type check and mode change both use the open descriptor, so they concern the same file even
    // if the path is replaced meanwhile.
    if (fstat(file, &st) == 0 && S_ISREG(st.st_mode)) fchmod(file, mode);
    close(file);
}

bool HasLineBreak(const std::string& text)
{
    // The length 3 is given because the set contains a zero character, at which a plain C string
    // would end.
    return text.find_first_of(std::string("\n\r\0", 3)) != std::string::npos;
}

// Gives null for a value outside the enumeration, which AddUninstallEntry takes as the sign to
// write nothing.
const char* TagOf(UninstallEntryKind kind)
{
    switch (kind)
    {
    case UninstallEntryKind::File: return "[File]";
    case UninstallEntryKind::Folder: return "[Folder]";
    case UninstallEntryKind::Registry: return "[Registry]";
    case UninstallEntryKind::Shared: return "[Shared]";
    case UninstallEntryKind::RegisterDLL: return "[RegisterDLL]";
    }
    return nullptr;
}

} // namespace

// The parser is not owned. Unless it is null it must outlive the log, because Close still looks up
// UNAME in it.
CInstallLog::CInstallLog(CInstallScriptParser* parser, VFoundation::VClass* cls)
    : VObject(cls ? cls : TheClass()), m_parser(parser)
{
}

CInstallLog::~CInstallLog()
{
    Close();
}

bool CInstallLog::IsSafeApplicationName(const SString& name)
{
    const std::string& text = name.StdString();
    if (text.empty() || text[0] == '.') return false;
    // Read as unsigned, so the bytes of a UTF-8 name from 0x80 up are not taken for negative
    // values below 0x20.
    for (unsigned char c : text)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    return true;
}

std::string CInstallLog::BorderLine()
{
    return "+---------+" + std::string(240, '-') + "+";
}

std::string CInstallLog::HeaderLine()
{
    return "|  Error  |  Instruction Description" + std::string(215, ' ') + "|";
}

bool CInstallLog::Open(const SString& folder, const SString& applicationName)
{
    // The name is checked before it becomes part of a path. An object opens its files once: an
    // open or closed log refuses.
    if (m_closed || IsOpen() || !IsSafeApplicationName(applicationName)) return false;
    SString logPath(folder);
    logPath.AppendPathComponent(applicationName + kLogSuffix);
    SString recordPath(folder);
    recordPath.AppendPathComponent(applicationName + kRecordSuffix);
    // The install stops on a false answer, so a half-open pair is closed
    // again: it would only leave a file without its header behind.
    m_logFile = OpenForAppending(logPath);
    if (m_logFile < 0) return false;
    m_recordFile = OpenForAppending(recordPath);
    if (m_recordFile < 0)
    {
        close(m_logFile);
        m_logFile = -1;
        return false;
    }
    // The paths are kept only after both files opened; Close takes an empty path to mean that
    // there is nothing to hand over or seal.
    m_logPath = logPath;
    m_recordPath = recordPath;
    m_applicationName = applicationName;

    char stamp[64] = {};
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%a %b %d %H:%M:%S %Y", &local);
    WriteLog(std::string(stamp) + "\n");
    // These two lines and the name line are what the reader checks first. An appended run writes
    // them again further down, where the reader passes over them.
    WriteRecord("{Dorvane}\n");
    WriteRecord("{UninstallScript}\n");
    WriteRecord("APPLICATION_NAME," + applicationName.StdString() + "\n\n\n");
    return true;
}

void CInstallLog::WriteLog(const std::string& text)
{
    WriteAll(m_logFile, text);
}

void CInstallLog::WriteRecord(const std::string& text)
{
    WriteAll(m_recordFile, text);
}

void CInstallLog::WriteHostProperties()
{
    SString host;
    VFoundation::VHostArchitecture::DumpFixedHostPropertiesToString(host, false);
    WriteLog("\n\n\nHOST PROPERTIES ------------------------------------------\n\n" + host.StdString() + "\n\n" +
             kClosingRule);
}

// Values are written as stored, so a script value such as $VST_FOLDER$/value appears unexpanded.
// Without a parser the block has only its heading and rule.
void CInstallLog::WriteVariables(const CInstallScriptParser* parser)
{
    WriteLog("\n\n\nVARIABLES DECLARED ------------------------------------------\n\n");
    if (parser)
        for (const auto& variable : parser->variables)
            if (variable)
                WriteLog(Format("%-25s\t\t%s\n", variable->name.CString(), variable->value.CString()));
    WriteLog(kClosingRule);
}

void CInstallLog::WritePages(const VFoundation::VObjectArrayTmpl<CInstallerPage>& pages)
{
    WriteLog("\n\n\nPAGES DECLARED ----------------------------------------------\n\n");
    for (const auto& page : pages)
        if (page) WriteLog(Format("%-25s\t\t%s\n", page->kind.CString(), page->options.CString()));
    WriteLog(kClosingRule);
}

void CInstallLog::WriteSections(const VFoundation::VObjectArrayTmpl<CInstallerSection>& sections)
{
    WriteLog("\n\n\nSECTIONS DECLARED -------------------------------------------\n\n");
    for (const auto& section : sections)
        if (section)
            WriteLog(Format("%-25s\t\t%-75s\t\t%-25s\n", section->name.CString(), section->description.CString(),
                            section->optional ? "Optional" : " "));
    WriteLog(kClosingRule + "\n\n\n");
}

void CInstallLog::WriteTableHeader()
{
    WriteLog(BorderLine() + "\n");
    WriteLog(HeaderLine() + "\n");
    WriteLog(BorderLine() + "\n");
}

void CInstallLog::SetProcessPanel(const VFoundation::VObjectRef<VFoundation::VObject>& page)
{
    if (m_progressPage.get() == page.get()) return;
    m_progressPage = page;
}

void CInstallLog::WriteRow(const SString& text, bool succeeded)
{
    WriteLog((succeeded ? "|         |" : "| Failure |") + Fitted(text, kRowTextWidth) + "|\n");
}

void CInstallLog::WriteException(const SString& text)
{
    // 11 characters in front, 240 of text and the closing bar make 252, the width of the border.
    WriteLog("|Exception|" + Fitted(text, kExceptionTextWidth) + "|\n");
}

void CInstallLog::AddUninstallEntry(const SString& text, UninstallEntryKind kind)
{
    const char* tag = TagOf(kind);
    if (!tag) return;
    // A line break would let one entry's text become further entries, which
    // the uninstaller would remove as root.
    if (HasLineBreak(text.StdString()) || text.GetLength() + std::char_traits<char>::length(tag) + 1 > kMaximumRecordLine)
    {
        // Only the tag is logged, not the refused text, which may itself contain the line break.
        WriteException(SString("Uninstall entry refused, its text cannot be recorded: ") + tag);
        return;
    }
    WriteRecord(std::string(tag) + "," + text.StdString() + "\n");
}

void CInstallLog::Close()
{
    if (m_closed) return;
    // Set first, so the destructor's call after an explicit Close returns at once.
    m_closed = true;
    if (m_logFile >= 0) WriteLog(BorderLine() + "\n");
    // Both files have to be flushed and closed before the digest below reads the record back from
    // its path.
    CloseFile(m_logFile);
    CloseFile(m_recordFile);
    // The seal's digest is taken while the record is still root's alone.
    const bool sealing = !m_recordPath.IsEmpty() && geteuid() == 0;
    const std::string digest = sealing ? RecordSeal::FileDigest(m_recordPath.StdString()) : std::string();
    // Read by everyone, written by the owner only: the record decides what
    // the uninstaller removes as root.
    SetFileMode(m_logPath, 0644);
    SetFileMode(m_recordPath, 0644);
    // Without a parser, or when it was made without a user name, the files keep their present
    // owner.
    if (m_parser)
        if (const CInstallerVariable* user = m_parser->FindVariable("UNAME"))
        {
            if (!m_logPath.IsEmpty()) VFoundation::VFileManager::ChangeOwnerAtPath(m_logPath, user->value, true);
            if (!m_recordPath.IsEmpty()) VFoundation::VFileManager::ChangeOwnerAtPath(m_recordPath, user->value, true);
        }
    // Seals the digest taken before the ownership changed, so an edit by the new owner in between
    // does not match the seal.
    if (sealing) RecordSeal::WriteDigest(m_recordPath.StdString(), m_applicationName.StdString(), digest);
    m_progressPage = {};
}
