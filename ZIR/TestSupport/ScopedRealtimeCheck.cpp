/*
 * Turns the counts of the allocation and lock counters into test failures when the scope ends, one
 * for each kind that is not zero.
 */
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

namespace TorvaTest {

// Only the pointer is kept, so the text must outlive the scope, as a literal does.
ScopedRealtimeCheck::ScopedRealtimeCheck(const char* what) : m_what(what) {}

bool ScopedRealtimeCheck::Clean() const
{
    return Allocations() == 0 && Frees() == 0 && Locks() == 0 && SystemCalls() == 0;
}

ScopedRealtimeCheck::~ScopedRealtimeCheck()
{
    // Read everything before reporting: the report itself allocates.
    const uint64_t allocations = Allocations(), frees = Frees();
    const long locks = Locks(), calls = SystemCalls();
    if (allocations) ADD_FAILURE() << m_what << " allocated " << allocations << " time(s)";
    if (frees) ADD_FAILURE() << m_what << " freed " << frees << " time(s)";
    if (locks) ADD_FAILURE() << m_what << " took " << locks << " lock(s)";
    if (calls) ADD_FAILURE() << m_what << " made " << calls << " blocking or system call(s)";
}

} // namespace TorvaTest
