#pragma once
// Base of the tests that need a display: they skip only when Xvfb is not
// installed, and fail when it is but does not start.

// gtest first: the X headers' None macro would replace a name of its own.
#include <gtest/gtest.h>

#include "XServerFixture.h"

namespace TorvaTest {

class XServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        XvfbServer& server = XvfbServer::Shared();
        if (server.NotInstalled()) GTEST_SKIP() << server.Problem();
        ASSERT_TRUE(server.Running()) << server.Problem();
    }
};

} // namespace TorvaTest
