// The display-name map from the two copies of "NameMap.xml" on disk (the
// user's and the bundle's resource copy) or the built-in pairs: which copy
// wins, what a copy's pairs give, the log of each choice, and readers on
// two threads while the map is rebuilt.
#include "ProductsFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace BracklinTest;

constexpr const char kRule[] = "+-------------------------------------------------------------+\n";
const std::string kBanner =
    std::string(kRule) + "                   INITIALIZING NAME MAP                       \n" + kRule;

std::string Copy(const char* rootAttributes, const std::string& display)
{
    return std::string("<root") + rootAttributes +
           "><VDictionary><VDictionaryPair><VString string=\"Probe\"/><VString string=\"" + display +
           "\"/></VDictionaryPair></VDictionary></root>";
}

class NameMap : public ProductsTest
{
protected:
    std::string UserPath() const { return Paths::GetNameMapUserPath().StdString(); }
    std::string SystemPath() const { return Paths::GetNameMapSystemPath().StdString(); }
    static std::string Probe() { return Software::DisplayNameFor("Probe").StdString(); }
};

TEST_F(NameMap, TheUserCopyServesUnlessTheResourceCopyIsNewer)
{
    struct Case
    {
        const char* user;   // null: no such file
        const char* system; // null: no such file
        const char* shown;
        const char* log; // after the banner
    };
    const Case cases[] = {
        {" version=\"3\"", " version=\"2\"", "from user",
         "User version = 3.-1.-1.-1\nSystem version = 2.-1.-1.-1\nUsing the user version\n"},
        {" version=\"2\"", " version=\"2\"", "from user",
         "User version = 2.-1.-1.-1\nSystem version = 2.-1.-1.-1\nUsing the user version\n"},
        {" version=\"1\"", " version=\"2\"", "from system",
         "User version = 1.-1.-1.-1\nSystem version = 2.-1.-1.-1\nUsing the system version\n"},
        {"", " version=\"1\"", "from user",
         "User version = 1.-1.-1.-1\nSystem version = 1.-1.-1.-1\nUsing the user version\n"},
        {"", " version=\"2\"", "from system",
         "User version = 1.-1.-1.-1\nSystem version = 2.-1.-1.-1\nUsing the system version\n"},
        {nullptr, " version=\"2\"", "from system", "System version = 2.-1.-1.-1\nUsing the system version\n"},
        {" version=\"4\"", nullptr, "from user", "User version = 4.-1.-1.-1\nUsing the user version\n"},
        {" version=\"4294967295\"", " version=\"7\"", "from user",
         "User version = 2147483647.-1.-1.-1\nSystem version = 7.-1.-1.-1\nUsing the user version\n"},
    };
    for (const Case& c : cases)
    {
        fs::remove(UserPath());
        fs::remove(SystemPath());
        if (c.user) WriteAll(UserPath(), Copy(c.user, "from user"));
        if (c.system) WriteAll(SystemPath(), Copy(c.system, "from system"));
        MarkLog();
        Software::InitializeNameMap();
        EXPECT_EQ(Probe(), c.shown) << c.log;
        EXPECT_EQ(LoggedSince(), kBanner + c.log + "The file is open, loading!\nMapping Probe to " + c.shown + "\n");
    }
}

TEST_F(NameMap, ACopyThatDoesNotLoadCountsAsMinusOne)
{
    const std::pair<const char*, const char*> broken[] = {
        {"<root version=\"5\"><VDictionary>", "not XML"},
        {"<other version=\"5\"/>", "another root element"},
    };
    for (const auto& [text, why] : broken)
    {
        WriteAll(UserPath(), text);
        WriteAll(SystemPath(), Copy(" version=\"1\"", "from system"));
        MarkLog();
        Software::InitializeNameMap();
        EXPECT_EQ(Probe(), "from system") << why;
        EXPECT_EQ(LoggedSince(), kBanner + "Failed to open user version\nSystem version = 1.-1.-1.-1\n"
                                           "Using the system version\nThe file is open, loading!\n"
                                           "Mapping Probe to from system\n")
            << why;
    }
    WriteAll(SystemPath(), "garbage");
    fs::remove(UserPath());
    MarkLog();
    Software::InitializeNameMap();
    EXPECT_EQ(LoggedSince(), kBanner + "Failed to open system version\nUsing the user version\n"
                                       "Could not open either System or user path name maps, manual creation\n");
}

TEST_F(NameMap, TheFirstPairOfANameWinsAndPairsOfOtherShapesAreSkippedSilently)
{
    WriteAll(UserPath(), "<root version=\"3\"><Other/><VDictionary>"
                         "<VDictionaryPair><VString string=\"One\"/><VString string=\"First\"/></VDictionaryPair>"
                         "<VDictionaryPair><VString string=\"One\"/><VString string=\"Second\"/></VDictionaryPair>"
                         "<VDictionaryPair><VString string=\"Three\"/><VString string=\"a\"/>"
                         "<VString string=\"b\"/></VDictionaryPair>"
                         "<VDictionaryPair><VString string=\"Single\"/></VDictionaryPair>"
                         "<VDictionaryPair><Note/><VString string=\"Two\"/><VString string=\"Zwei\"/>"
                         "</VDictionaryPair>"
                         "</VDictionary><VDictionary><VDictionaryPair><VString string=\"Later\"/>"
                         "<VString string=\"Ignored\"/></VDictionaryPair></VDictionary></root>");
    fs::remove(SystemPath());
    MarkLog();
    Software::InitializeNameMap();
    const std::map<SString, SString> expected = {{"One", "First"}, {"Two", "Zwei"}};
    EXPECT_EQ(Software::GetNameMap(), expected);
    EXPECT_EQ(LoggedSince(), kBanner + "User version = 3.-1.-1.-1\nUsing the user version\n"
                                       "The file is open, loading!\nMapping One to First\nMapping One to Second\n"
                                       "Mapping Two to Zwei\n");
    Software record;
    record.UpdateFromRegistryPath("Three", "vendrasil/three");
    EXPECT_EQ(record.GetDisplayName().StdString(), "Three") << "unmapped: the product name";
    EXPECT_EQ(Software::DisplayNameFor("one").StdString(), "one") << "case counts";

    WriteAll(UserPath(), "<root version=\"3\"><VDictionaryPair/></root>");
    Software::InitializeNameMap();
    EXPECT_TRUE(Software::GetNameMap().empty()) << "no dictionary: an empty map";
}

TEST_F(NameMap, WithNeitherCopyTheBuiltInPairsJoinWhatTheMapHeld)
{
    WriteAll(UserPath(), "<root version=\"3\"><VDictionary><VDictionaryPair><VString string=\"Torva2\"/>"
                         "<VString string=\"Our Torva\"/></VDictionaryPair><VDictionaryPair>"
                         "<VString string=\"Probe\"/><VString string=\"Kept\"/></VDictionaryPair></VDictionary></root>");
    fs::remove(SystemPath());
    Software::InitializeNameMap();
    fs::remove(UserPath());
    MarkLog();
    Software::InitializeNameMap();
    EXPECT_EQ(LoggedSince(), kBanner + "Using the user version\n"
                                       "Could not open either System or user path name maps, manual creation\n");
    EXPECT_EQ(Probe(), "Kept");
    EXPECT_EQ(Software::DisplayNameFor("Torva2").StdString(), "Our Torva") << "a name held wins over the table";
    EXPECT_EQ(Software::DisplayNameFor("Flinder2").StdString(), "Flinder 2");

    Software::ClearNameMap();
    Software::InitializeNameMap();
    EXPECT_EQ(Software::DisplayNameFor("Torva2").StdString(), "Torva 2");
}

TEST_F(NameMap, TheShippedResourceCopyNamesOurProducts)
{
    MarkLog();
    Software::InitializeNameMap();
    EXPECT_NE(LoggedSince().find("Using the system version\nThe file is open, loading!\n"), std::string::npos);
    for (const auto& [product, display] :
         std::vector<std::pair<std::string, std::string>>{{"Torva2", "Torva 2"}, {"Flinder2", "Flinder 2"}})
        EXPECT_EQ(Software::DisplayNameFor(product.c_str()).StdString(), display);
}

// Two readers, as the main thread and the scanning thread, while the map is
// rebuilt from one copy and then the other: each read is one whole map's.
TEST_F(NameMap, ReadersOnTwoThreadsSeeOneWholeMapWhileItIsRebuilt)
{
    fs::remove(SystemPath());
    const std::string first = Copy(" version=\"3\"", "first"), second = Copy(" version=\"3\"", "second");
    WriteAll(UserPath(), first);
    Software::InitializeNameMap();
    std::atomic<bool> done{false};
    std::atomic<int> bad{0}, reads{0};
    auto reader = [&] {
        Software record;
        record.UpdateFromRegistryPath("Probe", "vendrasil/probe");
        while (!done.load())
        {
            const std::string name = record.GetDisplayName().StdString();
            if (name != "first" && name != "second") ++bad;
            ++reads;
        }
    };
    std::thread a(reader), b(reader);
    for (int i = 0; i < 60; ++i)
    {
        WriteAll(UserPath(), i % 2 ? first : second);
        Software::InitializeNameMap();
        Log().FlushLogFile();
    }
    while (reads.load() < 1000) std::this_thread::yield();
    done = true;
    a.join();
    b.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace
