#pragma once
// The master bus: a global aux bus whose result is the instrument's main
// stereo output, and the instrument-wide transposition every voice adds. It
// keeps the bus's pre-fade switch and name but neither stores nor uses them.

#include "GlobalAux.h"

class MasterChannel : public GlobalAux
{
public:
    V_DECLARE_CLASS(MasterChannel)

    static constexpr float kDefaultPitch = 0.5f;
    static constexpr const char kPitchAttributeName[] = "Pitch";

    // Pitch 0.5, chain identity (-3, -1, -1). Main thread.
    explicit MasterChannel(VDSP::SongInfo* songInfo);
    ~MasterChannel() override;

    // 0 .. 1, 0.5 is no transposition. Any thread.
    float GetPitch() const noexcept { return m_pitch.load(std::memory_order_relaxed); }
    // Kept as given. Audio thread.
    void SetPitch(float pitch) noexcept { m_pitch.store(pitch, std::memory_order_relaxed); }
    // -12 .. 12 whole semitones: 24 p to the nearest integer, halves upwards,
    // less 12. Audio thread.
    static int PitchInSemitones(float pitch) noexcept;
    int GetPitchInSemitones() const noexcept { return PitchInSemitones(GetPitch()); }

    // Pitch 0.5, then the bus reset.
    void DoReset() override;
    // The bus's stored form without "IsPreFade" and "AuxName", then "Pitch"
    // (default 0.5). Editor and job threads.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    std::atomic<float> m_pitch {kDefaultPitch};
};
