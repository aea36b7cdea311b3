// The scan of the installed products as the musician sees it: the dialog
// slides in over an off-screen root, its job runs on the application's real
// "ScanningServer", and the test's hook on the job thread records the
// progress after each product or holds the job at a product while the
// test's ticks read the dialog.
#include "GUIHelper.h"
#include "Language.h"
#include "LocalSystem.h"
#include "LocalSystemScanDialog.h"
#include "ProductsFixture.h"
#include "SkinLint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using namespace BracklinTest;
using Clock = std::chrono::steady_clock;
using Stage = LocalSystemScanJob::Stage;

// The condition is tried before the clock, so one that already holds succeeds whatever the limit.
// Nothing ticks the dialog in here, so it suits only what other threads bring about;
// TickUntilHeard serves the rest.
bool WaitFor(const std::function<bool()>& done, double seconds = 10.0)
{
    const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done())
    {
        if (Clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What the hook does, set by each test before its job is queued.
struct HookPlan
{
    // Guards progress while the job thread appends to it. The tests read the list after the dialog
    // has reported its end.
    std::mutex lock;
    std::vector<float> progress; // after each product
    int holdAt = -1;             // status set for this product: wait for release
    int abortAfter = -1;         // scanned this product: raise the abort flag
    // Raised by the job thread while it is parked at holdAt, and read by the test to know that the
    // dialog can be examined in a steady state.
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
};
// The hook is a plain function without a context argument and finds the running test's plan here.
// It must be set whenever the hook is installed.
HookPlan* g_plan = nullptr;

// Called on the job thread at each stage of a product, where index is the product's place in the
// scan's order, counted from 0.
void Hook(LocalSystemScanJob& job, Stage stage, size_t index)
{
    HookPlan& plan = *g_plan;
    if (stage == Stage::kStatusSet && int(index) == plan.holdAt)
    {
        plan.holding = true;
        // Bounded by WaitFor's 10 seconds, so a test that fails before it releases the job does
        // not block the thread for good.
        WaitFor([&] { return plan.release.load(); });
        plan.holding = false;
    }
    if (stage == Stage::kScanned)
    {
        std::lock_guard<std::mutex> guard(plan.lock);
        plan.progress.push_back(job.JobProgress());
        // Raised after the progress is recorded, so the product that triggers the abort still
        // appears in the list and any later entry would show that the scan went on.
        if (int(index) == plan.abortAfter) job.RequestAbort();
    }
}

class ScanDialog : public ProductsTestOn<DialogTest>
{
protected:
    void SetUp() override
    {
        ProductsTestOn<DialogTest>::SetUp();
        m_language = Language::NewTyped();
        m_language->InitializeLanguage();
        GUIHelper::ms_language = m_language.get();
        g_plan = &m_plan;
        LocalSystemScanJob::SetProductHook(&Hook);
        // What an earlier scan published.
        Software earlier;
        earlier.UpdateFromRegistryPath("Earlier", "vendrasil/earlier");
        // A list the scan has to replace as a whole. While it still reads "Earlier", nothing has
        // been published.
        Local().SetSoftware({earlier});
    }
    void TearDown() override
    {
        // Comes first, so a job still parked in the hook goes on at once instead of sitting out
        // its wait.
        m_plan.release = true;
        if (m_dialog) m_root->RemoveChild(m_dialog.get());
        m_dialog = nullptr;
        // The hook is removed before the plan it dereferences is cleared.
        LocalSystemScanJob::SetProductHook(nullptr);
        g_plan = nullptr;
        // This is a bare pointer to the object m_language owns, so it is cleared while that object
        // still exists.
        GUIHelper::ms_language = nullptr;
        ProductsTestOn<DialogTest>::TearDown();
    }
    static LocalSystem& Local() { return *Bracklin::GetBracklin()->GetLocalSystem(); }
    // Keeps the order of the published list, so the comparisons check the order too.
    static std::vector<std::string> Published()
    {
        std::vector<std::string> names;
        for (const Software& product : Local().GetSoftware()) names.push_back(product.GetProductName().StdString());
        return names;
    }
    // Made, shown and slid in: its job is queued. A quick scan may end, and
    // its dialog start closing, within the tick that queued it.
    LocalSystemScanDialog& Show(bool mayEndAtOnce = false)
    {
        m_dialog = LocalSystemScanDialog::NewTyped();
        m_dialog->SetRootPanel(VFoundation::VObjectRef<VCtrl::Ctrl>(m_root.get()));
        m_dialog->SetListener(&m_listener, VCtrl::CtrlEvent::GetDefaultEventList());
        m_dialog->ShowDialog();
        // Each tick moves the slide on. The loop ends as soon as there is a job or the listener
        // has heard something, because a very short scan can be over before its job is ever seen
        // here.
        for (int tick = 0; tick < 10 && !m_dialog->GetJob() && m_listener.heard.empty(); ++tick) Ticks(1);
        if (!mayEndAtOnce)
        {
            EXPECT_TRUE(m_dialog->GetJob() != nullptr || !m_listener.heard.empty());
        }
        return *m_dialog;
    }
    bool TickUntilHeard()
    {
        const auto limit = Clock::now() + std::chrono::seconds(10);
        while (m_listener.heard.empty())
        {
            if (Clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The dialog notices the job's end only when it is ticked on this thread; the short
            // sleep before it leaves the job time to run.
            Ticks(1);
        }
        return true;
    }
    // Three products whose display names differ from their product names.
    void AddThreeProducts()
    {
        WriteUserNameMap({{"pa", "Alpha Kit"}, {"pb", "Bravo Kit"}, {"pc", "Charlie Kit"}});
        // Reads the map file, which therefore has to be written first.
        Software::InitializeNameMap();
        // Added out of order on purpose: the scan is expected to go pa, pb, pc, so index 1 is
        // "Bravo Kit".
        for (const char* name : {"pc", "pa", "pb"})
            SetBinLocation(AddProduct(name), 0, MakeBundle(m_bundles, std::string(name) + ".vst", "1.0"));
    }

    HookPlan m_plan;
    VFoundation::VObjectRef<Language> m_language;
    VFoundation::VObjectRef<LocalSystemScanDialog> m_dialog;
    RecordingListener m_listener;
};

TEST_F(ScanDialog, ShowsEachProductWhileItIsScannedAndPublishesTheWholeListOnceAtTheEnd)
{
    AddThreeProducts();
    m_plan.holdAt = 1;
    LocalSystemScanDialog& dialog = Show();
    EXPECT_EQ(dialog.GetTitle()->StringValue().StdString(), "System scan in progress...");
    EXPECT_EQ(dialog.GetNoticeLabel()->StringValue().StdString(),
              "We are currently scanning your system, this should only take a moment...");

    ASSERT_TRUE(WaitFor([&] { return m_plan.holding.load(); }));
    // One tick lets the dialog take over the state the parked job has set.
    Ticks(1);
    EXPECT_EQ(dialog.GetScanDetails()->StringValue().StdString(), "Scanning Bravo Kit");
    // One of three products is done. Three products step by 0.5 each, so the recorded progress
    // runs 0.5, 1.0, 1.5 and passes 1 at the last.
    EXPECT_FLOAT_EQ(dialog.GetProgressBar()->GetValue(), 0.5f);
    EXPECT_EQ(Published(), std::vector<std::string>{"Earlier"}) << "never while the job runs";
    EXPECT_TRUE(m_listener.heard.empty());

    m_plan.release = true;
    ASSERT_TRUE(TickUntilHeard());
    EXPECT_EQ(m_plan.progress, (std::vector<float>{0.5f, 1.0f, 1.5f}));
    EXPECT_EQ(Published(), (std::vector<std::string>{"pa", "pb", "pc"}));
    EXPECT_EQ(Local().GetSoftware()[1].GetVersionAsString().StdString(), "1.0.0.0") << "scanned before published";
    EXPECT_EQ(dialog.GetJob(), nullptr);
    // Enough further ticks for the slide out to finish, and for a second notification to show
    // itself if there were one.
    Ticks(20);
    EXPECT_EQ(m_listener.heard.size(), 1u) << "notified once";
    EXPECT_EQ(m_dialog->GetParent(), nullptr) << "slid out";
}

TEST_F(ScanDialog, TheStepIsOneBelowTwoProductsAndAnEmptyTreePublishesAnEmptyList)
{
    Show(true);
    ASSERT_TRUE(TickUntilHeard());
    EXPECT_TRUE(Published().empty());
    EXPECT_TRUE(m_plan.progress.empty());

    SetBinLocation(AddProduct("Solo"), 0, MakeBundle(m_bundles, "Solo.vst", "2.1"));
    // What the first scan reported has to go, or Show would stop ticking and TickUntilHeard would
    // return at once, before the second scan had run.
    m_listener.heard.clear();
    Show(true);
    ASSERT_TRUE(TickUntilHeard());
    EXPECT_EQ(m_plan.progress, std::vector<float>{1.0f});
    EXPECT_EQ(Published(), std::vector<std::string>{"Solo"});
}

TEST_F(ScanDialog, AScanAbortedBeforeTheNextProductPublishesNothingAndStillClosesOnce)
{
    AddThreeProducts();
    // The first product is scanned to its end and recorded as 0.5, then the flag stops the job
    // before "Bravo Kit".
    m_plan.abortAfter = 0;
    MarkLog();
    LocalSystemScanDialog& dialog = Show();
    ASSERT_TRUE(TickUntilHeard());
    EXPECT_EQ(m_plan.progress, std::vector<float>{0.5f}) << "no product after the flag";
    EXPECT_EQ(Published(), std::vector<std::string>{"Earlier"});
    EXPECT_EQ(dialog.GetJob(), nullptr);
    Ticks(20);
    EXPECT_EQ(m_listener.heard.size(), 1u);
    // The log is a second witness: the next product was not even begun.
    EXPECT_EQ(LoggedSince().find("Scanning Bravo Kit"), std::string::npos);
}

TEST_F(ScanDialog, OutsideAControlTreeTheEndOfASlideStartsNoJob)
{
    m_dialog = LocalSystemScanDialog::NewTyped();
    // Called directly on a dialog that was never given a root, as if its slide had ended.
    m_dialog->AnimatingInFinished();
    EXPECT_EQ(m_dialog->GetJob(), nullptr);
    EXPECT_EQ(m_dialog->GetScanDetails()->StringValue().StdString(), " ");
}

TEST_F(ScanDialog, GoldenScanInProgress)
{
    AddThreeProducts();
    // With the job parked at the second product the label and the bar are the same in every run,
    // so the picture can be compared.
    m_plan.holdAt = 1;
    LocalSystemScanDialog& dialog = Show();
    ASSERT_TRUE(WaitFor([&] { return m_plan.holding.load(); }));
    Ticks(1);
    VFoundation::VObjectRef<VCtrl::VImage> picture = Picture(dialog);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "local-scan-progress.png"));
    m_plan.release = true;
    ASSERT_TRUE(TickUntilHeard());
}

TEST(ScanDialogSkin, EveryConnectedControlExistsWithItsClass)
{
    VCtrl::InitializeLibrary();
    const SkinLint::Entry entry = {"Tools/Bracklin/Resources/LocalScanDialog.skin",
                                   {{"ProgressBar", "CtrlProgressBar"},
                                    {"ScanDetails", "CtrlLabel"},
                                    {"Title", "CtrlLabel"},
                                    {"NoticeLabel", "CtrlLabel"}}};
    // Each problem is reported as its own failure, so one run shows them all.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    VCtrl::UninitializeLibrary();
}

} // namespace
