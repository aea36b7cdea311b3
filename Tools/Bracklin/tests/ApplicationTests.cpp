// The application object's life and the start-up steps, in the test's
// process and bundle: the orders of construction, start-up and shut-down with
// a job running, the fixed-width font, the global styles, the class table and
// the download manager as the others use it.
#include "BracklinFixture.h"

#include "CtrlStyle.h"
#include "DownloadManager.h"
#include "DownloadsFixture.h"
#include "Paths.h"
#include "StartUp.h"
#include "VFont.h"
#include "VRegistry.h"

#include <curl/curl.h>
#include <fontconfig/fontconfig.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace BracklinTest;
using VFoundation::SString;

namespace {

std::mutex g_stepsLock;
std::vector<std::string> g_steps;

void RecordStep(const char* step)
{
    std::lock_guard<std::mutex> guard(g_stepsLock);
    g_steps.emplace_back(step);
}

std::vector<std::string> Steps()
{
    std::lock_guard<std::mutex> guard(g_stepsLock);
    return g_steps;
}

// Runs until the server asks it to stop, then writes to the log: the log
// must still be there.
class WaitingJob : public VFoundation::VJob
{
public:
    bool DoJob() override
    {
        started.store(true);
        while (!IsAbortRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Bracklin::GetBracklin()->GetLogFile()->AddStringToLogFile("the job saw the abort");
        return false;
    }
    float JobProgress() override { return 0.0f; }
    std::atomic<bool> started{false};
};

class ApplicationTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        setenv("XDG_STATE_HOME", (Home() + "/state").c_str(), 1);
        {
            std::lock_guard<std::mutex> guard(g_stepsLock);
            g_steps.clear();
        }
        Bracklin::SetStepHook(&RecordStep);
    }
};

size_t IndexOf(const std::vector<std::string>& steps, const std::string& step)
{
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i] == step) return i;
    ADD_FAILURE() << "no step " << step;
    return steps.size();
}

} // namespace

TEST_F(ApplicationTest, BuiltAndTornDownInOrderWithAJobRunningAtShutDown)
{
    Bracklin::Initialize();
    Bracklin* first = Bracklin::GetBracklin();
    Bracklin::Initialize();
    EXPECT_EQ(Bracklin::GetBracklin(), first) << "one instance";
    EXPECT_FALSE(first->online.load());
    EXPECT_EQ(first->GetConnectionServer().GetName().StdString(), "ConnectionServer");
    EXPECT_EQ(first->GetScanningServer().GetName().StdString(), "ScanningServer");
    EXPECT_TRUE(first->GetConnectionServer().IsRunning());
    EXPECT_TRUE(first->GetScanningServer().IsRunning());
    EXPECT_TRUE(first->GetLogFile()->IsOpen());

    auto job = VFoundation::MakeRef<WaitingJob>();
    ASSERT_TRUE(first->GetConnectionServer().AddJobBlocking(job, false));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!job->started.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(job->started.load());

    Bracklin::Uninitialize();
    EXPECT_FALSE(Bracklin::Exists());
    Bracklin::Uninitialize(); // none: nothing

    const std::vector<std::string> expected = {
        "UserAccount",       "LocalSystem",      "DownloadManager",  "LogFile",  "ConnectionServer",
        "ScanningServer",    "~ConnectionServer", "~ScanningServer", "~DownloadManager", "~LogFile"};
    EXPECT_EQ(Steps(), expected);
    EXPECT_FALSE(job->WasCompletedSuccessfully());
    const std::string text = LogText();
    EXPECT_EQ(text.substr(text.size() - 22), "the job saw the abort\n");
}

TEST_F(ApplicationTest, TheInstanceIsReachedOnlyWhileItExists)
{
    EXPECT_DEATH(Bracklin::GetBracklin(), "");
    Bracklin::Initialize();
    Bracklin::Uninitialize();
    EXPECT_DEATH(Bracklin::GetBracklin(), "");
}

TEST_F(ApplicationTest, InitializeRunsItsStepsInOrderAndLeavesTheFontAndStyles)
{
    ASSERT_FALSE(VCtrl::CtrlStyle::FindStyleWithName("BracklinPanel"));
    Initialize();
    const std::vector<std::string> steps = Steps();
    const std::vector<std::string> order = {
        "SetModuleBundleRef", "curl_global_init",         "InitializeLibrary", "InitRegistryWithKeyRoot",
        "SetModuleAndManufacturer", "WriteAppPathToRegistry", "InitializeVClasses", "FixedFont",
        "GlobalStyles",       "SetCursor",                "ConnectionServer",  "Bracklin::Initialize"};
    size_t last = 0;
    for (const std::string& step : order)
    {
        const size_t at = IndexOf(steps, step);
        EXPECT_GE(at, last) << step;
        last = at;
    }
    EXPECT_EQ(steps.back(), "Bracklin::Initialize");
    ASSERT_TRUE(Bracklin::Exists());
    EXPECT_EQ(VFoundation::VRegistry::GetApplicationRegistry()->GetKeyRoot().StdString(), Bracklin::kPreferenceDomain);
    EXPECT_EQ(Application::GetModuleName().StdString(), "Bracklin");

    SString appPath;
    VFoundation::VRegistry::ReadStringForKeyAbsolute("vendrasil/bracklin/app_path", appPath, true);
    EXPECT_EQ(appPath.StdString(), m_bundle + "/Contents/x86_64-linux/Bracklin");

    // "FixedFont": the fixed-width default, drawn in a monospace face.
    ASSERT_NE(VCtrl::VFont::ms_namedObjects, nullptr);
    const auto font = VCtrl::VFont::ms_namedObjects->find(SString("FixedFont"));
    ASSERT_NE(font, VCtrl::VFont::ms_namedObjects->end());
    EXPECT_EQ(font->second->GetFontName().StdString(), "Menlo");
    EXPECT_EQ(font->second->GetSize(), 12);
    EXPECT_FALSE(font->second->IsBold());
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(font->second->GetDrawingFamily().CString()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    int spacing = -1;
    ASSERT_NE(match, nullptr);
    FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
    EXPECT_EQ(spacing, FC_MONO) << font->second->GetDrawingFamily().StdString();
    FcPatternDestroy(match);
    FcPatternDestroy(pattern);

    // The styles outlive the control that loaded them.
    for (const char* style : {"BracklinPanel", "BracklinLabel", "BracklinButton", "BracklinLink"})
        EXPECT_TRUE(VCtrl::CtrlStyle::FindStyleWithName(style)) << style;

    Bracklin::Uninitialize();
    VFoundation::VRegistry::ReleaseApplicationRegistry();
    curl_global_cleanup();
}

TEST(StartUpClasses, TheTableNamesEveryClassTheSkinsCreateAndSkipsTheUnbuilt)
{
    size_t count = 0;
    const BracklinStartUp::ClassRow* rows = BracklinStartUp::ClassTable(count);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"DefaultStyledButton", "CtrlButton"}, {"FooterPanel", "CtrlPanel"},     {"Toolbar", "CtrlPanel"},
        {"InstalledProductsPanel", "CtrlPanel"}, {"FileStructure", "VObject"},
        {"DownloadAggregate", "VObject"}, {"DownloadJob", "FileDownloadJob"},
        {"DownloadFileAggregate", "DownloadAggregate"}, {"DownloadsPanel", "CtrlPanel"},
        {"DownloadPanel", "CtrlPanel"}, {"LinkButton", "CtrlButton"},
        {"QVVersionInfo", "VObject"}, {"QVProductInfo", "VObject"}, {"SoftwareUpdateDialog", "DialogBase"},
        {"PreferencesDialog", "DialogBase"}, {"SupportRequestDialog", "DialogBase"}, {"HistoryDialog", "DialogBase"},
        {"ScanJob", "VJob"}, {"DeveloperDialog", "DialogBase"}};
    ASSERT_EQ(count, expected.size());
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(rows[i].name, expected[i].first);
        EXPECT_EQ(rows[i].parent, expected[i].second);
    }
    InitializeVClasses();
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(VFoundation::VClass::ClassForClassName(rows[i].name) != nullptr, rows[i].theClass != nullptr)
            << rows[i].name;
}

TEST(StartUpAppPath, TheExecutablesFolderFollowedByBracklin)
{
    EXPECT_EQ(BracklinStartUp::AppPathFor("/opt/Vendrasil/Bracklin.app/Contents/x86_64-linux/Bracklin").StdString(),
              "/opt/Vendrasil/Bracklin.app/Contents/x86_64-linux/Bracklin");
    EXPECT_EQ(BracklinStartUp::AppPathFor("/opt/Bracklin 2.app/Contents/x86_64-linux/Bracklin-debug").StdString(),
              "/opt/Bracklin 2.app/Contents/x86_64-linux/Bracklin");
}

TEST_F(ApplicationTest, TheDownloadManagerLogsAndKeepsEachNewSourceOnce)
{
    Bracklin::Initialize();
    DownloadManager* manager = Bracklin::GetBracklin()->GetDownloadManager();
    manager->StartNewDownloads("https://files.example/kit.zip", "/music/dl", "kit.zip");
    manager->StartNewDownloads("https://files.example/kit.zip", "/elsewhere", "other.zip");
    manager->StartNewDownloads("https://files.example/Kit.zip", "/music/dl", "Kit.zip");
    auto listed = DownloadsTest::ListedDownloads();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].folder.StdString(), "/music/dl");
    EXPECT_EQ(listed[0].fileName.StdString(), "kit.zip");
    EXPECT_EQ(listed[1].source.StdString(), "https://files.example/Kit.zip");
    Bracklin::GetBracklin()->GetLogFile()->FlushLogFile();
    const std::string text = LogText();
    EXPECT_NE(text.find("\nDownloading data on path https://files.example/kit.zip to /music/dl\n"
                        "Ignoring download request for data on path https://files.example/kit.zip because it already "
                        "exists on the list.\n"
                        "Downloading data on path https://files.example/Kit.zip to /music/dl\n"),
              std::string::npos)
        << text;

    // Nothing handed out yet: no progress, the sizes unknown (-1 each).
    double progress = -1;
    int64_t done = -1, total = 0;
    bool indeterminate = true;
    manager->GetProgressForPids({}, progress, done, total, indeterminate);
    EXPECT_EQ(total, 0) << "an empty list answers zeros";
    manager->GetProgressForPids(manager->GetAvailablePIDs(), progress, done, total, indeterminate);
    EXPECT_EQ(progress, 0.0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(total, -2);
    EXPECT_FALSE(indeterminate);

    // The next start resumes both from their saved records, into the
    // current download folder.
    manager->LoadJobs();
    listed = DownloadsTest::ListedDownloads();
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& download : listed) EXPECT_EQ(download.folder, Paths::GetDownloadsPath());
}
