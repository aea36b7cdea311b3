#pragma once
// A plug-in description and a plug-in of the tests, standing where a product
// puts its own.

#include "SynthBase.h"
#include "SynthInfoBase.h"

#include <stdexcept>

class TestSynthInfo : public SynthInfoBase
{
public:
    TestSynthInfo() { ++s_created; }
    ~TestSynthInfo() override { ++s_deleted; }
    void InitializeSynthCustom() override { ++s_customStarts; }
    void UninitializeSynthCustom() override { ++s_customStops; }
    AudioEffectX* NewSynth(audioMasterCallback audioMaster) override;

    static void ResetCounts() { s_created = s_deleted = s_customStarts = s_customStops = 0; }
    static int s_created;
    static int s_deleted;
    static int s_customStarts;
    static int s_customStops;
};

class TestSynth : public SynthBase
{
public:
    explicit TestSynth(audioMasterCallback audioMaster) : SynthBase(audioMaster, 0, 128) {}
    ~TestSynth() override { ++s_destroyed; }

    void processReplacing(float** inputs, float** outputs, int32_t frames) noexcept override
    {
        SynthBase::processReplacing(inputs, outputs, frames);
    }
    // Throws on request, as a faulty operation would.
    bool getEffectName(char* text) override
    {
        if (m_throwText) throw std::runtime_error(m_throwText);
        CopyText(text, "TestSynth", kVstMaxEffectNameLen);
        return true;
    }
    // Makes the trampolines reachable from the tests.
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return getAeffect()->dispatcher(getAeffect(), opcode, index, value, ptr, opt);
    }

    const char* m_throwText = nullptr;
    static int s_destroyed;
};
