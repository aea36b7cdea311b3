/*
 * Exercises the buffers, dates, ranges and stopwatches of VFoundation through their public calls.
 * The buffer tests compare pointers as well as contents, to pin down when storage is kept, moved,
 * shared or owned. Ranges are written to a SerializationNode as text attributes and read back. The
 * date tests change process-wide state: the DateTest fixture puts the time zone back after each
 * test, but a test that sets a clock has to remove it itself. The file test needs TORVA_TEST_ROOT
 * to be set and to contain a tmp folder.
 */
#include "SerializationNode.h"
#include "VData.h"
#include "VDate.h"
#include "VException.h"
#include "VRange.h"
#include "VStopWatch.h"
#include "VTimeRange.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace VFoundation;

namespace {

// Takes a snapshot, so later changes to the buffer do not reach the result. An empty buffer with a
// null pointer gives an empty vector.
std::vector<uint8_t> BytesOf(const VData& data)
{
    return std::vector<uint8_t>(data.Bytes(), data.Bytes() + data.Length());
}

// A multiple of 16 has its low four bits clear: 0x1010 passes, 0x1018 does not. Null passes too,
// so the check says something only about a buffer that has storage.
bool Aligned16(const void* p)
{
    return (reinterpret_cast<uintptr_t>(p) & 15) == 0;
}

// ---------------------------------------------------------------------------
// Data buffers

TEST(Data, LengthChangesKeepLeadingBytesInAlignedStorage)
{
    VData data(4);
    EXPECT_STREQ(data.ClassName(), "VData");
    // A buffer made from a length alone starts out zeroed.
    EXPECT_EQ(BytesOf(data), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(data.OwnsBytes());
    EXPECT_TRUE(Aligned16(data.Bytes()));
    std::memcpy(data.Bytes(), "\x01\x02\x03\x04", 4);

    // Setting the length it already has must not move the storage, so pointers taken earlier stay
    // valid.
    const uint8_t* before = data.Bytes();
    EXPECT_TRUE(data.SetLength(4, true));
    EXPECT_EQ(data.Bytes(), before);

    // Growing may move the bytes, so the alignment is checked again. Only the four old bytes are
    // compared; the test makes no promise about the four new ones.
    EXPECT_TRUE(data.SetLength(8, true));
    EXPECT_EQ(data.Length(), 8u);
    EXPECT_TRUE(Aligned16(data.Bytes()));
    EXPECT_EQ(std::memcmp(data.Bytes(), "\x01\x02\x03\x04", 4), 0);

    EXPECT_TRUE(data.SetLength(2, true));
    EXPECT_EQ(BytesOf(data), (std::vector<uint8_t>{1, 2}));

    // New returns the base type, hence the cast. An empty buffer has a null Bytes pointer, which
    // callers must expect.
    VObjectRef<VObject> made = VData::New();
    auto empty = VObjectRefCast<VData>(made);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Length(), 0u);
    EXPECT_EQ(empty->Bytes(), nullptr);
}

TEST(Data, AppendKeepsOrderAndEmptyAppendChangesNothing)
{
    VData data;
    // Appending zero bytes succeeds without allocating, even from a valid pointer: Bytes is still
    // null afterwards.
    EXPECT_TRUE(data.AppendData("ab", 0));
    EXPECT_EQ(data.Length(), 0u);
    EXPECT_EQ(data.Bytes(), nullptr);
    EXPECT_TRUE(data.AppendData("ab", 2));
    EXPECT_TRUE(data.AppendData("cd", 2));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Bytes()), data.Length()), "abcd");
    EXPECT_TRUE(Aligned16(data.Bytes()));
    EXPECT_TRUE(data.AppendData(data)); // appending itself reads the old bytes before they go
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Bytes()), data.Length()), "abcdabcd");
    // A null source with a length above zero is refused through the return value, not an
    // exception, and the eight bytes already held stay.
    EXPECT_FALSE(data.AppendData(nullptr, 3));
    EXPECT_EQ(data.Length(), 8u);
}

TEST(Data, ForeignMemoryIsNeverFreedAndResizingCopiesIt)
{
    uint8_t outside[6] = {9, 8, 7, 6, 5, 4};
    {
        VData data;
        // Attached this way, the buffer points straight at the caller's array without owning it,
        // so the array has to outlive that use.
        data.AttachData(outside, sizeof outside, false, false);
        EXPECT_EQ(data.Bytes(), outside);
        EXPECT_FALSE(data.OwnsBytes());
    } // must not free the stack memory
    VData data;
    data.AttachData(outside, sizeof outside, false, false);
    // Three bytes would fit in the six already there, yet resizing moves them into memory the
    // buffer owns. The write to the first byte below shows that the array is no longer touched.
    EXPECT_TRUE(data.SetLength(3, true));
    EXPECT_NE(data.Bytes(), outside);
    EXPECT_TRUE(data.OwnsBytes());
    EXPECT_EQ(BytesOf(data), (std::vector<uint8_t>{9, 8, 7}));
    data.Bytes()[0] = 0;
    EXPECT_EQ(outside[0], 9);
}

TEST(Data, TemporaryWrapperViewsWithoutOwning)
{
    VData data("0123456789", 10);
    // Offset 2 and length 5 cover "23456". The view points into the buffer of data, so it is
    // usable only as long as that storage is.
    VObjectRef<VData> view = data.TemporaryDataWrapper(2, 5);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Bytes(), data.Bytes() + 2);
    EXPECT_EQ(view->Length(), 5u);
    EXPECT_FALSE(view->OwnsBytes());
    view.reset(); // must leave the buffer alone
    EXPECT_EQ(data.Bytes()[2], '2');

    // An empty range at the very end is valid (10 + 0 = 10). 8 + 3 = 11 runs past the end, and
    // offset 11 is refused even with length 0.
    EXPECT_TRUE(data.TemporaryDataWrapper(10, 0));
    EXPECT_FALSE(data.TemporaryDataWrapper(8, 3));
    EXPECT_FALSE(data.TemporaryDataWrapper(11, 0));
}

TEST(Data, EqualityNeedsClassLengthAndBytes)
{
    VData a("abcd", 4);
    VData b("abcd", 4);
    VData c("abce", 4);
    VData shorter("abc", 3);
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_FALSE(a.IsEqual(c));
    EXPECT_FALSE(a.IsEqual(shorter));
    // A different class whose length field is also 4, so a matching length must not be enough.
    VRange other(0, 4);
    EXPECT_FALSE(a.IsEqual(other));

    // Copy gives the new object its own storage, and so does the copy constructor below; neither
    // shares bytes with its source.
    VObjectRef<VData> copy = a.Copy();
    EXPECT_NE(copy->Bytes(), a.Bytes());
    EXPECT_TRUE(copy->OwnsBytes());
    EXPECT_TRUE(copy->IsEqual(a));

    VData assigned;
    assigned = c;
    EXPECT_TRUE(assigned.IsEqual(c));
    VData constructed(c);
    EXPECT_TRUE(constructed.IsEqual(c));
    EXPECT_NE(constructed.Bytes(), c.Bytes());
}

TEST(Data, ImpossibleLengthThrowsAndLeavesTheBuffer)
{
    VData data("xy", 2);
    const uint8_t* before = data.Bytes();
    try
    {
        // Rounding 2^64 - 2 up to a multiple of 16 would wrap to 0, so an unchecked size could
        // turn into a tiny allocation that succeeds.
        data.SetLength(std::numeric_limits<uint64_t>::max() - 1, true);
        FAIL() << "no exception";
    }
    catch (const VException& e)
    {
        EXPECT_EQ(e.Code(), 1);
        EXPECT_STREQ(e.Text().CString(), "Error setting VData length");
        EXPECT_STREQ(e.ClassNameOfSource().CString(), "VData");
    }
    // The failed call must not have released or moved anything: the old pointer and length still
    // hold.
    EXPECT_EQ(data.Bytes(), before);
    EXPECT_EQ(data.Length(), 2u);
}

TEST(Data, WritesAllBytesToAFile)
{
    const std::string path = std::string(std::getenv("TORVA_TEST_ROOT")) + "/tmp/data.bin";
    // The zero byte would cut the content short if it were handled as a C string, and the newline
    // and 0xFF would show up any text conversion.
    const char content[] = {'a', '\0', 'b', '\n', '\xff'};
    VData data(content, sizeof content);
    ASSERT_TRUE(data.WriteToFileAtPath(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, std::string(content, sizeof content));

    // Failures are reported as false at each stage: no path, a folder that does not exist, and a
    // device that opens but has no space. Five bytes can sit in a stream buffer until it is
    // flushed, so the result has to cover the flush as well.
    EXPECT_FALSE(data.WriteToFileAtPath(nullptr));
    EXPECT_FALSE(data.WriteToFileAtPath((std::string(std::getenv("TORVA_TEST_ROOT")) + "/no/such/dir/x").c_str()));
    // A device that refuses the bytes: the failure must not read as success.
    EXPECT_FALSE(data.WriteToFileAtPath("/dev/full"));
}

TEST(Data, FastZeroMemoryClears)
{
    float samples[5] = {1, 2, 3, 4, 5};
    // Five floats are 20 bytes, so a clear that works in 16-byte steps must also handle the 4 left
    // over.
    VData::FastZeroMemory(samples, sizeof samples);
    for (float s : samples) EXPECT_EQ(s, 0.0f);
}

// ---------------------------------------------------------------------------
// Dates

class DateTest : public ::testing::Test
{
protected:
    // Whether TZ was set is kept apart from its text, because an unset TZ means the system's zone
    // while an empty one means UTC. The text is copied since a later setenv can invalidate the
    // pointer from getenv.
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        hadTZ = tz != nullptr;
        if (tz) savedTZ = tz;
    }
    // Without tzset the C library could go on using the zone of the last test.
    void TearDown() override
    {
        if (hadTZ)
            setenv("TZ", savedTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // In these zone strings a positive offset lies west of Greenwich: EST5 is five hours behind
    // UTC, CET-1 one hour ahead.
    static void UseTimeZone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }
    bool hadTZ = false;
    std::string savedTZ;
};

TEST_F(DateTest, SecondsArithmetic)
{
    // Times before the epoch are clamped to 0, but the difference of two dates keeps its sign.
    EXPECT_EQ(VDate(-5).Seconds(), 0);
    EXPECT_EQ(VDate(100) - VDate(40), 60);
    EXPECT_EQ(VDate(40) - VDate(100), -60);
    // Called without an argument this is the date one day after the epoch, so Now minus it gives
    // the seconds since 2 January 1970.
    EXPECT_EQ(VDate::DaysSinceEpoch().Seconds(), 86400);
    EXPECT_STREQ(VDate(1).ClassName(), "VDate");

    // A whole second read before the calls below, so it can lag the milliseconds by nearly 1000
    // even on a fast run; the tolerances of two seconds absorb that.
    const int64_t wall = static_cast<int64_t>(std::time(nullptr));
    const int64_t dayAgo = VDate::Now() - VDate::DaysSinceEpoch();
    EXPECT_NEAR(static_cast<double>(dayAgo), static_cast<double>(wall - 86400), 2.0);
    EXPECT_NEAR(static_cast<double>(VDate::CurrentEpochTimeInMs()), static_cast<double>(wall) * 1000.0, 2000.0);
}

TEST_F(DateTest, FormatsInLocalTime)
{
    struct Case
    {
        const char* tz;
        int64_t seconds;
        const char* format;
        const char* expected;
    };
    // Second 0 in EST5 is 19:00 on the day before, hence 1969-12-31. 1700000000 is 22:13:20 UTC
    // and so 23:13:20 in CET-1. The last row also checks that "%%" gives one percent sign and that
    // other text passes through.
    const Case cases[] = {
        {"UTC0", 0, VDate::DateAndTimeFormat, "Thu Jan 01 00:00:00 1970"},
        {"UTC0", 0, VDate::FullDateNoDelimeters, "19700101000000"},
        {"EST5", 0, VDate::DateFormat, "1969-12-31"},
        {"EST5", 0, VDate::TimeFormat, "19:00:00"},
        {"CET-1", 1700000000, "%Y-%m-%d %H:%M:%S [%%] x", "2023-11-14 23:13:20 [%] x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.tz) + " " + c.format);
        UseTimeZone(c.tz);
        EXPECT_STREQ(VDate(c.seconds).AsString(c.format).CString(), c.expected);
        EXPECT_STREQ(VDate::VDateAsString(VDate(c.seconds), c.format).CString(), c.expected);
    }
    // With local time equal to UTC, the expected date can be built from gmtime_r without relying
    // on the local time conversion under test.
    UseTimeZone("UTC0");
    char expected[32];
    const time_t now = std::time(nullptr);
    tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(expected, sizeof expected, "%Y-%m-%d", &utc);
    EXPECT_STREQ(VDate::NowAsString(VDate::DateFormat).CString(), expected);
}

// The current time follows a test's clock while one is set and the system's
// again after, in the pinned zone.
TEST_F(DateTest, TheCurrentTimeFollowsATestClockWhileOneIsSet)
{
    UseTimeZone("CET-1");
    // Being static, it can be read by the lambda without a capture, and each change below moves
    // the clock at once.
    static int64_t now = 1700000000;
    VDate::SetTestClock([] { return now; });
    EXPECT_EQ(VDate::Now().Seconds(), 1700000000);
    EXPECT_EQ(VDate().Seconds(), 1700000000);
    EXPECT_STREQ(VDate::NowAsString("%Y-%m-%d").CString(), "2023-11-14");
    EXPECT_STREQ(VDate::NowAsString("%H-%M-%S").CString(), "23-13-20");
    EXPECT_EQ(VDate::CurrentEpochTimeInMs(), 1700000000000);
    // One hour takes the local time from 23:13:20 past midnight to 00:13:20 on the 15th, while UTC
    // is still on the 14th. A date formatted in UTC would fail here.
    now += 60 * 60;
    EXPECT_STREQ(VDate::NowAsString("%Y-%m-%d %H-%M-%S").CString(), "2023-11-15 00-13-20");
    now = -5;
    EXPECT_EQ(VDate::Now().Seconds(), 0) << "before the epoch is the epoch";
    // The clock is shared by the whole process and TearDown restores only the time zone, so
    // leaving it set would freeze the time for later tests.
    VDate::SetTestClock(nullptr);
    EXPECT_NEAR(static_cast<double>(VDate::Now().Seconds()), static_cast<double>(std::time(nullptr)), 2.0);
}

// ---------------------------------------------------------------------------
// Ranges

TEST(Range, StoresAndRestoresItsFields)
{
    VRange range(3, 7);
    SerializationNode node("VRange");
    range.Serialize(node, ISerializable::kSerializeStore);
    EXPECT_STREQ(node.GetAttributeAsString(SString("location")).CString(), "3");
    EXPECT_STREQ(node.GetAttributeAsString(SString("length")).CString(), "7");

    VRange back;
    back.Serialize(node, ISerializable::kSerializeRestore);
    EXPECT_TRUE(back.IsEqual(range));
    EXPECT_EQ(back.location, 3);
}

TEST(Range, UnsetFieldsAreDroppedAndAbsentAttributesKeepTheField)
{
    // The largest int32 value marks a field as unset, and RemoveDefaultAttributes drops it. A
    // negative length is an ordinary value and is kept.
    VRange range(std::numeric_limits<int32_t>::max(), -2);
    SerializationNode node("VRange");
    range.Serialize(node, ISerializable::kSerializeStore);
    node.RemoveDefaultAttributes(true);
    EXPECT_FALSE(node.HasAttributeNamed(SString("location")));
    EXPECT_STREQ(node.GetAttributeAsString(SString("length")).CString(), "-2");

    // Only location is present, so restoring replaces 1 with 11 and leaves length at 99. Callers
    // can set defaults before they restore.
    SerializationNode onlyLocation("VRange");
    onlyLocation.SetAttribute(SString("location"), "11");
    VRange target(1, 99);
    target.Serialize(onlyLocation, ISerializable::kSerializeRestore);
    EXPECT_EQ(target.location, 11);
    EXPECT_EQ(target.length, 99);
}

TEST(Range, EqualityAndCopies)
{
    VRange a(1, 2);
    EXPECT_TRUE(a.IsEqual(VRange(1, 2)));
    EXPECT_FALSE(a.IsEqual(VRange(1, 3)));
    EXPECT_FALSE(a.IsEqual(VRange(0, 2)));
    // The same numbers in another range class do not make the two equal.
    EXPECT_FALSE(a.IsEqual(VTimeRange(1, 2)));
    VObjectRef<VRange> copy = a.Copy();
    EXPECT_NE(copy.get(), &a);
    EXPECT_TRUE(copy->IsEqual(a));
    VRange assigned;
    assigned = a;
    EXPECT_TRUE(assigned.IsEqual(a));
    auto made = VObjectRefCast<VRange>(VRange::New());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->location, 0);
    EXPECT_EQ(made->length, 0);
}

TEST(TimeRange, StoresSixteenDigitsAndComparesExactly)
{
    // With 17 significant digits 0.1 would be stored as 0.10000000000000001; 16 digits give the
    // short text and still read back to the same double.
    VTimeRange range(0.1, 2.5);
    SerializationNode node("VTimeRange");
    range.Serialize(node, ISerializable::kSerializeStore);
    EXPECT_STREQ(node.GetAttributeAsString(SString("startTime")).CString(), "0.1");
    EXPECT_STREQ(node.GetAttributeAsString(SString("duration")).CString(), "2.5");
    VTimeRange back(9, 9);
    back.Serialize(node, ISerializable::kSerializeRestore);
    EXPECT_TRUE(back.IsEqual(range));

    // For doubles the largest finite value is the unset mark. One third shows the full 16 digits.
    VTimeRange unset(std::numeric_limits<double>::max(), 1.0 / 3.0);
    SerializationNode unsetNode("VTimeRange");
    unset.Serialize(unsetNode, ISerializable::kSerializeStore);
    unsetNode.RemoveDefaultAttributes(false);
    EXPECT_FALSE(unsetNode.HasAttributeNamed(SString("startTime")));
    EXPECT_STREQ(unsetNode.GetAttributeAsString(SString("duration")).CString(), "0.3333333333333333");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN differs from itself, so IsEqual has to compare the fields and may not return early when
    // both sides are the same object.
    VTimeRange withNaN(nan, 1);
    EXPECT_FALSE(withNaN.IsEqual(withNaN));
    // A difference of 0.0000001 counts: the comparison has no tolerance.
    EXPECT_FALSE(VTimeRange(1, 2).IsEqual(VTimeRange(1, 2.0000001)));
    EXPECT_TRUE(VTimeRange(1, 2).Copy()->IsEqual(VTimeRange(1, 2)));
}

// ---------------------------------------------------------------------------
// Stopwatches

TEST(StopWatch, StoppedWatchReadsZeroAndStopChangesNothing)
{
    // Passing false leaves the watch idle, while one made by New, further down, is already
    // running.
    VStopWatch watch(false);
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.GetElapsedTime(), 0.0);
    watch.StopTimer();
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.GetElapsedTime(), 0.0);

    auto made = VObjectRefCast<VStopWatch>(VStopWatch::New());
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->IsRunning());
}

TEST(StopWatch, MeasuresTheLastRunWithoutAllocating)
{
    VStopWatch watch(false);
    double running = 0;
    {
        // Counts within this block only. The readings are kept in variables and checked after it,
        // so that the checks on them add no allocations.
        TorvaTest::AllocationCounter counter;
        watch.StartTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running = watch.GetElapsedTime();
        watch.StopTimer();
        EXPECT_EQ(counter.Allocations(), 0u);
    }

    // Read after the stop, so it cannot be less than the value taken while running. The lower
    // limit allows 1 ms of slack on the 20 ms sleep, and the upper one leaves room for a busy
    // machine.
    const double stopped = watch.GetElapsedTime();
    EXPECT_GE(running, 0.019);
    EXPECT_GE(stopped, running);
    EXPECT_LT(stopped, 2.0);
    // Gives a watch that had not really stopped time to move on and fail the exact comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(watch.GetElapsedTime(), stopped);

    // If runs were added up, the new reading could not be below the old one.
    watch.RestartTimer(); // discards the earlier run
    watch.StopTimer();
    EXPECT_LT(watch.GetElapsedTime(), stopped);
}

TEST(StopWatch, TickDifferenceSurvivesACounterWrap)
{
    // One tick is a nanosecond: 2500000000 - 1000 = 2499999000 ticks, or 2.499999 seconds.
    EXPECT_DOUBLE_EQ(VStopWatch::TicksToSeconds(1000, 2500000000ull), 2.499999);
    const uint64_t top = std::numeric_limits<uint64_t>::max();
    EXPECT_DOUBLE_EQ(VStopWatch::TicksToSeconds(top - 10, 5), 15e-9);
    EXPECT_GT(VStopWatch::GetSeedTime(), 0u);
}

} // namespace
