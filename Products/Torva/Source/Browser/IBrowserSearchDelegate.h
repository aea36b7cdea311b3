#pragma once
// Who started a search hears how it ended. Both calls come on the search
// thread (a job killed while still queued ends on the thread that killed
// it): a receiver only records the outcome there and acts on it at its next
// user-interface tick, never touching controls from the call.

#include "VObject.h"

class BrowserSearchJob;

class IBrowserSearchDelegate
{
public:
    virtual ~IBrowserSearchDelegate() = default;

    // The search ended normally; the job's search holds the matches.
    virtual void SearchCompleted(VFoundation::VObjectRef<BrowserSearchJob>& job) = 0;
    // The search ended without a usable result: aborted, replaced by
    // another search, or refused by the job server.
    virtual void SearchAborted(VFoundation::VObjectRef<BrowserSearchJob>& job) = 0;
};
