// The real instrument bundle through the wrapper, as the standalone shell
// hosts it: loaded from its entry, set up, played with the demo kit through
// DoMidi, its whole state saved and restored, its private calls both ways,
// its editor's size, and its blocks under the real-time guard.
#include "ScopedRealtimeCheck.h"
#include "VendorCallRecords.h"
#include "WrapperTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

namespace {

using namespace WrapperTest;

// Both the block size announced to the instrument and the length of the channel buffers; the two
// must agree.
constexpr int kFrames = 256;
// The shape the instrument must report. The buffers are laid out from it, outputs first and the
// inputs behind them.
constexpr int kOutputs = 64;
constexpr int kInputs = 2;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string and no error, so callers must test the result.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bundle's version from its Info.plist, as the vendor version packs it.
int32_t BundleVersion()
{
    // Two levels up from the binary is the folder that holds Info.plist.
    const std::filesystem::path contents = std::filesystem::path(TORVA2_BINARY).parent_path().parent_path();
    const std::string plist = ReadText((contents / "Info.plist").string());
    const std::string key = "<key>CFBundleVersion</key>";
    const size_t at = plist.find(key);
    if (at == std::string::npos) return -1;
    // Searched from the key onwards, so the value of an earlier key isn't taken. The 8 skips the
    // opening string tag itself.
    const size_t start = plist.find("<string>", at) + 8;
    int major = 0, minor = 0, build = 0, revision = 0;
    // All four numbers are needed; a shorter version counts as unreadable and gives -1.
    if (std::sscanf(plist.c_str() + start, "%d.%d.%d.%d", &major, &minor, &build, &revision) != 4) return -1;
    return (major << 24) | (minor << 16) | (build << 8) | revision;
}

// The shell side for the instrument: its housekeeping thread sends private
// calls beside the test's thread, so the record is locked.
class InstrumentCallback : public Vst2Standalone::CPluginWrapperCallback
{
public:
    void DaeYieldCriticalSection() override {}
    void NotifyAutomate(int32_t, float) override {}
    void InitialDelayChanged(int32_t) override {}
    void LockControlForEditing(int32_t, int32_t) override {}
    void ReceiveMidiEvents(VstEvents*) noexcept override {}
    // May run on the instrument's own thread. Just the codes sent under this index are kept, for
    // CountOf to look up; the answer is 0 in either case.
    int32_t HostVendorSpecific(int32_t index, intptr_t value, void*, float) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (index == FourCC("VNDR")) m_codes.push_back(static_cast<int32_t>(value));
        return 0;
    }
    void ResizeWindow(int32_t width, int32_t height) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sizes.emplace_back(width, height);
    }
    // Having no time of its own, the shell leaves the instrument with the wrapper's record.
    VstTimeInfo* DirectGetTimeInfo() noexcept override { return nullptr; }
    bool IsOfflineRender() noexcept override { return false; }

    // Takes the lock itself, so it must not be called with m_mutex already held: the mutex isn't
    // recursive.
    int CountOf(int32_t code)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(std::count(m_codes.begin(), m_codes.end(), code));
    }
    // Returns a copy made under the lock, so the caller can go through it while the instrument's
    // thread adds more.
    std::vector<std::pair<int32_t, int32_t>> Sizes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sizes;
    }

private:
    std::mutex m_mutex;
    std::vector<int32_t> m_codes;
    std::vector<std::pair<int32_t, int32_t>> m_sizes;
};

class WrapperOnInstrument : public ::testing::Test
{
protected:
    // The static local opens the library on the first call and reuses the handle after that. It
    // isn't closed, so the code stays mapped between tests. A failed open or a missing symbol
    // gives null, which SetUp turns into a failure.
    static CPluginWrapperLite::PluginEntry Entry()
    {
        // Mapped once and kept, as a host keeps its plug-ins.
        static void* library = dlopen(TORVA2_BINARY, RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<CPluginWrapperLite::PluginEntry>(dlsym(library, "VSTPluginMain"))
                       : nullptr;
    }
    void SetUp() override
    {
        // Fatal, so no wrapper is made around a null entry; the loader's message tells why.
        ASSERT_NE(Entry(), nullptr) << dlerror();
        m_storage.assign(kOutputs + kInputs, std::vector<float>(kFrames, 0.0f));
        for (auto& channel : m_storage) m_channels.push_back(channel.data());
        m_wrapper = Open(m_callback);
    }
    // Closes all instances made by Open, with the unload before the release. If SetUp stopped
    // early the list is empty and nothing happens. The callbacks are members and so are still
    // alive here.
    void TearDown() override
    {
        for (CPluginWrapperLite* wrapper : m_opened)
        {
            wrapper->UnloadPlugin();
            wrapper->Release();
        }
    }
    // Loaded and set up as the shell does it.
    CPluginWrapperLite* Open(InstrumentCallback& callback)
    {
        // A derived fixture can put another entry in front of the instrument by setting m_entry
        // before SetUp; otherwise the real one is used.
        auto* wrapper = new CPluginWrapperLite(m_entry ? m_entry : Entry());
        // Listed before the load, so TearDown also releases a wrapper whose load failed.
        m_opened.push_back(wrapper);
        wrapper->Initialize(nullptr, &callback);
        // An EXPECT, because a fatal assertion can't be used in a function that returns a value.
        EXPECT_TRUE(wrapper->LoadPlugin("static linked"));
        wrapper->SetSampleRate(44100.0f);
        wrapper->SetBlockSize(kFrames);
        return wrapper;
    }
    // SaveState hands over a buffer that the caller must free. It is copied into a vector first,
    // so tests can compare states byte for byte.
    std::vector<unsigned char> Save(CPluginWrapperLite& wrapper)
    {
        void* buffer = nullptr;
        const int32_t size = wrapper.SaveState(&buffer, 0);
        std::vector<unsigned char> bytes(static_cast<unsigned char*>(buffer), static_cast<unsigned char*>(buffer) + size);
        std::free(buffer);
        return bytes;
    }
    // Looks at the output channels and leaves out the inputs behind them.
    float Peak()
    {
        float peak = 0.0f;
        for (int c = 0; c < kOutputs; ++c)
            for (float sample : m_storage[static_cast<size_t>(c)]) peak = std::max(peak, std::fabs(sample));
        return peak;
    }
    // The array parameter takes exactly four characters and the terminator, so a code of another
    // length fails to compile. The call goes through the dispatcher, the way a shell sends it.
    intptr_t Vendor(CPluginWrapperLite& wrapper, const char (&code)[5], void* ptr = nullptr)
    {
        return wrapper.CallDispatcherFP(effVendorSpecific, FourCC("VNDR"), FourCC(code), ptr, 0.0f);
    }

    CPluginWrapperLite::PluginEntry m_entry = nullptr;
    // Both outlive the instances, whose threads call them until closed.
    InstrumentCallback m_callback;
    InstrumentCallback m_otherCallback;
    CPluginWrapperLite* m_wrapper = nullptr;
    std::vector<CPluginWrapperLite*> m_opened;
    std::vector<std::vector<float>> m_storage;
    std::vector<float*> m_channels;
};

TEST_F(WrapperOnInstrument, LoadsFromTheBundlesEntryWithItsNameVersionAndShape)
{
    ASSERT_NE(m_wrapper->Effect(), nullptr);
    char name[kVstMaxEffectNameLen];
    m_wrapper->GetPluginName(name);
    EXPECT_STREQ(name, "Torva2");
    EXPECT_EQ(m_wrapper->GetPluginVersion(), BundleVersion());
    // BundleVersion gives -1 when it can't read the version. Without this check, a wrapper that
    // also answered -1 would pass the comparison above.
    EXPECT_GT(BundleVersion(), 0);
    EXPECT_TRUE(m_wrapper->IsSynth());
    EXPECT_TRUE(m_wrapper->UsesChunks());
    EXPECT_EQ(m_wrapper->GetNumInputs(), kInputs);
    EXPECT_EQ(m_wrapper->GetNumOutputs(), kOutputs);
    // The pointer is optional; the width returned is the number of outputs.
    EXPECT_EQ(m_wrapper->GetBufferWidth(nullptr), kOutputs);
    EXPECT_NE(m_wrapper->GetVstID(), 0);
    EXPECT_EQ(m_wrapper->GetVstID(), m_wrapper->Effect()->uniqueID);
    EXPECT_GT(m_wrapper->GetNumParameters(), 0);
}

TEST_F(WrapperOnInstrument, ANoteThroughDoMidiPlaysTheDemoKit)
{
    // The demo state with its sample paths made absolute: a host chunk has
    // no folder of its own to resolve them from.
    std::string state = ReadText(std::string(TORVA2_DEMO_FOLDER) + "/Demo.torva");
    // ReadText doesn't report a missing file, so an absent demo state is caught here.
    ASSERT_FALSE(state.empty());
    const std::string relative = "[RELATIVE]Samples/";
    const std::string absolute = std::string(TORVA2_DEMO_FOLDER) + "/Samples/";
    // Each search starts behind the text just inserted. This way a folder name that contained the
    // marker itself couldn't make the loop run forever.
    for (size_t at = state.find(relative); at != std::string::npos; at = state.find(relative, at))
    {
        state.replace(at, relative.size(), absolute);
        at += absolute.size();
    }
    ASSERT_TRUE(m_wrapper->RestoreState(state.data(), static_cast<int32_t>(state.size())));

    // A block before any note, so that the peak measured later can come from nothing but the note.
    m_wrapper->ProcessData(m_channels.data(), kFrames, nullptr);
    EXPECT_EQ(Peak(), 0.0f) << "silent before the note";
    float peak = 0.0f;
    // The kit's samples may still be on their way in: a few seconds at most.
    for (int attempt = 0; attempt < 40 && peak == 0.0f; ++attempt)
    {
        m_wrapper->DoMidi(0x90, 36, 110, 0, 0);
        for (int block = 0; block < 8 && peak == 0.0f; ++block)
        {
            m_wrapper->ProcessData(m_channels.data(), kFrames, nullptr);
            peak = Peak();
        }
        // The note is released in a block of its own, so the next attempt starts a new note and
        // doesn't add to a held one.
        m_wrapper->DoMidi(0x80, 36, 0, 0, 0);
        m_wrapper->ProcessData(m_channels.data(), kFrames, nullptr);
        if (peak == 0.0f) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GT(peak, 0.001f) << "the kick sounds on the outputs";
    EXPECT_TRUE(std::isfinite(peak));
}

TEST_F(WrapperOnInstrument, SavedStateRestoresToTheSameBytesHereAndInAnotherInstance)
{
    const std::vector<unsigned char> first = Save(*m_wrapper);
    ASSERT_FALSE(first.empty());
    int32_t size = 0;
    // The size asked for alone must match the saved bytes, as a shell may use either.
    ASSERT_TRUE(m_wrapper->GetStateSize(&size));
    EXPECT_EQ(size, static_cast<int32_t>(first.size()));
    // A changed state, then the saved one back.
    m_wrapper->SetParameter(3, 0.25f);
    m_wrapper->SetParameter(5, 0.75f);
    const std::vector<unsigned char> changed = Save(*m_wrapper);
    ASSERT_TRUE(m_wrapper->RestoreState(first.data(), static_cast<int32_t>(first.size())));
    EXPECT_EQ(Save(*m_wrapper), first);

    // The second instance gets the changed state, which it can't have by default, and its own
    // callback, so the calls of the two stay apart.
    CPluginWrapperLite* second = Open(m_otherCallback);
    ASSERT_TRUE(second->RestoreState(changed.data(), static_cast<int32_t>(changed.size())));
    EXPECT_EQ(Save(*second), changed);
    const unsigned char damaged[] = "<root version=";
    // Cut off in the middle of its first tag. The save that follows shows that refusing it left no
    // half-applied state behind.
    EXPECT_FALSE(second->RestoreState(damaged, sizeof damaged)) << "a damaged state is refused";
    EXPECT_EQ(Save(*second), changed) << "and changes nothing";
}

TEST_F(WrapperOnInstrument, PrivateCallsAnswerBothWays)
{
    EXPECT_EQ(Vendor(*m_wrapper, "pmcq"), 1) << "quitting allowed";
    EXPECT_EQ(Vendor(*m_wrapper, "pnew"), 1);
    // An unknown code is answered with 0, which tells it apart from the two above.
    EXPECT_EQ(Vendor(*m_wrapper, "zzzz"), 0);
    VendorSkinRecord skin {};
    // Here 0 is also the answer of a call that worked, so the record it fills is what has to be
    // checked.
    EXPECT_EQ(Vendor(*m_wrapper, "pgao", &skin), 0);
    const std::string audio = skin.path;
    // Compares the end of the path, since the folder in front depends on the installation. A path
    // shorter than the name would make substr throw, which fails the test as well.
    EXPECT_EQ(audio.substr(audio.size() - std::strlen("/AudioOptions.skin")), "/AudioOptions.skin");
    EXPECT_EQ(skin.width, 320);
    EXPECT_EQ(skin.height, 600);
    // The same record is used again, so the new size proves that this call filled it too.
    EXPECT_EQ(Vendor(*m_wrapper, "pgmo", &skin), 0);
    EXPECT_EQ(skin.width, 600);
    EXPECT_EQ(skin.height, 400);

    // A restored state is unsaved: the instrument says so to the shell at
    // its next tick, through the callback.
    const std::vector<unsigned char> state = Save(*m_wrapper);
    ASSERT_TRUE(m_wrapper->RestoreState(state.data(), static_cast<int32_t>(state.size())));
    EXPECT_EQ(Vendor(*m_wrapper, "pmns"), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The message comes from the instrument's own thread at a time the test can't set, so it polls
    // for up to 10 seconds and leaves at the first one.
    while (m_callback.CountOf(FourCC("pwsv")) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // At least one and not exactly one, as further ticks may have come in before the count is
    // read.
    EXPECT_GE(m_callback.CountOf(FourCC("pwsv")), 1);
}

TEST_F(WrapperOnInstrument, EditorReportsItsSizeAndClosesOnce)
{
    int32_t width = 0, height = 0;
    ASSERT_TRUE(m_wrapper->GetEditorSize(&width, &height));
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    // Without a window the editor opens headless.
    ASSERT_TRUE(m_wrapper->OpenEditor(nullptr, 0, 0));
    // The shell learns the size through its callback during the opening, and it must agree with
    // the one asked for beforehand.
    ASSERT_FALSE(m_callback.Sizes().empty());
    EXPECT_EQ(m_callback.Sizes().back(), std::make_pair(width, height));
    EXPECT_TRUE(m_wrapper->CloseEditor());
    EXPECT_FALSE(m_wrapper->IsEditorOpen());
}

// The instrument's own dispatcher behind one that notes the editor's calls
// and the offsets: what the wrapper sent the real editor. Only the test's
// thread calls the dispatcher.
struct EditorCallSpy
{
    // Static because the effect's dispatcher and the entry are plain function pointers, which
    // can't carry an object. All instances opened through the spy therefore share these records.
    static inline AEffectDispatcherProc s_real = nullptr;
    static inline std::vector<std::pair<intptr_t, float>> s_offsets;
    static inline int s_opens = 0;
    static inline int s_closes = 0;

    // Clears what was noted but leaves the real dispatcher and entry in place, so it can be called
    // while an editor's instrument is loaded.
    static void Reset()
    {
        s_offsets.clear();
        s_opens = s_closes = 0;
    }
    // Notes the call and passes it on with its arguments and answer untouched, so the instrument
    // behaves as it would without the spy.
    static intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
    {
        if (opcode == effEditOpen) ++s_opens;
        if (opcode == effEditClose) ++s_closes;
        if (opcode == effVendorSpecific && index == FourCC("VNDR") && (value == FourCC("OffX") || value == FourCC("OffY")))
            s_offsets.emplace_back(value, opt);
        return s_real(effect, opcode, index, value, ptr, opt);
    }
    static CPluginWrapperLite::PluginEntry s_entry;
    // Swaps the dispatcher before the wrapper gets the effect, so the wrapper's calls through it
    // pass the spy from the start. A null effect is handed back as it is, and the wrapper sees the
    // failed load.
    static AEffect* Entry(audioMasterCallback master)
    {
        AEffect* effect = s_entry(master);
        if (effect)
        {
            s_real = effect->dispatcher;
            effect->dispatcher = &Dispatch;
        }
        return effect;
    }
};
CPluginWrapperLite::PluginEntry EditorCallSpy::s_entry = nullptr;

// The instrument under the spy, its editor in a shell's window under Xvfb.
class XServerWrapperEditor : public WrapperOnInstrument
{
protected:
    void SetUp() override
    {
        TorvaTest::XvfbServer& server = TorvaTest::XvfbServer::Shared();
        // Without Xvfb on the machine the test is skipped. An Xvfb that is installed but doesn't
        // run is a failure. In both cases no wrapper has been opened yet, and TearDown finds an
        // empty list.
        if (server.NotInstalled()) GTEST_SKIP() << server.Problem();
        ASSERT_TRUE(server.Running()) << server.Problem();
        // The real entry must be stored, and the spy chosen, before the base SetUp, because that
        // already loads the instrument.
        EditorCallSpy::s_entry = Entry();
        m_entry = &EditorCallSpy::Entry;
        WrapperOnInstrument::SetUp();
    }
};

TEST_F(XServerWrapperEditor, OpensAsAChildOfTheShellsWindowWithOnlyNonZeroOffsetsAndClosesOnce)
{
    int32_t width = 0, height = 0;
    ASSERT_TRUE(m_wrapper->GetEditorSize(&width, &height));
    TorvaTest::XTestClient client;
    Display* display = client.GetDisplay();
    const Window parent = client.MakeWindow(0, 0, width, height);
    auto children = [&] { return TorvaTest::ChildWindows(display, parent); };

    using Sent = std::vector<std::pair<intptr_t, float>>;
    // An offset of zero is not sent at all. With both set, X goes before Y, and negative values
    // pass through with their sign.
    const struct
    {
        int32_t x, y;
        Sent sent;
    } cases[] = {
        {0, 0, {}},
        {12, 0, {{FourCC("OffX"), 12.0f}}},
        {0, -7, {{FourCC("OffY"), -7.0f}}},
        {30, 40, {{FourCC("OffX"), 30.0f}, {FourCC("OffY"), 40.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EditorCallSpy::Reset();
        // The list of sizes grows over all cases, so a report from this opening is recognised by
        // the count going up.
        const size_t reported = m_callback.Sizes().size();
        ASSERT_TRUE(m_wrapper->OpenEditor(reinterpret_cast<void*>(parent), c.x, c.y));
        // Window changes reach the X server asynchronously, so the child is waited for before its
        // attributes are read.
        ASSERT_TRUE(TorvaTest::WaitFor([&] { return children().size() == 1; }, client));
        XWindowAttributes attributes {};
        ASSERT_TRUE(XGetWindowAttributes(display, children().front(), &attributes));
        EXPECT_EQ(attributes.width, width);
        EXPECT_EQ(attributes.height, height);
        EXPECT_EQ(EditorCallSpy::s_offsets, c.sent);
        EXPECT_EQ(EditorCallSpy::s_opens, 1);
        ASSERT_GT(m_callback.Sizes().size(), reported);
        EXPECT_EQ(m_callback.Sizes().back(), std::make_pair(width, height));

        // Open again: the editor is open already, nothing more is sent.
        ASSERT_TRUE(m_wrapper->OpenEditor(reinterpret_cast<void*>(parent), c.x, c.y));
        EXPECT_EQ(EditorCallSpy::s_opens, 1);
        EXPECT_EQ(EditorCallSpy::s_offsets.size(), c.sent.size());

        EXPECT_TRUE(m_wrapper->CloseEditor());
        // Closing a closed editor also succeeds, but the instrument must get no second close.
        EXPECT_TRUE(m_wrapper->CloseEditor());
        EXPECT_EQ(EditorCallSpy::s_closes, 1);
        EXPECT_TRUE(TorvaTest::WaitFor([&] { return children().empty(); }, client));
    }

    // Unloading with the editor open takes it out of the window first.
    EditorCallSpy::Reset();
    ASSERT_TRUE(m_wrapper->OpenEditor(reinterpret_cast<void*>(parent), 0, 0));
    ASSERT_TRUE(TorvaTest::WaitFor([&] { return children().size() == 1; }, client));
    // TearDown unloads this wrapper once more, so UnloadPlugin has to accept a second call.
    EXPECT_TRUE(m_wrapper->UnloadPlugin());
    EXPECT_EQ(EditorCallSpy::s_closes, 1);
    EXPECT_TRUE(TorvaTest::WaitFor([&] { return children().empty(); }, client));
}

TEST_F(WrapperOnInstrument, BlocksWithFullEventListsRunUnderTheRealtimeGuard)
{
    // Warm-up: the first blocks may make what the instrument makes once.
    for (int block = 0; block < 4; ++block) m_wrapper->ProcessData(m_channels.data(), kFrames, nullptr);
    static const unsigned char dump[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    Vst2Standalone::MusicalTime time {120.0, 1, 0.0, 4, 4, 0, 0, 0.0, 0.0};
    // Lasts to the end of the test. The loop holds no assertions, because reporting one could
    // allocate under the guard.
    TorvaTest::ScopedRealtimeCheck check("the instrument through the wrapper");
    for (int block = 0; block < 16; ++block)
    {
        // 1023 controller messages and the SysEx below fill the list to its limit of 1024 with
        // nothing dropped.
        for (int i = 0; i < CPluginWrapperLite::kMaxEvents - 1; ++i)
            m_wrapper->DoMidi(0xB0, 20, static_cast<unsigned char>(i % 128), 0, i % kFrames);
        m_wrapper->DoMidiSysEx(dump, sizeof dump);
        time.samplePosition = block * kFrames;
        // Samples turned into quarter notes at 120 beats per minute and 44100 Hz: block 1 starts
        // at 256 * 120 / 2646000, about 0.0116.
        time.ppqPosition = block * kFrames * 120.0 / (60.0 * 44100.0);
        m_wrapper->ProcessData(m_channels.data(), kFrames, &time);
    }
}

} // namespace
