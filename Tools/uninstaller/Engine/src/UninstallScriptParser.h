#pragma once
// The uninstaller's view of one uninstall record: the entries it names, in
// record order, each able to remove its own item.
//
// The uninstaller removes as root what a record names, and the record is a
// text file of the installing user's. So Load trusts only what it can prove:
// the record is read once, without following a link, and what is parsed is
// exactly what was read; a program raised for another user also requires the
// record's owner and folders to be safe and the installer's seal to match
// (RecordTrust). Every entry is parsed defensively (path rules below), and
// removal never follows a link out of the recorded tree.
//
// Threads: Load runs on the main thread before the removal starts; Remove on
// the removal job's thread.

#include "InstallLog.h"
#include "RecordTrust.h"
#include "SString.h"
#include "VObject.h"
#include "VObjectArray.h"

#include <cstdint>
#include <string>
#include <vector>

class CUninstallScriptParser
{
public:
    class CUninstallOption : public VFoundation::VObject
    {
    public:
        V_DECLARE_CLASS(CUninstallOption)

        explicit CUninstallOption(VFoundation::VClass* cls = nullptr);
        ~CUninstallOption() override;

        // One record line without its line end. False for a line that is no
        // entry, and for an entry the path rules refuse (see RefusedEntry):
        // a File, Folder or Shared path must be absolute, without empty, "."
        // or ".." components or control characters, and neither "/" nor one
        // of protectedFolders; a Registry domain must be a plain file name.
        bool ParseLine(const VFoundation::SString& line, const std::vector<std::string>* protectedFolders = nullptr);
        // Whether the last ParseLine refused an entry line (rather than a
        // line that is no entry at all).
        bool RefusedEntry() const { return m_refused; }

        // Removes the item; true when it is gone or there was nothing to do.
        // userName: the account whose preferences "user" entries name.
        // The removal job's thread.
        bool Remove(const VFoundation::SString& userName);

        UninstallEntryKind GetKind() const { return m_kind; }
        const VFoundation::SString& GetDisplayText() const { return m_displayText; }
        const VFoundation::SString& GetPath() const { return m_path; }
        const VFoundation::SString& GetDomain() const { return m_domain; }
        const VFoundation::SString& GetKey() const { return m_key; }
        const VFoundation::SString& GetValue() const { return m_value; }
        const VFoundation::SString& GetScope() const { return m_scope; }

    private:
        bool RemoveFileOrBundle();
        bool RemoveFolder();
        bool RemoveRegistryValue(const VFoundation::SString& userName);

        UninstallEntryKind m_kind = UninstallEntryKind::File;
        VFoundation::SString m_displayText;
        VFoundation::SString m_path;
        VFoundation::SString m_domain;
        VFoundation::SString m_key;
        VFoundation::SString m_value;
        VFoundation::SString m_scope;
        bool m_refused = false;
    };

    using OptionArray = VFoundation::VObjectArrayTmpl<CUninstallOption>;

    explicit CUninstallScriptParser(const VFoundation::SString& userName);
    CUninstallScriptParser(const CUninstallScriptParser&) = delete;
    CUninstallScriptParser& operator=(const CUninstallScriptParser&) = delete;

    // Reads the record; false (and no entries) when it cannot be opened, is
    // no regular file, has no valid header or is not trusted. Never throws.
    bool Load(const VFoundation::SString& recordPath);

    OptionArray& GetOptions() { return m_options; }
    const OptionArray& GetOptions() const { return m_options; }
    const VFoundation::SString& GetApplicationName() const { return m_applicationName; }
    const VFoundation::SString& GetUserName() const { return m_userName; }
    // Entry lines dropped by the path rules or for their length, last Load.
    uint64_t GetRefusedLineCount() const { return m_refusedLines; }
    // Why the last Load failed (kTrusted when it did not fail on trust).
    RecordTrust::Verdict GetTrustVerdict() const { return m_verdict; }

    // "/" and the installer's built-in folders for the user: no entry may
    // name one of them.
    static std::vector<std::string> ProtectedFolders(const std::string& userName);

private:
    OptionArray m_options;
    VFoundation::SString m_applicationName;
    VFoundation::SString m_userName;
    uint64_t m_refusedLines = 0;
    RecordTrust::Verdict m_verdict = RecordTrust::Verdict::kTrusted;
    std::vector<std::string> m_protectedFolders;
};
