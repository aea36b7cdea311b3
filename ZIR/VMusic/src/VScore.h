#pragma once
// Music in memory as timed note events: a score holds parts, a part holds
// patterns, a pattern holds notes. Times are beats (quarter notes).

#include "VAIFile.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"

#include <cstdint>

namespace VMusic {

using VFoundation::VClass;
using VFoundation::VObject;
using VFoundation::VObjectArrayTmpl;
using VFoundation::VObjectRef;
using VFoundation::VString;

class VTimeSignature : public VObject
{
public:
    V_DECLARE_CLASS(VTimeSignature)

    explicit VTimeSignature(VClass* cls = nullptr);
    VTimeSignature(int32_t numerator, int32_t denominator, VClass* cls = nullptr);
    VTimeSignature(const VTimeSignature& other) = default;
    VTimeSignature& operator=(const VTimeSignature& other);

    int32_t numerator = 4;
    // The beat's note value as a plain number (4 = quarter note).
    int32_t denominator = 4;
};

class VNote : public VObject
{
public:
    V_DECLARE_CLASS(VNote)

    // Bit values, so that one mask selects several kinds.
    enum eNoteType : int32_t
    {
        kDurNote = 1,
        kNoteOn = 2,
        kNoteOff = 4,
        kUpdateNote = 8,
    };

    explicit VNote(VClass* cls = nullptr);
    VNote(const VNote& other);
    VNote& operator=(const VNote& other);

    void InitDurNote(double time, double key, double duration, float velocity, unsigned id);
    static VObjectRef<VNote> CreateUpdateNote(double time, unsigned controller, double value);
    // True when a comes before b: earlier first; at equal times note-offs first.
    static bool TimeTagComparisonFn(const VNote* a, const VNote* b);

    virtual VObjectRef<VObject> Copy() const;

    // A controller change keeps its controller number where a note keeps its
    // duration, and its value where a note keeps its key.
    int32_t GetController() const { return static_cast<int32_t>(duration); }
    void SetController(int32_t controller) { duration = controller; }
    double GetValue() const { return key; }
    void SetValue(double value) { key = value; }

    double timeTag = 0;
    uint32_t id = 0;
    double duration = 0;
    double key = 0;
    float velocity = 0;
    int32_t noteType = kDurNote;
};

class VPattern : public VObject
{
public:
    V_DECLARE_CLASS(VPattern)

    explicit VPattern(VClass* cls = nullptr);

    bool AddNote(VObjectRef<VNote> note, bool resort);
    unsigned NoteCount(unsigned mask) const;
    void SortNotes();
    void SetSortMode(bool on);
    bool GetSortMode() const { return sortMode; }
    void SetName(const char* text);
    const VString& GetName() const;
    // Where the pattern ends, in quarter notes (a file's end of track); 0
    // when it ends with its last event.
    void SetEndTime(double quarters) { endTime = quarters > 0.0 ? quarters : 0.0; }
    double GetEndTime() const { return endTime; }

    virtual VObjectRef<VPattern> Copy() const;
    VObjectRef<VPattern> CopyPatternEx(bool withNotes) const;
    VObjectRef<VPattern> PatternBySplittingDurNotes() const;

    VObjectArrayTmpl<VNote>& Notes() { return *notes; }
    const VObjectArrayTmpl<VNote>& Notes() const { return *notes; }

private:
    VObjectRef<VObjectArrayTmpl<VNote>> notes;
    VObjectRef<VString> name;
    bool sortMode = true;
    double endTime = 0.0;
};

class VPart : public VObject
{
public:
    V_DECLARE_CLASS(VPart)

    explicit VPart(VClass* cls = nullptr);

    bool AddPattern(VObjectRef<VPattern> pattern);
    VObjectArrayTmpl<VPattern>& Patterns() { return *patterns; }
    const VObjectArrayTmpl<VPattern>& Patterns() const { return *patterns; }

    // MIDI channel 0..15; a file read can leave -1 or more than 15 here.
    int16_t channel = 0;

private:
    VObjectRef<VObjectArrayTmpl<VPattern>> patterns;
};

class VScore : public VObject
{
public:
    V_DECLARE_CLASS(VScore)

    explicit VScore(VClass* cls = nullptr);

    virtual bool Serialize(VFoundation::IAIFile& file);
    using VObject::Serialize;

    bool AddPart(VObjectRef<VPart> part);
    unsigned PartCount() const;
    VObjectRef<VPart> PartAtIndexMutable(int index) const;
    VObjectRef<VPart> GetMostPopulousPart(unsigned mask) const;
    VObjectRef<VPattern> GetMostPopulousPattern(unsigned mask) const;
    void SetCopyrightString(const char* text);
    const VString& GetCopyrightString() const;

    double tempo = 120;
    VTimeSignature timeSignature;

private:
    VObjectRef<VObjectArrayTmpl<VPart>> parts;
    VObjectRef<VString> copyright;
};

} // namespace VMusic
