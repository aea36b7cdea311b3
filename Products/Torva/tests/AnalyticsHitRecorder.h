#pragma once
// Every usage hit the instrument submits, as Analytics::SubmitHit sees it
// (before any encoding), recorded for the tests from the start of the test
// program.

#include <string>
#include <vector>

namespace TorvaTest {

struct RecordedHit
{
    std::string applicationName;
    std::string version;
    std::string category;
    std::string label;
    int value = -1;
};

// A copy of the hits so far; ClearRecordedHits empties them. Any thread.
std::vector<RecordedHit> RecordedHits();
void ClearRecordedHits();

// Called with each hit as it is recorded, on the submitting thread; null for
// none. For tests that look at the world at the moment of a hit.
using RecordHook = void (*)(const RecordedHit& hit);
void SetRecordHook(RecordHook hook);

} // namespace TorvaTest
