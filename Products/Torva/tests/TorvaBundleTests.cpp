// The real instrument through the real bundle: many instances made and closed,
// and two alive at once (ASan and LSan watch the sanitizer builds).
#include "VST2TestHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(InstrumentBundle, FiftyCreateCloseCyclesAndTwoLiveInstances)
{
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_NE(host.Instantiate(), nullptr) << "cycle " << i;
        if (i % 10 == 0)
        {
            host.Start(44100.0f, 128);
            host.ProcessReplacing(128);
            host.Stop();
        }
        host.Close();
    }

    TorvaTest::VST2TestHost second;
    ASSERT_TRUE(second.Load(TORVA2_BINARY, &error)) << error;
    AEffect* a = host.Instantiate();
    AEffect* b = second.Instantiate();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    host.Start(48000.0f, 64);
    second.Start(44100.0f, 256);
    host.ProcessReplacing(64);
    second.ProcessReplacing(256);
    EXPECT_TRUE(host.OutputsAreSilent(64, 64));
    EXPECT_TRUE(second.OutputsAreSilent(64, 256));
    a->setParameter(a, 3, 0.25f);
    EXPECT_FLOAT_EQ(a->getParameter(a, 3), 0.25f);
    EXPECT_EQ(b->getParameter(b, 3), 0.0f) << "instances share no parameter";
    host.Stop();
    host.Close();
    second.Stop();
    second.Close();
}

} // namespace
