#pragma once
// Standard MIDI files (formats 0, 1 and 2 read; format 1 written at 480 ticks
// per quarter note) and the MIDI text helpers.

#include "SString.h"
#include "VAIFile.h"
#include "VScore.h"

#include <cstddef>
#include <cstdint>

namespace VMusic {

enum eMIDIKeyNamingMode : int
{
    kMIDIKeyNamingOctaveFromZero = 0,
    kMIDIKeyNamingMiddleCIsC3 = 1,
    kMIDIKeyNamingMiddleCIsC4 = 2,
};

class VMIDI
{
public:
    static int ms_keyNamingMode;
};

class VMIDIConvert
{
public:
    static float MIDIKeyToFrequency(int key);
    static void SetKeyNamingMode(eMIDIKeyNamingMode mode);
    // At most 5 bytes with the terminating zero ("C#-2").
    static void IntToKeyName(int key, char* buffer, int size);
    static VFoundation::SString ConvertMIDIMsgBytesToString(const unsigned char* bytes, int length);
};

class VMidiFile : public VObject
{
public:
    V_DECLARE_CLASS(VMidiFile)

    explicit VMidiFile(VClass* cls = nullptr);

    VObjectRef<VScore> ReadMidiFile(const char* path);
    double GetDivision() const { return division; }
    // flags: 1 tempo, 2 time signature, 4 copyright; any of them also names tracks.
    bool WriteMidiFile(const char* pchFilename, const VScore* aScore, int flags);
    static const char* MIDIFileExtension() { return "mid"; }

    uint16_t GetFormat() const { return format; }
    uint16_t GetTrackCount() const { return trackCount; }

    // Parses one track's event bytes into a new part of the score.
    void ReadTrack(VScore* score, const uint8_t* data, size_t length, int trackIndex);
    // Handles the meta event after its 0xFF byte; false when it runs past end.
    bool ReadMetaEvent(const unsigned char** cursor, const unsigned char* end, VScore* score, VPart* part,
                       VPattern* pattern, double time);
    bool WriteTempo(unsigned delta, double bpm);
    bool WriteTimeSignature(unsigned delta, int numerator, int denominator);
    bool WriteTextMetaEvent(unsigned char type, unsigned delta, const char* text);

private:
    VObjectRef<VObject> ReadScore(const char* path);
    bool WriteScore(const VScore& score, int flags);
    bool WriteVariableLength(uint32_t value);
    // After `delta` ticks: a pattern's end time can lie past its last event.
    void WriteEndOfTrack(uint32_t delta = 0);

    VFoundation::VAIFile file;
    bool channelKnown = false;
    double division = 96;
    uint16_t format = 0;
    uint16_t trackCount = 0;
    uint16_t rawDivision = 0;
    int32_t noteCounter = 0;
};

} // namespace VMusic
