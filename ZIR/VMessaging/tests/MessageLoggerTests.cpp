#include "Message.h"
#include "MessageLogger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace VMessaging;
using VFoundation::SString;

namespace {

std::string TempPath(const char* name) { return std::string(std::getenv("TORVA_TEST_ROOT")) + "/" + name; }

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TMessage<6, 3> MessageOfType(uint32_t type)
{
    TMessage<6, 3> m;
    m.SetMessageType(type);
    return m;
}

struct OnlyEven : IMessageLogTextConvertor
{
    bool ConvertMessageToTextMessageForLogging(Message* message, SString& text) override
    {
        if (message->GetMessageType() % 2) return false;
        text = "e_even";
        return true;
    }
};

MessageLogger::LogHeaderClient Client()
{
    MessageLogger::LogHeaderClient client;
    client.user = "machine-1";
    client.product = "Torva2";
    client.productVersion = "2.0.0.1";
    return client;
}

} // namespace

TEST(MessageLogger, FileHasTheHeaderAndOneLinePerMessage)
{
    const std::string path = TempPath("messages.log");
    {
        MessageLogger logger;
        ASSERT_TRUE(logger.StartLogging(path.c_str(), 16, Client()));
        EXPECT_TRUE(logger.StartLogging(path.c_str(), 16, Client())); // already running: same file and thread
        auto m17 = MessageOfType(17);
        logger.LogMessage(&m17);
        OnlyEven convertor;
        logger.SetLoggingTextConvertor(&convertor);
        auto m3 = MessageOfType(3), m4 = MessageOfType(4);
        logger.LogMessage(&m3); // refused: no line, no number used
        logger.LogMessage(&m4);
        logger.StopLogging(); // writes what is queued before it closes
    }
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 14u);
    const std::regex date("[0-9]{14}");
    EXPECT_EQ(lines[0], "-----LOGVERSION:1");
    EXPECT_EQ(lines[1], "logtype:detail");
    EXPECT_EQ(lines[2], "user:machine-1");
    EXPECT_TRUE(std::regex_match(lines[3].substr(3), date)) << lines[3];
    EXPECT_EQ(lines[3].substr(0, 3), "dt:");
    EXPECT_EQ(lines[4], "prod:Torva2");
    EXPECT_EQ(lines[5], "prodver:2.0.0.1");
    EXPECT_EQ(lines[6], "prodbits:64");
    EXPECT_EQ(lines[7], "os:Linux");
    EXPECT_EQ(lines[8].rfind("osvermajor:", 0), 0u);
    EXPECT_EQ(lines[9].rfind("osverminor:", 0), 0u);
    EXPECT_EQ(lines[10], "osbits:64");
    EXPECT_EQ(lines[11], "-----");
    EXPECT_TRUE(std::regex_match(lines[12], std::regex("[0-9]{14},0,Message 17"))) << lines[12];
    EXPECT_TRUE(std::regex_match(lines[13], std::regex("[0-9]{14},1,e_even"))) << lines[13];
}

TEST(MessageLogger, OverflowIsMarkedAndLineNumbersGoOn)
{
    MessageLogger logger;
    ASSERT_TRUE(logger.StartLogging("", 2, Client())); // no file
    logger.StopLogging(); // the rings stay; nothing drains them now
    auto m = MessageOfType(5);
    for (int i = 0; i < 3; ++i) logger.LogMessage(&m); // the third is lost
    VFoundation::VString line;
    ASSERT_TRUE(logger.GetNextLogMessage(line)); // frees exactly one line
    EXPECT_NE(std::string(line.CString()).find(",0,Message 5"), std::string::npos);
    logger.LogMessage(&m); // "Overflow" takes the free line; this message is lost too
    ASSERT_TRUE(logger.GetNextLogMessage(line));
    EXPECT_NE(std::string(line.CString()).find(",1,"), std::string::npos);
    ASSERT_TRUE(logger.GetNextLogMessage(line));
    EXPECT_STREQ(line.CString(), "Overflow");
    logger.LogMessage(&m); // two free lines: the mark, then the message
    ASSERT_TRUE(logger.GetNextLogMessage(line));
    EXPECT_STREQ(line.CString(), "Overflow");
    ASSERT_TRUE(logger.GetNextLogMessage(line));
    EXPECT_NE(std::string(line.CString()).find(",2,Message 5"), std::string::npos);
    EXPECT_FALSE(logger.GetNextLogMessage(line));
}

TEST(MessageLogger, ConcurrentCallersGiveWholeLinesAndExactCounts)
{
    const std::string path = TempPath("concurrent.log");
    MessageLogger logger;
    const int threads = 4, perThread = 250;
    ASSERT_TRUE(logger.StartLogging(path.c_str(), threads * perThread, Client()));
    MessageLogSummary& summary = logger.GetSummary();
    for (int t = 0; t < threads; ++t) ASSERT_NE(summary.CreateBucket(static_cast<uint64_t>(100 + t), ""), nullptr);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            auto m = MessageOfType(static_cast<uint32_t>(100 + t));
            for (int i = 0; i < perThread; ++i)
            {
                logger.LogMessage(&m);
                summary.IncrementBucket(static_cast<uint64_t>(100 + t));
            }
        });
    for (auto& w : workers) w.join();
    logger.StopLogging();

    std::set<int> numbers;
    int bodies = 0;
    const std::regex shape("[0-9]{14},([0-9]+),Message 10[0-3]");
    for (const std::string& line : Lines(path))
    {
        std::smatch match;
        if (!std::regex_match(line, match, shape)) continue;
        numbers.insert(std::stoi(match[1]));
        ++bodies;
    }
    EXPECT_EQ(bodies, threads * perThread);
    EXPECT_EQ(numbers.size(), static_cast<size_t>(threads * perThread)); // every number once
    for (int t = 0; t < threads; ++t) EXPECT_EQ(summary.GetBucket(static_cast<uint64_t>(100 + t))->GetCount(), perThread);
}

TEST(MessageLogSummary, BucketsNamesIteratorAndFile)
{
    MessageLogSummary summary;
    ASSERT_NE(summary.CreateBucket(1, "e_setEngineParameter"), nullptr);
    EXPECT_EQ(summary.CreateBucket(1, "other"), nullptr);
    EXPECT_STREQ(summary.GetBucket(1)->GetName().CString(), "e_setEngineParameter");
    MessageLogSummary::Bucket* classes = summary.CreateBucket(0, "e_noMessage");
    ASSERT_NE(classes, nullptr);
    ASSERT_NE(classes->AddSubBucket(7, ""), nullptr);
    EXPECT_STREQ(classes->GetSubBucket(7)->GetName().CString(), "7");
    classes->AddSubBucket(3, "TMessage_I4_V4");
    summary.CreateBucket(2, "e_updateEngineParameter");
    summary.IncrementBucket(1);
    summary.IncrementBucket(1);
    classes->IncrementBucket(7);

    std::vector<std::string> visited;
    for (MessageLogSummary::BucketIterator it(&summary.GetRootBucket()); !it.IsDone(); ++it)
        visited.push_back((*it)->GetName().CString());
    EXPECT_EQ(visited, (std::vector<std::string>{"TMessage_I4_V4", "7", "e_setEngineParameter", "e_updateEngineParameter"}));
    EXPECT_TRUE(MessageLogSummary::BucketIterator(summary.GetBucket(2)).IsDone());

    const std::string path = TempPath("summary.txt");
    { std::ofstream(path) << "earlier\n"; }
    ASSERT_TRUE(summary.WriteToFile(path.c_str(), false));
    EXPECT_EQ(Lines(path), (std::vector<std::string>{"earlier", "7,1", "e_setEngineParameter,2"}));
    EXPECT_FALSE(summary.WriteToFile("/nonexistent-dir/summary.txt", true));
}
