/*
 * Checks that library starts are counted, that the shut-down which ends the count destroys the
 * class registry only when told to, and what its report prints. Each scenario is a plain function
 * that adds up failed checks in a global counter and returns the total. The tests at the end run
 * each scenario inside EXPECT_EXIT, where std::exit turns that total into the exit code and only 0
 * passes.
 */
#include "StderrCapture.h"
#include "VException.h"
#include "VFoundationLibrary.h"
#include "VObject.h"
#include "VString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace VFoundation;

// Start-up and shut-down change process-wide state, so each case runs in a
// child process and reports its failed checks as the exit code.
namespace {

int failures = 0;
// Carries on after a failure, so one run shows all failed checks of a scenario. It prints to
// stdout because two scenarios capture stderr and examine what was written there.
void Check(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stdout, "check failed: %s\n", what);
        ++failures;
    }
}

// Ends with the library still started, as one shut-down is set against two starts.
int StartTwiceStopTwice()
{
    Check(InitializeLibrary(true), "first start");
    // Remembered so that the second start can be shown to register nothing new.
    const size_t classes = VClass::ClassesCount();
    Check(InitializeLibrary(true), "second start");
    Check(VClass::ClassesCount() == classes, "no record made twice");
    Check(LibraryInitCount() == 2, "counter at 2");
    Check(VClass::ClassForClassName("VObjectArray_VObject") != nullptr, "VObjectArray_VObject");
    Check(VClass::ClassForClassName("VFixedString_64") != nullptr, "VFixedString_64");
    // Template classes are registered under the name of an instantiation, never under the bare
    // template name.
    Check(VClass::ClassForClassName("VObjectArray") == nullptr, "no VObjectArray");
    Check(VClass::ClassForClassName("FixedString") == nullptr, "no FixedString");
    for (const char* name : {"VStopWatch", "VString", "VFile", "VAIFile", "VBitString", "VData", "VDate", "VFileInfo",
                             "VFloatVector", "VFloatVectorMapXY", "VGraph", "VGraphEdge", "VGraphNode", "VJob",
                             "VJobServer", "VLock", "VLog", "VLogContext", "VLogFile", "VRange", "VSemaphore",
                             "VThread", "VTimeRange", "VValue", "VWindowFunction", "VException", "VCriticalSection"})
        Check(VClass::ClassForClassName(name) != nullptr, name);

    UninitializeLibrary(true, false, true); // counter 2 -> 1: nothing else
    Check(IsLibraryInitialized(), "still started");
    Check(VClass::ClassForClassName("VString") != nullptr, "records kept");
    return failures;
}

int QuietShutdownWritesNothingAndStartsAgain()
{
    InitializeLibrary(true);
    // Has to be read before the shut-down: an exception recorded earlier adds a line to the
    // output, and the expected text depends on it.
    const bool hadException = VExceptionManager::ExceptionHasOccured();
    TorvaTest::StderrCapture capture;
    UninitializeLibrary(true, false, true);
    const std::string written = capture.Finish();
    Check(written == (hadException ? "EXCEPTION OCCURRED!\n" : ""), "quiet shut-down is silent");
    Check(!IsLibraryInitialized(), "stopped");
    Check(VClass::ClassesCount() == 0, "registry destroyed");

    Check(InitializeLibrary(true), "start again");
    Check(VClass::ClassForClassName("VString") != nullptr, "records made again");
    VObjectRef<VObject> made = VClass::ClassForClassName("VString")->NewInstance();
    Check(made && std::string(made->ClassName()) == "VString", "creation by name after restart");
    // Dropped before the next shut-down, so that no instance is alive when the library stops.
    made.reset();
    UninitializeLibrary(false, false, true);
    // The first argument decides here: false leaves the registry in place, while true above
    // emptied it.
    Check(VClass::ClassForClassName("VString") != nullptr, "kept without destroying the registry");
    InitializeLibrary(true);
    Check(VClass::ClassForClassName("VString") != nullptr, "found again");
    UninitializeLibrary(true, false, true);
    return failures;
}

int ReportListsLiveClasses()
{
    InitializeLibrary(true);
    // Kept across the shut-down so that the report has a live VString to list.
    VObjectRef<VString> alive = MakeRef<VString>("still here");
    TorvaTest::StderrCapture capture;
    // The second argument asks for the report; the silent shut-downs above pass false.
    UninitializeLibrary(true, true, false);
    const std::string written = capture.Finish();
    // Matched together with its padding, so a changed column width fails here too.
    Check(written.find("|                          VString |") != std::string::npos, "live class row");
    Check(written.find("class registry destroyed\n") != std::string::npos, "registry line");
    Check(VString::ms_theClass.load() != nullptr, "the record outlives the registry with its instance");
    Check(std::string(alive->CString()) == "still here", "the instance is untouched");
    alive.reset();
    return failures;
}

} // namespace

TEST(LibraryStartup, NestedStartsOnlyCount)
{
    // std::exit ends the child before it could go on with the rest of the test program.
    EXPECT_EXIT(std::exit(StartTwiceStopTwice()), testing::ExitedWithCode(0), "");
}

TEST(LibraryStartup, QuietShutdownWritesNothingAndTheLibraryStartsAgain)
{
    EXPECT_EXIT(std::exit(QuietShutdownWritesNothingAndStartsAgain()), testing::ExitedWithCode(0), "");
}

TEST(LibraryStartup, ShutdownReportListsLiveClasses)
{
    EXPECT_EXIT(std::exit(ReportListsLiveClasses()), testing::ExitedWithCode(0), "");
}
