#pragma once
// A VST 2 effect for the wrapper's tests, built as a library of its own and
// loaded with dlopen like any plug-in: it records every dispatcher call,
// every event it is given (SysEx bytes copied), every block and the host's
// answers to the calls it is told to make, and it can be told to refuse
// opcodes, to fail its entry or to return a record with the wrong magic.
// Its log lives in fixed arrays, so a block allocates nothing.

#include "VST2Interface.h"

#include <cstdint>

extern "C" {

enum RecordingEntryResult : int32_t
{
    kRecordingEntryEffect = 0,
    kRecordingEntryNull = 1,
    kRecordingEntryNoDispatcher = 2,
    kRecordingEntryWrongMagic = 3,
};

struct RecordingConfig
{
    int32_t entryResult; // RecordingEntryResult
    int32_t numInputs;
    int32_t numOutputs;
    int32_t numParams;
    int32_t numPrograms;
    int32_t flags;
    int32_t uniqueID;
    int32_t initialDelay;
    int32_t hasProcessReplacing;
    int32_t hasEditorRect; // 0: effEditGetRect gives no rectangle
    ERect editorRect;
    // Opcodes the dispatcher answers 0 to without acting.
    int32_t refusedCount;
    int32_t refused[8];
    // Host calls made inside the entry, before the record is handed back.
    int32_t entryCallCount;
    int32_t entryCalls[32];
    // Each block asks for the time record and copies it into the log.
    int32_t askTimeInBlock;
    // Each block automates parameter (block % numParams) with this value
    // when it is not zero (so 1.5 sends out-of-range automation).
    float automateInBlock;
    // 'VNDR' private calls: these codes get these answers, any other 0.
    int32_t vendorAnswerCount;
    int32_t vendorCodes[8];
    int32_t vendorAnswers[8];
    // What 'pwms' fills in.
    int32_t minimumWidth;
    int32_t minimumHeight;
    // 'pmgr' fills the shell's list with a fixed set of menus.
    int32_t fillMenus;
};

struct RecordedDispatch
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
    int32_t block; // blocks processed before the call
    // The first two 32-bit words the pointer of a private call held.
    int32_t payload[2];
};

constexpr int kRecordedDumpBytes = 256;

struct RecordedEvent
{
    int32_t block;
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    unsigned char midiData[4];
    int32_t dumpBytes;
    const void* dump;
    unsigned char dumpCopy[kRecordedDumpBytes]; // the first bytes of the dump
    unsigned char raw[48];                      // the record as received
};

struct RecordedHostAnswer
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
    intptr_t answer;
    char text[64]; // what the host wrote into the text argument
};

struct RecordedBlock
{
    float** inputs;
    float** outputs;
    int32_t frames;
    int32_t hasTime;
    VstTimeInfo time;
};

struct RecordedSetParameter
{
    int32_t index;
    float value;
};

constexpr int kRecordedDispatches = 4096;
constexpr int kRecordedEvents = 4096;
constexpr int kRecordedBlocks = 1024;
constexpr int kRecordedHostAnswers = 256;
constexpr int kRecordedSetParameters = 256;

struct RecordingLog
{
    int32_t dispatchCount;
    RecordedDispatch dispatches[kRecordedDispatches];
    int32_t eventCount;
    int32_t eventListCount;
    RecordedEvent events[kRecordedEvents];
    int32_t blockCount;
    RecordedBlock blocks[kRecordedBlocks];
    int32_t hostAnswerCount;
    RecordedHostAnswer hostAnswers[kRecordedHostAnswers];
    int32_t setParameterCount;
    RecordedSetParameter setParameters[kRecordedSetParameters];
    int32_t liveInstances;
};

// Clears the log; the configuration holds for the entry calls after it.
typedef void (*RecordingResetProc)(const RecordingConfig* config);
typedef RecordingLog* (*RecordingLogProc)();
// Calls the host of the effect as the effect itself would and logs the answer.
typedef intptr_t (*RecordingCallHostProc)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                          float opt);
}
