// A real host's scanner indexes the bundle: Ardour 7's VST 2 scanner loads
// Torva2.so in its own process, and what it stores in its cache must agree
// with what the tests' host reads from the same binary.
#include "BindingMap.h"
#include "ToolRunner.h"
#include "VST2TestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

const std::string kBinary = TORVA2_BINARY;
const std::string kArdourLibraries = "/usr/lib/ardour7";
// Built from kArdourLibraries, so it has to stay below it: constants at namespace scope in one
// file are initialised in the order they are written.
const std::string kScanner = kArdourLibraries + "/ardour-vst-scanner";

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The tests read this constant instead of standing inside the #if, so a sanitizer build still
// compiles them and reports them as skipped.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The attributes of the cache's VST2Info element.
std::map<std::string, std::string> ScanInfo(const std::string& text)
{
    std::map<std::string, std::string> values;
    const size_t element = text.find("<VST2Info ");
    // An empty map stands for "no such element"; the test asserts on it before it compares any
    // key.
    if (element == std::string::npos) return values;
    const size_t end = text.find("/>", element);
    // The searched text is 10 characters long with its trailing space, so this is the first letter
    // of the first attribute's name.
    size_t at = element + 10;
    while (at < end)
    {
        const size_t equals = text.find("=\"", at);
        // A match past this element's end belongs to a later element and must not be mixed in.
        if (equals == std::string::npos || equals > end) break;
        const size_t close = text.find('"', equals + 2);
        // The name runs back from the equals sign to the space before it. With id="7" the closing
        // quote is 3 characters after the equals sign, so the value's length is 3 - 2 = 1 and the
        // pair stored is id and 7.
        size_t nameStart = text.rfind(' ', equals) + 1;
        values[text.substr(nameStart, equals - nameStart)] = text.substr(equals + 2, close - equals - 2);
        at = close + 1;
    }
    return values;
}

// Runs the scanner on one binary and returns the text of the first .v2i file it left, or an empty
// string if there is none. The caller must already have pointed XDG_CACHE_HOME at the same cache
// folder, because the path is not passed to the scanner.
std::string ScanAndReadCache(const std::string& binary, const std::string& cache, int& exitCode)
{
    // An entry left by an earlier scan could otherwise be read as this one's result.
    std::filesystem::remove_all(cache);
    exitCode = TestTools::RunWithOutput({kScanner, "-f", binary}, TestTools::TempPath("scan.txt"));
    const std::filesystem::path folder = std::filesystem::path(cache) / "ardour7" / "vst";
    std::error_code ec;
    // The error_code form gives an empty range when the folder does not exist, so a scanner that
    // wrote nothing leads to the empty string below and not to an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".v2i") return TestTools::ReadText(entry.path());
    return std::string();
}

TEST(ArdourScanner, IndexesTheBundleAsOurHostReadsIt)
{
    if (kSanitized) GTEST_SKIP() << "a host process cannot load a sanitizer-instrumented plug-in; release preset only";
    ASSERT_TRUE(std::filesystem::exists(kScanner)) << "install the Debian package ardour (scripts/packages.txt)";

    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(kBinary, &error)) << error;
    AEffect* effect = host.Instantiate();
    ASSERT_NE(effect, nullptr);
    // Dispatch is given a writable pointer, which data() of a non-const string provides.
    std::string receive = "receiveVstMidiEvent", send = "sendVstMidiEvent";
    // These are the cache's attribute names with the values our host reads, in the text form the
    // cache uses. Only a clear yes (1) to effCanDo counts as "1", and a category other than synth
    // becomes "?", which fails the comparison with "Instrument".
    const std::map<std::string, std::string> expected = {
        {"id", std::to_string(effect->uniqueID)},
        {"name", host.DispatchText(effGetEffectName, kVstMaxEffectNameLen)},
        {"creator", host.DispatchText(effGetVendorString, kVstMaxVendorStrLen)},
        {"category", host.Dispatch(effGetPlugCategory) == kPlugCategSynth ? "Instrument" : "?"},
        {"n_inputs", std::to_string(effect->numInputs)},
        {"n_outputs", std::to_string(effect->numOutputs)},
        {"n_midi_inputs", host.Dispatch(effCanDo, 0, 0, receive.data()) == 1 ? "1" : "0"},
        {"n_midi_outputs", host.Dispatch(effCanDo, 0, 0, send.data()) == 1 ? "1" : "0"},
        {"is_instrument", (effect->flags & effFlagsIsSynth) ? "1" : "0"},
        {"has_editor", (effect->flags & effFlagsHasEditor) ? "1" : "0"},
    };
    // The map holds its own strings by now; effect must not be used after this.
    host.Unload();
    // Two fixed values, since both readers could agree on a wrong one.
    EXPECT_EQ(expected.at("name"), "Torva2");
    EXPECT_EQ(expected.at("n_outputs"), "64");

    const std::string cache = TestTools::TempPath("cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("LD_LIBRARY_PATH", kArdourLibraries.c_str(), 1);
    const std::string links = TestTools::TempPath("vst");
    std::filesystem::create_directories(links);
    std::filesystem::create_symlink(kBinary, links + "/Torva2.so");

    // The same binary is scanned by its real path and through a link, and both must be indexed
    // alike.
    for (const std::string& binary : {kBinary, links + "/Torva2.so"})
    {
        SCOPED_TRACE(binary);
        int exitCode = -1;
        const std::string text = ScanAndReadCache(binary, cache, exitCode);
        EXPECT_EQ(exitCode, 0) << TestTools::ReadText(TestTools::TempPath("scan.txt"));
        const std::map<std::string, std::string> indexed = ScanInfo(text);
        ASSERT_FALSE(indexed.empty()) << "no VST2Info in the cache:\n" << text;
        for (const auto& [key, value] : expected)
        {
            // at() would throw on a missing key; this names the key instead. Attributes that only
            // the cache has are not compared.
            ASSERT_TRUE(indexed.count(key)) << key;
            EXPECT_EQ(indexed.at(key), value) << key;
        }
    }
}


// Ardour's headless Lua interpreter loads the plug-in from its scanned cache
// and reads the names of its 128 parameters: they are the binding map's.
TEST(ArdourLua, ReadsTheParameterNamesTheBindingMapGives)
{
    if (kSanitized) GTEST_SKIP() << "a host process cannot load a sanitizer-instrumented plug-in; release preset only";
    const std::string lua = "/usr/bin/ardour7-lua";
    ASSERT_TRUE(std::filesystem::exists(lua)) << "install the Debian package ardour (scripts/packages.txt)";
    const std::string cache = TestTools::TempPath("lua-cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("LD_LIBRARY_PATH", kArdourLibraries.c_str(), 1);
    const std::string links = TestTools::TempPath("lua-vst");
    std::filesystem::create_directories(links);
    std::filesystem::create_symlink(kBinary, links + "/Torva2.so");
    int exitCode = -1;
    // The interpreter finds the plug-in through this scan's cache, so the scan has to come first
    // and leave an entry.
    ASSERT_FALSE(ScanAndReadCache(links + "/Torva2.so", cache, exitCode).empty()) << "the scanner made no cache";
    setenv("LXVST_PATH", links.c_str(), 1);
    // It was set for the scanner alone; the interpreter starts without it.
    unsetenv("LD_LIBRARY_PATH");

    const std::string script = TestTools::TempPath("names.lua");
    // The raw string is split only to insert the session's path. Each parameter is printed as one
    // line, such as "param 99 [Host100]", which the loop below takes apart.
    TestTools::WriteText(script, R"lua(AudioEngine:set_backend("None (Dummy)", "", "")
local s = create_session(")lua" + TestTools::TempPath("lua-session") + R"lua(", "names", 48000)
local proc = ARDOUR.LuaAPI.new_plugin(s, "Torva2", ARDOUR.PluginType.LXVST, "")
if proc:isnil() then print("no plug-in") else
  local plug = proc:to_insert():plugin(0)
  print("count " .. plug:parameter_count())
  for i = 0, plug:parameter_count() - 1 do
    print("param " .. i .. " [" .. plug:parameter_label(plug:nth_parameter(i, true)) .. "]")
  end
end
close_session()
)lua");
    const std::string output = TestTools::TempPath("lua.txt");
    // The interpreter once died by a signal at its session's close on a
    // loaded machine (never seen in many loaded runs since): it is run again
    // then, and the first death is printed; a second one fails.
    int luaExit = TestTools::RunWithOutput({"/usr/bin/timeout", "120", lua, script}, output);
    // Only death by a signal is retried. A hang ends with timeout's own exit code 124, so it goes
    // straight to the failing check.
    if (luaExit == -1)
    {
        std::printf("ardour7-lua died by a signal; running it again:\n%s\n", TestTools::ReadText(output).c_str());
        // The second run creates the same session again and needs the folder gone.
        std::filesystem::remove_all(TestTools::TempPath("lua-session"));
        luaExit = TestTools::RunWithOutput({"/usr/bin/timeout", "120", lua, script}, output);
    }
    EXPECT_EQ(luaExit, 0);
    std::map<int, std::string> names;
    std::istringstream lines(TestTools::ReadText(output));
    for (std::string line; std::getline(lines, line);)
    {
        int index = -1;
        // First opening and last closing bracket, so a label that contains brackets stays whole.
        const size_t open = line.find('['), close = line.rfind(']');
        if (std::sscanf(line.c_str(), "param %d", &index) == 1 && open != std::string::npos && close > open)
            names[index] = line.substr(open + 1, close - open - 1);
    }
    // Repeated indexes would collapse in the map, so 128 entries mean 128 different parameters.
    ASSERT_EQ(names.size(), 128u) << TestTools::ReadText(output);
    BindingMap map(nullptr, 128, nullptr, nullptr);
    for (unsigned i = 0; i < 128; ++i)
    {
        // "Host100" is seven characters and its terminator, which fills the buffer exactly.
        char expected[8];
        map.GetHostParameterName(i, expected);
        EXPECT_EQ(names[static_cast<int>(i)], expected) << "parameter " << i;
    }
    // Indexes count from 0 and the names from 1; a fixed name also ties down the map itself.
    EXPECT_EQ(names[99], "Host100");
}

} // namespace

