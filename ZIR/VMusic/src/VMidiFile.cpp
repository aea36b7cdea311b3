/*
 * Turns MIDI files into scores and scores into MIDI files, and formats MIDI keys and messages as
 * text. Reading goes from ReadMidiFile through ReadScore, which checks the header and gives each
 * track's bytes to ReadTrack; that builds one part with one pattern and passes meta events to
 * ReadMetaEvent. ReadScore sets format, division, noteCounter and channelKnown before the track
 * parser uses them. Writing goes from WriteMidiFile to WriteScore, whose helpers append to the
 * member file and so need it open. Times in a score are in beats; ticks exist only at the file's
 * edge.
 */
#include "VMidiFile.h"

#include "VException.h"
#include "VLog.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace VMusic {

using namespace VFoundation;

// Shared by the whole process. In mode 0 key 60 prints as "C 5", in mode 1 as "C 3" and in mode 2
// as "C 4"; other values leave the octave out.
int VMIDI::ms_keyNamingMode = 0;

V_IMPLEMENT_CLASS(VMidiFile, VObject)

namespace {

constexpr uint32_t kIdMThd = AIFileFourCC("MThd");
constexpr uint32_t kIdMTrk = AIFileFourCC("MTrk");
// Scores keep beats, so a file with another division is converted on saving: tick 1 of 96 per
// quarter note becomes tick 5 here.
constexpr uint16_t kWriteDivision = 480;

// The latest tick written: a delta from tick 0 still fits the four bytes of
// a variable-length quantity, the most the reader takes.
constexpr int32_t kLastTick = 0x0FFFFFFF;

// A time in beats as the nearest tick at the written division, so that a
// time read back from a file gives its tick again (truncating would move a
// note whose time came out a hair early, such as 100/480 in single
// precision, one tick earlier on every save). Negative times are tick 0,
// and times past the last tick stay there.
int32_t TicksAtWriteDivision(double beats)
{
    const double ticks = std::nearbyint(beats * kWriteDivision);
    // Written as a negation so that NaN ends here too, since a comparison with NaN is false.
    if (!(ticks > 0))
        return 0;
    // The limit is tested as a double, before the cast, because converting a value outside the
    // range of int32_t is undefined.
    return ticks >= double(kLastTick) ? kLastTick : static_cast<int32_t>(ticks);
}

// A data byte of a damaged file may have its top bit set.
unsigned char DataByte(unsigned char byte)
{
    // Clamped and not masked: 200 becomes 127, where a mask would give 72.
    return byte > 127 ? 127 : byte;
}

bool FileExists(const char* path)
{
    struct stat info;
    return path && *path && ::stat(path, &info) == 0;
}

// A variable-length quantity holds at most four bytes (28 bits).
bool ReadVariableLength(const unsigned char*& p, const unsigned char* end, uint32_t& value)
{
    // Each byte adds its low seven bits, and its top bit says that another follows: 0x83 0x60
    // gives 3 * 128 + 96 = 480. On failure p has already moved and value is partial, so callers
    // must stop parsing.
    value = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (p >= end)
            return false;
        const unsigned char byte = *p++;
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    // The fourth byte still asked for another one, so the quantity is malformed.
    return false;
}

} // namespace

// ---- VMIDIConvert ------------------------------------------------------------

float VMIDIConvert::MIDIKeyToFrequency(int key)
{
    // Key 69 is 440 Hz and twelve keys make an octave: key 57 gives 220, key 81 gives 880.
    return static_cast<float>(440.0 * std::pow(2.0, (key - 69) / 12.0));
}

void VMIDIConvert::SetKeyNamingMode(eMIDIKeyNamingMode mode)
{
    VMIDI::ms_keyNamingMode = mode;
}

void VMIDIConvert::IntToKeyName(int key, char* buffer, int size)
{
    if (!buffer)
        return;
    // A size from 1 to 4 shortens the name; for other sizes the buffer must hold five bytes,
    // enough for the longest name, such as "F#10" with its zero.
    const size_t capacity = size > 0 && size < 5 ? static_cast<size_t>(size) : 5;
    char name[8] = {0};
    if (key < 0 || key >= 128)
    {
        std::strcpy(name, "--");
    }
    else
    {
        // Both strings are indexed by the key's place in the octave: key 61 has place 1 and gives
        // 'C' and '#'. Natural keys get a space as second character, so the octave starts at the
        // same column.
        name[0] = "CCDDEFFGGAAB"[key % 12];
        name[1] = " # #  # # # "[key % 12];
        int octave = key / 12;
        bool withOctave = true;
        switch (VMIDI::ms_keyNamingMode)
        {
        case 0: break;
        case 1: octave -= 2; break;
        case 2: octave -= 1; break;
        default: withOctave = false; break;
        }
        if (withOctave)
        {
            // Reached only in modes 1 and 2, where low keys have octaves down to -2: key 0 in mode
            // 1 is "C -2".
            if (octave < 0)
            {
                name[2] = '-';
                name[3] = static_cast<char>('0' - octave);
            }
            else if (octave >= 10)
            {
                // Only mode 0 gets this far, for keys from 120 up: 127 / 12 = 10, printed as "G
                // 10".
                name[2] = '1';
                name[3] = static_cast<char>('0' + octave - 10);
            }
            else
            {
                name[2] = static_cast<char>('0' + octave);
            }
        }
    }
    // name is zero-filled, so copying a fixed count is well defined for short names, and the last
    // byte is set to zero even when the name is cut.
    std::memcpy(buffer, name, capacity - 1);
    buffer[capacity - 1] = 0;
}

SString VMIDIConvert::ConvertMIDIMsgBytesToString(const unsigned char* bytes, int)
{
    if (!bytes)
        return SString("Unknown MIDI msg");
    const unsigned char status = bytes[0];
    // Channels are 0 to 15 in the status byte and shown as 1 to 16.
    const int channel = (status & 0x0F) + 1;
    const unsigned char type = status & 0xF0;
    char keyName[8];
    switch (type)
    {
    case 0x80:
    case 0x90:
        VMIDIConvert::IntToKeyName(bytes[1], keyName, sizeof keyName);
        // A note-on with velocity 0 ends a note, so it falls through to the "Note off" text;
        // ReadTrack treats it the same way.
        if (type == 0x90 && bytes[2] > 0)
            return SString::WithFormat<4096>("Note on  %03i (%s) Velocity %03i Channel %02i", bytes[1], keyName,
                                             bytes[2], channel);
        return SString::WithFormat<4096>("Note off %03i (%s) Velocity %03i Channel %02i", bytes[1], keyName,
                                         bytes[2], channel);
    case 0xA0: return SString::WithFormat<4096>("A-touch  %03i Channel %02i", bytes[1], channel);
    case 0xB0: return SString::WithFormat<4096>("C-Change %03i Value %03i Channel %02i", bytes[1], bytes[2], channel);
    case 0xC0: return SString::WithFormat<4096>("Prog Change %03i Channel %02i", bytes[1], channel);
    case 0xD0: return SString::WithFormat<4096>("C-Pres   %03i Channel %02i", bytes[1], channel);
    case 0xE0:
    {
        // Joins two seven-bit halves, low half first, and scales them to 0..1: bytes 0 and 64 make
        // 8192 / 16383, shown as 0.50.
        const float bend = static_cast<float>((bytes[2] & 0x7F) * 128 + (bytes[1] & 0x7F)) / 16383.0f;
        return SString::WithFormat<4096>("Pitch Bend %0.02f Channel %02i", static_cast<double>(bend), channel);
    }
    default: break;
    }
    // System messages carry no channel, so the whole status byte selects them.
    switch (status)
    {
    case 0xF1: return SString("MTC quarterFrame");
    case 0xF2: return SString::WithFormat<4096>("Song Position %03i%03i", bytes[1], bytes[2]);
    case 0xF3: return SString::WithFormat<4096>("Song Select %03i", bytes[1]);
    case 0xF6: return SString("Tune Request");
    case 0xFA: return SString("Song start");
    case 0xFB: return SString("Song continue");
    default: return SString("Unknown MIDI msg");
    }
}

// ---- reading -------------------------------------------------------------------

VMidiFile::VMidiFile(VClass* cls) : VObject(cls ? cls : VMidiFile::TheClass()) {}

// Gives a null reference when the file is absent, cannot be opened or has an unusable header. A
// VException passes on with a trace entry added, and anything else thrown becomes a VException, so
// callers have one type to catch.
VObjectRef<VScore> VMidiFile::ReadMidiFile(const char* path)
{
    try
    {
        return VObjectRefCast<VScore>(ReadScore(path));
    }
    catch (VException& e)
    {
        e.AppendStackTrace("VMidiFile::ReadMidiFile", -1);
        throw;
    }
    catch (...)
    {
        throw VException(4, this, "VMidiFile::ReadMidiFile", -1);
    }
}

VObjectRef<VObject> VMidiFile::ReadScore(const char* path)
{
    if (!FileExists(path))
        return {};
    VAIFile reader;
    if (!reader.Open(path, kAIFileRead | kAIFileChunkSafe))
        return {};
    // Reset for each file, so that one reader object can be used again and its note numbers start
    // at 1.
    noteCounter = 0;
    format = 0;
    trackCount = 0;
    rawDivision = 0;
    division = 96;

    uint32_t id = 0, length = 0;
    if (!reader.ReadChunkHeader(&id, &length) || id != kIdMThd)
    {
        reader.Close();
        return {};
    }
    reader >> format >> trackCount;
    // Format 0 holds a single track, so a larger count is cut to 1 and only the first track is
    // read.
    if (format == 0 && trackCount >= 2)
    {
        VLog::Trace("ReadMidiFile: ignored bad track count in SMF Type 0 file\n");
        trackCount = 1;
    }
    reader >> rawDivision;
    // No event has a time without ticks per quarter note.
    if (rawDivision == 0)
    {
        VLog::Trace("ReadMidiFile: division of 0 ticks per quarter note\n");
        reader.Close();
        return {};
    }
    // Kept as a double so that dividing ticks by it gives fractions of a beat: 48 ticks at 96 is
    // 0.5.
    division = rawDivision;
    reader.CloseChunk();

    VObjectRef<VScore> score = MakeRef<VScore>();
    std::vector<uint8_t> data;
    for (int i = 0; i < trackCount; ++i)
    {
        if (!reader.ReadChunkHeader(&id, &length))
        {
            // The file ends before its declared tracks: keep the tracks read.
            if (i == 0)
            {
                reader.Close();
                return {};
            }
            break;
        }
        if (id != kIdMTrk)
        {
            reader.Close();
            return {};
        }
        // The channel is found afresh for each track.
        channelKnown = false;
        // The buffer holds no more than the file really has.
        const int64_t available = reader.GetFileRemaining();
        // The length field is just a claim: a chunk that declares gigabytes in a 100-byte file
        // must not allocate them. A negative remainder counts as 0.
        const uint64_t size = std::min<uint64_t>(length, available > 0 ? uint64_t(available) : 0);
        data.assign(size, 0);
        if (size)
            reader.Read(data.data(), size);
        // An empty track is passed on too and still adds a part, so part numbers stay in step with
        // track numbers.
        ReadTrack(score.get(), data.data(), data.size(), i);
        reader.CloseChunk();
    }
    reader.Close();
    return score;
}

void VMidiFile::ReadTrack(VScore* score, const uint8_t* data, size_t length, int trackIndex)
{
    VObjectRef<VPart> part = MakeRef<VPart>();
    VObjectRef<VPattern> pattern = MakeRef<VPattern>();
    score->AddPart(part);
    part->AddPattern(pattern);
    // Sorting is off while events are appended and comes back on after the loop. Early exits
    // therefore use break; a return would leave the pattern in unsorted mode.
    pattern->SetSortMode(false);
    // Provisional: track 1 gets channel 0 and track 0 gets -1, until a note event or a channel
    // meta event says otherwise.
    if (format != 0)
        part->channel = static_cast<int16_t>(trackIndex - 1);

    const unsigned char* p = data;
    const unsigned char* const end = data + length;
    uint32_t ticks = 0;
    unsigned char runningStatus = 0;
    // The null test covers an empty track, whose vector may have no storage.
    while (p && p < end)
    {
        uint32_t delta = 0;
        if (!ReadVariableLength(p, end, delta))
            break;
        ticks += delta;
        if (p >= end)
            break;
        // Tested before the status check because 0xFF also has its top bit set. Meta events thus
        // leave the running status alone.
        if (*p == 0xFF)
        {
            ++p;
            if (!ReadMetaEvent(&p, end, score, part.get(), pattern.get(), ticks / division))
                break;
            continue;
        }
        const double eventTime = ticks / division;
        // With a clear top bit the byte is data, and the previous status applies again: after 0x90
        // 60 100, the bytes 60 0 form another note-on, here one that ends the note.
        if (*p & 0x80)
        {
            runningStatus = *p++;
        }
        else if (runningStatus == 0)
        {
            ++p; // a data byte before any status byte
            continue;
        }
        const unsigned char type = runningStatus & 0xF0;
        // These carry a length followed by that many bytes, which are skipped. The length is
        // compared with the bytes left, so that p cannot pass end.
        if (runningStatus == 0xF0 || runningStatus == 0xF7)
        {
            uint32_t skip = 0;
            if (!ReadVariableLength(p, end, skip) || skip > static_cast<size_t>(end - p))
                break;
            p += skip;
            continue;
        }
        if (type == 0x80 || type == 0x90)
        {
            if (end - p < 2)
                break;
            // The first note event, on or off, fixes the part's channel unless a meta event has
            // done so.
            if (!channelKnown)
            {
                part->channel = static_cast<int16_t>(runningStatus & 0x0F);
                channelKnown = true;
            }
            const unsigned char key = DataByte(*p++);
            const unsigned char velocity = DataByte(*p++);
            if (type == 0x90 && velocity > 0)
            {
                VObjectRef<VNote> note = MakeRef<VNote>();
                // Duration -1 marks the note as still sounding; the matching note-off looks for a
                // negative duration. The time is narrowed to single precision, which
                // TicksAtWriteDivision evens out again by rounding.
                note->InitDurNote(static_cast<double>(static_cast<float>(eventTime)), key, -1.0, velocity,
                                  static_cast<unsigned>(++noteCounter));
                pattern->AddNote(note, true);
            }
            else
            {
                const VObjectArrayTmpl<VNote>& notes = pattern->Notes();
                // Searched from the end, so the latest open note of the key is closed first: with
                // starts at beats 0 and 1, an end at 2 gives the second note duration 1, and an
                // end at 3 gives the first duration 3. An end without an open note is ignored, and
                // a note without an end keeps -1.
                for (uint64_t n = notes.Count(); n-- > 0;)
                {
                    VNote* open = notes.ObjectPtrAtIndex(n);
                    if (open && open->noteType == VNote::kDurNote && static_cast<int>(open->key) == key &&
                        open->duration < 0)
                    {
                        open->duration = eventTime - open->timeTag;
                        break;
                    }
                }
            }
            continue;
        }
        // Controller changes are kept as update notes in the same pattern, from which WriteScore
        // makes 0xB0 events again.
        if (type == 0xB0)
        {
            if (end - p < 2)
                break;
            const unsigned char controller = DataByte(*p++);
            const unsigned char value = DataByte(*p++);
            pattern->AddNote(VNote::CreateUpdateNote(static_cast<double>(static_cast<float>(eventTime)), controller,
                                                     value),
                             true);
            continue;
        }
        // Key pressure and pitch bend are not kept; their two data bytes are stepped over so that
        // the next delta is read from the right place.
        if (type == 0xA0 || type == 0xE0)
        {
            if (end - p < 2)
                break;
            p += 2;
            continue;
        }
        // Program change and channel pressure are dropped likewise, but have one data byte.
        if (type == 0xC0 || type == 0xD0)
        {
            if (end - p < 1)
                break;
            p += 1;
            continue;
        }
        // 0xF1..0xFE stand alone; they cancel running status, so data bytes
        // that follow are skipped one by one instead of read again.
        runningStatus = 0;
    }
    pattern->SetSortMode(true);
}

bool VMidiFile::ReadMetaEvent(const unsigned char** cursor, const unsigned char* end, VScore* score, VPart* part,
                              VPattern* pattern, double time)
{
    // Works on a copy: the caller's cursor moves only on success, and then by the declared length,
    // however much of the data the event's case used.
    const unsigned char* p = *cursor;
    if (p >= end)
        return false;
    const unsigned char type = *p++;
    uint32_t length = 0;
    if (!ReadVariableLength(p, end, length) || length > static_cast<size_t>(end - p))
        return false;
    const unsigned char* d = p;
    switch (type)
    {
    case 0x01:
    case 0x02:
    case 0x03:
    {
        // Text in the file has no terminating zero, so the search is bounded by the event's
        // length; a zero inside the text ends it early.
        const size_t textLength = strnlen(reinterpret_cast<const char*>(d), length);
        const SString text(std::string(reinterpret_cast<const char*>(d), textLength));
        if (type == 0x03)
            pattern->SetName(text.CString());
        else
            score->SetCopyrightString(text.CString());
        break;
    }
    case 0x20:
        if (length == 1)
        {
            part->channel = d[0];
            // Keeps later note events in the track from replacing this channel.
            channelKnown = true;
        }
        break;
    case 0x2F:
        // The end may lie after the last note. Storing it keeps trailing silence, which WriteScore
        // puts back as the final delta.
        pattern->SetEndTime(time);
        break;
    case 0x51:
        if (length == 3)
        {
            // Three bytes, highest first, give microseconds per quarter note: 07 A1 20 is 500000,
            // or 120 beats per minute. Zero is ignored, as it would divide by zero.
            const uint32_t microseconds = (uint32_t(d[0]) << 16) | (uint32_t(d[1]) << 8) | d[2];
            if (microseconds != 0)
                score->tempo = 60000000.0 / microseconds;
        }
        break;
    case 0x58:
        if (length >= 2)
        {
            score->timeSignature.numerator = d[0];
            // The file holds the denominator as a power of two: 3 means 8. The mask keeps the
            // shift below 32, since a larger shift is undefined.
            score->timeSignature.denominator = static_cast<int32_t>(uint32_t(1) << (d[1] & 31));
        }
        break;
    default: break;
    }
    *cursor = p + length;
    return true;
}

// ---- writing -------------------------------------------------------------------

bool VMidiFile::WriteVariableLength(uint32_t value)
{
    // Five groups of seven bits are the most that 32 bits need.
    uint8_t bytes[5];
    int count = 0;
    // Groups are collected lowest first and written in reverse. The lowest one goes out last and
    // so has no continuation bit: 480 is collected as 60 83 and written as 83 60.
    bytes[count++] = value & 0x7F;
    while (value >>= 7)
        bytes[count++] = static_cast<uint8_t>(0x80 | (value & 0x7F));
    bool ok = true;
    // The write stands before && so that it is still tried after an earlier failure, while the
    // result stays false.
    while (count-- > 0)
        ok = file.Write8Bit(bytes[count]) && ok;
    return ok;
}

void VMidiFile::WriteEndOfTrack(uint32_t delta)
{
    const uint8_t bytes[3] = {0xFF, 0x2F, 0x00};
    WriteVariableLength(delta);
    file.Write(bytes, 3);
}

bool VMidiFile::WriteTempo(unsigned delta, double bpm)
{
    // A tempo of zero or less, or NaN, is written as the slowest one the event can hold.
    double microseconds = bpm > 0 ? 60000000.0 / bpm : 0xFFFFFF;
    // The event has 24 bits: 3 beats per minute would need 20000000 and is held at 16777215, about
    // 3.58. The lower bound avoids a zero, which ReadMetaEvent ignores.
    microseconds = std::clamp(microseconds, 1.0, double(0xFFFFFF));
    const uint32_t value = static_cast<uint32_t>(microseconds);
    const uint8_t bytes[6] = {0xFF, 0x51, 0x03, uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return WriteVariableLength(delta) && file.Write(bytes, 6);
}

bool VMidiFile::WriteTimeSignature(unsigned delta, int numerator, int denominator)
{
    uint8_t power = 0;
    // The denominator is stored as its exponent: 8 gives 3. One that is no power of two is rounded
    // down, so 6 gives 2 and reads back as 4.
    if (denominator >= 2)
        power = static_cast<uint8_t>(std::floor(std::log2(static_cast<double>(denominator))));
    const uint8_t bytes[7] = {0xFF, 0x58, 0x04, uint8_t(numerator), power, 24, 8};
    return WriteVariableLength(delta) && file.Write(bytes, 7);
}

bool VMidiFile::WriteTextMetaEvent(unsigned char type, unsigned delta, const char* text)
{
    // Returns before the delta is written, so an empty text leaves no half event in the track.
    // False here does not mean a failed write.
    if (!text || !*text)
        return false;
    const size_t length = std::strlen(text);
    const uint8_t head[2] = {0xFF, type};
    // The length is capped at what four bytes hold, the most ReadVariableLength accepts, and the
    // same cap applies to the text so that the two agree.
    return WriteVariableLength(delta) && file.Write(head, 2) &&
           WriteVariableLength(static_cast<uint32_t>(std::min<size_t>(length, 0x0FFFFFFF))) &&
           file.Write(text, std::min<size_t>(length, 0x0FFFFFFF));
}

bool VMidiFile::WriteMidiFile(const char* pchFilename, const VScore* aScore, int flags)
{
    if (!pchFilename)
    {
        VLog::TraceDebug("VMidiFile::WriteMidiFile - BAD PARAM - pchFilename is NULL\n");
        return false;
    }
    if (!aScore)
    {
        VLog::TraceDebug("VMidiFile::WriteMidiFile - BAD PARAM - aScore is NULL\n");
        return false;
    }
    if (!file.Open(pchFilename, kAIFileWrite))
    {
        VLog::TraceDebug("VMidiFile::WriteMidiFile - ERROR opening file \"%s\"\n", pchFilename);
        return false;
    }
    // An unfinished or failed write never replaces the old file.
    try
    {
        WriteScore(*aScore, flags);
    }
    catch (VException&)
    {
        // Must run before the exception leaves, as Close is skipped on this path.
        file.Abandon();
        throw;
    }
    catch (...)
    {
        file.Abandon();
        throw VException(4, nullptr, "VMidiFile::WriteMidiFile", -1);
    }
    if (!file.Close())
    {
        VLog::TraceDebug("VMidiFile::WriteMidiFile - ERROR writing file \"%s\"\n", pchFilename);
        return false;
    }
    return true;
}

bool VMidiFile::WriteScore(const VScore& score, int flags)
{
    const bool anyFlag = (flags & 7) != 0;
    const unsigned parts = score.PartCount();
    const uint16_t tracks = static_cast<uint16_t>(parts == 0 ? (anyFlag ? 1 : 0) : std::min(parts, 0xFFFFu));
    file.OpenChunk(kIdMThd);
    file.Write16Bit(1);
    file.Write16Bit(tracks);
    file.Write16Bit(kWriteDivision);
    file.CloseChunk();

    // These events belong at time 0, so they go before the notes of the first track, or into a
    // track of their own when there are no parts.
    auto writeConductor = [&]() {
        if (flags & 1)
            WriteTempo(0, score.tempo);
        if (flags & 2)
            WriteTimeSignature(0, score.timeSignature.numerator, score.timeSignature.denominator);
        if (flags & 4)
            WriteTextMetaEvent(0x02, 0, score.GetCopyrightString().CString());
    };

    if (parts == 0)
    {
        if (anyFlag)
        {
            file.OpenChunk(kIdMTrk);
            writeConductor();
            WriteEndOfTrack();
            file.CloseChunk();
        }
        return true;
    }

    for (unsigned index = 0; index < tracks; ++index)
    {
        VObjectRef<VPart> part = score.PartAtIndexMutable(static_cast<int>(index));
        // Every counted part gets a track chunk, so header and chunks agree.
        file.OpenChunk(kIdMTrk);
        if (index == 0 && anyFlag)
            writeConductor();
        // Only a part's first pattern is written; a part without patterns becomes a track with
        // just its end event.
        const VPattern* source = part && !part->Patterns().IsEmpty() ? part->Patterns().ObjectPtrAtIndex(0) : nullptr;
        if (source)
        {
            // A note with a duration has no single MIDI event, so the split pattern with separate
            // note-on and note-off entries is written in its place.
            VObjectRef<VPattern> split = source->PatternBySplittingDurNotes();
            if (anyFlag)
                WriteTextMetaEvent(0x03, 0, split->GetName().CString());
            // In C++ the remainder of a negative number is negative, hence the second step: -1
            // becomes 15, and 16 becomes 0.
            const uint8_t channel = static_cast<uint8_t>(((part->channel % 16) + 16) % 16);
            int32_t previousTick = 0;
            // No status byte equals -1, so the first event of a track writes its status.
            int lastStatus = -1;
            for (const auto& note : split->Notes())
            {
                if (!note)
                    continue;
                uint8_t status;
                uint8_t first, second;
                switch (note->noteType)
                {
                case VNote::kNoteOn:
                    status = 0x90;
                    first = uint8_t(int64_t(note->key));
                    second = uint8_t(int64_t(note->velocity));
                    break;
                case VNote::kNoteOff:
                    status = 0x80;
                    first = uint8_t(int64_t(note->key));
                    second = uint8_t(int64_t(note->velocity));
                    break;
                case VNote::kUpdateNote:
                    status = 0xB0;
                    first = uint8_t(note->GetController());
                    second = uint8_t(int64_t(note->GetValue()));
                    break;
                // Other kinds are skipped before previousTick changes, so the next delta still
                // counts from the last event written.
                default: continue;
                }
                status = static_cast<uint8_t>(status + channel);
                // Events are in time order; a delta is never negative.
                const int32_t tick = std::max(previousTick, TicksAtWriteDivision(note->timeTag));
                // The delta is the difference of two rounded absolute ticks, so rounding errors do
                // not add up along the track.
                WriteVariableLength(static_cast<uint32_t>(int64_t(tick) - previousTick));
                // Running status: a repeated status byte is left out, so two note-ons on one
                // channel take 90 3C 64 and then, after the delta, just 3E 64. ReadTrack restores
                // it.
                if (status != lastStatus)
                    file.Write8Bit(status);
                lastStatus = status;
                file.Write8Bit(first);
                file.Write8Bit(second);
                previousTick = tick;
            }
            // The end time comes from the unsplit pattern and cannot fall before the last event:
            // with that event at tick 480, an end at beat 4 gives 1920 and a delta of 1440, while
            // an end at beat 0.5 gives 0.
            const int32_t last = std::max(previousTick, TicksAtWriteDivision(source->GetEndTime()));
            WriteEndOfTrack(static_cast<uint32_t>(int64_t(last) - previousTick));
        }
        else
            WriteEndOfTrack();
        file.CloseChunk();
    }
    return true;
}

} // namespace VMusic
