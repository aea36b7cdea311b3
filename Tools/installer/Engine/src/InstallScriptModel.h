#pragma once
// What an install script declares: its variables, its wizard pages and its
// install sections. The parser makes them while it reads the script and keeps
// them in its lists; the wizard, the installer thread, the log and the
// instructions read their fields directly.

#include "InstallerInstruction.h"
#include "VObjectArray.h"
#include "VString.h"

#include <cstdint>

class CInstallScriptParser;

// One script variable. The value is kept as written: references in it are
// expanded only when it is used.
class CInstallerVariable : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CInstallerVariable)

    explicit CInstallerVariable(const VFoundation::SString& name = "Unknown",
                                const VFoundation::SString& value = "NULL", VFoundation::VClass* cls = nullptr);
    ~CInstallerVariable() override;

    void SetValue(const VFoundation::SString& text);

    VFoundation::VString name;
    VFoundation::VString value;
};

// One declared wizard page: its kind word and its option text, both trimmed
// by the parser.
class CInstallerPage : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CInstallerPage)

    explicit CInstallerPage(const VFoundation::SString& kind = "Unknown",
                            const VFoundation::SString& options = "NaN", VFoundation::VClass* cls = nullptr);
    ~CInstallerPage() override;

    const VFoundation::VString& GetKind() const { return kind; }
    const VFoundation::VString& GetOptions() const { return options; }

    VFoundation::VString kind;
    VFoundation::VString options;
};

// One install section: a named group of instructions the user may be allowed
// to leave out.
class CInstallerSection : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CInstallerSection)

    // Both texts are trimmed at both ends.
    explicit CInstallerSection(const VFoundation::SString& name = "Unknown",
                               const VFoundation::SString& description = "Unknown", bool optional = true,
                               int32_t platform = 0, VFoundation::VClass* cls = nullptr);
    ~CInstallerSection() override;

    // Makes an instruction from the line and appends it; a line the factory
    // makes nothing of adds nothing. A constructor's exception passes through.
    void AddInstructionLine(const VFoundation::SString& line, CInstallScriptParser* parser);

    int64_t size = 0; // bytes, from the section line
    bool optional;
    bool selected = true; // set by the component page
    int32_t platform;     // 0 any, 1 Windows, 2 this host
    VFoundation::VString name;
    VFoundation::VString description;
    VFoundation::VObjectArrayTmpl<IInstallerInstruction> instructions;
};
