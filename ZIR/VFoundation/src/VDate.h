#pragma once
// A calendar instant in whole seconds since 1970-01-01 00:00:00 UTC, formatted
// in local time with strftime conversion specifiers.

#include "SString.h"
#include "VObject.h"

#include <cstdint>

namespace VFoundation {

class VDate : public VObject
{
public:
    V_DECLARE_CLASS(VDate)

    static constexpr const char* DateAndTimeFormat = "%a %b %d %H:%M:%S %Y";
    static constexpr const char* DateFormat = "%Y-%m-%d";
    static constexpr const char* TimeFormat = "%H:%M:%S";
    static constexpr const char* FullDateNoDelimeters = "%Y%m%d%H%M%S";

    // The current time.
    VDate();
    explicit VDate(VClass* cls);
    // t seconds since the epoch; a negative t gives 0.
    explicit VDate(int64_t t, VClass* cls = nullptr);
    explicit VDate(int t) : VDate(static_cast<int64_t>(t)) {}
    VDate(const VDate& other) = default;
    VDate& operator=(const VDate& other);
    ~VDate() override;

    int64_t Seconds() const { return seconds; }

    SString AsString(const char* format) const;
    static SString VDateAsString(const VDate& date, const char* format);
    static SString NowAsString(const char* format);
    static VDate Now();
    // This minus other, in seconds.
    int64_t operator-(const VDate& other) const;
    // The date one day after the epoch; callers subtract it from a date to go
    // back one day.
    static VDate DaysSinceEpoch();
    static int64_t CurrentEpochTimeInMs();

    // Tests only: a clock in seconds since the epoch that the current time
    // (Now, NowAsString, the current-time constructors and
    // CurrentEpochTimeInMs) reads in place of the system's (null puts it
    // back), so names made from the date and time are exact. Pin TZ too.
    using TestClock = int64_t (*)();
    static void SetTestClock(TestClock clock);

private:
    static int64_t CurrentSeconds();

    int64_t seconds;
};

} // namespace VFoundation
