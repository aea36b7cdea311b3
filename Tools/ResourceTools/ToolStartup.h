#pragma once
// What the programs that run the instrument's code outside a host (the
// build-time writers of effect skins and factory presets, the effect
// benchmarks) set up before they make anything.

#include "SongInfo.h"

namespace TorvaTools {

// The instrument's start-up, without its lines on the classes not built yet.
void StartQuietly();

// The song an effect made outside a host reads: 44.1 kHz in 512-frame
// blocks, 120 bpm in 4/4, one voice, tuned to 440 Hz.
struct ToolStream
{
    ToolStream();
    // The setter points at `info`.
    ToolStream(const ToolStream&) = delete;
    ToolStream& operator=(const ToolStream&) = delete;

    VDSP::SongInfo info;
    VDSP::SongInfoSetter setter;
};

} // namespace TorvaTools
