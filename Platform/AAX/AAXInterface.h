#pragma once
// Our own model of the interface an AAX host offers a plug-in: the result
// codes, identifiers and codes the adaptor answers with, the records the host
// hands the render callback (MIDI and transport nodes, the algorithm
// context) and the size records of the view. Written from what the adaptor
// needs and nothing more; no compatibility with any other definition of
// this interface is claimed.

#include <cstddef>
#include <cstdint>

namespace AAXPort {

using Result = int32_t;

enum : Result
{
    kSuccess = 0,
    kInvalidParameterID = -20001,
    kNullObject = -20004,
    kInvalidChunkIndex = -20006,
    kInvalidChunkID = -20007,
    kIncorrectChunkSize = -20008,
    kNotInitialized = -20011,
};

// Four characters as a big-endian code, the first in the most significant byte.
constexpr uint32_t FourCharCode(const char (&text)[5])
{
    return (static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3]));
}

// Stem formats: the channel count in the low half.
enum StemFormat : uint32_t
{
    kStemFormatMono = 1,
    kStemFormatStereo = 0x10002,
};

constexpr int StemChannels(uint32_t stemFormat) { return static_cast<int>(stemFormat & 0xffff); }

constexpr uint32_t kCategoryNone = 0;
constexpr uint32_t kCategorySoftwareGenerator = 0x800;

// The property ids the adaptor sets by name; the rest it sets by number.
enum PropertyID : int32_t
{
    kPropertyManufacturerID = 11,
    kPropertyProductID = 12,
    kPropertyNativePlugInID = 13,
    kPropertyInputStemFormat = 51,
    kPropertyOutputStemFormat = 52,
};

// Factory slots of an effect descriptor.
enum ProcPtrID : int32_t
{
    kProcPtrEffectParameters = 0,
    kProcPtrEffectGUI = 1,
};

enum MIDINodeType : int32_t
{
    kMIDINodeLocalInput = 0,
    kMIDINodeTransport = 3,
};

// The id of the chunk that holds every parameter's value.
constexpr uint32_t kControlsChunkID = FourCharCode("elck");

// View containers of type 1 carry the host's X11 window id as their native
// view (the window id itself, as a pointer-sized value).
enum ViewContainerType : int32_t
{
    kViewContainerTypeNull = 0,
    kViewContainerTypeX11Window = 1,
};

// One MIDI message of a render call: its time in frames from the start of
// the buffer, its byte count and up to four bytes.
struct MIDIPacket
{
    uint32_t timestamp;
    uint32_t length;
    unsigned char data[4];
    bool isImmediate;
};

// The packets of one render call, in time order.
struct MIDIStream
{
    uint32_t bufferSize;
    const MIDIPacket* buffer;
};

struct MIDINode
{
    MIDIStream* stream;
};

// Ticks run at 960,000 per quarter note.
constexpr double kTicksPerQuarterNote = 960000.0;

struct Transport
{
    double tempo;
    int32_t meterNumerator;
    int32_t meterDenominator;
    bool playing;
    bool loopEnabled;
    int64_t loopStartTick;
    int64_t loopEndTick;
    int64_t tickPosition;
    int64_t nativeSampleLocation;
};

// Null transport: the host has none for this call.
struct TransportNode
{
    const Transport* transport;
};

// The record the host hands the render callback, one pointer per field in
// field order. Field 5 is the MIDI node for a plug-in that takes events and
// four bytes of private data otherwise; field 7 points at eight bytes of
// private data the instance fills (see EffectParameters::ResetFieldData).
struct AlgorithmContext
{
    float** inputs;         // 0
    float** outputs;        // 1, the auxiliary output stems' channels after the main ones
    int32_t* bufferLength;  // 2
    float* sampleRate;      // 3
    int64_t* clock;         // 4
    void* midiNode;         // 5
    TransportNode* transportNode; // 6
    void* privateData;      // 7
};

constexpr int kAlgorithmFieldCount = 8;
static_assert(sizeof(AlgorithmContext) == kAlgorithmFieldCount * sizeof(void*));
static_assert(offsetof(AlgorithmContext, midiNode) == 5 * sizeof(void*));
static_assert(offsetof(AlgorithmContext, privateData) == 7 * sizeof(void*));

// Audio thread: every context of one render call, first to last.
using ProcessProc = void (*)(AlgorithmContext* const* first, AlgorithmContext* const* last);

struct ViewSize
{
    float horz;
    float vert;
};

struct Rect
{
    float top;
    float left;
    float width;
    float height;
};

} // namespace AAXPort
