/*
 * Turns a page declaration into a page object by looking its kind up in a table of maker
 * functions, and gives the pages a common reader for their options text. CreateInstallerPage hands
 * the declaration to the matching entry, which passes the options and the parser to the page's
 * constructor. An unknown kind yields a null reference, so callers must test the result.
 */
#include "IInstallerUIPanel.h"

#include "InstallScriptModel.h"
#include "InstallerPages.h"
#include "InstructionSupport.h"

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_ABSTRACT_CLASS(IInstallerUIPanel, VCtrl::Ctrl)

IInstallerUIPanel::IInstallerUIPanel(VFoundation::VClass* cls) : Ctrl(cls ? cls : TheClass())
{
    SetBoundsResizeMode(3);
}

IInstallerUIPanel::~IInstallerUIPanel() = default;

// The text is split once, here. The parser is kept as a plain pointer and must outlive this
// object.
InstallerPageOptions::InstallerPageOptions(const SString& options, const CInstallScriptParser* parser)
    : m_tokens(InstructionSupport::SplitArguments(options.StdString())), m_parser(parser)
{
}

std::optional<std::string> InstallerPageOptions::Token(size_t index) const
{
    if (index >= m_tokens.size()) return std::nullopt;
    return m_tokens[index];
}

std::optional<std::string> InstallerPageOptions::ExpandedToken(size_t index) const
{
    if (index >= m_tokens.size()) return std::nullopt;
    // Without a parser the token comes back as written, with its variables unexpanded.
    return m_parser ? InstructionSupport::ExpandPath(m_parser, m_tokens[index]) : m_tokens[index];
}

std::string InstallerPageOptions::TokenOr(size_t index, const std::string& fallback) const
{
    // The fallback replaces a missing field, not an empty one: for "a,,b" index 1 gives an empty
    // string, and index 3 gives the fallback.
    return Token(index).value_or(fallback);
}

std::string InstallerPageOptions::ExpandedTokenOr(size_t index, const std::string& fallback) const
{
    return ExpandedToken(index).value_or(fallback);
}

namespace {

// Gives every page constructor the same signature so that its address fits the table. The
// constructor's class argument stays null, so the page registers as its own class.
template <class Page>
VObjectRef<IInstallerUIPanel> Make(const CInstallerPage& declaration, CInstallScriptParser* parser)
{
    return VFoundation::MakeRef<Page>(SString(declaration.GetOptions()), parser);
}

struct PageKind
{
    const char* word;
    VObjectRef<IInstallerUIPanel> (*make)(const CInstallerPage&, CInstallScriptParser*);
};

// In the order the words are compared.
const PageKind kPageKinds[] = {
    {"DocumentView", &Make<CDocumentViewPanel>},
    {"LicenceView", &Make<CLicenceViewPanel>},
    {"InstallLocationView", &Make<CInstallLocationPanel>},
    {"InstallProcessView", &Make<CInstallProcessPanel>},
    {"ImageView", &Make<CImageViewPanel>},
    {"InstallSectionView", &Make<CInstallSectionPanel>},
    {"CompletionView", &Make<CCompletionViewPanel>},
    {"ExitView",
     [](const CInstallerPage&, CInstallScriptParser*) -> VObjectRef<IInstallerUIPanel> {
         return VFoundation::MakeRef<CExitPanel>();
     }},
    {"MultiInstallView", &Make<CMultiInstallLocationPanel>},
    {"SizeInstallView", &Make<CInstallSizePanel>},
};

} // namespace

VObjectRef<IInstallerUIPanel> CreateInstallerPage(const CInstallerPage& declaration, CInstallScriptParser* parser)
{
    const std::string kind = declaration.GetKind().StdString();
    // The kind is a std::string, so this compares text and not pointers. The first match wins; a
    // new page kind needs an entry in the table to be reachable.
    for (const PageKind& entry : kPageKinds)
        if (kind == entry.word) return entry.make(declaration, parser);
    // "PreFlightView", "ZOQKitPieceView", "ZOQKitPieceSize" and unknown words
    // alike: the wizard skips the declaration.
    return {};
}
