#pragma once

// The library's exception: thrown by value, caught by reference. A catcher on
// its way out appends its own name to the stack trace and throws a copy.

#include "VObject.h"
#include "VString.h"

namespace VFoundation {

class VException : public VObject
{
public:
    V_DECLARE_CLASS(VException)

    VException(int32_t code = 0, const VObject* source = nullptr, const char* text = nullptr, int32_t line = -1);
    VException(const VException& other);
    VException& operator=(const VException& other);
    ~VException() override;

    int32_t Code() const { return code; }
    const VString& ClassNameOfSource() const { return className; }
    const VString& Text() const { return text; }
    const VString& StackTrace() const { return stackTrace; }
    int32_t Line() const { return line; }

    // Appends "name()", " [stage: N]" when stage >= 0, then a line feed.
    void AppendStackTrace(const char* functionName, int stage = -1);

    static void SetProductName(const char* name);
    static const VString* ProductName();

private:
    int32_t code;
    VString className;
    VString text;
    VString stackTrace;
    int32_t line;
};

class VExceptionManager
{
public:
    static bool ExceptionHasOccured();
    static void SetExceptionReportingEnabled(bool enabled);
    static bool ExceptionReportingEnabled();
    // The hand-over point for exceptions caught at the top: nothing is composed
    // or sent on this platform.
    static void ReportException(const VException& exception);

    static std::atomic<bool> ms_bExceptionHasOccured;
    static std::atomic<bool> ms_bExceptionReportingEnabled;
};

} // namespace VFoundation
