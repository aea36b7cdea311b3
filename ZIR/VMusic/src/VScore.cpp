/*
 * Holds music as a tree of objects and supplies the copying, sorting and counting that reading and
 * writing scores need. A score has an array of parts, a part an array of patterns and a pattern an
 * array of notes, and the constructors make these arrays empty. Notes enter through AddNote, which
 * can keep them in time order while sort mode is on; code that fills the array directly has to
 * call SortNotes itself. Lookups that find nothing give an empty reference, so callers test the
 * result before use.
 */
#include "VScore.h"

#include <algorithm>

namespace VMusic {

using namespace VFoundation;

V_IMPLEMENT_CLASS(VTimeSignature, VObject)
V_IMPLEMENT_CLASS(VNote, VObject)
V_IMPLEMENT_CLASS(VPattern, VObject)
V_IMPLEMENT_CLASS(VPart, VObject)
V_IMPLEMENT_CLASS(VScore, VObject)

// ---- VTimeSignature --------------------------------------------------------

VTimeSignature::VTimeSignature(VClass* cls) : VObject(cls ? cls : VTimeSignature::TheClass()) {}

VTimeSignature::VTimeSignature(int32_t n, int32_t d, VClass* cls)
    : VObject(cls ? cls : VTimeSignature::TheClass()), numerator(n), denominator(d)
{
}

VTimeSignature& VTimeSignature::operator=(const VTimeSignature& other)
{
    numerator = other.numerator;
    denominator = other.denominator;
    return *this;
}

// ---- VNote -----------------------------------------------------------------

VNote::VNote(VClass* cls) : VObject(cls ? cls : VNote::TheClass()) {}

VNote::VNote(const VNote& other) : VObject(other)
{
    *this = other;
}

// Copies the fields that the source's kind uses and leaves the others in the target unchanged: a
// note-on assigned over a note of duration 2 still has duration 2. A newly made target holds zeros
// there, which is why the copying methods assign to a new VNote.
VNote& VNote::operator=(const VNote& other)
{
    noteType = other.noteType;
    timeTag = other.timeTag;
    id = other.id;
    switch (other.noteType)
    {
    case kDurNote:
        duration = other.duration;
        key = other.key;
        velocity = other.velocity;
        break;
    case kNoteOn:
    case kNoteOff:
        key = other.key;
        velocity = other.velocity;
        break;
    case kUpdateNote:
        duration = other.duration; // controller
        key = other.key;           // value
        break;
    // A noteType that is none of the four kinds, for instance two bits combined, gets all its
    // fields copied.
    default:
        duration = other.duration;
        key = other.key;
        velocity = other.velocity;
        break;
    }
    return *this;
}

// Sets all six fields, so a note used before keeps nothing of its old kind.
void VNote::InitDurNote(double time, double k, double d, float v, unsigned noteID)
{
    noteType = kDurNote;
    timeTag = time;
    key = k;
    duration = d;
    velocity = v;
    id = noteID;
}

// CreateUpdateNote(1.0, 10, 64) gives timeTag 1, duration 10 and key 64, so code that reads
// duration or key has to check noteType first.
VObjectRef<VNote> VNote::CreateUpdateNote(double time, unsigned controller, double value)
{
    VObjectRef<VNote> note = MakeRef<VNote>();
    note->noteType = kUpdateNote;
    note->timeTag = time;
    note->SetController(static_cast<int32_t>(controller));
    note->SetValue(value);
    note->id = 0;
    return note;
}

bool VNote::TimeTagComparisonFn(const VNote* a, const VNote* b)
{
    if (a->timeTag < b->timeTag)
        return true;
    if (b->timeTag < a->timeTag)
        return false;
    // Equal times: a note-off ranks before every other kind. Ranking by one key
    // keeps the order strict and weak, as sorting needs.
    const int rankA = a->noteType == kNoteOff ? 0 : 1;
    const int rankB = b->noteType == kNoteOff ? 0 : 1;
    return rankA < rankB;
}

VObjectRef<VObject> VNote::Copy() const
{
    VObjectRef<VNote> copy = MakeRef<VNote>();
    *copy = *this;
    return copy;
}

// ---- VPattern --------------------------------------------------------------

VPattern::VPattern(VClass* cls)
    : VObject(cls ? cls : VPattern::TheClass()), notes(MakeRef<VObjectArrayTmpl<VNote>>(0))
{
}

// With resort false no sort runs, even in sort mode; a caller adding many notes can pass false and
// call SortNotes once at the end.
bool VPattern::AddNote(VObjectRef<VNote> note, bool resort)
{
    if (!notes->AddObjectTyped(note))
        return false;
    if (sortMode && resort)
        SortNotes();
    return true;
}

// The mask is a set of eNoteType bits: 7 counts duration notes, note-ons and note-offs and passes
// over controller changes. The all-ones mask takes the array's size instead, so empty entries
// count there and not under other masks.
unsigned VPattern::NoteCount(unsigned mask) const
{
    if (mask == 0xFFFFFFFFu)
        return static_cast<unsigned>(notes->Count());
    unsigned count = 0;
    for (const auto& note : *notes)
        if (note && (static_cast<unsigned>(note->noteType) & mask))
            ++count;
    return count;
}

void VPattern::SortNotes()
{
    if (notes->Count() >= 2)
        notes->SortWithComparisonFn(&VNote::TimeTagComparisonFn);
}

void VPattern::SetSortMode(bool on)
{
    // Notes may have been added out of order while the mode was off, so turning it on sorts at
    // once.
    if (on && !sortMode)
        SortNotes();
    sortMode = on;
}

// Null keeps the present name; an empty text clears it.
void VPattern::SetName(const char* text)
{
    if (!text)
        return;
    if (!name)
        name = VString::NewString(text);
    else
        *name = text;
}

const VString& VPattern::GetName() const
{
    return name ? *name : *VString::EmptyString();
}

VObjectRef<VPattern> VPattern::Copy() const
{
    return CopyPatternEx(true);
}

// Makes new VNote objects, so changing the copy's notes leaves this pattern's notes alone. Empty
// entries are dropped.
VObjectRef<VPattern> VPattern::CopyPatternEx(bool withNotes) const
{
    VObjectRef<VPattern> copy = MakeRef<VPattern>();
    copy->sortMode = sortMode;
    copy->endTime = endTime;
    if (withNotes)
    {
        for (const auto& note : *notes)
        {
            if (!note)
                continue;
            VObjectRef<VNote> n = MakeRef<VNote>();
            *n = *note;
            copy->notes->AddObjectTyped(n);
        }
    }
    return copy;
}

VObjectRef<VPattern> VPattern::PatternBySplittingDurNotes() const
{
    VObjectRef<VPattern> split = MakeRef<VPattern>();
    // The notes go straight into the array and are sorted once at the end, when the ons and offs
    // of different notes have to be interleaved.
    split->sortMode = false;
    for (const auto& note : *notes)
    {
        if (!note)
            continue;
        if (note->noteType == VNote::kDurNote)
        {
            VObjectRef<VNote> on = MakeRef<VNote>();
            on->noteType = VNote::kNoteOn;
            on->timeTag = note->timeTag;
            on->key = note->key;
            on->velocity = note->velocity;
            VObjectRef<VNote> off = MakeRef<VNote>();
            off->noteType = VNote::kNoteOff;
            // The off comes at least 0.001 beat after the on. With duration 0 both would share a
            // time and the sort would put the off first, leaving the note sounding. With duration
            // -1, a note at 2 gets its off at 2.001 and not at 1.
            off->timeTag = std::max(note->timeTag + 0.001, note->timeTag + note->duration);
            off->key = note->key;
            off->velocity = note->velocity;
            split->notes->AddObjectTyped(on);
            split->notes->AddObjectTyped(off);
        }
        else
        {
            VObjectRef<VNote> copy = MakeRef<VNote>();
            *copy = *note;
            split->notes->AddObjectTyped(copy);
        }
    }
    split->SortNotes();
    split->sortMode = true;
    split->SetName(GetName().CString());
    return split;
}

// ---- VPart -----------------------------------------------------------------

VPart::VPart(VClass* cls)
    : VObject(cls ? cls : VPart::TheClass()), patterns(MakeRef<VObjectArrayTmpl<VPattern>>(0))
{
}

bool VPart::AddPattern(VObjectRef<VPattern> pattern)
{
    return patterns->AddObjectTyped(pattern);
}

// ---- VScore ----------------------------------------------------------------

VScore::VScore(VClass* cls)
    : VObject(cls ? cls : VScore::TheClass()), parts(MakeRef<VObjectArrayTmpl<VPart>>(0))
{
}

bool VScore::Serialize(IAIFile& file)
{
    return file.IsStoring();
}

bool VScore::AddPart(VObjectRef<VPart> part)
{
    return parts->AddObjectTyped(part);
}

unsigned VScore::PartCount() const
{
    return static_cast<unsigned>(parts->Count());
}

VObjectRef<VPart> VScore::PartAtIndexMutable(int index) const
{
    if (index < 0 || static_cast<uint64_t>(index) >= parts->Count())
        return {};
    return parts->ObjectAtIndex(static_cast<uint64_t>(index));
}

// Judges a part by its first pattern alone. Starting at -1 lets a part without matching notes win
// when there is nothing better, and the strict comparison keeps the earlier of two equals: counts
// 3, 5, 5 give the second part.
VObjectRef<VPart> VScore::GetMostPopulousPart(unsigned mask) const
{
    VObjectRef<VPart> best;
    int64_t bestCount = -1;
    for (const auto& part : *parts)
    {
        if (!part || part->Patterns().IsEmpty())
            continue;
        const VPattern* first = part->Patterns().ObjectPtrAtIndex(0);
        const int64_t count = first ? first->NoteCount(mask) : 0;
        if (count > bestCount)
        {
            best = part;
            bestCount = count;
        }
    }
    return best;
}

VObjectRef<VPattern> VScore::GetMostPopulousPattern(unsigned mask) const
{
    VObjectRef<VPart> part = GetMostPopulousPart(mask);
    if (!part)
        return {};
    // Index 0 exists here, because GetMostPopulousPart skips parts without patterns.
    return part->Patterns().ObjectAtIndex(0);
}

// Null clears the text here, whereas VPattern::SetName ignores it.
void VScore::SetCopyrightString(const char* text)
{
    if (!text)
        text = "";
    if (!copyright)
        copyright = VString::NewString(text);
    else
        *copyright = text;
}

const VString& VScore::GetCopyrightString() const
{
    return copyright ? *copyright : *VString::EmptyString();
}

} // namespace VMusic
