#include "VException.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace VFoundation {

V_IMPLEMENT_CLASS_RECORD(VException, VObject, "VException")
V_IMPLEMENT_CLASS_EMPTY_HOOKS(VException)

VObjectRef<VObject> VException::New()
{
    return VObjectRefCast<VObject>(MakeRef<VException>(0, nullptr, nullptr, -1));
}

std::atomic<bool> VExceptionManager::ms_bExceptionHasOccured{false};
std::atomic<bool> VExceptionManager::ms_bExceptionReportingEnabled{false};

namespace {
std::unique_ptr<VString>& ProductNameSlot()
{
    static std::unique_ptr<VString> name;
    return name;
}
// Every new instance names the product, possibly on a host's threads at once.
std::mutex& ProductNameMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

VException::VException(int32_t exceptionCode, const VObject* source, const char* message, int32_t sourceLine)
    : VObject(VException::TheClass()),
      code(exceptionCode),
      className(source && source->ClassName() ? source->ClassName() : ""),
      text(message ? message : ""),
      line(sourceLine)
{
    VExceptionManager::ms_bExceptionHasOccured.store(true, std::memory_order_relaxed);
}

VException::VException(const VException& other)
    : VObject(other),
      code(other.code),
      className(other.className),
      text(other.text),
      stackTrace(other.stackTrace),
      line(other.line)
{
    VExceptionManager::ms_bExceptionHasOccured.store(true, std::memory_order_relaxed);
}

VException& VException::operator=(const VException& other)
{
    code = other.code;
    className = other.className;
    text = other.text;
    stackTrace = other.stackTrace;
    line = other.line;
    return *this;
}

VException::~VException() = default;

void VException::AppendStackTrace(const char* functionName, int stage)
{
    stackTrace.Append(functionName ? functionName : "");
    stackTrace.Append("()");
    if (stage >= 0)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, " [stage: %d]", stage);
        stackTrace.Append(buffer);
    }
    stackTrace.Append("\n");
}

void VException::SetProductName(const char* name)
{
    std::lock_guard<std::mutex> hold(ProductNameMutex());
    std::unique_ptr<VString>& slot = ProductNameSlot();
    if (!slot) slot = std::make_unique<VString>(name ? name : "");
}

const VString* VException::ProductName()
{
    std::lock_guard<std::mutex> hold(ProductNameMutex());
    return ProductNameSlot().get();
}

bool VExceptionManager::ExceptionHasOccured() { return ms_bExceptionHasOccured.load(std::memory_order_relaxed); }

void VExceptionManager::SetExceptionReportingEnabled(bool enabled)
{
    ms_bExceptionReportingEnabled.store(enabled, std::memory_order_relaxed);
}

bool VExceptionManager::ExceptionReportingEnabled()
{
    return ms_bExceptionReportingEnabled.load(std::memory_order_relaxed);
}

void VExceptionManager::ReportException(const VException&) {}

} // namespace VFoundation
