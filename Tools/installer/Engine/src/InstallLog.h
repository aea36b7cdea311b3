#pragma once
// The install log and the uninstall record of one install run, side by side in
// the product's log folder: "<name>_installLog.log", a report for people of
// what the script declared and of every instruction that ran, and
// "<name>_uninstaller.tuv", the list of everything the install created, which
// the uninstaller reads back (ReadUninstallRecord). Both are appended to, one
// flushed line at a time.
//
// The wizard opens the log and writes its header blocks on the main thread;
// from then on only the installer thread writes. Closing (destruction) ends
// the table, closes both files, makes them 0644 and gives them to the user
// who started the installer, and, when the process runs as root, seals the
// record so the uninstaller can tell whether anybody changed it since.

#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"

#include <cstdint>
#include <string>
#include <vector>

class CInstallScriptParser;
class CInstallerPage;
class CInstallerSection;

enum class UninstallEntryKind : int32_t
{
    File = 0,
    Folder = 1,
    Registry = 2,
    Shared = 3,
    RegisterDLL = 4,
};

class CInstallLog : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CInstallLog)

    static constexpr size_t kRowTextWidth = 600;
    static constexpr size_t kExceptionTextWidth = 240;

    explicit CInstallLog(CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
    ~CInstallLog() override;
    CInstallLog(const CInstallLog&) = delete;
    CInstallLog& operator=(const CInstallLog&) = delete;

    // Opens (appending, creating when missing) both files in the folder. True
    // only when both opened; then the start line and the record's header are
    // written. False too for an application name that is not one plain file
    // name. A false result must stop the install: nothing may be installed
    // that the record cannot list.
    bool Open(const VFoundation::SString& folder, const VFoundation::SString& applicationName);
    bool IsOpen() const { return m_logFile >= 0 && m_recordFile >= 0; }

    // The header blocks of the log, in this order; main thread, before the
    // installer thread starts.
    void WriteHostProperties();
    void WriteVariables(const CInstallScriptParser* parser);
    void WritePages(const VFoundation::VObjectArrayTmpl<CInstallerPage>& pages);
    void WriteSections(const VFoundation::VObjectArrayTmpl<CInstallerSection>& sections);
    void WriteTableHeader();
    // Keeps the progress page alive for as long as the log lives.
    void SetProcessPanel(const VFoundation::VObjectRef<VFoundation::VObject>& page);

    // One row of the table; the installer thread.
    void WriteRow(const VFoundation::SString& text, bool succeeded);
    void WriteException(const VFoundation::SString& text);
    // One record line; any other kind value writes nothing. The installer thread.
    void AddUninstallEntry(const VFoundation::SString& text, UninstallEntryKind kind);

    // Runs once, at destruction at the latest; later writes are lost.
    void Close();

    const VFoundation::SString& GetLogPath() const { return m_logPath; }
    const VFoundation::SString& GetRecordPath() const { return m_recordPath; }

    // Whether the name can become the two file names: one path component, no
    // control characters, no leading ".".
    static bool IsSafeApplicationName(const VFoundation::SString& name);

    // The table's border and header lines (252 characters, no line feed).
    static std::string BorderLine();
    static std::string HeaderLine();

private:
    void WriteLog(const std::string& text);
    void WriteRecord(const std::string& text);

    int m_logFile = -1;
    int m_recordFile = -1;
    VFoundation::VObjectRef<VFoundation::VObject> m_progressPage;
    CInstallScriptParser* m_parser;
    VFoundation::SString m_logPath;
    VFoundation::SString m_recordPath;
    VFoundation::SString m_applicationName;
    bool m_closed = false;
};

// One entry of an uninstall record as the uninstaller takes it.
struct UninstallRecordEntry
{
    UninstallEntryKind kind = UninstallEntryKind::File;
    std::string path;        // File, Folder, Shared, RegisterDLL
    std::string domain;      // Registry
    std::string key;         // Registry
    std::string value;       // Registry; not used for removal
    bool userScope = false;  // Registry: "user"
    std::string displayText; // the path, or "defaults <domain>.<key>"
};

struct UninstallRecord
{
    std::string applicationName;
    std::vector<UninstallRecordEntry> entries;
};

enum class UninstallRecordResult
{
    kRead,
    kMissing,       // the file could not be opened
    kBadHeader,     // first two lines or the name line wrong
};

// Reads a record by the rules its writer follows. Lines longer than 2047
// characters are dropped whole; repeated headers and stray lines are passed
// over. The entries keep the file's order.
UninstallRecordResult ReadUninstallRecord(const std::string& path, UninstallRecord& record);
UninstallRecordResult ParseUninstallRecord(const std::string& text, UninstallRecord& record);
// One entry line (without its line end, at most 2047 characters) by the same
// rules; false for a line that is no entry.
bool ParseUninstallRecordLine(const std::string& line, UninstallRecordEntry& entry);
