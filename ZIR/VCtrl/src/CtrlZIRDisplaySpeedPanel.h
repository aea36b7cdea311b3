#pragma once
// The "Display Speed" page of the runtime window: moving averages over the
// last 64 editor ticks of the tick pass, the tracked root's tick and draw,
// and the draws per second that draw time allows. Samples only while it
// shows. Editor thread.

#include "CAutoTimerCallback.h"
#include "CtrlPanel.h"

#include <array>

namespace VCtrl {

class CtrlButton;
class CtrlLabel;
class CtrlRoot;

class CtrlZIRDisplaySpeedPanel : public CtrlPanel, public CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CtrlZIRDisplaySpeedPanel)

    // A moving average over the last kSize samples; the sum follows each
    // sample and is never recomputed from the ring.
    struct Series
    {
        static constexpr int kSize = 64;
        void Add(double value)
        {
            const int n = count++;
            if (n < kSize)
            {
                ring[static_cast<size_t>(n)] = value;
                sum += value;
            }
            else
            {
                double& slot = ring[static_cast<size_t>(n % kSize)];
                sum += value - slot;
                slot = value;
            }
        }
        double Average() const { return count == 0 ? 0.0 : sum / (count < kSize ? count : kSize); }
        void Reset() { *this = Series(); }

        std::array<double, kSize> ring{};
        int count = 0;
        double sum = 0.0;
    };

    explicit CtrlZIRDisplaySpeedPanel(VClass* cls = nullptr);
    ~CtrlZIRDisplaySpeedPanel() override;

    // Only a page in a root ticks.
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;
    void ATC_Tick() override;

    // Not owned: whoever sets it keeps the root alive, or clears it first.
    void SetRootToTrack(CtrlRoot* root) { m_rootToTrack = root; }
    CtrlRoot* GetRootToTrack() const { return m_rootToTrack; }

    // One tick's samples: the pass in microseconds, the root's tick and draw
    // in seconds (ignored without a tracked root).
    void TakeSamples(double passMicroseconds, double rootTick, double rootDraw);
    // The draws per second an average draw time allows, rounded down; 0
    // while nothing has been drawn with timing on.
    static int DrawsPerSecond(double averageDraw);
    void Reset();

    const Series& GetPassSeries() const { return m_passSeries; }
    const Series& GetDrawSeries() const { return m_drawSeries; }
    const Series& GetRootTickSeries() const { return m_rootTickSeries; }
    CtrlLabel* GetPassLabel() const { return m_passLabel.get(); }
    CtrlLabel* GetRootTickLabel() const { return m_rootTickLabel.get(); }
    CtrlLabel* GetDrawLabel() const { return m_drawLabel.get(); }
    CtrlLabel* GetDrawsPerSecondLabel() const { return m_drawsPerSecondLabel.get(); }
    CtrlButton* GetInvalidateButton() const { return m_invalidateButton.get(); }
    CtrlButton* GetResetButton() const { return m_resetButton.get(); }

private:
    VObjectRef<CtrlLabel> m_passLabel;
    Series m_passSeries;
    CtrlRoot* m_rootToTrack = nullptr; // not owned
    Series m_drawSeries;
    Series m_rootTickSeries;
    VObjectRef<CtrlLabel> m_drawsPerSecondLabel;
    VObjectRef<CtrlLabel> m_drawLabel;
    VObjectRef<CtrlLabel> m_rootTickLabel;
    VObjectRef<CtrlButton> m_invalidateButton;
    VObjectRef<CtrlButton> m_resetButton;
};

} // namespace VCtrl
