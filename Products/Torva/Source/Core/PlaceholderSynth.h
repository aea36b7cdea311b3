#pragma once
// The instrument's stand-in until the main instrument object exists: the
// instrument's VST identity and attributes, silent blocks on all 64 outputs,
// events taken and dropped, no state.

#include "SynthBase.h"

class PlaceholderSynth : public SynthBase
{
public:
    static constexpr int32_t kNumInputs = 2;
    static constexpr int32_t kNumOutputs = 64;
    static constexpr int32_t kNumParameters = 128;
    // "QvT2" in memory order: the first character in the least significant
    // byte. Hosts keep it in their projects; it never changes.
    static constexpr int32_t kUniqueID = static_cast<int32_t>(
        static_cast<uint32_t>('Q') | (static_cast<uint32_t>('v') << 8) | (static_cast<uint32_t>('T') << 16) |
        (static_cast<uint32_t>('2') << 24));

    // Main thread.
    explicit PlaceholderSynth(audioMasterCallback audioMaster);
    ~PlaceholderSynth() override;

    // Audio thread: zeroes every output.
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    // Audio thread: takes the events (answers 1) and drops them.
    int32_t processEvents(VstEvents* events) noexcept override;

    VstPlugCategory getPlugCategory() override { return kPlugCategSynth; }
    bool getEffectName(char* text) override;
    bool getProductString(char* text) override;
    bool getVendorString(char* text) override;
    intptr_t canDo(char* text) override;
    int32_t getNumMidiInputChannels() override { return 16; }
    int32_t getNumMidiOutputChannels() override { return 16; }

    // Counts destroyed placeholders, for the tests of the host's close.
    static int DestroyedCount() { return ms_destroyed; }

private:
    void SetupVSTAttributes();
    void StartEditor();
    void ZeroOutputs(float** outputs, int32_t sampleFrames) noexcept;

    static int ms_destroyed;
};
