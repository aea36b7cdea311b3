#pragma once
// For tests only: an effect chain with a settable tail, a plain delay of that
// many samples, that counts its Process calls. Tail and kill logic of voices
// and buses is driven with it.

#include "EffectChain.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace TorvaTest {

class DelayEffectChain : public EffectChain
{
public:
    // Allocates the delay lines: not on the audio thread.
    explicit DelayEffectChain(int tail) : m_tail(std::max(tail, 0)), m_lines(2, std::vector<float>(static_cast<size_t>(std::max(tail, 0)))) {}

    int GetLengthOfTail() const noexcept override { return m_tail; }
    bool NeedsToProcess() const noexcept override { return true; }
    int GetProcessCount() const noexcept { return m_processCalls.load(std::memory_order_relaxed); }

    // Audio thread.
    void Process(const float* const* inputs, float* const* outputs, float* const*, int frames,
                 VDSP::SongInfo*) noexcept override
    {
        m_processCalls.fetch_add(1, std::memory_order_relaxed);
        for (int channel = 0; channel < 2; ++channel)
        {
            std::vector<float>& line = m_lines[static_cast<size_t>(channel)];
            for (int i = 0; i < frames; ++i)
            {
                const float in = inputs[channel][i];
                if (m_tail == 0)
                {
                    outputs[channel][i] = in;
                    continue;
                }
                float& cell = line[static_cast<size_t>((m_position[channel] + i) % m_tail)];
                outputs[channel][i] = cell;
                cell = in;
            }
            if (m_tail > 0) m_position[channel] = (m_position[channel] + frames) % m_tail;
        }
    }

private:
    int m_tail;
    std::vector<std::vector<float>> m_lines;
    int m_position[2] = {0, 0};
    std::atomic<int> m_processCalls{0};
};

} // namespace TorvaTest
