#pragma once
// Our algorithmic stereo reverb: four models (hall, plate, room, inverse)
// behind a flat C interface. Memory is taken only by Create and
// ChangeWaveInfo; SetParameter, Process and GetParameterDisplay never
// allocate, lock, block or make a system call.
//
// Parameters are normalised 0..1: 0 mix (dry 1 - v, wet v), 1 reverb time
// (RT60 = 0.3 + 12 v seconds), 2 predelay (0.5 v seconds), 3 diffusion, 4 low
// tone (a low cut from 20 Hz to 1 kHz), 5 high tone (a damping corner from
// 1 kHz to 20 kHz), 6 size, 7 spread, 8 shape (the hall's build-up). The hall
// takes all nine, the plate and the room the first eight, the inverse model
// the first six.

#ifdef __cplusplus
#define DAVIRUZZOQ_NOEXCEPT noexcept
extern "C" {
#else
#define DAVIRUZZOQ_NOEXCEPT
#endif

typedef struct DaviruzZOQ_Reverb* DaviruzZOQ_Handle;

enum eDaviruzZOQ_Model
{
    eDaviruzZOQ_Hall = 0,
    eDaviruzZOQ_Plate = 1,
    eDaviruzZOQ_Room = 2,
    eDaviruzZOQ_Inverse = 3
};

enum
{
    kDaviruzZOQ_MaxParameters = 9
};

// Set-up thread. A new instance of the model, reset, with its parameters at
// their defaults and its state sized for 44.1 kHz; null for a model outside
// 0..3 or when memory runs out.
DaviruzZOQ_Handle DaviruzZOQ_Create(int model) DAVIRUZZOQ_NOEXCEPT;
// Set-up thread. Frees the instance; a null handle is ignored.
void DaviruzZOQ_Destroy(DaviruzZOQ_Handle reverb) DAVIRUZZOQ_NOEXCEPT;
// Any thread: 9, 8, 8 or 6 by model; 0 for a null handle.
int DaviruzZOQ_GetParameterCount(DaviruzZOQ_Handle reverb) DAVIRUZZOQ_NOEXCEPT;
// Audio thread. The value is held to 0..1; an index at or beyond the count,
// or a value that is not a number, is ignored.
void DaviruzZOQ_SetParameter(DaviruzZOQ_Handle reverb, int index, float value) DAVIRUZZOQ_NOEXCEPT;
// Set-up thread, never while Process runs. Sizes and clears the rate-bound
// state for the rate and keeps every parameter value. The kit is stereo: only
// 2 inputs and 2 outputs are taken; any other call leaves the instance as it
// was. A rate outside 1 kHz..768 kHz is refused the same way.
void DaviruzZOQ_ChangeWaveInfo(DaviruzZOQ_Handle reverb, float sampleRate, int inputs, int outputs) DAVIRUZZOQ_NOEXCEPT;
// Audio thread. count samples of the two input channels into the two output
// channels, any count from 0 up; inputs and outputs may be the same buffers.
// Sets its own denormal mode for the call and restores the caller's.
void DaviruzZOQ_Process(DaviruzZOQ_Handle reverb, float* const* outputs, const float* const* inputs, int count) DAVIRUZZOQ_NOEXCEPT;
// Editor thread, while the audio thread sets parameters and processes. The
// parameter's current value as "%.2f" (C locale) in its unit: seconds for 1
// and 2, Hz for 4 and 5, the mix times 100 for 0, the plain value otherwise.
// An empty text for an index outside the count; nothing for length < 1.
void DaviruzZOQ_GetParameterDisplay(DaviruzZOQ_Handle reverb, int index, char* text, int length) DAVIRUZZOQ_NOEXCEPT;
// Any thread: the text GetParameterDisplay would show with the parameter at
// this value (held to 0..1); reads no parameter the audio thread writes.
void DaviruzZOQ_GetParameterDisplayForValue(DaviruzZOQ_Handle reverb, int index, float value, char* text,
                                            int length) DAVIRUZZOQ_NOEXCEPT;
// Any thread: the value (0..1) whose display reads this number in the
// parameter's unit, held to the range; 0 for an index outside the count or a
// number that is not finite.
float DaviruzZOQ_GetParameterValueForDisplay(DaviruzZOQ_Handle reverb, int index, double number) DAVIRUZZOQ_NOEXCEPT;

#ifdef __cplusplus
}

namespace ReverbKit {
// For the tests: the bytes of sample memory the instance holds now.
unsigned long long AllocatedBytes(DaviruzZOQ_Handle reverb) noexcept;
} // namespace ReverbKit
#endif
