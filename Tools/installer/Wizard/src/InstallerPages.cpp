/*
 * Registers the page classes and works out each page's stage title in its constructor, either from
 * one field of the options text or as a fixed text. The title and the parser pointer go down to
 * CInstallerStagePage, which stores them. Each constructor also takes a class object: a derived
 * page passes its own, and a null one is replaced by the class being constructed.
 */
#include "InstallerPages.h"

using VFoundation::SString;

// The second argument is the parent in the class registry. CInstallerStagePage declares no class
// there, so the pages derived from it name IInstallerUIPanel instead.
V_IMPLEMENT_CLASS(CDocumentViewPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CLicenceViewPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CInstallLocationPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CInstallProcessPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CImageViewPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CInstallSectionPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CCompletionViewPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CExitPanel, IInstallerUIPanel)
V_IMPLEMENT_CLASS(CMultiInstallLocationPanel, CInstallLocationPanel)
V_IMPLEMENT_CLASS(CInstallSizePanel, CMultiInstallLocationPanel)

CDocumentViewPanel::CDocumentViewPanel(const SString& options, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), InstallerPageOptions(options, parser).TokenOr(0, "Welcome"), parser)
{
}

// The options are ignored, so a script cannot change this title.
CLicenceViewPanel::CLicenceViewPanel(const SString&, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "License Agreement", parser)
{
}

// The title is the second field: "TARGET, Location" gives "Location", while "TARGET" alone gives
// the fallback.
CInstallLocationPanel::CInstallLocationPanel(const SString& options, CInstallScriptParser* parser,
                                             VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(),
                          InstallerPageOptions(options, parser).ExpandedTokenOr(1, "Install location"), parser)
{
}

CInstallProcessPanel::CInstallProcessPanel(const SString&, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "Install", parser)
{
}

// The title is taken as written, without expanding variables, unlike the section page's.
CImageViewPanel::CImageViewPanel(const SString& options, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), InstallerPageOptions(options, parser).TokenOr(0, "Complete"), parser)
{
}

CInstallSectionPanel::CInstallSectionPanel(const SString& options, CInstallScriptParser* parser,
                                           VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(),
                          InstallerPageOptions(options, parser).ExpandedTokenOr(1, "Install Options"), parser)
{
}

CCompletionViewPanel::CCompletionViewPanel(const SString&, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CInstallerStagePage(cls ? cls : TheClass(), "Complete", parser)
{
}

// The parser is null on this page, so code added here must not use m_parser.
CExitPanel::CExitPanel(VFoundation::VClass* cls) : CInstallerStagePage(cls ? cls : TheClass(), "Complete", nullptr) {}

CMultiInstallLocationPanel::CMultiInstallLocationPanel(const SString& options, CInstallScriptParser* parser,
                                                       VFoundation::VClass* cls)
    : CInstallLocationPanel(options, parser, cls ? cls : TheClass())
{
}

// The class object passes through two more constructors, and each replaces it only when it is
// null; without passing it on, this page would register as an install-location page.
CInstallSizePanel::CInstallSizePanel(const SString& options, CInstallScriptParser* parser, VFoundation::VClass* cls)
    : CMultiInstallLocationPanel(options, parser, cls ? cls : TheClass())
{
}
