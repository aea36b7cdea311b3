#pragma once
// The base of every wizard page, the options convention the pages share,
// and the factory that turns one {Pages} declaration into a page. Main
// thread only.

#include "Ctrl.h"
#include "SString.h"

#include <optional>
#include <string>
#include <vector>

class CInstallScriptParser;
class CInstallerPage;

class IInstallerUIPanel : public VCtrl::Ctrl
{
public:
    V_DECLARE_CLASS(IInstallerUIPanel)

    // No style of its own; all four edges follow the parent's at distance 0.
    explicit IInstallerUIPanel(VFoundation::VClass* cls);
    ~IInstallerUIPanel() override;

    // Asked just before the page is placed: false keeps it out of the window.
    virtual bool WillShow() = 0;
    // Told after the page has been placed and shown; the answer is not used.
    virtual bool Shown() = 0;
    // Asked on Next: false keeps the user on the page.
    virtual bool CanGoNext() = 0;
    // The page's line in the stage list, read once when the page is made.
    virtual VFoundation::SString GetStageTitle() = 0;
};

// A page's options text: split at every comma (an empty field counts, a
// comma at the very end adds none), every token trimmed; a token is
// expanded only where the page asks and only when there is a parser.
class InstallerPageOptions
{
public:
    InstallerPageOptions(const VFoundation::SString& options, const CInstallScriptParser* parser);

    size_t GetCount() const { return m_tokens.size(); }
    // The trimmed token, or nothing when the text ends before it.
    std::optional<std::string> Token(size_t index) const;
    // The token through the parser's variable expansion (host path form).
    std::optional<std::string> ExpandedToken(size_t index) const;
    // The token, or the fallback when it is missing.
    std::string TokenOr(size_t index, const std::string& fallback) const;
    std::string ExpandedTokenOr(size_t index, const std::string& fallback) const;

private:
    std::vector<std::string> m_tokens;
    const CInstallScriptParser* m_parser;
};

// The page of the declaration's kind (exact, case-sensitive), or null for
// any other word. Exceptions of a page's constructor pass through.
VFoundation::VObjectRef<IInstallerUIPanel> CreateInstallerPage(const CInstallerPage& declaration,
                                                               CInstallScriptParser* parser);
