#pragma once
// The time-stretching kit the time-stretch voices call: a flat interface
// over Rubber Band in real-time mode. The engine pulls its input through the
// caller's read callback, synchronously and on the thread that calls
// DiracProcess, and returns exactly the frames asked for, stretched by the
// time factor and pitched by the pitch factor.
//
// Memory is taken only by DiracCreate. DiracReset, DiracSetProperty,
// DiracGetProperty and DiracProcess never allocate, lock or block: every
// buffer is sized at creation for blocks of kDiracMaxBlock frames and for
// the whole factor range.
//
// The kit pitches by resampling its input itself and has the stretcher
// stretch by time x pitch at a pitch of 1: Rubber Band's own resampler takes
// memory on its first block after every reset.
//
// After each reset the first process call feeds the stretcher its preferred
// start pad of silence and drops its start delay from the output, so the
// first frame the callback supplies comes out as the first output frame.

#ifdef __cplusplus
#define DIRAC_NOEXCEPT noexcept
extern "C" {
#else
#define DIRAC_NOEXCEPT
#endif

typedef struct DiracEngine* DiracHandle;

// Fills `frames` frames of each channel buffer and returns how many it
// filled; a short count leaves the rest silent.
typedef long (*DiracReadCallback)(float** channels, long frames, void* userData);

// Both run Rubber Band's faster engine (R2) with smooth transients; the fast
// one with the short window.
enum
{
    kDiracEngineFast = 300,
    kDiracEngineDefault = 302,
};

enum
{
    // Target frequency over source frequency.
    kDiracPropertyPitchFactor = 100,
    // Output length over input length.
    kDiracPropertyTimeFactor = 101,
};

enum
{
    kDiracMaxChannels = 2,
    // The largest block handed to the stretcher at once.
    kDiracMaxBlock = 1024,
};

// Both factors are held to this range; it keeps the input a call may pull
// bounded and a zero or negative factor out of the stretcher. Their product,
// the stretcher's ratio, is held to 0.4 .. 16: below 0.4 Rubber Band takes
// memory whenever the ratio moves, so output shorter than 0.4 x the
// (pitched) input is not reached.
#define DIRAC_MIN_FACTOR 0.0625
#define DIRAC_MAX_FACTOR 16.0

// Set-up thread. A reset engine with both factors 1; null for an unknown
// engine code, a channel count outside 1 .. 2, no callback, a rate outside
// 8 kHz .. 768 kHz, or when the library fails.
DiracHandle DiracCreate(long engine, long channels, DiracReadCallback read, void* userData,
                        float sampleRate) DIRAC_NOEXCEPT;
// Set-up thread. A null handle is ignored.
void DiracDestroy(DiracHandle engine) DIRAC_NOEXCEPT;
// Audio thread. Forgets all input and output; the next process call starts
// afresh with the start pad.
void DiracReset(DiracHandle engine) DIRAC_NOEXCEPT;
// Audio thread. The value is held to the factor range; a value that is not
// finite, an unknown property or a null handle changes nothing. Returns 0 when
// taken, -1 otherwise.
long DiracSetProperty(long property, DiracHandle engine, double value) DIRAC_NOEXCEPT;
// Audio thread. The factor in use; 0 for an unknown property or a null handle.
double DiracGetProperty(long property, DiracHandle engine) DIRAC_NOEXCEPT;
// Audio thread. Writes `frames` frames into each of the engine's channels;
// returns `frames`, or 0 (and writes nothing) for a null handle or channels.
long DiracProcess(float** channels, long frames, DiracHandle engine) DIRAC_NOEXCEPT;

#ifdef __cplusplus
}

namespace TimeStretch {
// The finer engine (R3), made only by the benchmarks that weigh it against
// the faster one.
constexpr long kFinerEngine = 303;
// For the tests and benchmarks: the code the handle was made with, and the
// frames the stretcher delays its output by at the current factors.
long EngineCode(DiracHandle engine) noexcept;
long StartDelay(DiracHandle engine) noexcept;
// The stretcher options an engine code runs with (the library's option
// bits), so a benchmark can drive the library itself as the kit does; false
// for an unknown code. Any thread.
bool StretcherOptions(long engine, int& options) noexcept;

} // namespace TimeStretch
#endif
