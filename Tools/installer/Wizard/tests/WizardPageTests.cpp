// The page-kind factory: every kind word, case variants, the recognised words
// that make no page and an unknown word; class names, parents by the
// registry's is-kind-of test and stage titles with their defaults; and the
// options convention every page reads with.
#include "IInstallerUIPanel.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstallerPages.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <string>

using VFoundation::SString;

namespace {

// Every test body runs between its own library start and stop. Pages held in a test's local
// variables are destroyed when the body ends, so they are gone before TearDown takes the library
// down.
class WizardPages : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }
};

// Each row fills a CInstallerPage by hand and passes it to CreateInstallerPage, so the kind
// matching and the title defaults are tested without a script file.
TEST_F(WizardPages, EveryDeclarationGivesItsClassParentAndStageTitle)
{
    struct Case
    {
        const char* kind;
        const char* options;
        const char* className; // null: no page
        // Holds the TheClass function itself, not its result. It is called only for rows that
        // expect a page, so the null in the no-page rows is never called.
        VFoundation::VClass* (*parent)();
        const char* stageTitle;
    };
    // The title's place depends on the kind: "Terms, licence.txt" leaves the licence page on its
    // fixed title, while "TARGET, Where to" gives the location page its second option. With that
    // option missing, as in "TARGET", the default "Install location" is used. The kind must match
    // exactly: "documentview" and " ImageView" both make no page.
    const Case cases[] = {
        {"DocumentView", "Read me, Hello, , Footer", "CDocumentViewPanel", &IInstallerUIPanel::TheClass, "Read me"},
        {"DocumentView", " ", "CDocumentViewPanel", &IInstallerUIPanel::TheClass, ""},
        {"DocumentView", ",", "CDocumentViewPanel", &IInstallerUIPanel::TheClass, ""},
        {"LicenceView", "Terms, licence.txt", "CLicenceViewPanel", &IInstallerUIPanel::TheClass, "License Agreement"},
        {"InstallLocationView", "TARGET, Where to", "CInstallLocationPanel", &IInstallerUIPanel::TheClass,
         "Where to"},
        {"InstallLocationView", "TARGET", "CInstallLocationPanel", &IInstallerUIPanel::TheClass, "Install location"},
        {"InstallProcessView", "slides", "CInstallProcessPanel", &IInstallerUIPanel::TheClass, "Install"},
        {"ImageView", " Done ,picture.png", "CImageViewPanel", &IInstallerUIPanel::TheClass, "Done"},
        {"ImageView", "", "CImageViewPanel", &IInstallerUIPanel::TheClass, "Complete"},
        {"InstallSectionView", "Pick, Parts", "CInstallSectionPanel", &IInstallerUIPanel::TheClass, "Parts"},
        {"InstallSectionView", "Pick", "CInstallSectionPanel", &IInstallerUIPanel::TheClass, "Install Options"},
        {"CompletionView", "anything", "CCompletionViewPanel", &IInstallerUIPanel::TheClass, "Complete"},
        {"ExitView", "ignored, options", "CExitPanel", &IInstallerUIPanel::TheClass, "Complete"},
        {"MultiInstallView", "A, Folders", "CMultiInstallLocationPanel", &CInstallLocationPanel::TheClass, "Folders"},
        {"SizeInstallView", "A", "CInstallSizePanel", &CMultiInstallLocationPanel::TheClass, "Install location"},
        {"documentview", "x", nullptr, nullptr, nullptr},
        {"ExitVIEW", "", nullptr, nullptr, nullptr},
        {" ImageView", "", nullptr, nullptr, nullptr},
        {"PreFlightView", "x", nullptr, nullptr, nullptr},
        {"ZOQKitPieceView", "x", nullptr, nullptr, nullptr},
        {"ZOQKitPieceSize", "x", nullptr, nullptr, nullptr},
        {"WelcomeView", "x", nullptr, nullptr, nullptr},
    };
    CInstallScriptParser parser("musician");
    // The location rows name TARGET or A as their first option, and those pages need an existing
    // variable. "Pick" in the section rows is not added, and their page is still made.
    for (const char* name : {"TARGET", "A"})
        parser.variables.AddObjectTyped(VFoundation::MakeRef<CInstallerVariable>(SString(name), SString("/tmp")));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " / " + c.options);
        CInstallerPage declaration;
        declaration.kind = SString(c.kind);
        declaration.options = SString(c.options);
        const auto page = CreateInstallerPage(declaration, &parser);
        // A no-page row has null in its other columns, so the loop must go on to the next row
        // before they are read.
        if (!c.className)
        {
            EXPECT_FALSE(page);
            continue;
        }
        // An assertion that ends the test, because the lines after it dereference the page.
        ASSERT_TRUE(page);
        EXPECT_STREQ(page->ClassName(), c.className);
        // The parent column checks the inheritance chain one link at a time: the size page against
        // the multi-location page, and that one against the location page in its own row.
        EXPECT_TRUE(page->IsKindOfClass(c.parent()));
        EXPECT_TRUE(page->IsKindOfClass(IInstallerUIPanel::TheClass()));
        EXPECT_TRUE(page->IsKindOfClass(VCtrl::Ctrl::TheClass()));
        EXPECT_EQ(page->GetStageTitle().StdString(), c.stageTitle);
        EXPECT_EQ(page->GetBoundsResizeMode(), 3) << "all four edges follow the parent";
    }
}

TEST_F(WizardPages, TheRegistryMakesEveryPageThatNeedsNoScriptFromOneSpace)
{
    VFoundation::VClass* (*const records[])() = {
        &CDocumentViewPanel::TheClass, &CLicenceViewPanel::TheClass,    &CInstallProcessPanel::TheClass,
        &CImageViewPanel::TheClass,    &CCompletionViewPanel::TheClass, &CExitPanel::TheClass};
    // The location pages need a variable and the component page a parser.
    VFoundation::VClass* (*const scripted[])() = {&CInstallLocationPanel::TheClass, &CMultiInstallLocationPanel::TheClass,
                                                  &CInstallSizePanel::TheClass, &CInstallSectionPanel::TheClass};
    // These classes can be looked up by name like the others, but NewInstance passes no variable
    // or parser, so making one this way has to throw.
    for (auto record : scripted)
    {
        VFoundation::VClass* cls = record();
        EXPECT_EQ(VFoundation::VClass::ClassForClassName(cls->Name()), cls) << "registered under its name";
        EXPECT_ANY_THROW(cls->NewInstance()) << cls->Name();
    }
    for (auto record : records)
    {
        VFoundation::VClass* cls = record();
        SCOPED_TRACE(cls->Name());
        EXPECT_EQ(VFoundation::VClass::ClassForClassName(cls->Name()), cls) << "registered under its name";
        // The object comes from the registry record alone, so its own ClassName must match the
        // name it was found under.
        const auto object = cls->NewInstance();
        ASSERT_TRUE(object);
        EXPECT_STREQ(object->ClassName(), cls->Name());
        EXPECT_TRUE(object->IsKindOfClass(IInstallerUIPanel::TheClass()));
    }
    EXPECT_FALSE(IInstallerUIPanel::TheClass()->NewInstance()) << "the base is abstract";
}

TEST_F(WizardPages, OptionsSplitAtEveryCommaTrimAndExpandOnlyWithAParser)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> tokens;
    };
    // A comma ends a token, and an empty rest after the last one adds nothing: "a,b," gives two
    // tokens, "," gives one empty token and "" gives none. An empty token between two commas is
    // kept.
    const Case cases[] = {
        {"a, b ,c", {"a", "b", "c"}},
        {"a,,c", {"a", "", "c"}},
        {"a,b,", {"a", "b"}},
        {",", {""}},
        {"  lone  ", {"lone"}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const InstallerPageOptions options(SString(c.text), nullptr);
        // The count has to match before the loop below dereferences Token(i).
        ASSERT_EQ(options.GetCount(), c.tokens.size());
        for (size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(*options.Token(i), c.tokens[i]);
        // The index just past the end gives a null token, and TokenOr turns that into the caller's
        // default.
        EXPECT_FALSE(options.Token(c.tokens.size()));
        EXPECT_EQ(options.TokenOr(c.tokens.size(), "default"), "default");
    }

    CInstallScriptParser parser("musician");
    parser.variables.AddObjectTyped(VFoundation::MakeRef<CInstallerVariable>(SString("PRODUCT"), SString("Kit")));
    // Splitting comes before expansion: "$comma$" holds no comma when the text is split, so
    // "a$comma$b\c" stays one token and only then becomes "a,b/c", with the backslash turned into
    // a slash.
    const InstallerPageOptions withParser(SString("$PRODUCT$ one, a$comma$b\\c"), &parser);
    EXPECT_EQ(*withParser.ExpandedToken(0), "Kit one");
    EXPECT_EQ(*withParser.ExpandedToken(1), "a,b/c");
    EXPECT_EQ(*withParser.Token(0), "$PRODUCT$ one") << "only where the page asks";
    // Without a parser there are no variables to look up, so ExpandedToken returns the text as
    // written.
    const InstallerPageOptions without(SString("$PRODUCT$"), nullptr);
    EXPECT_EQ(*without.ExpandedToken(0), "$PRODUCT$");

    // The two page kinds differ here: the document page takes its title from the raw first token,
    // while the section page expands its second.
    CInstallerPage document(SString("DocumentView"), SString("$PRODUCT$, $PRODUCT$ parts"));
    EXPECT_EQ(CreateInstallerPage(document, &parser)->GetStageTitle().StdString(), "$PRODUCT$") << "only trimmed";
    CInstallerPage declaration(SString("InstallSectionView"), SString("x, $PRODUCT$ parts"));
    EXPECT_EQ(CreateInstallerPage(declaration, &parser)->GetStageTitle().StdString(), "Kit parts");
}

} // namespace
