#pragma once
// The install script's reader and the installer's dictionary of variables.
// One parser per installer run: built with the installing user's name, loaded
// once, its {PreRun} list run once, then read until the run ends. The wizard,
// its pages, the installer thread, the log and every instruction hold a plain
// pointer to it. Main thread; during the install the installer thread expands
// texts and sets variable values through it, and no list changes after Load.

#include "InstallScriptModel.h"
#include "InstallerFolders.h"
#include "VObjectArray.h"
#include "VString.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class CInstallScriptParser
{
public:
    // Platform codes of scripts; this host is macOS's code, so the material
    // scripts mark for it runs here.
    static constexpr int32_t kPlatformAny = 0;
    static constexpr int32_t kPlatformWindows = 1;
    static constexpr int32_t kPlatformMac = 2;
    static constexpr int32_t kHostPlatform = kPlatformMac;

    // Longest line, without its line end.
    static constexpr size_t kMaximumLineLength = 2047;
    // Expansion gives up after this many passes or past this many bytes.
    static constexpr int kMaximumExpansionPasses = 32;
    static constexpr size_t kMaximumExpandedLength = 64 * 1024;

    // Defines the fourteen built-in folder variables, then UNAME when a user
    // name is given.
    explicit CInstallScriptParser(const char* userName = nullptr);
    CInstallScriptParser(const char* userName, const InstallerFolders::IFacts& facts);
    ~CInstallScriptParser();
    CInstallScriptParser(const CInstallScriptParser&) = delete;
    CInstallScriptParser& operator=(const CInstallScriptParser&) = delete;

    // False for a missing file, a name not ending in ".kro", a file that does
    // not open, a wrong header or a line over the length limit. Errors inside
    // the blocks throw std::runtime_error with their fixed texts, and an
    // instruction's constructor may throw its own; Load does not catch them.
    bool Load(const VFoundation::SString& path);
    // The same for a script already in memory (a scrambled one, made plain
    // without a copy on disk): no name or existence checks.
    bool Load(const char* text, size_t length);

    bool HasPreRunInstructions() const { return !preRunInstructions.IsEmpty(); }
    // Runs the {PreRun} list; whether the caller shows the wizard window now
    // (false: a splash screen is up and shows it when it closes). An
    // instruction's exception passes through.
    bool RunPreRun();

    // The first variable of that exact name, or null; the list keeps it.
    CInstallerVariable* FindVariable(const VFoundation::SString& name) const;
    // Replaces "$NAME$" references by their values until none is left, makes
    // backslashes "/" when asked, then replaces "$***$" and "$comma$" by ","
    // and "$newline$" by a line feed. A text that does not settle within the
    // limits throws std::runtime_error("Variable expansion did not settle: ...").
    void ExpandVariables(VFoundation::SString& text, bool hostSeparators) const;
    // The name of a variable the text refers to, directly or through other
    // variables, whose value is blank; empty when there is none. A path built
    // on an empty variable would land somewhere the script never meant.
    std::string EmptyVariableIn(const std::string& text) const;

    VFoundation::VObjectArrayTmpl<CInstallerVariable> variables;
    VFoundation::VObjectArrayTmpl<CInstallerPage> pages;
    VFoundation::VObjectArrayTmpl<CInstallerSection> sections;
    VFoundation::VObjectArrayTmpl<IInstallerInstruction> preRunInstructions;
    VFoundation::VObjectArrayTmpl<VFoundation::VString> exclusiveNames;

private:
    using Lines = std::vector<VFoundation::SString>;

    bool LoadFromStream(std::istream& stream);

    void DefineBuiltInVariables(const InstallerFolders::FolderMap& folders, const char* userName);
    void AddVariable(const VFoundation::SString& name, const VFoundation::SString& value);

    // Each block reader starts after its header and returns the index of the
    // last line it consumed.
    size_t ReadVariables(const Lines& lines, size_t header);
    size_t ReadGlobalSetup(const Lines& lines, size_t header);
    size_t ReadPages(const Lines& lines, size_t header);
    size_t ReadPreRun(const Lines& lines, size_t header);
    size_t ReadExclusive(const Lines& lines, size_t header);
    size_t ReadMainInstall(const Lines& lines, size_t header);
    // Reads one section from its header line; returns the last line consumed.
    size_t ReadSection(const Lines& lines, size_t header);

    // Reference replacement alone; true when the text settled.
    bool ReplaceReferences(std::string& text) const;

    // An absolute path moved below the install root, like the built-in
    // folders; unchanged without a root or when it is below it already.
    std::string UnderInstallRoot(const std::string& path) const;

    std::string m_runFolder; // TEMP_FOLDER as made, removed at the end when empty
    std::string m_madeTempBase; // the folder made to hold it, removed too when empty
    std::string m_installRoot;
};

// The parser's model as text, one entry a line: what kro_run prints and the
// tests compare.
std::string DumpScriptModel(const CInstallScriptParser& parser);
