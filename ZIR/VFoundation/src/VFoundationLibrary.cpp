/*
 * Starts and stops the library for the whole process behind one counter and one flag. The first
 * start sets up the object base and logging, then asks each class in a table for its record; later
 * starts only raise the counter. A stop lowers it, and once no other start is open it ends the
 * logging thread, releases the shared services and classes, destroys the log and, when asked, the
 * class registry.
 */
#include "VFoundationLibrary.h"

#include "Application.h"
#include "VAIFile.h"
#include "VBitString.h"
#include "VCriticalSection.h"
#include "VData.h"
#include "VDate.h"
#include "VDiskInfo.h"
#include "VException.h"
#include "VFile.h"
#include "VFileInfo.h"
#include "VFixedString.h"
#include "VFloatVector.h"
#include "VGraph.h"
#include "VHostArchitecture.h"
#include "VJob.h"
#include "VLock.h"
#include "VLog.h"
#include "VObjectArray.h"
#include "VRange.h"
#include "VRegistry.h"
#include "VSemaphore.h"
#include "VStopWatch.h"
#include "VString.h"
#include "VThread.h"
#include "VTimeRange.h"
#include "VValue.h"
#include "VWindowFunction.h"

#include <cstdio>

namespace VFoundation {

namespace {

bool ms_bInit = false;
int32_t ms_iInitCount = 0;

struct StartupClass
{
    // Used only in the message for a missing record, not to find or name one: the VObjectTree row
    // calls VObject::TheClass.
    const char* failureName;
    VClass* (*theClass)();
};

// The library's own records, made at start-up in this order so that every one
// of them can be created by name from files.
const StartupClass kStartupClasses[] = {
    {"VStopWatch", &VStopWatch::TheClass},
    {"VClass", &VClass::TheClass},
    {"VObject", &VObject::TheClass},
    {"VString", &VString::TheClass},
    {"VFile", &VFile::TheClass},
    {"VAIFile", &VAIFile::TheClass},
    {"VBitString", &VBitString::TheClass},
    {"VCriticalSection", &VCriticalSection::TheClass},
    {"VData", &VData::TheClass},
    {"VDate", &VDate::TheClass},
    {"VFileInfo", &VFileInfo::TheClass},
    {"VFloatVector", &VFloatVector::TheClass},
    {"VFloatVectorMapXY", &VFloatVectorMapXY::TheClass},
    {"VGraph", &VGraph::TheClass},
    {"VGraphEdge", &VGraphEdge::TheClass},
    {"VGraphNode", &VGraphNode::TheClass},
    {"VJob", &VJob::TheClass},
    {"VJobServer", &VJobServer::TheClass},
    {"VLock", &VLock::TheClass},
    {"VLog", &VLog::TheClass},
    {"VLog::VLogContext", &VLog::VLogContext::TheClass},
    {"VLogFile", &VLogFile::TheClass},
    {"VObjectArray", &VObjectArrayTmpl<VObject>::TheClass},
    {"VObjectTree", &VObject::TheClass},
    {"VRange", &VRange::TheClass},
    {"VSemaphore", &VSemaphore::TheClass},
    {"VStopWatch", &VStopWatch::TheClass},
    {"VThread", &VThread::TheClass},
    {"VTimeRange", &VTimeRange::TheClass},
    {"VValue", &VValue::TheClass},
    {"VWindowFunction", &VWindowFunction::TheClass},
    {"VException", &VException::TheClass},
    {"FixedString", &VFixedString<64>::TheClass},
};

void TraceThreadShutdown(VLogFile* logFile)
{
    VLog::Trace("VLogging thread shutdown: %s\n", logFile->ShutdownLoggingThread() ? "SUCCESSFUL" : "FAILED");
}

} // namespace

bool InitializeLibrary(bool)
{
    // Raised before the flag is tested, so nested starts count too and each needs its own stop.
    ++ms_iInitCount;
    if (ms_bInit) return true;
    VObject::InitializeVObject();
    VLog::SetSafeStartup();
    VHostArchitecture::VCPUInfo::InitializeClass();
    VDiskInfo::InitializeClass();
    for (const StartupClass& row : kStartupClasses)
    {
        // A missing record is reported and the loop goes on; the start still returns true.
        if (!row.theClass()) std::fprintf(stderr, "%s failed to startup\n", row.failureName);
    }
    VClass::AddClassSubstitution("VObjectArray", VObjectArrayTmpl<VObject>::TheClass());
    ms_bInit = true;
    return true;
}

void UninitializeLibrary(bool destroyClassRegistry, bool reportClasses, bool quiet)
{
    if (!quiet) VLog::StartLoggingContext("VFoundation::UninitializeLibrary");
    // Holds the count from before this stop: with two starts open, the first stop reads 2 and
    // returns, the second reads 1 and tears down.
    const int32_t before = ms_iInitCount--;
    if (before > 1) return;
    try
    {
        VLog* log = VLog::GetDefaultLog();
        // Comparing class records admits only an object whose record is VLogFile's own, which
        // makes the cast valid. For another kind of log, or none, logFile is null and both thread
        // shutdowns are skipped.
        VLogFile* logFile = log && log->Class() == VLogFile::TheClass() ? static_cast<VLogFile*>(log) : nullptr;
        if (logFile)
        {
            const bool stopped = logFile->ShutdownLoggingThread();
            if (!quiet) VLog::Trace("VLogging thread shutdown: %s\n", stopped ? "SUCCESSFUL" : "FAILED");
        }
        Application::Uninitialize();
        VRegistry::ReleaseApplicationRegistry();
        VStopWatch::UninitializeClass();
        VThread::UninitializeClass();
        VWindowFunction::UninitializeClass();
        VString::UninitializeClass();
        VDiskInfo::UninitializeClass();
        VClass::DestroySingletons();
        if (reportClasses) VClass::DumpClassDetails(true, false);
        if (!quiet) VLog::EndLoggingContext();
        if (VExceptionManager::ExceptionHasOccured()) VLog::Trace("%s", "EXCEPTION OCCURRED!\n");
        VException::UninitializeClass();
        // Looks again in case the thread is running after the shutdown above. This has to come
        // before DestroyDefaultLog, because logFile points at the default log.
        if (logFile && logFile->IsLoggingThreadRunning()) TraceThreadShutdown(logFile);
        VLog::DestroyDefaultLog();
        VLog::SetSafeShutdown();
        if (destroyClassRegistry)
        {
            VString::UninitializeClass();
            VClass::DestroyClassRegistry();
            if (!quiet) VLog::Trace("%s", "class registry destroyed\n");
            VObject::UninitializeVObject();
        }
    }
    catch (const VException& e)
    {
        // Both handlers give the caller a VException: this one a copy of the one caught, the other
        // a general one for foreign types.
        throw VException(e);
    }
    catch (...)
    {
        throw VException(0, nullptr, "Unknown exception", -1);
    }
    // Reached only when nothing was thrown; with the flag down, the next InitializeLibrary runs
    // the whole start-up again.
    ms_bInit = false;
    VLog::SetLog(nullptr);
}

bool IsLibraryInitialized() { return ms_bInit; }
int LibraryInitCount() { return ms_iInitCount; }

} // namespace VFoundation
