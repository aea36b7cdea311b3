#include "VDate.h"

#include <atomic>
#include <ctime>
#include <iterator>
#include <locale>
#include <sstream>
#include <string>

namespace VFoundation {

V_IMPLEMENT_CLASS(VDate, VObject)

namespace {
std::atomic<VDate::TestClock> s_testClock{nullptr};
}

void VDate::SetTestClock(TestClock clock)
{
    s_testClock.store(clock, std::memory_order_relaxed);
}

VDate::VDate() : VDate(static_cast<VClass*>(nullptr)) {}

VDate::VDate(VClass* cls) : VObject(cls ? cls : VDate::TheClass()), seconds(CurrentSeconds()) {}

VDate::VDate(int64_t t, VClass* cls) : VObject(cls ? cls : VDate::TheClass()), seconds(t < 0 ? 0 : t) {}

VDate& VDate::operator=(const VDate& other)
{
    seconds = other.seconds;
    return *this;
}

VDate::~VDate() = default;

int64_t VDate::CurrentSeconds()
{
    if (const TestClock clock = s_testClock.load(std::memory_order_relaxed))
    {
        const int64_t t = clock();
        return t < 0 ? 0 : t;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec < 0 ? 0 : static_cast<int64_t>(now.tv_sec);
}

SString VDate::AsString(const char* format) const
{
    return VDateAsString(*this, format);
}

SString VDate::VDateAsString(const VDate& date, const char* format)
{
    if (!format)
        return SString();
    const time_t t = static_cast<time_t>(date.seconds);
    tm local{};
    if (!localtime_r(&t, &local))
        return SString();
    // The classic locale: the text must not change with the user's settings.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    const std::string pattern(format);
    const auto& facet = std::use_facet<std::time_put<char>>(out.getloc());
    facet.put(std::ostreambuf_iterator<char>(out), out, ' ', &local, pattern.data(),
              pattern.data() + pattern.size());
    return SString(out.str());
}

SString VDate::NowAsString(const char* format)
{
    return VDateAsString(VDate(), format);
}

VDate VDate::Now()
{
    return VDate();
}

int64_t VDate::operator-(const VDate& other) const
{
    return seconds - other.seconds;
}

VDate VDate::DaysSinceEpoch()
{
    return VDate(static_cast<int64_t>(86400));
}

int64_t VDate::CurrentEpochTimeInMs()
{
    if (s_testClock.load(std::memory_order_relaxed)) return CurrentSeconds() * 1000;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace VFoundation
