// The wait panel of long loads, built from the resource pack's skin: made
// through its class record and with a text, a skin without its label and
// bar, and its picture.
#include "HeadlessRootTestSupport.h"

#include "GoldenImage.h"
#include "ImportPanel.h"
#include "Paths.h"
#include "Styles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using TorvaTest::TestBundle;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

// The resource bundle lives as long as one test, because each panel is built from the skin it
// holds. It sits in an optional so that SetUp and TearDown choose its moments: made after the base
// fixture is up, and dropped only after the base fixture is down.
class ImportPanelSkin : public TorvaTest::HeadlessRootTest
{
protected:
    void SetUp() override
    {
        HeadlessRootTest::SetUp();
        m_bundle.emplace(TestBundle::BuiltResources{});
    }
    void TearDown() override
    {
        HeadlessRootTest::TearDown();
        m_bundle.reset();
    }
    std::optional<TestBundle> m_bundle;
};

TEST_F(ImportPanelSkin, FromItsClassRecordAndWithATextItShowsTheTextAndAnEmptyBar)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("ImportPanel");
    ASSERT_NE(cls, nullptr);
    EXPECT_STREQ(cls->Parent()->Name(), "CtrlPanel");
    // The cast result is not tested here; the ASSERT_NE at the head of the loop stops the test
    // before a null panel is used.
    const VObjectRef<ImportPanel> recorded = VFoundation::VObjectRefCast<ImportPanel>(cls->NewInstance());
    const VObjectRef<ImportPanel> texted = VFoundation::MakeRef<ImportPanel>(SString("Loading preset"));
    struct Case
    {
        ImportPanel* panel;
        const char* text;
    };
    // The cases borrow plain pointers, so the two references above must outlive the loop. Only the
    // text differs between the cases: empty for the class record, the given string for the other.
    for (const Case& c : {Case{recorded.get(), ""}, Case{texted.get(), "Loading preset"}})
    {
        SCOPED_TRACE(c.text);
        ASSERT_NE(c.panel, nullptr);
        EXPECT_EQ(c.panel->GetDisplayName().StdString(), "Info...");
        EXPECT_EQ(c.panel->GetRect(), TRect<int>(0, 0, 300, 100)) << "the skin's size";
        ASSERT_NE(c.panel->GetLabel(), nullptr);
        EXPECT_EQ(c.panel->GetLabel()->StringValue().StdString(), c.text);
        ASSERT_NE(c.panel->GetProgressBar(), nullptr);
        EXPECT_EQ(c.panel->GetProgressBar()->GetValue(), 0.0f) << "the bar starts empty";
        ASSERT_NE(c.panel->GetCancelButton(), nullptr);
        EXPECT_TRUE(c.panel->GetCancelButton()->IsVisible());
    }
}

TEST_F(ImportPanelSkin, PanelGolden)
{
    // The look comes from the pack's style sheet, loaded before any panel.
    Styles::InitializeStyles(Styles::GetDefaultStyleSheetPath());
    VCtrl::CtrlRoot& root = MakeRoot(300, 100);
    const VObjectRef<ImportPanel> panel = VFoundation::MakeRef<ImportPanel>(SString("Loading preset"));
    panel->Init(0, TRect<int>(0, 0, 300, 100), &root);
    // At the starting value of 0 the picture could not show the filled part of the bar; 0.4 shows
    // a filled and an empty part together.
    panel->GetProgressBar()->SetValue(0.4f);
    const VObjectRef<VCtrl::VImage> image = Picture();
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "import-panel.png"));
}

// A resource folder of the test's own, whose skin lacks the label and bar.
TEST(ImportPanelBrokenSkin, WithoutItsLabelAndBarThePanelIsBuiltAllTheSame)
{
    TestBundle bundle;
    const std::string folder = Paths::GetResourcePath().StdString();
    // With an empty path the skin would be written as "/ImportPanel.skin", at the root of the file
    // system.
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder);
    TestTools::WriteText(folder + "/ImportPanel.skin",
                         "<root>\n <CtrlPanel name=\"ImportPanel\" rect=\"0, 0, 200, 60\">\n"
                         "  <CtrlButton name=\"Cancel\" rect=\"60, 20, 80, 24\"/>\n </CtrlPanel>\n</root>\n");
    // The skin must be on disk before this line. Its 200 x 60 differs from the 300 x 100 of the
    // built pack, so the size check below also proves that this file was the one read.
    const VObjectRef<ImportPanel> panel = VFoundation::MakeRef<ImportPanel>(SString("Loading preset"));
    EXPECT_EQ(panel->GetLabel(), nullptr);
    EXPECT_EQ(panel->GetProgressBar(), nullptr);
    EXPECT_NE(panel->GetCancelButton(), nullptr);
    EXPECT_EQ(panel->GetRect(), TRect<int>(0, 0, 200, 60));
    EXPECT_EQ(panel->GetDisplayName().StdString(), "Info...");
    std::filesystem::remove(folder + "/ImportPanel.skin");
}

} // namespace
