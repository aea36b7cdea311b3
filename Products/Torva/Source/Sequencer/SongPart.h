#pragma once
// One part of a song track: a pattern of the track's engine played from a
// song time, for a length, from a phase of the pattern. Every time lies on a
// grid of 1/960 quarter note; a part's end is never stored but always
// computed as the rounded start plus length.

#include "SString.h"
#include "VObject.h"
#include "VString.h"

#include <cstdint>

class SongPart : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SongPart)

    static constexpr double kInvPPQN = 1.0 / 960.0;
    static constexpr double kMaxPositiveTime = 999999.0;
    static constexpr double kInvalidTime = -1000000.0;
    // 0 to 23 name one of the engine's patterns; 25 is an empty part that
    // plays nothing and only cuts; 9999 marks a part for deletion.
    static constexpr uint32_t kNumberOfPatterns = 24;
    static constexpr uint32_t kEmptyPattern = 25;
    static constexpr uint32_t kNoPattern = 9999;

    SongPart();
    // The five saved fields and the selection; the label starts empty.
    SongPart(const SongPart& other);
    SongPart(SongPart&& other) noexcept;
    // Copying drops the target's label and takes none: the label is the
    // editor's cache of one part's text. Moving carries it (sorting).
    // Audio thread for parts without labels (the audio side never has any).
    SongPart& operator=(const SongPart& other) noexcept;
    SongPart& operator=(SongPart&& other) noexcept;
    ~SongPart() override;

    // A pattern outside 0..23 and 25 becomes 9999; a length not above 0
    // becomes 1 QN; the phase moves with the rounded start so the pattern
    // stays where it was. Any thread.
    void Init(uint32_t pattern, double start, double length, double phase) noexcept;
    // Every field as a new part has, the label released. Not on the audio
    // thread when the part has a label.
    void Clear() noexcept;

    bool GetMute() const noexcept { return m_mute; }
    void SetMute(bool mute) noexcept { m_mute = mute; }
    double GetStartTime() const noexcept { return m_startTime; }
    void SetStartTime(double t) noexcept { m_startTime = QuantizeTimeRound(t); }
    double GetLength() const noexcept { return m_length; }
    void SetLength(double l) noexcept { m_length = l > 0.0 ? QuantizeTimeRound(l) : 1.0; }
    void SetLengthNoCheck(double l) noexcept { m_length = QuantizeTimeRound(l); }
    double GetEndTime() const noexcept { return QuantizeTimeRound(m_startTime + m_length); }
    void SetEndTime(double e) noexcept
    {
        m_length = e - m_startTime > 0.0 ? QuantizeTimeRound(e - m_startTime) : 1.0;
    }
    uint32_t GetPattern() const noexcept { return m_pattern; }
    // As given, unchecked: the track's own bookkeeping (9999 for deletion).
    void SetPattern(uint32_t pattern) noexcept { m_pattern = pattern; }
    double GetPhase() const noexcept { return m_phase; }
    void SetPhase(double p) noexcept { m_phase = QuantizeTimeRound(p > 0.0 ? p : 0.0); }
    bool IsSelectedInEditor() const noexcept { return m_selectedInEditor; }
    void SetSelectedInEditor(bool selected) noexcept { m_selectedInEditor = selected; }
    // Editor thread (allocates on first use).
    void SetLabel(const VFoundation::SString& text);
    const VFoundation::VString* GetLabel() const noexcept { return m_label.get(); }
    void ForceRecalcLabel();

    bool AreParamsIdenticalTo(const SongPart& other) const noexcept;

    // Loads from and saves to "mute", "starttime", "length", "patt" and
    // "phase", as stored (a track's load checks them).
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Grid roundings; every result lies on the 1/960 grid. Any thread.
    static double QuantizeTimeRound(double t) noexcept;
    static double QuantizeTimeFloor(double t) noexcept;
    static double QuantizeTimeCeil(double t) noexcept;
    static double QuantizeTimeToStepRound(double t, double step) noexcept;
    static double QuantizeTimeToStepFloor(double t, double step) noexcept;
    static double QuantizeDeltaToStepRound(double start, double delta, double step) noexcept;
    // x wrapped into [0, m) for m > 0.
    static double PhaseMod(double x, double m) noexcept;
    // Parts with a pattern before the 9999 ones, then by start.
    static bool PartSort(const SongPart& a, const SongPart& b) noexcept;

private:
    bool m_mute = false;
    double m_startTime = 0.0;
    double m_length = 0.0;
    uint32_t m_pattern = kNoPattern;
    double m_phase = 0.0;
    bool m_selectedInEditor = false;
    VFoundation::VObjectRef<VFoundation::VString> m_label;
};
