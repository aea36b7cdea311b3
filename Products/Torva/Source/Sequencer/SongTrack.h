#pragma once
// One track of the song: the parts that play one engine's patterns in turn,
// kept in part order and without overlaps by AddPart. Tracks keep room for
// 512 parts, so that the audio thread adds and copies parts without
// allocating while a track stays within that room.

#include "SongPart.h"
#include "VObject.h"

#include <cstddef>
#include <vector>

class Engine;

class SongTrack : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SongTrack)

    static constexpr size_t kReservedParts = 512;

    // Room for 512 parts from the start; subclasses pass their own class
    // record. Editor thread (allocates).
    explicit SongTrack(VFoundation::VClass* cls = nullptr);
    ~SongTrack() override;
    SongTrack(const SongTrack&) = delete;
    SongTrack& operator=(const SongTrack&) = delete;

    // Removes every part and keeps room for 512. Audio thread once made.
    void Clear() noexcept;

    // Adds the part and cuts the parts it overlaps; the engine gives the
    // pattern lengths that a cut piece's phase wraps by. False, with the track
    // unchanged, without an engine or with more than 510 parts; false, with
    // the cuts made, when they left more than 511. Audio thread.
    bool AddPart(const SongPart& part, const Engine* engine, bool sortAfter) noexcept;
    // Every part starting at the rounded time goes. Audio thread.
    bool DeletePartStartingAtTime(double t) noexcept;
    void DeleteInvalidParts() noexcept;
    void DeleteEmptyParts() noexcept;
    void SortParts() noexcept;

    // Queries; parts are returned as pointers into the track, null for none.
    const SongPart* GetPartContainingTime(double t) const noexcept;
    // The latest start above 0.
    const SongPart* GetLastPart() const noexcept;
    void GetPartStartOrEndClosestToTime(double t, const SongPart*& part, bool& isEnd, double& edgeTime,
                                        bool& inside) const noexcept;
    // Sorts the track first.
    const SongPart* GetEarliestPartStartingInRangeExclusive(double a, double b) noexcept;
    // The parts in [a, b), starting there, ending in (a, b] or covering it,
    // in track order. With fixedRoom the list never grows past its capacity:
    // when full, a later part takes the last place, so the last part found
    // always stays last (the audio thread's list of 128).
    bool GetPartsOverlappingTimeRangeExclusive(std::vector<const SongPart*>& out, double a, double b,
                                               bool fixedRoom = false) const noexcept;
    // The last part of that query, in track order, or null: what the audio
    // thread's cueing asks, found by halving while the parts are in order
    // and do not overlap.
    const SongPart* GetLastPartOverlappingTimeRangeExclusive(double a, double b) const noexcept;
    // The latest end; 0 without parts.
    double GetLength() const noexcept;

    // Changing parts through it makes the track search them one by one
    // until its next edit.
    std::vector<SongPart>& GetAllParts() noexcept
    {
        m_ordered = false;
        return m_parts;
    }
    const std::vector<SongPart>& GetAllPartsConst() const noexcept { return m_parts; }
    size_t GetNumberOfParts() const noexcept { return m_parts.size(); }

    // Copies of the given parts in place of these, unsorted and unchecked, at
    // most `limit` of them. Audio thread within the reserved room.
    void CopyFrom(const SongTrack& track, size_t limit = SIZE_MAX) noexcept;
    void CopyPartsFrom(const std::vector<SongPart>& parts, size_t limit = SIZE_MAX) noexcept;

    // "SongPart" children "Part%d". A load keeps at most 512 parts, drops the
    // ones with no pattern or a time that is no number, rounds their times to
    // the grid and sorts them: a list our own save wrote loads unchanged.
    // Editor and job threads.
    void SerializeToData(VFoundation::SerializationNode& node) override;
    void SerializeFromData(VFoundation::SerializationNode& node) override;

private:
    // Sorted by start, lengths above 0, no overlaps, no part marked for
    // deletion: then the ends are in order too.
    void NoteChange() noexcept;

    std::vector<SongPart> m_parts;
    bool m_ordered = true;
};
