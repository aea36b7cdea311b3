#pragma once
// The demo kit's sounds, synthesised from fixed seeds: the same numbers on
// every build, so the WAV files come out byte for byte the same.

#include <cstdint>
#include <string>
#include <vector>

namespace DemoContent {

constexpr double kSampleRate = 44100.0;
constexpr int kLayers = 3; // soft, medium, hard

struct Instrument
{
    const char* name;   // the pad's name and the files' stem
    unsigned note;      // its general-MIDI drum note; the pad is note - 36
    float gainDecibels; // the pad's gain
    float pan;          // -1 .. 1
    std::vector<double> (*make)(int layer, uint32_t seed);
};

// The eight instruments in pad order.
const std::vector<Instrument>& Instruments();

// "Kick-1.wav" .. "Kick-3.wav", softest first.
std::string SampleFileName(const Instrument& instrument, int layer);

// The default metronome's clicks: a short high tone for the bar, a lower,
// softer one for the beat ("Bar.wav" and "Beat.wav").
std::vector<double> MetronomeClick(bool bar);

} // namespace DemoContent
