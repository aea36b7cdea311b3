#include "CStaticTimer.h"

#include <time.h>

namespace VCtrl {

void CStaticTimer::StopAndDispose() {}

double CStaticTimer::GetCurrentSystemTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

} // namespace VCtrl
