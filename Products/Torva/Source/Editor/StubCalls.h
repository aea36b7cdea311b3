#pragma once
// What the stand-in panels share: each counts the calls it gets by
// operation name and draws its page name over its background, until the
// real panel takes its place. Editor thread.

#include <map>
#include <string>

namespace VCtrl {
class Ctrl;
class GraphicsContext;
} // namespace VCtrl

class StubCalls
{
public:
    void Count(const char* operation) { ++m_calls[operation]; }
    int Get(const char* operation) const
    {
        const auto found = m_calls.find(operation);
        return found == m_calls.end() ? 0 : found->second;
    }

private:
    std::map<std::string, int> m_calls;
};

// The panel's name (fallback when it has none) centred in its bounds.
void DrawPlaceholder(VCtrl::Ctrl& panel, VCtrl::GraphicsContext& context, const char* fallback);
