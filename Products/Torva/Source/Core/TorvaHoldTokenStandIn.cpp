// The instance's hold token, until the message road brings its own: whoever
// holds the audio thread (a chunk restore here) takes it first.
#include "Torva.h"

#include <thread>

void Torva::TakeHoldToken() noexcept
{
    bool expected = false;
    while (!m_holdToken.compare_exchange_weak(expected, true, std::memory_order_acquire))
    {
        expected = false;
        std::this_thread::yield();
    }
}

void Torva::GiveBackHoldToken() noexcept { m_holdToken.store(false, std::memory_order_release); }
