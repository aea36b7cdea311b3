#pragma once
// What the wrapper's tests share: the recording effect loaded with dlopen,
// and a shell callback that records what the wrapper hands it. The audio
// thread's operations of the callback only count, so they run under the
// real-time guard.
#include "CPluginWrapperLite.h"
#include "RecordingPlugin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace WrapperTest {

using Vst2Standalone::CPluginWrapperLite;

constexpr int32_t FourCC(const char (&code)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

// The recording effect's library, mapped once for the process.
struct RecordingLibrary
{
    static RecordingLibrary& Get()
    {
        static RecordingLibrary library;
        return library;
    }
    void* handle = nullptr;
    CPluginWrapperLite::PluginEntry entry = nullptr;
    RecordingResetProc reset = nullptr;
    RecordingLogProc log = nullptr;
    RecordingCallHostProc callHost = nullptr;

private:
    RecordingLibrary()
    {
        handle = dlopen(VSTWRAPPER_RECORDING_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        entry = reinterpret_cast<CPluginWrapperLite::PluginEntry>(dlsym(handle, "VSTPluginMain"));
        reset = reinterpret_cast<RecordingResetProc>(dlsym(handle, "RecordingPlugin_Reset"));
        log = reinterpret_cast<RecordingLogProc>(dlsym(handle, "RecordingPlugin_Log"));
        callHost = reinterpret_cast<RecordingCallHostProc>(dlsym(handle, "RecordingPlugin_CallHost"));
    }
};

// An effect with two inputs, four outputs and eight parameters, its block
// and an editor of 600 x 400.
inline RecordingConfig DefaultConfig()
{
    RecordingConfig config {};
    config.numInputs = 2;
    config.numOutputs = 4;
    config.numParams = 8;
    config.numPrograms = 3;
    config.flags = effFlagsIsSynth | effFlagsProgramChunks | effFlagsHasEditor | effFlagsCanReplacing;
    config.uniqueID = FourCC("Rcrd");
    config.initialDelay = 64;
    config.hasProcessReplacing = 1;
    config.hasEditorRect = 1;
    config.editorRect = ERect {0, 0, 400, 600};
    return config;
}

class RecordingCallback : public Vst2Standalone::CPluginWrapperCallback
{
public:
    struct Call
    {
        std::string what;
        int32_t a = 0;
        intptr_t b = 0;
        void* ptr = nullptr;
        float opt = 0.0f;
    };

    void DaeYieldCriticalSection() override { m_calls.push_back({"yield"}); }
    void NotifyAutomate(int32_t index, float value) override
    {
        m_automated.fetch_add(1, std::memory_order_relaxed);
        if (m_recordMainThreadCalls) m_calls.push_back({"automate", index, 0, nullptr, value});
    }
    void InitialDelayChanged(int32_t delay) override { m_calls.push_back({"delay", delay}); }
    void LockControlForEditing(int32_t index, int32_t locked) override
    {
        m_calls.push_back({"lock", index, locked});
    }
    void ReceiveMidiEvents(VstEvents* events) noexcept override
    {
        m_received.store(events, std::memory_order_relaxed);
    }
    int32_t HostVendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override
    {
        m_calls.push_back({"vendor", index, value, ptr, opt});
        return m_vendorAnswer;
    }
    void ResizeWindow(int32_t width, int32_t height) override { m_calls.push_back({"resize", width, height}); }
    VstTimeInfo* DirectGetTimeInfo() noexcept override { return m_time; }
    bool IsOfflineRender() noexcept override { return m_offline; }
    void UpdateAllParamNames() override { m_calls.push_back({"names"}); }

    // The calls of one kind, in order.
    std::vector<Call> Of(const std::string& what) const
    {
        std::vector<Call> found;
        for (const Call& call : m_calls)
            if (call.what == what) found.push_back(call);
        return found;
    }

    std::vector<Call> m_calls;
    bool m_recordMainThreadCalls = true;
    std::atomic<int> m_automated {0};
    std::atomic<VstEvents*> m_received {nullptr};
    VstTimeInfo* m_time = nullptr;
    bool m_offline = false;
    int32_t m_vendorAnswer = 0;
};

// A wrapper on the recording effect, loaded with a configuration of the test.
class RecordingWrapper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RecordingLibrary& library = RecordingLibrary::Get();
        ASSERT_NE(library.handle, nullptr) << dlerror();
        ASSERT_NE(library.entry, nullptr);
        m_library = &library;
        Reset(DefaultConfig());
    }
    void TearDown() override
    {
        if (m_wrapper && m_wrapper->Effect()) m_wrapper->UnloadPlugin();
        delete m_wrapper;
        m_wrapper = nullptr;
        EXPECT_EQ(Log().liveInstances, 0) << "every instance made was closed";
    }
    void Reset(const RecordingConfig& config)
    {
        m_config = config;
        m_library->reset(&m_config);
    }
    // A new wrapper with the callback (unless told otherwise), loaded.
    CPluginWrapperLite& Load(bool withCallback = true)
    {
        m_wrapper = new CPluginWrapperLite(m_library->entry);
        if (withCallback) m_wrapper->Initialize(nullptr, &m_callback);
        EXPECT_TRUE(m_wrapper->LoadPlugin("static linked"));
        return *m_wrapper;
    }
    RecordingLog& Log() { return *m_library->log(); }
    // The opcodes the effect received from index `from` on.
    std::vector<int32_t> Opcodes(int from = 0)
    {
        std::vector<int32_t> opcodes;
        for (int i = from; i < Log().dispatchCount; ++i) opcodes.push_back(Log().dispatches[i].opcode);
        return opcodes;
    }
    // The effect asks its host as the instrument would.
    intptr_t Ask(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return m_library->callHost(m_wrapper->Effect(), opcode, index, value, ptr, opt);
    }

    RecordingLibrary* m_library = nullptr;
    RecordingConfig m_config {};
    RecordingCallback m_callback;
    CPluginWrapperLite* m_wrapper = nullptr;
};

} // namespace WrapperTest
