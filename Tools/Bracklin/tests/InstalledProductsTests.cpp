// The installed-products tree and each product's program files on real
// preference files and bundles: the scan's log line by line, the versions
// the rules give, the order of display names, and the two ways a product
// goes (its uninstaller, started only from the maker's folder, and its
// entry).
#include "LocalSystem.h"
#include "LocalSystemScanJob.h"
#include "ProductsFixture.h"
#include "SerializationNode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace BracklinTest;

// The border brings its own newline, so Banner adds one after the title only.
constexpr const char kRule[] = "+-------------------------------------------------------------+\n";

// The title is taken as given, padding included. The log is compared whole, so the spaces before
// and after each title in the expected text count as much as the words.
std::string Banner(const std::string& title)
{
    return kRule + title + "\n" + kRule;
}

std::string Checking(const std::string& path)
{
    return "\tChecking module on path " + path + "\n";
}

// Stands on a line of its own right below the path it speaks of, because the Checking line has
// already ended. The space before the newline belongs to the text.
constexpr const char kMissing[] =
    "\t\t~~~ BUT IT DOESNT EXIST!! (You may wish to prune this from the registry) ~~~ \n";
// Comes once per product, after the last of its paths, and so speaks of the product as a whole and
// not of the file above it.
constexpr const char kMismatch[] = " ~~~ Module software is mismatched ~~~ \n";
// Separates two products. Nothing follows the last one, which is why the expected log ends on the
// second path of "zulu Alpha" with no blank lines after it.
constexpr const char kBetween[] = "\n\n\n";

// Gives a reference into the list, so the list must outlive the result. For an absent name the
// test is marked as failed but goes on, with an empty record. That record is static because the
// reference to it is used after the call has returned.
const Software& Named(const std::vector<Software>& list, const std::string& name)
{
    for (const Software& product : list)
        if (product.GetProductName().StdString() == name) return product;
    static const Software none;
    ADD_FAILURE() << "no " << name;
    return none;
}

// Each of the six products stands for one version rule: equal versions, differing versions, no
// file listed, a missing file, a file without a version and a version that is not taken. One run
// of the job covers them all, and the log and the records are then checked against the same
// set-up.
TEST_F(ProductsTest, TheScanLogsEveryPhaseAndEachProductFollowsTheVersionRules)
{
    // The map has to be on disk before InitializeNameMap reads it, and both come before the scan,
    // which sorts by these names. "zulu Alpha" begins with a small letter and so puts the first
    // product last.
    WriteUserNameMap({{"Alpha", "zulu Alpha"}, {"Bravo", "Bravo Kit"}});
    Software::InitializeNameMap();

    const std::string alpha = AddProduct("Alpha");
    const std::string a1 = MakeBundle(m_bundles, "Alpha.vst", "2.0.1");
    const std::string a2 = MakeBundle(m_bundles, "AlphaFx.vst", "2.0.1.0");
    SetBinLocation(alpha, 0, a1);
    SetBinLocation(alpha, 1, a2);
    const std::string bravo = AddProduct("Bravo");
    // 3.1.4 and 3.1.5 differ in the third part, which is enough for a mismatch: the product's
    // version becomes -1.-1.-1.-1, while each file keeps the version it was found with.
    const std::string b1 = MakeBundle(m_bundles, "Bravo.vst", "3.1.4");
    const std::string b2 = MakeBundle(m_bundles, "Bravo.app", "3.1.5");
    SetBinLocation(bravo, 0, b1);
    SetBinLocation(bravo, 1, b2);
    AddProduct("Charlie");
    const std::string delta = AddProduct("Delta");
    const std::string gone = m_bundles + "/Gone.vst/Contents/x86_64-linux/Gone";
    const std::string d1 = MakeBundle(m_bundles, "Delta.vst", "1.0.0.1");
    SetBinLocation(delta, 0, gone);
    SetBinLocation(delta, 1, d1);
    const std::string echo = AddProduct("Echo");
    // A single file is enough for a mismatch when its bundle gives no version, so Echo ends at
    // -1.-1.-1.-1 and not at the -2.-2.-2.-2 of a product without files.
    const std::string e1 = MakeBundle(m_bundles, "Echo.vst", std::nullopt);
    SetBinLocation(echo, 0, e1);
    // Index 1 is left unset on purpose. The scan counts up from 0 and ends at the first index
    // without a value, so this bundle is neither logged nor listed.
    SetBinLocation(echo, 2, MakeBundle(m_bundles, "EchoAfterGap.vst", "1.0"));
    const std::string foxtrot = AddProduct("Foxtrot");
    // With false as the last argument the "1.0" does not reach the product: the file is found, as
    // no missing line follows its path, yet Foxtrot is logged as mismatched.
    const std::string f1 = MakeBundle(m_bundles, "Foxtrot.vst", "1.0", false);
    SetBinLocation(foxtrot, 0, f1);
    // Neither a number nor the bare key is a product.
    VFoundation::VRegistry bracklin{SString(Bracklin::kPreferenceDomain)};
    bracklin.WriteIntegerForKey("installedproducts.Golf", 7);
    bracklin.WriteStringForKey("installedproducts", "vendrasil/bare");

    // Marked after the set-up and just before the job, so that LoggedSince gives the lines of this
    // scan alone.
    MarkLog();
    auto job = LocalSystemScanJob::NewTyped();
    job->Initialize();
    ASSERT_TRUE(job->DoJob());

    // The first two phases list product names and the third uses display names. Alpha therefore
    // comes first when enumerated, last when sorted, and is scanned as "zulu Alpha". A missing
    // line follows its own path, while a mismatch line waits until the product's files are done.
    const std::string expected =
        Banner("                ENUMERATING INSTALLED PRODUCTS                 ") +
        "Alpha\nBravo\nCharlie\nDelta\nEcho\nFoxtrot\n" +
        Banner("                SORTING INSTALLED PRODUCTS                     ") +
        "Bravo\nCharlie\nDelta\nEcho\nFoxtrot\nAlpha\n" +
        Banner("                  SCANNING INSTALLED PRODUCTS                  ") +
        "Scanning Bravo Kit\n" + Checking(b1) + Checking(b2) + kMismatch + kBetween +
        "Scanning Charlie\n" + kBetween +
        "Scanning Delta\n" + Checking(gone) + kMissing + Checking(d1) + kBetween +
        "Scanning Echo\n" + Checking(e1) + kMismatch + kBetween +
        "Scanning Foxtrot\n" + Checking(f1) + kMismatch + kBetween +
        "Scanning zulu Alpha\n" + Checking(a1) + Checking(a2);
    EXPECT_EQ(LoggedSince(), expected);

    const std::vector<Software>& products = job->GetProducts();
    // An assertion that ends the test, because the loop below indexes six records without looking
    // at the size again.
    ASSERT_EQ(products.size(), 6u);
    // Listed in the sorted order, not the enumerated one, so the loop checks the position of each
    // record along with its version.
    const std::pair<const char*, const char*> versions[] = {
        {"Bravo", "-1.-1.-1.-1"}, {"Charlie", "-2.-2.-2.-2"}, {"Delta", "1.0.0.1"},
        {"Echo", "-1.-1.-1.-1"},  {"Foxtrot", "-1.-1.-1.-1"}, {"Alpha", "2.0.1.0"},
    };
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(products[i].GetProductName().StdString(), versions[i].first);
        EXPECT_EQ(products[i].GetVersionAsString().StdString(), versions[i].second) << versions[i].first;
    }
    EXPECT_TRUE(Named(products, "Charlie").GetVersion().IsNonSoftware());
    // Each file keeps its own version, for showing a mismatch file by file.
    const auto& bravoFiles = Named(products, "Bravo").GetProgramFiles();
    ASSERT_EQ(bravoFiles.size(), 2u);
    EXPECT_EQ(bravoFiles[0].version.GetVersionAsString().StdString(), "3.1.4.0");
    EXPECT_EQ(bravoFiles[1].path.StdString(), b2);
    EXPECT_EQ(Named(products, "Echo").GetProgramFiles().size(), 1u) << "the gap ends the product's files";
    // Delta has two locations in the store but one program file: the missing path is logged and
    // does not become an entry.
    EXPECT_EQ(Named(products, "Delta").GetProgramFiles().size(), 1u);
    EXPECT_EQ(BinLocation(delta, 0), gone) << "a missing file stays in the store";
}

// Bytes decide the order, with no regard to language or case: capitals come before small letters,
// so "Zeta" precedes "beta", and the first UTF-8 byte of "Ä" lies above every ASCII letter, so
// "Äther" is last. "Basic" and "Unmapped" have no entry in the map and show their product names.
TEST_F(ProductsTest, DisplayNamesSortByteByByteAndTheLogNamesProductsAfterTheSort)
{
    WriteUserNameMap({{"k1", "beta"}, {"k2", "Zeta"}, {"k3", "Alpha"}, {"k4", "Äther"}});
    Software::InitializeNameMap();
    for (const char* name : {"k1", "k2", "k3", "k4", "Unmapped", "Basic"}) AddProduct(name);
    MarkLog();
    // Starts with three empty records to show that the scan replaces the list. Had it appended,
    // the order below would hold nine names and not six.
    std::vector<Software> list(3);
    LocalSystem::ScanLocalSystem(list);
    std::vector<std::string> order;
    for (const Software& product : list) order.push_back(product.GetDisplayName().StdString());
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "Basic", "Unmapped", "Zeta", "beta", "Äther"}));
    const std::string log = LoggedSince();
    const std::string sorted = Banner("                SORTING INSTALLED PRODUCTS                     ");
    ASSERT_NE(log.find(sorted), std::string::npos);
    // The text is compared to its end, so it also shows that ScanLocalSystem stops after sorting.
    // Looking at the files is a later step, done for each record by UpdateStatusWithBinScan.
    EXPECT_EQ(log.substr(log.find(sorted) + sorted.size()), "k3\nBasic\nUnmapped\nk2\nk1\nk4\n");
    // Before its files are scanned a record stands at -1 in every part. The -2 of a product
    // without files appears only once that scan has run.
    for (const Software& product : list) EXPECT_EQ(product.GetVersionAsString().StdString(), "-1.-1.-1.-1");
}

TEST_F(ProductsTest, AnAbsentTreeGivesAnEmptyListAndARaisedAbortFlagStopsAtTheNextValue)
{
    // The two records put in beforehand must be gone afterwards, even though there is no tree to
    // read.
    std::vector<Software> list(2);
    LocalSystem::ScanLocalSystem(list);
    EXPECT_TRUE(list.empty());

    const std::string path = AddProduct("Hotel");
    for (int n = 0; n < 3; ++n)
        SetBinLocation(path, n, MakeBundle(m_bundles, "H" + std::to_string(n).append(".vst"), "4.0"));
    LocalSystem::ScanLocalSystem(list);
    ASSERT_EQ(list.size(), 1u);
    // Raised before the scan begins, so it stops before the first of the three files. The version
    // is then worked out from an empty set, which gives the -2 of a product without files.
    std::atomic<bool> abort{true};
    list[0].UpdateStatusWithBinScan(&abort);
    EXPECT_TRUE(list[0].GetProgramFiles().empty());
    EXPECT_EQ(list[0].GetVersionAsString().StdString(), "-2.-2.-2.-2") << "the files found so far: none";
    // The same record is scanned again with the flag down. The stopped run leaves nothing behind:
    // all three files are listed and the version is 4.0.0.0.
    abort = false;
    list[0].UpdateStatusWithBinScan(&abort);
    EXPECT_EQ(list[0].GetProgramFiles().size(), 3u);
    EXPECT_EQ(list[0].GetVersionAsString().StdString(), "4.0.0.0");
}

TEST_F(ProductsTest, RecordsCopyDeeplyCompareByProductNameAndStoreTheProductName)
{
    const std::string path = AddProduct("India");
    SetBinLocation(path, 0, MakeBundle(m_bundles, "India.vst", "1.2.3"));
    Software original;
    original.UpdateFromRegistryPath("India", path.c_str());
    original.UpdateStatusWithBinScan(nullptr);
    Software copy(original);
    Software assigned;
    assigned = original;
    // Changed after both copies were made. If a copy shared its name, path or file list with the
    // original, the checks in the loop would see "Juliet" or an empty version.
    original.UpdateFromRegistryPath("Juliet", "vendrasil/else");
    original.UpdateVersion({});
    for (const Software* record : {&copy, &assigned})
    {
        EXPECT_EQ(record->GetProductName().StdString(), "India");
        EXPECT_EQ(record->GetRegistryPath().StdString(), path);
        EXPECT_EQ(record->GetVersionAsString().StdString(), "1.2.3.0");
        ASSERT_EQ(record->GetProgramFiles().size(), 1u);
    }
    EXPECT_FALSE(copy == original);
    // Takes back the name but not the path or the version, so the equality below can rest on the
    // product name alone.
    original.UpdateFromRegistryPath("India", "vendrasil/other");
    EXPECT_TRUE(copy == original) << "the same product, whatever else differs";

    // The name travels through a child node of class "VString" called "ProductName". Renaming that
    // child would leave files stored earlier without a name when they are restored.
    VFoundation::SerializationNode node("Software");
    copy.Serialize(node, VFoundation::ISerializable::kSerializeStore);
    Software restored;
    restored.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.GetProductName().StdString(), "India");
    ASSERT_NE(node.GetChildWithClassAndInstanceName("VString", "ProductName"), nullptr);
}

TEST_F(ProductsTest, RemovingAListingLeavesTheCurrentListAndTheNextScanLacksIt)
{
    AddProduct("Kilo");
    AddProduct("Lima");
    std::vector<Software> scanned;
    LocalSystem::ScanLocalSystem(scanned);
    LocalSystem& local = *Bracklin::GetBracklin()->GetLocalSystem();
    local.SetSoftware(scanned);
    ASSERT_EQ(local.GetSoftware().size(), 2u);

    // Deletes the entry in the preference store and leaves the list in memory as it is. Index 0 is
    // therefore still Kilo on the next line, and the second call meets an entry that is already
    // gone.
    local.GetSoftware()[0].RemoveListingFromBracklin();
    local.GetSoftware()[0].RemoveListingFromBracklin(); // gone already: no effect
    EXPECT_EQ(local.GetSoftware().size(), 2u);
    LocalSystem::ScanLocalSystem(scanned);
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(scanned[0].GetProductName().StdString(), "Lima");
}

TEST_F(ProductsTest, RemovingANameWithASlashDeletesThatEntryAndNoOther)
{
    // The two keys differ in one character, slash against dot. If removal treated the two alike,
    // it would take "Mike.Two" as well or instead, and the scan below would not find that one
    // product.
    VFoundation::VRegistry bracklin{SString(Bracklin::kPreferenceDomain)};
    ASSERT_TRUE(bracklin.WriteStringForKeyInScope("installedproducts.Mike/Two", "vendrasil/a", true));
    ASSERT_TRUE(bracklin.WriteStringForKeyInScope("installedproducts.Mike.Two", "vendrasil/b", true));
    Software slashed;
    slashed.UpdateFromRegistryPath("Mike/Two", "vendrasil/a");
    slashed.RemoveListingFromBracklin();
    std::vector<Software> scanned;
    LocalSystem::ScanLocalSystem(scanned);
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_EQ(scanned[0].GetProductName().StdString(), "Mike.Two");
}

// The maker's folder under an install root of the test's own, with a script
// standing as the uninstaller that records its arguments beside itself.
class Uninstaller : public ProductsTest
{
protected:
    // The root is built on m_bundles, which belongs to the base, so the base is set up first. The
    // variable moves the install root into the test's own folder, and the maker's folder is then
    // found below it.
    void SetUp() override
    {
        ProductsTest::SetUp();
        m_root = m_bundles + "/root";
        setenv("VENDRASIL_INSTALL_ROOT", m_root.c_str(), 1);
        m_maker = m_root + "/usr/local/share/Vendrasil";
    }
    // The environment belongs to the whole process, so a variable left set would send later tests
    // to a folder that is no longer theirs.
    void TearDown() override
    {
        unsetenv("VENDRASIL_INSTALL_ROOT");
        ProductsTest::TearDown();
    }
    // The executable where the product's bundle keeps it.
    std::string Place(const std::string& product) const
    {
        // The product name goes in twice, as the folder and as the start of the bundle's name:
        // "Torva Two" gives ".../Vendrasil/Torva Two/Torva Two
        // Uninstaller.app/Contents/x86_64-linux/Quillet".
        return m_maker + "/" + product + "/" + product + " Uninstaller.app/Contents/x86_64-linux/Quillet";
    }
    // The script writes the number of its arguments and then each one in brackets, so one empty
    // argument gives "1" and "[]", while none at all would give "0" and "[]". The record's name
    // comes from $0, the path the script was started by. The mode is set by chmod, so the umask
    // has no part in it.
    static void WriteRecorder(const std::string& path, mode_t mode = 0755)
    {
        WriteAll(path, "#!/bin/sh\n{ echo \"$#\"; printf '[%s]\\n' \"$@\"; } > \"$0.record\"\n");
        chmod(path.c_str(), mode);
    }
    static Software Product(const std::string& name)
    {
        Software product;
        product.UpdateFromRegistryPath(name.c_str(), "vendrasil/none");
        return product;
    }
    // Looks every 10 ms until the file is there or the time is up. The shell creates the record
    // before it has written to it, so a further 50 ms are left for the text to arrive.
    static bool Appears(const std::string& path, double seconds)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!fs::exists(path))
        {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    }

    std::string m_root, m_maker;
};

TEST_F(Uninstaller, StartsTheProductsOwnUninstallerWithOneEmptyArgument)
{
    const Software product = Product("Torva Two");
    EXPECT_EQ(product.GetUninstallerPath().StdString(), Place("Torva Two"));
    WriteRecorder(Place("Torva Two"));
    MarkLog();
    // A value above 0 means that a process was started; the refusals in the next test give 0. The
    // script runs beside the test, which is why its record has to be waited for.
    EXPECT_GT(product.LaunchUninstaller(), 0);
    ASSERT_TRUE(Appears(Place("Torva Two") + ".record", 5.0));
    EXPECT_EQ(ReadAll(Place("Torva Two") + ".record"), "1\n[]\n");
    EXPECT_EQ(LoggedSince(), "");
}

TEST_F(Uninstaller, AnythingButThePlainBundleInTheMakersFolderStartsNothingAndLogsOneLine)
{
    // Each would run a script if the path were only put together and tried.
    WriteRecorder(m_maker + "/Sub/Dir/Sub/Dir Uninstaller.app/Contents/x86_64-linux/Quillet");
    // Where "../Out" leads once the steps up are taken out of the joined path: one level above the
    // maker's folder.
    WriteRecorder(m_root + "/usr/local/share/Out Uninstaller.app/Contents/x86_64-linux/Quillet");
    // 0775 lets the group write and 0757 lets others write. The place is right in both cases, so
    // the mode alone is the ground for refusal; the 0755 used elsewhere passes.
    WriteRecorder(Place("Shared"), 0775);
    WriteRecorder(Place("Open"), 0757);
    const std::string outside = m_root + "/elsewhere/Quillet";
    WriteRecorder(outside);
    fs::create_directories(fs::path(Place("Linked")).parent_path());
    // The link lies at the expected place and its target is a script of mode 0755, so only where
    // the target really lies can rule it out.
    fs::create_symlink(outside, Place("Linked"));
    fs::create_directories(Place("Folder"));

    const std::pair<const char*, const char*> cases[] = {
        {"Sub/Dir", "Not starting an uninstaller: the product name is no plain file name"},
        {"../Out", "Not starting an uninstaller: the product name is no plain file name"},
        {"Line\nBreak", "Not starting an uninstaller: the product name is no plain file name"},
        {"", "Not starting an uninstaller: the product name is no plain file name"},
        {"Shared", "Not starting the uninstaller of Shared: group or others may change it"},
        {"Open", "Not starting the uninstaller of Open: group or others may change it"},
        {"Linked", "Not starting the uninstaller of Linked: it lies outside the maker's folder"},
        {"Folder", "Not starting the uninstaller of Folder: it is no regular file"},
    };
    for (const auto& [name, line] : cases)
    {
        // Marked anew for each case, so the comparison holds exactly one line and a second message
        // would fail it.
        MarkLog();
        EXPECT_EQ(Product(name).LaunchUninstaller(), 0) << name;
        EXPECT_EQ(LoggedSince(), std::string(line) + "\n") << name;
    }
    // A script started by mistake would run beside the test, so it gets 200 ms to write its record
    // before the search. The whole root is searched because a record lands beside whichever path
    // was started.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const auto& entry : fs::recursive_directory_iterator(m_root))
        EXPECT_NE(entry.path().extension(), ".record") << entry.path();
}

// Nothing to uninstall is an ordinary state and not a refusal: the result is 0 as in the test
// above, but no line is logged. A link whose target does not exist counts as missing too, and not
// as lying outside the folder.
TEST_F(Uninstaller, AMissingUninstallerStartsNothingSilently)
{
    WriteRecorder(Place("Other"));
    MarkLog();
    EXPECT_EQ(Product("Absent").LaunchUninstaller(), 0);
    fs::create_directories(fs::path(Place("Dangling")).parent_path());
    fs::create_symlink(m_root + "/nowhere", Place("Dangling"));
    EXPECT_EQ(Product("Dangling").LaunchUninstaller(), 0);
    EXPECT_EQ(LoggedSince(), "");
}

} // namespace
