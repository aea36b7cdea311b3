#pragma once
// "CopyDirectory": puts a product's folders in place, decodes content files on
// the way when asked, sets modes and owners, and enters what it made in the
// uninstall record.

#include "InstallerInstruction.h"
#include "SString.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CCopyDirectoryInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CCopyDirectoryInstruction)

    CCopyDirectoryInstruction();
    // Throws VException for fewer than two arguments.
    explicit CCopyDirectoryInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CCopyDirectoryInstruction() override;

    // Installer thread.
    bool Execute() override;
    // Any thread; never cleared.
    void Abort() override;
    // Installer thread: expands and freezes the paths and counts the files taken.
    bool PrepareWeight() override;
    // Installer thread: decodes one content file.
    virtual bool DecodeContentFile(const std::string& source, const std::string& destination);

    bool IsRecursive() const { return m_recursive; }
    bool RecordsForUninstall() const { return m_recordForUninstall; }
    int32_t GetContentMode() const { return m_contentMode; }
    const std::string& GetListVariableName() const { return m_listVariableName; }
    uint16_t GetPermissionMode() const { return m_permissionMode; }

protected:
    bool IsAbortRequested() const { return m_abortRequested.load(std::memory_order_acquire); }
    // The expansion and path checks of Execute; false after a failure row.
    bool ExpandAndCheck();
    // The copy of the folders, with the result of every file folded in.
    bool RunWalk();
    // The mode and owner steps of one written item.
    bool FinishItem(const std::string& written, const std::string& source);
    // The mode a decoded file or item gets.
    uint16_t ModeFor(const std::string& source) const;

    std::string m_source;
    std::string m_destination;
    uint16_t m_permissionMode = 0;
    bool m_permissionGiven = false;
    std::string m_owner;
    bool m_recursive = false;
    bool m_recordForUninstall = true;
    std::atomic<bool> m_abortRequested {false};
    int32_t m_contentMode = 0;
    std::vector<std::string> m_includeList;
    std::string m_listVariableName;

private:
    bool m_expanded = false;
    // Why a path was refused, for the row Execute writes; empty when both may be used.
    std::string m_pathProblem;
    // Any file lost in the walk.
    bool m_fileFailed = false;

    void LoadIncludeList();
    bool Takes(const std::string& source) const;
    int32_t CountFiles(const std::string& folder) const;
    bool Walk(const std::string& source, const std::string& destination);
    bool CopyOneFile(const std::string& source, const std::string& destination);
};
