// The real bundle, loaded with dlopen by the tests' VST 2 host: its exports,
// its record byte by byte, its entries, its identity and a run of blocks, and
// loading, unloading and reloading.
#include "AllocationCounter.h"
#include "PlatformHTTP.h"
#include "ScopedRealtimeCheck.h"
#include "Startup.h"
#include "StderrCapture.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VST2TestHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kBinary = TORVA2_BINARY;

int32_t ExpectedVendorVersion()
{
    int major = 0, minor = 0, build = 0, revision = 0;
    std::sscanf(TORVA2_BUNDLE_VERSION, "%d.%d.%d.%d", &major, &minor, &build, &revision);
    return (major << 24) | (minor << 16) | (build << 8) | revision;
}

int CountLines(const std::string& text, const std::string& ending)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
            ++count;
    return count;
}

bool IsMapped(const std::string& path)
{
    return TestTools::ReadText("/proc/self/maps").find(path) != std::string::npos;
}

class Bundle : public ::testing::Test
{
protected:
    void Load(const std::string& path = kBinary,
              TorvaTest::VST2TestHost::Unloading unloading = TorvaTest::VST2TestHost::Unloading::kKeepMapped)
    {
        std::string error;
        ASSERT_TRUE(m_host.Load(path, &error, unloading)) << error;
    }
    // An instance that plays a note for 16 blocks, as a host with no editor open.
    void PlayANote()
    {
        ASSERT_NE(m_host.Instantiate(), nullptr);
        m_host.Start(48000.0f, 512);
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, 0x90, 36, 100);
        m_host.SendEvents();
        for (int i = 0; i < 16; ++i) m_host.ProcessReplacing(512);
    }

    TorvaTest::VST2TestHost m_host;
};

TEST(BundleBinary, ExportsExactlyTheEntryPoints)
{
    std::set<std::string> names;
    ASSERT_TRUE(TestTools::ExportedSymbols(kBinary, names));
    const std::set<std::string> expected = {"VSTPluginMain",    "main",       "main_macho",
                                            "InitMachOLibrary", "ExitMachOLibrary", "GetMachHeader",
                                            "StandAloneMain",   "PostLoadInitialize", "PreUnloadUninitialize"};
    EXPECT_EQ(names, expected);
}

// The output of a binutils tool run on the bundle.
std::string ToolOutput(const std::vector<std::string>& arguments, const std::string& name)
{
    const std::string path = TestTools::TempPath(name);
    EXPECT_EQ(TestTools::RunWithOutput(arguments, path), 0) << arguments[0];
    return TestTools::ReadText(path);
}

// The module's initialiser must run after every static object of the bundle:
// it is the last entry of the initialiser list (found through the relative
// relocation that fills the list's last slot).
TEST(BundleBinary, ModuleInitialiserRunsLast)
{
    const std::string dynamic = ToolOutput({"/usr/bin/readelf", "-dW", kBinary}, "dynamic.txt");
    unsigned long long arrayAddress = 0, arraySize = 0;
    std::istringstream lines(dynamic);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find("(INIT_ARRAY)") != std::string::npos)
            arrayAddress = std::stoull(line.substr(line.rfind(' ') + 1), nullptr, 16);
        if (line.find("(INIT_ARRAYSZ)") != std::string::npos)
            arraySize = std::stoull(line.substr(line.find(")") + 1));
    }
    ASSERT_GT(arraySize, 0u) << dynamic;
    const unsigned long long lastSlot = arrayAddress + arraySize - 8;

    unsigned long long lastEntry = 0;
    std::istringstream relocations(ToolOutput({"/usr/bin/readelf", "-rW", kBinary}, "relocations.txt"));
    for (std::string line; std::getline(relocations, line);)
    {
        std::istringstream fields(line);
        std::string offset, info, type, addend;
        if (!(fields >> offset >> info >> type >> addend) || type != "R_X86_64_RELATIVE") continue;
        if (std::stoull(offset, nullptr, 16) == lastSlot) lastEntry = std::stoull(addend, nullptr, 16);
    }
    // Packed relative relocations keep the address in the slot itself.
    if (lastEntry == 0)
    {
        std::string bytes;
        std::istringstream dump(ToolOutput({"/usr/bin/readelf", "-x", ".init_array", kBinary}, "init_array.txt"));
        for (std::string line; std::getline(dump, line);)
        {
            std::istringstream fields(line);
            std::string address, word;
            if (!(fields >> address) || address.rfind("0x", 0) != 0) continue;
            // Up to four words of hex, then the text column.
            for (int i = 0; i < 4 && fields >> word && word.size() == 8 &&
                            word.find_first_not_of("0123456789abcdef") == std::string::npos;
                 ++i)
                bytes += word;
        }
        if (bytes.size() >= 16)
            for (int i = 7; i >= 0; --i)
                lastEntry = lastEntry << 8 | std::stoull(bytes.substr(bytes.size() - 16 + 2 * i, 2), nullptr, 16);
    }
    ASSERT_NE(lastEntry, 0u) << "no relocation fills the last initialiser slot";

    unsigned long long initialiser = 0;
    std::istringstream symbols(ToolOutput({"/usr/bin/nm", "-C", kBinary}, "symbols.txt"));
    const std::string name = "ModuleInitialiser()";
    for (std::string line; std::getline(symbols, line);)
        if (line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            initialiser = std::stoull(line, nullptr, 16); // not its split-off cold part
    ASSERT_NE(initialiser, 0u) << "the bundle's symbol table lacks the initialiser";
    EXPECT_EQ(lastEntry, initialiser) << std::hex << "last entry " << lastEntry << ", initialiser " << initialiser;
}

// A host's scanner maps the whole binary: it ships without its debug
// sections, which sit in the file its debug link names, beside the build.
TEST(BundleBinary, ShipsStrippedWithItsDebugInformationLinked)
{
    if (!TORVA2_SPLIT_DEBUG) GTEST_SKIP() << "this build keeps the debug information in the bundle";
    const std::string sections = ToolOutput({"/usr/bin/readelf", "-S", "-W", kBinary}, "bundle-sections.txt");
    EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
    EXPECT_NE(sections.find(".symtab"), std::string::npos) << "profiles still name the functions";
    EXPECT_LE(std::filesystem::file_size(kBinary), 15u * 1024 * 1024);
    const std::string link = ToolOutput({"/usr/bin/readelf", "-p", ".gnu_debuglink", kBinary}, "bundle-debuglink.txt");
    EXPECT_NE(link.find("Torva2.so.debug"), std::string::npos) << link;
    ASSERT_TRUE(std::filesystem::exists(TORVA2_DEBUG_FILE));
    const std::string debug = ToolOutput({"/usr/bin/readelf", "-S", "-W", TORVA2_DEBUG_FILE}, "debug-sections.txt");
    EXPECT_NE(debug.find(".debug_info"), std::string::npos);
}

// libcurl is loaded on first use: the loader does not bring it in with the
// bundle, an instance playing blocks leaves it out, and the first request for
// work brings it in.
TEST_F(Bundle, TheNetworkLibraryLoadsOnlyWhenAskedForWork)
{
    const std::string dynamic = ToolOutput({"/usr/bin/readelf", "-dW", kBinary}, "needed.txt");
    EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("libcurl"), std::string::npos) << dynamic;
    ASSERT_FALSE(IsMapped("libcurl")) << "the test program itself brought it in";
    Load();
    PlayANote();
    if (HasFatalFailure()) return;
    m_host.Stop();
    m_host.Close();
    EXPECT_FALSE(IsMapped("libcurl"));
    EXPECT_FALSE(VFoundation::Platform::HTTPLibraryLoaded());
    VFoundation::Platform::HTTPTransportPolicy policy;
    EXPECT_TRUE(policy.Parse("https://user:secret@example.org/kit?x=1"));
    EXPECT_EQ(policy.URLWithoutUserInfo(), "https://example.org/kit?x=1");
    EXPECT_TRUE(IsMapped("libcurl"));
    EXPECT_TRUE(VFoundation::Platform::HTTPLibraryLoaded());
}

// Pango and GLib are loaded on first use: the loader does not bring them in
// with the bundle, an instance playing blocks leaves them out, and the first
// editor brings them in. So with fontconfig's set-up, seen by the font caches
// it maps: an instance that starts (and adds its skin's fonts) and plays sets
// nothing up, and the editor's first text does.
TEST_F(Bundle, TheTextLibrariesLoadOnlyWhenTheEditorOpens)
{
    const char* const fontCaches = ".cache-";
    ASSERT_FALSE(IsMapped(fontCaches)) << "the test program itself set fontconfig up";
    const std::string dynamic = ToolOutput({"/usr/bin/readelf", "-dW", kBinary}, "needed-text.txt");
    EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    const char* const libraries[] = {"libpango-", "libpangocairo", "libpangoft2", "libharfbuzz", "libgobject",
                                     "libglib"};
    for (const char* library : libraries)
    {
        EXPECT_EQ(dynamic.find(library), std::string::npos) << library;
        ASSERT_FALSE(IsMapped(library)) << "the test program itself brought in " << library;
    }
    Load();
    PlayANote();
    if (HasFatalFailure()) return;
    for (const char* library : libraries) EXPECT_FALSE(IsMapped(library)) << library;
    EXPECT_FALSE(IsMapped(fontCaches));
    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window);
    m_host.Dispatch(effEditIdle, 0, 0, nullptr);
    for (const char* library : libraries) EXPECT_TRUE(IsMapped(library)) << library;
    EXPECT_TRUE(IsMapped(fontCaches));
    m_host.Dispatch(effEditClose, 0, 0, nullptr);
    m_host.Stop();
    m_host.Close();
}

// PortAudio and PortMidi serve only the standalone's devices: the loader does
// not bring them (nor ALSA and JACK behind them) in with the bundle, and an
// instance in a host playing blocks with its editor open leaves them out.
TEST_F(Bundle, TheDeviceLibrariesStayOutOfAHostsInstance)
{
    const std::string dynamic = ToolOutput({"/usr/bin/readelf", "-dW", kBinary}, "needed-devices.txt");
    EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    const char* const libraries[] = {"libportaudio", "libportmidi", "libasound", "libjack"};
    for (const char* library : libraries)
    {
        EXPECT_EQ(dynamic.find(library), std::string::npos) << library;
        ASSERT_FALSE(IsMapped(library)) << "the test program itself brought in " << library;
    }
    Load();
    ASSERT_NE(m_host.Instantiate(), nullptr);
    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window);
    m_host.Start(48000.0f, 512);
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x90, 36, 100);
    m_host.SendEvents();
    for (int i = 0; i < 16; ++i)
    {
        m_host.ProcessReplacing(512);
        m_host.Dispatch(effEditIdle, 0, 0, nullptr);
    }
    m_host.Stop();
    m_host.Dispatch(effEditClose, 0, 0, nullptr);
    m_host.Close();
    for (const char* library : libraries) EXPECT_FALSE(IsMapped(library)) << library;
}

TEST_F(Bundle, TheFirstHostCallIsTheVersionQuestion)
{
    Load();
    ASSERT_NE(m_host.Instantiate(), nullptr);
    ASSERT_GE(m_host.CallCount(), 1);
    EXPECT_EQ(m_host.CallAt(0).opcode, audioMasterVersion);
    m_host.Close();

    m_host.SetVersionAnswer(0);
    m_host.ClearCalls();
    for (const char* entry : {"VSTPluginMain", "main", "main_macho"})
        EXPECT_EQ(m_host.Instantiate(entry), nullptr) << entry;
    EXPECT_EQ(m_host.Opcodes(), std::vector<int32_t>(3, audioMasterVersion));
}

TEST_F(Bundle, RecordReadByteByByte)
{
    Load();
    AEffect* effect = m_host.Instantiate();
    ASSERT_NE(effect, nullptr);
    const auto* bytes = reinterpret_cast<const unsigned char*>(effect);
    auto int32At = [bytes](size_t offset) {
        int32_t value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    };
    auto pointerAt = [bytes](size_t offset) {
        void* value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "PtsV") << "'VstP' as a little-endian int";
    for (size_t offset : {8u, 16u, 24u, 32u, 96u, 120u}) EXPECT_NE(pointerAt(offset), nullptr) << offset;
    EXPECT_EQ(pointerAt(128), nullptr) << "no double-precision processing";
    EXPECT_EQ(int32At(40), 0) << "programs";
    EXPECT_EQ(int32At(44), 128) << "parameters";
    EXPECT_EQ(int32At(48), 2) << "inputs";
    EXPECT_EQ(int32At(52), 64) << "outputs";
    EXPECT_EQ(int32At(56), 1 | 16 | 32 | 256) << "editor, replacing, chunks, synth";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 112), 4), "QvT2") << "the ID in memory order";
    EXPECT_EQ(effect->uniqueID, 0x32547651);
    m_host.Close();
}

struct Identity
{
    std::vector<unsigned char> fields; // the record without its pointers
    std::string name, vendor, product;
    intptr_t vendorVersion, vstVersion, category;

    bool operator==(const Identity&) const = default;
};

Identity IdentityOf(TorvaTest::VST2TestHost& host)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(host.Effect());
    Identity identity;
    identity.fields.assign(bytes + 40, bytes + 64);
    identity.fields.insert(identity.fields.end(), bytes + 80, bytes + 96);
    identity.fields.insert(identity.fields.end(), bytes + 112, bytes + 120);
    identity.name = host.DispatchText(effGetEffectName, kVstMaxEffectNameLen);
    identity.vendor = host.DispatchText(effGetVendorString, kVstMaxVendorStrLen);
    identity.product = host.DispatchText(effGetProductString, kVstMaxProductStrLen);
    identity.vendorVersion = host.Dispatch(effGetVendorVersion);
    identity.vstVersion = host.Dispatch(effGetVstVersion);
    identity.category = host.Dispatch(effGetPlugCategory);
    return identity;
}

TEST_F(Bundle, EveryEntryGivesTheSameInstance)
{
    Load();
    std::vector<Identity> identities;
    for (const char* entry : {"VSTPluginMain", "main", "main_macho"})
    {
        ASSERT_NE(m_host.Instantiate(entry), nullptr) << entry;
        identities.push_back(IdentityOf(m_host));
        m_host.Close();
    }
    EXPECT_EQ(identities[0], identities[1]);
    EXPECT_EQ(identities[0], identities[2]);
    EXPECT_EQ(identities[0].vstVersion, 2400);
}

TEST_F(Bundle, IdentityAndCapabilities)
{
    Load();
    ASSERT_NE(m_host.Instantiate(), nullptr);
    const Identity identity = IdentityOf(m_host);
    EXPECT_EQ(identity.name, "Torva2");
    EXPECT_EQ(identity.product, "Torva2");
    EXPECT_EQ(identity.vendor, "Vendrasil");
    EXPECT_EQ(identity.category, kPlugCategSynth);
    EXPECT_EQ(identity.vendorVersion, ExpectedVendorVersion());

    struct Case
    {
        const char* text;
        intptr_t answer;
    };
    const Case cases[] = {
        {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"receiveVstTimeInfo", 1},
        {"sendVstEvents", 1},    {"sendVstMidiEvent", 1},    {"midiProgramNames", 1},
        {"bypass", 1},           {"sizeWindow", 1},          {"conformsToWindowRules", 1},
        {"hasCockosViewAsConfig", static_cast<intptr_t>(0xbeef0000)},
        {"receiveVstEvent", 0},  {"offline", 0},             {"", 0},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        EXPECT_EQ(m_host.Dispatch(effCanDo, 0, 0, text.data()), c.answer) << c.text;
    }
    EXPECT_EQ(m_host.Dispatch(effCanDo), 0) << "no text";
    EXPECT_EQ(m_host.Dispatch(effGetNumMidiInputChannels), 16);
    EXPECT_EQ(m_host.Dispatch(effGetNumMidiOutputChannels), 16);
    EXPECT_EQ(m_host.Dispatch(effGetTailSize), 0);
    const std::vector<unsigned char> chunk = m_host.GetChunk(false);
    EXPECT_EQ(std::string(chunk.begin(), chunk.end()).rfind("<root version=\"3000\"", 0), 0u);
    EXPECT_EQ(m_host.SetChunk({1, 2, 3}, true), 0);
    EXPECT_EQ(m_host.Dispatch(effGetProgram), 0);
    EXPECT_EQ(m_host.DispatchText(effGetProgramName, kVstMaxProgNameLen), "");
    ERect* rect = nullptr;
    EXPECT_EQ(m_host.Dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_GT(rect->right - rect->left, 0);
    EXPECT_GT(rect->bottom - rect->top, 0);
    m_host.Close();
}

TEST_F(Bundle, UnknownOpcodesAnswerZero)
{
    Load();
    ASSERT_NE(m_host.Instantiate(), nullptr);
    char scratch[256] = {};
    for (int32_t opcode : {-5, 9, 16, 17, 18, 20, 21, 22, 27, 28, 30, 31, 32, 36, 46, 53, 54, 55, 57, 59, 60, 61,
                           67, 68, 69, 70, 73, 74, 75, 76, 80, 81, 99, 4096})
        EXPECT_EQ(m_host.Dispatch(opcode, 0, 0, scratch), 0) << opcode;
    m_host.Close();
}

// The real-time guard of the block test below only means something if it
// sees the bundle's own allocations (libstdc++ is shared, so the tests'
// operator new serves the bundle too).
TEST_F(Bundle, TheAllocationCounterSeesTheBundle)
{
    Load();
    uint64_t allocations = 0;
    {
        TorvaTest::AllocationCounter counter;
        ASSERT_NE(m_host.Instantiate(), nullptr);
        allocations = counter.Allocations();
    }
    EXPECT_GT(allocations, 0u) << "making an instance allocates inside the bundle";
    m_host.Close();
}

TEST_F(Bundle, ThousandSilentBlocksOfEverySize)
{
    Load();
    ASSERT_NE(m_host.Instantiate(), nullptr);
    m_host.Start(48000.0f, TorvaTest::VST2TestHost::kMaxFrames);
    // Sizes 1 and 4096 first, then a fixed pseudo-random walk between them.
    std::vector<int32_t> sizes = {1, 4096};
    uint32_t state = 12345;
    while (sizes.size() < 1000)
    {
        state = state * 1664525u + 1013904223u;
        sizes.push_back(static_cast<int32_t>(1 + (state >> 8) % 4096));
    }
    int loud = 0;
    int refused = 0;
    int parameters = 0;
    AEffect* effect = m_host.Effect();
    {
        TorvaTest::ScopedRealtimeCheck check("the instrument's blocks");
        for (size_t i = 0; i < sizes.size(); ++i)
        {
            effect->setParameter(effect, static_cast<int32_t>(i % 128), 0.5f);
            if (effect->getParameter(effect, static_cast<int32_t>(i % 128)) != 0.0f) ++parameters;
            m_host.ClearEvents();
            m_host.AddMidiEvent(static_cast<int32_t>(i % static_cast<size_t>(sizes[i])), 0x90, 36, 100);
            if (m_host.SendEvents() != 1) ++refused;
            m_host.FillOutputs(0.5f);
            if (i % 2)
                m_host.Process(sizes[i]);
            else
                m_host.ProcessReplacing(sizes[i]);
            if (!m_host.OutputsAreSilent(64, sizes[i])) ++loud;
        }
    }
    EXPECT_EQ(loud, 0) << "every block zeroes all 64 outputs";
    EXPECT_EQ(refused, 0) << "events are taken";
    EXPECT_EQ(parameters, 1000) << "the binding map keeps every host parameter's value";
    m_host.Stop();
    m_host.Close();
}

TEST_F(Bundle, LoadsThroughASymbolicLink)
{
    const std::string folder = TestTools::TempPath("links");
    std::filesystem::create_directories(folder);
    const std::string link = folder + "/Drums.so";
    std::filesystem::create_symlink(kBinary, link);
    TorvaTest::StderrCapture capture;
    Load(link);
    const std::string messages = capture.Finish();
    EXPECT_EQ(messages.find("DIDNT GET THE DYLIB HEADER"), std::string::npos) << messages;
    ASSERT_NE(m_host.Instantiate(), nullptr);
    const Identity identity = IdentityOf(m_host);
    EXPECT_EQ(identity.vendorVersion, ExpectedVendorVersion()) << "the bundle found behind the link";
    EXPECT_EQ(identity.name, "Torva2");

    using Header = const void* (*)();
    auto header = reinterpret_cast<Header>(m_host.Symbol("GetMachHeader"));
    ASSERT_NE(header, nullptr);
    Dl_info info {};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(header), &info), 0);
    EXPECT_EQ(header(), info.dli_fbase);
    m_host.Close();
}

TEST_F(Bundle, UnloadAndReloadRestartCleanly)
{
    const std::string traced = " failed to startup";
    const std::string real = std::filesystem::canonical(kBinary).string();
    // The bundle is built from the same library start as this program.
    int rows = 0, unbuilt = 0, toolkitUnbuilt = 0;
    std::vector<std::string> built;
    const Torva2Startup::StartupClass* classes = Torva2Startup::StartupClasses(rows);
    for (int i = 0; i < rows; ++i)
        if (!classes[i].theClass)
            ++unbuilt;
        else
            built.emplace_back(classes[i].name);
    // The toolkit's start traces its own classes not built yet.
    const VCtrl::LibraryClassEntry* toolkit = VCtrl::LibraryClasses(rows);
    for (int i = 0; i < rows; ++i)
        if (!toolkit[i].theClass)
            ++toolkitUnbuilt;
        else
            built.emplace_back(toolkit[i].name);
    EXPECT_EQ(toolkitUnbuilt, 0) << "every toolkit class is built";
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        TorvaTest::StderrCapture capture;
        Load(kBinary, TorvaTest::VST2TestHost::Unloading::kUnmap);
        const std::string trace = capture.Finish();
        EXPECT_EQ(CountLines(trace, traced), (unbuilt > 0 ? 1 : 0) + (toolkitUnbuilt > 0 ? 1 : 0))
            << "the library start runs on every load, with one line each for the instrument's and the toolkit's "
               "classes not built";
        // A built class never reads as failed, by name or by count.
        for (const std::string& name : built)
            EXPECT_EQ(trace.find(name + traced), std::string::npos) << name << "\n" << trace;
        EXPECT_EQ(trace.find("toolkit classes (not built yet)"), std::string::npos) << trace;
        if (unbuilt > 0)
        {
            EXPECT_NE(trace.find(std::to_string(unbuilt) + " classes (not built yet)" + traced), std::string::npos)
                << trace;
        }
        ASSERT_NE(m_host.Instantiate(), nullptr);
        m_host.Start(44100.0f, 512);
        m_host.ProcessReplacing(512);
        m_host.Close();

        using Initialiser = void (*)();
        auto initialise = reinterpret_cast<Initialiser>(m_host.Symbol("InitMachOLibrary"));
        ASSERT_NE(initialise, nullptr);
        TorvaTest::StderrCapture again;
        initialise();
        EXPECT_EQ(CountLines(again.Finish(), traced), 0) << "a second initialiser call starts nothing";

        m_host.Unload();
        EXPECT_FALSE(IsMapped(real)) << "dlclose unloads the bundle";
    }
}

TEST_F(Bundle, TerminatorEndsTheDescriptionOnce)
{
    Load();
    using Terminator = void (*)();
    auto terminate = reinterpret_cast<Terminator>(m_host.Symbol("ExitMachOLibrary"));
    ASSERT_NE(terminate, nullptr);
    terminate();
    EXPECT_EQ(m_host.Instantiate(), nullptr) << "no description, no instance";
    terminate();
    m_host.Unload();
}

} // namespace
