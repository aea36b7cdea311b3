// The three hooks through which instructions reach the wizard window.
#include "SetMessageHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class RecordingHandler : public CSetMessageHandler
{
public:
    void SetMessage(const VFoundation::SString& text) override { m_calls.push_back("message " + text.StdString()); }
    void SetRebootRequired() override { m_calls.push_back("reboot"); }
    void PostNotification(const VFoundation::SString& text) override
    {
        m_calls.push_back("notify " + text.StdString());
    }
    bool IsNotificationDone() override { return true; }

    std::vector<std::string> m_calls;
};

TEST(SetMessageHandler, HooksHoldTheRegisteredHandlerUntilItGoes)
{
    EXPECT_EQ(GetMessageHook(), nullptr);
    EXPECT_EQ(GetRebootHook(), nullptr);
    EXPECT_EQ(GetNotificationHook(), nullptr);

    RecordingHandler window;
    RegisterSetMessageHandler(&window);
    GetMessageHook()->SetMessage("Copying");
    GetRebootHook()->SetRebootRequired();
    GetNotificationHook()->PostNotification("Done");
    EXPECT_TRUE(GetNotificationHook()->IsNotificationDone());
    EXPECT_EQ(window.m_calls, (std::vector<std::string>{"message Copying", "reboot", "notify Done"}));

    RecordingHandler other;
    UnregisterSetMessageHandler(&other);
    EXPECT_EQ(GetMessageHook(), &window);
    UnregisterSetMessageHandler(&window);
    EXPECT_EQ(GetMessageHook(), nullptr);
    EXPECT_EQ(GetRebootHook(), nullptr);
    EXPECT_EQ(GetNotificationHook(), nullptr);
}

// The installer thread reads the hooks while the main thread sets them.
class CountingHandler : public CSetMessageHandler
{
public:
    void SetMessage(const VFoundation::SString&) override { m_count.fetch_add(1); }
    void SetRebootRequired() override {}
    void PostNotification(const VFoundation::SString&) override {}
    bool IsNotificationDone() override { return true; }
    std::atomic<int> m_count {0};
};

TEST(SetMessageHandler, HooksAreReadSafelyFromAnotherThread)
{
    CountingHandler window;
    std::atomic<bool> stop {false};
    std::atomic<int> seen {0};
    std::thread installer([&] {
        while (!stop.load())
            if (CSetMessageHandler* hook = GetMessageHook())
            {
                hook->SetMessage("x");
                seen.fetch_add(1);
            }
    });
    for (int i = 0; i < 2000; ++i)
    {
        RegisterSetMessageHandler(&window);
        std::this_thread::yield();
        UnregisterSetMessageHandler(&window);
    }
    RegisterSetMessageHandler(&window);
    while (seen.load() == 0) std::this_thread::yield();
    stop.store(true);
    installer.join();
    UnregisterSetMessageHandler(&window);
    EXPECT_EQ(window.m_count.load(), seen.load());
}

} // namespace
