#pragma once
// The undo manager's wait read from a number the test moves, so a test
// reaches the unresponsive limit without waiting for it.

#include "UndoManager.h"

namespace TorvaTest {

class ManualBusyClock : public IUndoBusyClock
{
public:
    explicit ManualBusyClock(double& elapsed) : m_elapsed(elapsed) {}
    void Start() override
    {
        m_running = true;
        m_elapsed = 0.0;
    }
    void Stop() override { m_running = false; }
    bool IsRunning() const override { return m_running; }
    double GetElapsedSeconds() const override { return m_elapsed; }

private:
    double& m_elapsed;
    bool m_running = false;
};

} // namespace TorvaTest
