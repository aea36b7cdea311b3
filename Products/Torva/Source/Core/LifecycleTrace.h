#pragma once
// A hook on the construction and destruction of the instance's managers and
// model objects, so the order they are built and torn down in can be watched.
// Off (one atomic load) unless an observer is set. Main thread.

namespace LifecycleTrace {

using Observer = void (*)(const char* event);

// Null turns the trace off.
void SetObserver(Observer observer) noexcept;
// "+Name" when an object is built, "-Name" when it goes.
void Record(const char* event) noexcept;

} // namespace LifecycleTrace
