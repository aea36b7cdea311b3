#pragma once
// What a stand-in was asked to do, kept for the tests: a fixed table written
// on the audio thread without allocating and read once the audio side has
// stopped. It goes with the stand-ins.

#include <cstdint>

struct StandInCall
{
    int kind = 0;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

template <int N>
class StandInCalls
{
public:
    // The first N calls are kept; all are counted. Audio thread.
    void Add(int kind, double a = 0.0, double b = 0.0, double c = 0.0) noexcept
    {
        if (m_kept < N) m_calls[m_kept++] = {kind, a, b, c};
        ++m_total;
    }
    void Clear() noexcept { m_kept = m_total = 0; }
    int Kept() const noexcept { return m_kept; }
    int64_t Total() const noexcept { return m_total; }
    const StandInCall& At(int i) const noexcept { return m_calls[i]; }
    int CountOf(int kind) const noexcept
    {
        int n = 0;
        for (int i = 0; i < m_kept; ++i) n += m_calls[i].kind == kind ? 1 : 0;
        return n;
    }

private:
    StandInCall m_calls[N];
    int m_kept = 0;
    int64_t m_total = 0;
};
