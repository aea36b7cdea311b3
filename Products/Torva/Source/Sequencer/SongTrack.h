#pragma once
// One track of the song: the parts that play one engine's patterns in turn.
// Stand-in: parts are plain records, added and cleared.

#include "VObject.h"

#include <cstdint>
#include <vector>

class SongTrack : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SongTrack)

    static constexpr size_t kReservedParts = 512;

    struct Part
    {
        double start = 0.0;
        double length = 0.0;
        int32_t pattern = -1;
    };

    // Room for 512 parts from the start. Editor thread (allocates).
    SongTrack();
    ~SongTrack() override;
    SongTrack(const SongTrack&) = delete;
    SongTrack& operator=(const SongTrack&) = delete;

    // Removes every part and keeps room for 512. Editor thread.
    void Clear();
    // Allocates past the reserved room. Editor thread.
    void AddPart(const Part& part);
    size_t GetNumberOfParts() const noexcept { return m_parts.size(); }
    const Part& GetPart(size_t i) const noexcept { return m_parts[i]; }

private:
    std::vector<Part> m_parts;
};
