#pragma once
// What the stand-in panels share: each counts the calls it gets by
// operation name and draws its page name over its background, until the
// real panel takes its place. Editor side: the tick's calls may come from a
// housekeeping thread's pass while the editor thread reads.

#include <map>
#include <mutex>
#include <string>

namespace VCtrl {
class Ctrl;
class GraphicsContext;
} // namespace VCtrl

class StubCalls
{
public:
    void Count(const char* operation)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_calls[operation];
    }
    int Get(const char* operation) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_calls.find(operation);
        return found == m_calls.end() ? 0 : found->second;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_calls;
};

// The panel's name (fallback when it has none) centred in its bounds.
void DrawPlaceholder(VCtrl::Ctrl& panel, VCtrl::GraphicsContext& context, const char* fallback);
