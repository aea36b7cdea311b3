#pragma once
// One step of a pattern track: the on flag, 93 graph values and the editor's
// selection. Stand-in: values only.

#include "ICopyableObject.h"

class Step : public ICopyableObject<Step>
{
public:
    static constexpr int kNumberOfGraphItems = 93;
    enum StepGraphItems : int
    {
        Volume = 0,
        Repeats = 2,
        Duration = 9,
        Link = 10,
    };

    Step() noexcept;

    // Audio thread.
    bool IsStepOn() const noexcept { return m_on; }
    void SetStepOn() noexcept { m_on = true; }
    // Clears on, selection and Link.
    void SetStepOff() noexcept;
    // Limited to 0 .. 1; an unknown graph is ignored.
    void SetGraphStatus(int graph, float value) noexcept;
    float GetGraphStatus(int graph) const noexcept;

    void CopyFrom(const Step& other, bool allocate) override;
    void SwapWith(Step& other, bool allocate) override;
    void ResetState(bool allocate) override;

private:
    bool m_on;
    bool m_selected;
    float m_graph[kNumberOfGraphItems];
};
