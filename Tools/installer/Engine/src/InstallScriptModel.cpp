/*
 * Builds the objects a parsed script is kept in: variables, pages and sections. They mostly store
 * what they are given, in public fields that other code reads directly. A section also trims its
 * two texts and collects the instructions the factory makes from its lines.
 */
#include "InstallScriptModel.h"

#include "InstructionFactory.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(CInstallerVariable, VFoundation::VObject)
V_IMPLEMENT_CLASS(CInstallerPage, VFoundation::VObject)
V_IMPLEMENT_CLASS(CInstallerSection, VFoundation::VObject)

CInstallerVariable::CInstallerVariable(const SString& nameText, const SString& valueText, VFoundation::VClass* cls)
    : VObject(cls ? cls : TheClass()), name(nameText), value(valueText)
{
}

CInstallerVariable::~CInstallerVariable() = default;

void CInstallerVariable::SetValue(const SString& text)
{
    value = text;
}

CInstallerPage::CInstallerPage(const SString& kindText, const SString& optionsText, VFoundation::VClass* cls)
    : VObject(cls ? cls : TheClass()), kind(kindText), options(optionsText)
{
}

CInstallerPage::~CInstallerPage() = default;

// The size stays 0 and selected stays true here; ReadSection fills in the size later, and only for
// a section it keeps.
CInstallerSection::CInstallerSection(const SString& nameText, const SString& descriptionText, bool isOptional,
                                     int32_t platformCode, VFoundation::VClass* cls)
    : VObject(cls ? cls : TheClass()),
      optional(isOptional),
      platform(platformCode),
      name(nameText.CopyWithWhiteSpaceStripped(SString::kWhiteSpaceBoth)),
      description(descriptionText.CopyWithWhiteSpaceStripped(SString::kWhiteSpaceBoth))
{
}

CInstallerSection::~CInstallerSection() = default;

void CInstallerSection::AddInstructionLine(const SString& line, CInstallScriptParser* parser)
{
    // The parser is handed on to the factory; a null result leaves the list as it was.
    VFoundation::VObjectRef<IInstallerInstruction> instruction = CreateInstructionFromLine(line, parser);
    if (instruction) instructions.AddObjectTyped(instruction);
}
