/*
 * Stores values through VRegistry and checks them from several sides: a second read, the XML file
 * in the preferences folder, and a forked child process. Domains come from the running test's
 * name, so the path test/<name>/key and a registry made for com.test.<name> meet in the same file.
 * XDG_CONFIG_HOME, and TORVA_TEST_ROOT for the all-users tests, must be set before the run. The
 * preference caches are state shared by the whole process, so tests drop them where a value has to
 * come from the file. The last tests hold defaults back in a scope and count file replaces to see
 * when they are written.
 */
#include "PlatformPreferences.h"
#include "VRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace VFoundation;
using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Each test works in domains of its own, so runs in one process do not meet.
std::string Domain(const char* suffix)
{
    // There is a current test only while one runs, so this must be called from a test body. The
    // suite's name is left out: two tests of the same name in different suites would share a
    // domain.
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return std::string("com.test.") + info->name() + suffix;
}

std::string PreferencesFolder()
{
    // The variable has to be set, since std::string cannot be built from the null pointer getenv
    // returns otherwise.
    return std::string(std::getenv("XDG_CONFIG_HOME")) + "/preferences";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    // A file that is missing or empty leaves the stream empty, so the caller gets "" and not an
    // error.
    all << in.rdbuf();
    return all.str();
}

mode_t ModeOf(const std::string& path)
{
    // The zeroed struct makes a failed stat come out as mode 0, which no caller expects. The mask
    // keeps the permission bits and drops the file type.
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Runs body in a child process and returns its exit status.
template <class Body>
int InChild(Body body)
{
    // The child starts with a copy of the parent's memory, its preference caches and open scopes
    // included. A failed EXPECT in the child would not reach the parent's results, so the body
    // reports through its return value.
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int status = body();
        // _exit runs no destructors or exit handlers and flushes no inherited stdio buffers, so
        // the child cannot repeat output or cleanup that belongs to the parent.
        _exit(status);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no body returns here, so a crash is not taken for
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(RegistryKeys, AbsoluteKeysNameTheirDomain)
{
    struct Case
    {
        const char* path;
        const char* domain;
        const char* key;
    };
    // The first two parts form the domain behind "com.", and the rest are joined by dots into the
    // key. Empty parts keep their place: "a//b/c" splits into a, nothing, b and c, hence "com.a."
    // and "b.c". Two parts are enough and leave the key empty; one part is refused.
    const Case cases[] = {
        {"vendrasil/bracklin/guid", "com.vendrasil.bracklin", "guid"},
        {"a/b/c/d", "com.a.b", "c.d"},
        {"a/b/c/", "com.a.b", "c."},
        {"a//b/c", "com.a.", "b.c"},
        {"a/b", "com.a.b", ""},
        {"Vendrasil/Torva2/binlocation_0", "com.Vendrasil.Torva2", "binlocation_0"},
    };
    for (const Case& c : cases)
    {
        SString domain, key;
        ASSERT_TRUE(VRegistry::DomainAndKeyForAbsolutePath(c.path, domain, key)) << c.path;
        EXPECT_EQ(domain, c.domain) << c.path;
        EXPECT_EQ(key, c.key) << c.path;
    }
    SString domain, key;
    EXPECT_FALSE(VRegistry::DomainAndKeyForAbsolutePath("single", domain, key));
    const std::vector<SString> tokens = ZIRTokenizeRegistryPath("a//b", 4);
    ASSERT_EQ(tokens.size(), 4u);
    EXPECT_EQ(tokens[0], "com");
    EXPECT_EQ(tokens[2], "");
}

TEST(RegistryAbsolute, WritesAndReadsTheDomainFile)
{
    const std::string domainName = Domain("");
    // Dropping the nine characters of "com.test." leaves the test's name, so the path leads back
    // to domainName.
    const SString path = SString("test/") + Domain("").substr(9).c_str() + "/guid";
    // Starts with text in it, so that the empty result below proves the read cleared it.
    SString value("stale text");
    VRegistry::ReadStringForKeyAbsolute(path, value, true);
    EXPECT_EQ(value, "") << "a missing key empties the output";

    VRegistry::WriteStringForKeyAbsolute(path, "{1234}", true);
    VRegistry::ReadStringForKeyAbsolute(path, value, true);
    EXPECT_EQ(value, "{1234}");
    const std::string file = PreferencesFolder() + "/" + domainName + ".xml";
    EXPECT_THAT(ReadFile(file), HasSubstr("guid"));
    // The current user's file and its folder are open to their owner alone.
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(PreferencesFolder()), 0700u);

    // The other scope is another store.
    VRegistry::ReadStringForKeyAbsolute(path, value, false);
    EXPECT_EQ(value, "");
    VRegistry::ReadStringForKeyAbsolute("single", value, true);
    EXPECT_EQ(value, "");
}

TEST(RegistryAbsolute, AllUsersScopeLivesInItsOwnFolder)
{
    const std::string folder = std::string(std::getenv("TORVA_TEST_ROOT")) + "/allusers";
    // Points the all-users scope at a folder under the test root, so the write needs no access to
    // a system-wide place.
    setenv(Platform::kAllUsersPreferencesVariable, folder.c_str(), 1);
    const SString path = SString("test/") + Domain("").substr(9).c_str() + "/shared";
    VRegistry::WriteStringForKeyAbsolute(path, "for everyone", false);
    SString value;
    VRegistry::ReadStringForKeyAbsolute(path, value, false);
    EXPECT_EQ(value, "for everyone");
    VRegistry::ReadStringForKeyAbsolute(path, value, true);
    EXPECT_EQ(value, "");
    // Unlike the 0600 of a user's own file, other users may read this one.
    EXPECT_EQ(ModeOf(folder + "/" + Domain("") + ".xml"), 0644u);
    // The environment belongs to the whole process; left set, it would redirect the all-users
    // scope for the tests that follow.
    unsetenv(Platform::kAllUsersPreferencesVariable);
}

TEST(RegistryRelative, KeepsStoredTextForms)
{
    VRegistry registry(Domain("").c_str());
    // Reading a missing integer also stores the default. Text and double reads only return theirs,
    // which is why "label" and "ratio" must not turn up in the file below.
    EXPECT_EQ(registry.ReadIntegerForKey("count", 7), 7);
    EXPECT_EQ(registry.ReadStringForKey("count", "none"), "7") << "the default was stored";
    EXPECT_EQ(registry.ReadStringForKey("label", "fallback"), "fallback");
    EXPECT_DOUBLE_EQ(registry.ReadDoubleForKey("ratio", 0.25), 0.25);
    const std::string file = ReadFile(PreferencesFolder() + "/" + Domain("") + ".xml");
    EXPECT_THAT(file, HasSubstr("count"));
    EXPECT_THAT(file, testing::Not(HasSubstr("label")));
    EXPECT_THAT(file, testing::Not(HasSubstr("ratio")));

    registry.WriteIntegerForKey("negative", -12);
    registry.WriteDoubleForKey("half", 0.5);
    // Doubles are stored with eight decimals, so 1e-9 becomes "0.00000000" and its value is lost.
    registry.WriteDoubleForKey("tiny", 1e-9);
    // A line break, the characters XML has to escape and a two-byte UTF-8 letter all have to come
    // back unchanged, first here and later from the reloaded file.
    registry.WriteStringForKey("text", "a\nb <&\"> \xC3\xA9");
    EXPECT_EQ(registry.ReadIntegerForKey("negative", 0), -12);
    EXPECT_EQ(registry.ReadStringForKey("negative", ""), "-12");
    EXPECT_EQ(registry.ReadStringForKey("half", ""), "0.50000000");
    EXPECT_DOUBLE_EQ(registry.ReadDoubleForKey("half", 0.0), 0.5);
    EXPECT_EQ(registry.ReadStringForKey("tiny", ""), "0.00000000");
    EXPECT_EQ(registry.ReadStringForKey("text", ""), "a\nb <&\"> \xC3\xA9");

    // A text that is no integer reads as the default, which replaces it.
    registry.WriteStringForKey("mixed", "12abc");
    EXPECT_EQ(registry.ReadIntegerForKey("mixed", 3), 3);
    EXPECT_EQ(registry.ReadStringForKey("mixed", ""), "3");

    // Everything survives a fresh load from the file.
    Platform::ForgetPreferenceCaches();
    EXPECT_EQ(registry.ReadStringForKey("text", ""), "a\nb <&\"> \xC3\xA9");
    EXPECT_EQ(registry.ReadIntegerForKey("count", 0), 7);
}

TEST(RegistryRelative, ProcessWideInstance)
{
    // An earlier test may have left an instance, and Init refuses to replace one that exists. The
    // second Init below fails for that reason and leaves the first key root in place.
    VRegistry::ReleaseApplicationRegistry();
    EXPECT_EQ(VRegistry::GetApplicationRegistry(), nullptr);
    ASSERT_TRUE(VRegistry::InitRegistryWithKeyRoot(Domain("").c_str()));
    EXPECT_FALSE(VRegistry::InitRegistryWithKeyRoot("com.other"));
    ASSERT_NE(VRegistry::GetApplicationRegistry(), nullptr);
    EXPECT_EQ(VRegistry::GetApplicationRegistry()->GetKeyRoot(), Domain("").c_str());
    VRegistry::ReleaseApplicationRegistry();
    EXPECT_EQ(VRegistry::GetApplicationRegistry(), nullptr);
}

TEST(RegistryRelative, RefusesDomainsThatAreNoFileName)
{
    // Where "../evil" would end up if it were joined to the preferences folder unchecked: one
    // level above it.
    const std::string outside = std::string(std::getenv("XDG_CONFIG_HOME")) + "/evil.xml";
    for (const char* root : {"../evil", "", ".hidden", "a/b"})
    {
        VRegistry registry(root);
        CaptureStderr();
        registry.WriteStringForKey("k", "v");
        EXPECT_EQ(registry.ReadIntegerForKey("n", 4), 4);
        // The write and the integer read, which tries to store its default, together print two
        // lines. The read still returns 4 although nothing could be stored.
        EXPECT_EQ(GetCapturedStderr(), "Error creating OSX key! [" + std::string(root) + "]\nError creating OSX key! [" + root + "]\n");
    }
    struct stat st {};
    EXPECT_NE(stat(outside.c_str(), &st), 0);
}

TEST(RegistryFiles, ValuesWrittenByAnotherProcessAreSeen)
{
    VRegistry registry(Domain("").c_str());
    registry.WriteStringForKey("shared", "before");
    // Reading first gives the parent a chance to cache the old value. No cache is dropped after
    // the child's write, so the later reads have to notice the changed file by themselves.
    EXPECT_EQ(registry.ReadStringForKey("shared", ""), "before");
    const int status = InChild([&] {
        VRegistry child(Domain("").c_str());
        if (child.ReadStringForKey("shared", "") != "before") return 1;
        child.WriteStringForKey("shared", "from child");
        child.WriteIntegerForKey("childCount", 42);
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(registry.ReadStringForKey("shared", ""), "from child");
    EXPECT_EQ(registry.ReadIntegerForKey("childCount", 0), 42);
}

TEST(RegistryFiles, TwoProcessesWritingAtOnceLoseNothing)
{
    const std::string domain = Domain("");
    // Forked by hand because InChild waits for its child, while here both processes have to be
    // writing at the same time.
    const pid_t child = fork();
    if (child == 0)
    {
        VRegistry registry(domain.c_str());
        for (int i = 0; i < 40; ++i) registry.WriteIntegerForKey(SString::WithFormat<32>("child%d", i), i);
        _exit(0);
    }
    VRegistry registry(domain.c_str());
    for (int i = 0; i < 40; ++i) registry.WriteIntegerForKey(SString::WithFormat<32>("parent%d", i), i);
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Makes the checks look at the file. Had one process replaced it from a copy read before the
    // other's write, some keys would now read "missing".
    Platform::ForgetPreferenceCaches();
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(registry.ReadStringForKey(SString::WithFormat<32>("child%d", i), "missing"), std::to_string(i).c_str());
        EXPECT_EQ(registry.ReadStringForKey(SString::WithFormat<32>("parent%d", i), "missing"), std::to_string(i).c_str());
    }
    // Only the domain file and its lock file are left behind.
    int entries = 0;
    DIR* folder = opendir(PreferencesFolder().c_str());
    while (dirent* entry = readdir(folder))
        if (std::string(entry->d_name).rfind(domain, 0) == 0) ++entries;
    closedir(folder);
    // These are <domain>.xml and <domain>.xml.lock; a leftover temporary file whose name starts
    // with the domain would make it three.
    EXPECT_EQ(entries, 2);
}

TEST(RegistryFiles, AnUnreadableFileIsKeptAside)
{
    const std::string file = PreferencesFolder() + "/" + Domain("") + ".xml";
    VRegistry registry(Domain("").c_str());
    registry.WriteStringForKey("first", "1");
    // The temporary stream is destroyed at the end of this statement, so the cut-off XML is on
    // disk before the next read. Opening it also truncated the good content.
    std::ofstream(file, std::ios::binary) << "<root><VRegistry";
    EXPECT_EQ(registry.ReadStringForKey("first", "gone"), "gone");
    // Writing over the broken file must succeed and must not destroy it: its content has to be
    // found afterwards under a name starting with ".xml.unreadable-".
    registry.WriteStringForKey("second", "2");
    EXPECT_EQ(registry.ReadStringForKey("second", ""), "2");
    bool kept = false;
    DIR* folder = opendir(PreferencesFolder().c_str());
    while (dirent* entry = readdir(folder))
        if (std::string(entry->d_name).rfind(Domain("") + ".xml.unreadable-", 0) == 0) kept = true;
    closedir(folder);
    EXPECT_TRUE(kept);
}

TEST(RegistryRelative, LargeDoublesKeepEveryDigit)
{
    VRegistry registry(Domain("").c_str());
    for (const double value : {1e55, 1e70, -DBL_MAX, DBL_MAX, 123456789.125})
    {
        // The longest case is -DBL_MAX: a sign, 309 digits, the point and eight decimals make 319
        // characters, plus the terminating nul.
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.8lf", value);
        registry.WriteDoubleForKey("ratio", value);
        EXPECT_EQ(registry.ReadStringForKey("ratio", "").StdString(), expected) << value;
        EXPECT_EQ(registry.ReadDoubleForKey("ratio", 0.0), value) << value;
        // Double reads store no default, so "missing" stays missing in every round and each value
        // really passes through as the default.
        EXPECT_EQ(registry.ReadDoubleForKey("missing", value), value) << "as default: " << value;
    }
}

TEST(RegistryRelative, KeysAndValuesWithNulAreRefused)
{
    // The explicit lengths keep the part behind the nul; built from the bare literal the string
    // would end at "cut".
    const std::string nulValue("cut\0short", 9);
    const std::string nulKey("key\0tail", 8);
    VRegistry registry(Domain("").c_str());
    registry.WriteStringForKey("key", "old");
    registry.WriteStringForKey("key", SString(nulValue));
    EXPECT_EQ(registry.ReadStringForKey("key", ""), "old");
    // Cut at its nul, this key would be "key" and the write would overwrite "old". The refusal has
    // to come before any such shortening.
    registry.WriteStringForKey(SString(nulKey), "new");
    EXPECT_EQ(registry.ReadStringForKey("key", ""), "old");
    EXPECT_EQ(registry.ReadStringForKey(SString(nulKey), "none"), "none");

    const SString path = SString("test/") + Domain("").substr(9).c_str() + "/key";
    VRegistry::WriteStringForKeyAbsolute(path, "old", true);
    VRegistry::WriteStringForKeyAbsolute(path, SString(nulValue), true);
    // The five characters are the nul and "tail", so this path too would shorten to one that
    // exists.
    VRegistry::WriteStringForKeyAbsolute(SString(path.StdString() + std::string("\0tail", 5)), "new", true);
    SString value;
    VRegistry::ReadStringForKeyAbsolute(path, value, true);
    EXPECT_EQ(value, "old");

    Platform::ForgetPreferenceCaches();
    EXPECT_EQ(registry.ReadStringForKey("key", ""), "old");
}

TEST(RegistryFiles, ThreadsWritingAtOnceLoseNothing)
{
    const std::string domain = Domain("");
    constexpr int kThreads = 3;
    constexpr int kKeys = 30;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop goes on changing it; domain may be a reference
        // since it outlives the join. Each thread has a registry object of its own, so what they
        // share is the store behind it.
        threads.emplace_back([&domain, t] {
            VRegistry registry(domain.c_str());
            for (int i = 0; i < kKeys; ++i)
            {
                registry.WriteIntegerForKey(SString::WithFormat<32>("t%d.%d", t, i), i);
                (void)registry.ReadStringForKey(SString::WithFormat<32>("t%d.%d", (t + 1) % kThreads, i), "");
            }
        });
    }
    // All writers have to be finished before the caches are dropped and the file is checked.
    for (std::thread& thread : threads) thread.join();
    Platform::ForgetPreferenceCaches();
    VRegistry registry(domain.c_str());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kKeys; ++i)
            EXPECT_EQ(registry.ReadStringForKey(SString::WithFormat<32>("t%d.%d", t, i), "missing"),
                      std::to_string(i).c_str());
}

namespace {

// The absolute key of the test's own domain ("test/<name>"), with more parts.
SString AbsoluteKey(const char* rest)
{
    // With an empty rest the path has just two parts, which names the whole domain with an empty
    // key.
    std::string key = std::string("test/") + testing::UnitTest::GetInstance()->current_test_info()->name();
    if (*rest) key += std::string("/") + rest;
    return SString(key);
}

} // namespace

TEST(RegistryEnumeration, APrefixNeedsItsDotAndNumbersAreLeftOut)
{
    VRegistry registry(Domain("").c_str());
    registry.WriteStringForKey("installedproducts.Alpha", "/opt/alpha");
    registry.WriteStringForKey("installedproducts.Beta.2", "/opt/beta");
    registry.WriteIntegerForKey("installedproducts.Count", 2);
    // No part boundary after the prefix: no entry "X.Y".
    registry.WriteStringForKey("installedproductsX.Y", "/opt/wrong");
    registry.WriteStringForKey("other", "o");

    const std::map<SString, SString> products = VRegistry::EnumerateRegistryKey(AbsoluteKey("installedproducts"), true);
    // The prefix and its dot are taken off the keys, while later dots stay:
    // "installedproducts.Beta.2" becomes "Beta.2".
    const std::map<SString, SString> expected{{"Alpha", "/opt/alpha"}, {"Beta.2", "/opt/beta"}};
    EXPECT_EQ(products, expected);

    // Two parts: every text value under its full key.
    const std::map<SString, SString> all = VRegistry::EnumerateRegistryKey(AbsoluteKey(""), false);
    // Five values were written; the integer is left out, which leaves four.
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(all.at("installedproductsX.Y"), "/opt/wrong");
    EXPECT_EQ(all.count("installedproducts.Count"), 0u);

    EXPECT_TRUE(VRegistry::EnumerateRegistryKey(SString("test/nosuchdomain/x"), true).empty());
    EXPECT_TRUE(VRegistry::EnumerateRegistryKey(SString("single"), true).empty());
}

TEST(RegistryEnumeration, SeesWhatAnotherProcessWroteJustBefore)
{
    VRegistry registry(Domain("").c_str());
    registry.WriteStringForKey("list.First", "1");
    // Enumerating once before the child writes gives any cached copy the chance to be stale
    // afterwards.
    ASSERT_EQ(VRegistry::EnumerateRegistryKey(AbsoluteKey("list"), true).size(), 1u);
    // Same size and, likely, the same second: only a re-read sees it.
    const int status = InChild([&] {
        VRegistry child(Domain("").c_str());
        child.WriteStringForKey("list.First", "2");
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(VRegistry::EnumerateRegistryKey(AbsoluteKey("list"), true).at("First"), "2");
}

TEST(RegistryEnumeration, ADeletedValueIsGoneForAnotherProcess)
{
    VRegistry registry(Domain("").c_str());
    registry.WriteStringForKey("installedproducts.Alpha", "a");
    registry.WriteStringForKey("installedproducts.Beta", "b");
    ASSERT_TRUE(VRegistry::DeleteValueAbsolute(AbsoluteKey("installedproducts/Alpha"), true));
    // Deleting what is not there is no failure.
    EXPECT_TRUE(VRegistry::DeleteValueAbsolute(AbsoluteKey("installedproducts/Alpha"), true));
    EXPECT_FALSE(VRegistry::DeleteValueAbsolute(SString("single"), true));

    // Python reads the file itself: only Beta is left.
    const std::string file = PreferencesFolder() + "/" + Domain("") + ".xml";
    // A parser independent of the registry's own reader lists the string entries. The script goes
    // to the shell in double quotes, so it may use only single quotes itself. Had Alpha survived,
    // the line would read "installedproducts.Alpha,installedproducts.Beta".
    const std::string script = "import sys, xml.etree.ElementTree as t\n"
                               "names = sorted(e.get('name') for e in t.parse(sys.argv[1]).getroot().iter('string'))\n"
                               "print(','.join(names))\n";
    FILE* pipe = popen(("python3 -c \"" + script + "\" '" + file + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    // Null here means Python printed nothing, for example because the file did not parse.
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    EXPECT_STREQ(line, "installedproducts.Beta\n");

    // And a second process of ours sees the same.
    const int status = InChild([&] {
        // The forked child inherits the parent's caches; without this it could answer from them
        // instead of the file.
        Platform::ForgetPreferenceCaches();
        const std::map<SString, SString> seen = VRegistry::EnumerateRegistryKey(AbsoluteKey("installedproducts"), true);
        return seen.size() == 1 && seen.count("Beta") == 1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST(RegistryEnumeration, DeletesInTheAllUsersScope)
{
    const std::string folder = std::string(std::getenv("TORVA_TEST_ROOT")) + "/allusers";
    setenv(Platform::kAllUsersPreferencesVariable, folder.c_str(), 1);
    SString domain, key;
    // The calls taking a scope want a key within the domain, so the path is split first:
    // "shared/value" becomes "shared.value".
    ASSERT_TRUE(VRegistry::DomainAndKeyForAbsolutePath(AbsoluteKey("shared/value"), domain, key));
    VRegistry registry(domain);
    ASSERT_TRUE(registry.WriteStringForKeyInScope(key, "everyone", false));
    // The same key in both scopes shows that the delete touches only the one it names, and that a
    // read of the emptied scope does not fall back to the other.
    ASSERT_TRUE(registry.WriteStringForKeyInScope(key, "mine", true));
    ASSERT_TRUE(VRegistry::DeleteValueAbsolute(AbsoluteKey("shared/value"), false));
    SString value;
    EXPECT_FALSE(registry.ReadStringForKeyInScope(key, value, false));
    EXPECT_TRUE(registry.ReadStringForKeyInScope(key, value, true));
    EXPECT_EQ(value, "mine");
    unsetenv(Platform::kAllUsersPreferencesVariable);
}

namespace {

// Counts the replaces of one file in its folder: an atomic write ends in a
// rename onto the file's name.
class ReplaceCounter
{
public:
    ReplaceCounter(const std::string& folder, std::string name) : m_name(std::move(name))
    {
        // A watch can only be put on a folder that exists. If it is there already, mkdir fails and
        // changes nothing.
        mkdir(folder.c_str(), 0700);
        // Non-blocking, so that Take can read until the queue is empty and return instead of
        // waiting for another event.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // The watch is on the folder because a rename puts a new file behind the name; a watch on
        // the file itself would stay with the old one. Renames before this point are not counted.
        if (m_fd >= 0) inotify_add_watch(m_fd, folder.c_str(), IN_MOVED_TO);
    }
    ~ReplaceCounter()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool Watching() const { return m_fd >= 0; }
    // The replaces since the last call.
    int Take()
    {
        int count = 0;
        // Aligned because the bytes are read in place as inotify_event records.
        alignas(inotify_event) char buffer[8192];
        ssize_t got;
        while ((got = read(m_fd, buffer, sizeof buffer)) > 0)
            for (char* at = buffer; at < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                // Other files renamed into the folder are reported too, so the name is compared.
                // It is padded with nuls, which the comparison as a C string ignores.
                if (event->len && m_name == event->name) ++count;
                // Records vary in length: len counts the name with its padding, and stepping by
                // the header alone would land inside the name.
                at += sizeof(inotify_event) + event->len;
            }
        return count;
    }

private:
    std::string m_name;
    int m_fd = -1;
};

std::vector<std::string> FolderEntriesStartingWith(const std::string& prefix)
{
    std::vector<std::string> names;
    DIR* folder = opendir(PreferencesFolder().c_str());
    while (dirent* entry = readdir(folder))
        if (std::string(entry->d_name).rfind(prefix, 0) == 0) names.emplace_back(entry->d_name);
    closedir(folder);
    // readdir promises no order, and callers compare the result with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A first start reads many settings that are not stored yet: inside a
// deferring scope their defaults cost one replace of the file, every reader
// of the process sees them at once, and another process sees them after it.
TEST(RegistryDeferredDefaults, ManyMissingDefaultsCostOneReplaceAndKeepTheOtherKeys)
{
    const std::string domain = Domain("");
    VRegistry registry(domain.c_str());
    registry.WriteStringForKey("chosen", "mine");
    // Made after "chosen" is written, so that write's replace does not count.
    ReplaceCounter replaces(PreferencesFolder(), domain + ".xml");
    ASSERT_TRUE(replaces.Watching());
    const SString binary = AbsoluteKey("binlocation_0");
    {
        Platform::DeferredDefaults defaults;
        for (int i = 0; i < 12; ++i) EXPECT_EQ(registry.ReadIntegerForKey(SString::WithFormat<32>("n%d", i), i), i);
        // A text read does not store its default, so a text that should be stored when missing
        // needs this call of its own.
        VRegistry::StoreMissingStringForKeyAbsolute(binary, "/opt/Torva2.so");
        // The first default read stays the value, here and for every other reader.
        EXPECT_EQ(registry.ReadIntegerForKey("n3", 99), 3);
        // The default kept as an integer is visible to a text read as well, before it is in the
        // file.
        EXPECT_EQ(registry.ReadStringForKey("n5", ""), "5");
        SString stored;
        VRegistry::ReadStringForKeyAbsolute(binary, stored, true);
        EXPECT_EQ(stored, "/opt/Torva2.so");
        EXPECT_EQ(replaces.Take(), 0) << "written before the scope closed";
        {
            // Nested: the outer scope writes.
            Platform::DeferredDefaults inner;
            EXPECT_EQ(registry.ReadIntegerForKey("n12", 12), 12);
        }
        EXPECT_EQ(replaces.Take(), 0);
    }
    // Closing the outer scope writes n0 to n12 and the binary's location, fourteen values, in a
    // single rename.
    EXPECT_EQ(replaces.Take(), 1);
    EXPECT_EQ(FolderEntriesStartingWith(domain), (std::vector<std::string>{domain + ".xml", domain + ".xml.lock"}))
        << "no temporary file left";

    const int status = InChild([&] {
        Platform::ForgetPreferenceCaches();
        VRegistry child(domain.c_str());
        // The status tells which check failed: 1 to 13 for the first wrong number, 20 for the
        // location, 21 for "chosen". The default of -1 equals none of the expected values.
        for (int i = 0; i <= 12; ++i)
            if (child.ReadIntegerForKey(SString::WithFormat<32>("n%d", i), -1) != i) return 1 + i;
        SString stored;
        VRegistry::ReadStringForKeyAbsolute(AbsoluteKey("binlocation_0"), stored, true);
        if (stored != "/opt/Torva2.so") return 20;
        return child.ReadStringForKey("chosen", "") == "mine" ? 0 : 21;
    });
    EXPECT_EQ(status, 0);
    // Read again outside a scope: stored already, nothing to write.
    EXPECT_EQ(registry.ReadIntegerForKey("n1", 7), 1);
    EXPECT_EQ(replaces.Take(), 0);
}

// A kept default never overrides a value set meanwhile: by this process, by
// another one, or taken out; a text that is no integer is replaced as the
// immediate write replaced it.
TEST(RegistryDeferredDefaults, AValueSetMeanwhileWins)
{
    const std::string domain = Domain("");
    VRegistry registry(domain.c_str());
    registry.WriteStringForKey("notANumber", "abc");
    {
        Platform::DeferredDefaults defaults;
        EXPECT_EQ(registry.ReadIntegerForKey("setHere", 1), 1);
        // An explicit write takes the place of the kept default 1, both for the next read and for
        // the write at the end of the scope.
        registry.WriteIntegerForKey("setHere", 9);
        EXPECT_EQ(registry.ReadIntegerForKey("setHere", 1), 9);

        EXPECT_EQ(registry.ReadIntegerForKey("setElsewhere", 2), 2);
        // The child's copy of the open scope is never closed, since _exit unwinds nothing; only
        // its explicit 5 reaches the file. The parent must then prefer that 5 to the 2 it still
        // keeps.
        ASSERT_EQ(InChild([&] {
                      VRegistry child(domain.c_str());
                      child.WriteIntegerForKey("setElsewhere", 5);
                      return 0;
                  }),
                  0);
        EXPECT_EQ(registry.ReadIntegerForKey("setElsewhere", 2), 5);

        EXPECT_EQ(registry.ReadIntegerForKey("takenOut", 3), 3);
        EXPECT_TRUE(registry.DeletePreferenceValue("takenOut"));
        // Deleting also drops the kept default. A text read checks this because an integer read
        // would keep a new default and bring the key back.
        EXPECT_EQ(registry.ReadStringForKey("takenOut", "absent"), "absent");

        EXPECT_EQ(registry.ReadIntegerForKey("notANumber", 4), 4);
        // The first default, 4, has replaced the text "abc" for every later read, so 8 is not
        // used.
        EXPECT_EQ(registry.ReadIntegerForKey("notANumber", 8), 4);
    }
    Platform::ForgetPreferenceCaches();
    EXPECT_EQ(registry.ReadStringForKey("setHere", ""), "9");
    EXPECT_EQ(registry.ReadStringForKey("setElsewhere", ""), "5");
    EXPECT_EQ(registry.ReadStringForKey("takenOut", "absent"), "absent");
    // Reads below VRegistry, where the kind is visible. A text read would give "4" for a string
    // too, yet enumeration treats the two differently.
    Platform::PreferenceValue stored;
    ASSERT_TRUE(Platform::ReadPreference(VRegistry::FileFormat(), Platform::PreferenceScope::kCurrentUser, domain,
                                         "notANumber", stored));
    EXPECT_EQ(stored.kind, Platform::PreferenceValue::Kind::kInteger);
    EXPECT_EQ(stored.text, "4");
}

// Instances made on several threads at once: each one's scope keeps its
// defaults until the last scope closes, which writes them all in one replace.
TEST(RegistryDeferredDefaults, ScopesOnSeveralThreadsShareOneWrite)
{
    const std::string domain = Domain("");
    ReplaceCounter replaces(PreferencesFolder(), domain + ".xml");
    ASSERT_TRUE(replaces.Watching());
    constexpr int kThreads = 3;
    constexpr int kKeys = 20;
    // The first barrier holds back all reads until every scope is open, the second keeps the
    // scopes open until all threads have read. Without them a scope could be the last one open too
    // early and cause a second replace. Their count must equal the number of threads, or the
    // threads wait forever.
    std::barrier opened(kThreads), read(kThreads);
    std::vector<std::thread> threads;
    // Each thread fills only its own row, so no lock is needed, and the rows are read after the
    // join. The initial 0 cannot pass for a result, as those start at 100.
    int seen[kThreads][kKeys] = {};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Platform::DeferredDefaults defaults;
            opened.arrive_and_wait();
            VRegistry registry(domain.c_str());
            // Every thread reads every key, in an order of its own.
            for (int i = 0; i < kKeys; ++i)
            {
                // Thread 1 starts at key 1 and ends with key 0, so different threads come first to
                // different keys. They all offer the same default for a key, so the winner makes
                // no difference.
                const int key = (i + t) % kKeys;
                seen[t][key] = registry.ReadIntegerForKey(SString::WithFormat<32>("k%d", key), 100 + key);
            }
            read.arrive_and_wait();
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(replaces.Take(), 1);
    Platform::ForgetPreferenceCaches();
    VRegistry registry(domain.c_str());
    for (int i = 0; i < kKeys; ++i)
    {
        // The default of -1 would show a key that never reached the file.
        EXPECT_EQ(registry.ReadIntegerForKey(SString::WithFormat<32>("k%d", i), -1), 100 + i) << i;
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t][i], 100 + i) << "thread " << t << ", key " << i;
    }
}
