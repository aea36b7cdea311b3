#pragma once
// The page kinds the factory makes. Each is the least form for now: its
// stage title read from the options and true from the other three
// operations; the pages grow their controls in place.

#include "IInstallerUIPanel.h"

class CInstallScriptParser;

// A page whose stage title is one option token (or a fixed text).
class CInstallerStagePage : public IInstallerUIPanel
{
public:
    bool WillShow() override { return true; }
    bool Shown() override { return true; }
    bool CanGoNext() override { return true; }
    VFoundation::SString GetStageTitle() override { return VFoundation::SString(m_stageTitle); }

protected:
    CInstallerStagePage(VFoundation::VClass* cls, std::string stageTitle, CInstallScriptParser* parser)
        : IInstallerUIPanel(cls), m_stageTitle(std::move(stageTitle)), m_parser(parser)
    {
    }

    std::string m_stageTitle;
    // Not owned: the program keeps the parser for the whole run.
    CInstallScriptParser* m_parser;
};

// First option, trimmed; "Welcome" when missing.
class CDocumentViewPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CDocumentViewPanel)
    explicit CDocumentViewPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                    CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
};

// Stage "License Agreement".
class CLicenceViewPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CLicenceViewPanel)
    explicit CLicenceViewPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                    CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
};

// Second option, expanded; "Install location" when missing.
class CInstallLocationPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CInstallLocationPanel)
    explicit CInstallLocationPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                    CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
};

// Stage "Install".
class CInstallProcessPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CInstallProcessPanel)
    explicit CInstallProcessPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                    CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
};

// First option, trimmed; "Complete" when missing.
class CImageViewPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CImageViewPanel)
    explicit CImageViewPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                    CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
};

// Second option, expanded; "Install Options" when missing.
class CInstallSectionPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CInstallSectionPanel)
    explicit CInstallSectionPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                    CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
};

// Stage "Complete".
class CCompletionViewPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CCompletionViewPanel)
    explicit CCompletionViewPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                    CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
};

// Several folders; its stage as the install-location page's.
class CMultiInstallLocationPanel : public CInstallLocationPanel
{
public:
    V_DECLARE_CLASS(CMultiInstallLocationPanel)
    explicit CMultiInstallLocationPanel(const VFoundation::SString& options = VFoundation::SString(" "),
                    CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
};

// With size files; its stage as the install-location page's.
class CInstallSizePanel : public CMultiInstallLocationPanel
{
public:
    V_DECLARE_CLASS(CInstallSizePanel)
    explicit CInstallSizePanel(const VFoundation::SString& options = VFoundation::SString(" "),
                    CInstallScriptParser* parser = nullptr, VFoundation::VClass* cls = nullptr);
};

// The exit page takes neither options nor parser.
class CExitPanel : public CInstallerStagePage
{
public:
    V_DECLARE_CLASS(CExitPanel)
    explicit CExitPanel(VFoundation::VClass* cls = nullptr);
};
