#pragma once
// Plays every engine's current pattern in time with the host: per sub-block
// the song position becomes a window in pattern steps, and each step inside it
// starts its notes at its own sample offset through the voice manager. Owns no
// pattern data; all playback state lives in the engine states.

#include "VRandom.h"

#include <cstdint>
#include <limits>

class IStepSequencerDelegate;
class Engine;
class Modulator;
class Pad;
class EngineState;
class Step;
class StepPattern;
class SwingTemplate;
class Track;
class TimeInfo;

class StepSequencer
{
public:
    static constexpr int kNumberOfEngines = 8;
    static constexpr int kNumberOfTracks = 64;
    static constexpr int kNumberOfSlots = 16;
    // Places kept per engine: the longest pattern the system makes.
    static constexpr int64_t kMaxPlaces = 1024;

    explicit StepSequencer(IStepSequencerDelegate* delegate = nullptr);
    virtual ~StepSequencer();
    StepSequencer(const StepSequencer&) = delete;
    StepSequencer& operator=(const StepSequencer&) = delete;

    // Main thread, before the audio thread runs.
    void SetDelegate(IStepSequencerDelegate* delegate) noexcept { m_delegate = delegate; }
    IStepSequencerDelegate* GetDelegate() const noexcept { return m_delegate; }

    // One sub-block: its first sample in the host block and its length; the
    // integer bounds are the same sub-block. Nothing happens unless the
    // transport runs or the pre-roll counts. Audio thread.
    void Process(double start, double length, int startSample, int endSample) noexcept;
    // True only when the next `frames` samples from the sub-block position
    // start no note of any engine's pattern: no on step's time (swing and
    // shift included) falls in them, nothing records, erases, resyncs or
    // loops a short track. False whenever unsure. Reads the engines' views
    // and extents anew as Process would. Audio thread.
    bool NothingDueWithin(unsigned frames) noexcept;
    // Around the sub-blocks of a steady block, where nothing but the
    // sequencer writes the engines' states: an engine with nothing due then
    // only moves its last play position, until its sixteenth or its centre
    // step moves or a step could fall due. Audio thread.
    void BeginSteadyBlock() noexcept;
    void EndSteadyBlock() noexcept;

    // Starts the notes of one step (step index, or -1 for none) or of one live
    // note on the pad and its linked pads; the offset counts from the
    // sub-block's first sample, shift is the note's distance from the grid in
    // steps. Audio thread.
    void StartVoice(int step, unsigned pad, unsigned engine, double samplesPerStep, double offset, unsigned velocity,
                    double pitch, bool live, double shift) noexcept;

    // Whether the pad's track in that pattern may sound. Audio thread.
    bool GetTrackPlaybackStatusFromMuteSolo(unsigned engine, int pattern, unsigned pad) const noexcept;

private:
    // Whether a track of the pattern is soloed, once known within a call.
    enum : int
    {
        kSoloUnknown = -1,
        kSoloNowhere = 0,
        kSoloSomewhere = 1,
    };

    void StartNotes(int step, unsigned pad, unsigned engine, double samplesPerStep, double offset, unsigned velocity,
                    double pitch, bool live, double shift, int solo) noexcept;
    // StartNotes' work once the note's step, its track and its pad are known.
    void PlayNotes(const Step& note, const Track* track, const Pad* owner, int32_t patternIndex, int step,
                   unsigned pad, unsigned engine, double samplesPerStep, double offset, unsigned velocity,
                   double pitch, bool live, double shift, int solo) noexcept;
    // What Process reads once for all engines: the transport, its tempo and
    // rate (as bits), whether both are above zero (no engine runs
    // otherwise), the sub-block's length, the engine the editor shows, the
    // pre-roll and the count of edits to what the engines' views keep.
    struct Call
    {
        const TimeInfo* time;
        double length;
        uint64_t tempo;
        uint32_t rate;
        uint32_t engines;
        int currentEngine;
        bool timed;
        bool preroll;
    };
    // Audio thread, as the two below.
    void ProcessEngine(unsigned engine, const Call& call) noexcept;
    static constexpr int32_t kNoPatternIndex = INT32_MIN;
    // What ProcessEngine reads of an engine, kept while the engine in the
    // slot and the count of engine edits stay, so a sub-block reads this
    // line and the engine's state, not three lines of the engine: its shown
    // state, its tempo multiplier (the engine's own division), the swing
    // depth and pad mode the walk reads, and the pattern at the state's
    // index, read again when the index moves.
    struct EngineView
    {
        Engine* owner = nullptr;
        EngineState* state = nullptr;
        const StepPattern* pattern = nullptr;
        double multiplier = 1.0;
        uint32_t revision = 0;
        int32_t patternIndex = kNoPatternIndex;
        float depth = 0.0f;
        int padMode = 0;
        bool known = false;
        // Every pad of this state held -1 in every graph when the graph
        // count stood here, so a wrap while it stays clears nothing.
        bool cleared = false;
        uint32_t clearedAt = 0;
    };
    // Reads the view anew when the engine in the slot or the count moved.
    // Audio thread.
    static void See(EngineView& view, Engine* owner, uint32_t revision) noexcept;
    // The view of the engine in the slot, read anew as See says, with its
    // current pattern looked up again when the engine switched patterns.
    // Audio thread.
    static EngineView& Refresh(EngineView& view, Engine* owner, uint32_t revision) noexcept;

    // The engine's objects as ProcessEngine found them, all present;
    // current: the editor shows this engine.
    void ReadAndPlayStep(unsigned engine, bool current, EngineView& view, const TimeInfo* time, double a16, double w,
                         double t1) noexcept;

    // What the step walk needs of each track, read once per call.
    struct Row
    {
        Step* steps;
        int64_t allocated;
        int64_t length;
    };
    // The range of Shift values of the steps on at one place of the pattern,
    // the grid's 0.5 among them, and the tracks with a step on there; empty
    // while no step is on there.
    struct Place
    {
        float lowest = std::numeric_limits<float>::infinity();
        float highest = -std::numeric_limits<float>::infinity();
        uint64_t on = 0;
    };
    static constexpr int64_t kNoCandidate = INT64_MIN;
    // The pattern an engine last played, its settings, its tracks, what the
    // walk reads of each, and the range of Shift offsets over all their
    // allocated steps and at each place, so a window no shifted step can
    // reach skips the walk over the tracks. Kept while the pattern holds the
    // same tracks and settings, no track changed its layout, no Shift off the
    // grid was written and no step came on; the range always holds 0, the
    // grid. What a sub-block where nothing moved reads sits on the first line.
    struct alignas(64) ShiftExtent
    {
        // The pattern all this was read from, at these counts.
        const StepPattern* pattern = nullptr;
        uint32_t slots = 0;
        uint32_t settings = 0;
        uint32_t layout = 0;
        uint32_t revision = 0;
        uint32_t on = 0;
        bool known = false;
        // Some track is shorter than the pattern, and may start its own loop.
        bool anyShort = false;
        // The places' ranges hold (no short track, a step count within them).
        bool placed = false;
        // The pattern's step count (at least 1) and steps per sixteenth.
        uint32_t steps = 16;
        // The first candidate's place in the pattern, for that candidate at
        // this step count (no candidate matches before the first call).
        uint32_t firstPlace = 0;
        int64_t firstCandidate = kNoCandidate;
        double resolution = 1.0;
        // The tracks the walk has something to do on unless it records: one
        // with a step on (to play or erase) or a short one (its own loop).
        uint64_t walked = 0;
        // Past the first line: only the walk reads on, and the shown steps
        // of the short tracks (those shorter than the pattern).
        double lowest = 0.0;
        double highest = 0.0;
        uint64_t shortTracks = 0;
        Track* tracks[kNumberOfTracks] = {};
        Row rows[kNumberOfTracks] = {};
        Place places[kMaxPlaces];
    };
    // Reads what the extent keeps of the pattern (or of none) anew, and the
    // tracks' rows and ranges when a track or a count they came from moved.
    // Audio thread.
    void Refresh(ShiftExtent& extent, const StepPattern* pattern) noexcept;

    // A sixteenth in samples and a sub-block in sixteenths, divided once for
    // the rate, tempo, multiplier and length they came from (compared bit
    // for bit, so a kept value is the one a fresh division gives).
    struct StepTime
    {
        uint64_t rate = ~uint64_t{0};
        uint64_t tempo = ~uint64_t{0};
        uint64_t multiplier = ~uint64_t{0};
        uint64_t length = ~uint64_t{0};
        double samplesPerSixteenth = 0.0;
        double window = 0.0;
    };

    struct Slot
    {
        int slot;
        Modulator* modulator;
    };

    // What the sequencer keeps of each engine: the view and the front of
    // the extent on two neighbouring lines, all a sub-block where nothing is
    // due reads of its own.
    struct alignas(128) Kept
    {
        alignas(64) EngineView view;
        ShiftExtent extent;
    };

    // What an engine's full call in a steady block left that its next
    // sub-block must give again to do nothing but move the last play
    // position: its sixteenth and (powered) centre step, from the same sums,
    // a window that starts at or past the end of that call's (from) and ends
    // before the earliest time a step could fall due (due; both in pattern
    // steps, infinite while nothing is walked). No state: the next sub-block
    // takes the full path.
    struct Coasting
    {
        EngineState* state = nullptr;
        double multiplier = 1.0;
        double window = 0.0;
        double offset = 0.0;
        double resolution = 1.0;
        double last = 0.0;
        int64_t sixteenth = 0;
        int64_t centre = 0;
        bool powered = false;
        double from = -std::numeric_limits<double>::infinity();
        double due = std::numeric_limits<double>::infinity();
    };
    // What every coasting engine holds under: the call's values and the
    // counts of edits to what an engine may have to play.
    struct CoastKey
    {
        uint64_t tempo = 0;
        uint64_t length = 0;
        uint32_t rate = 0;
        uint32_t engines = 0;
        uint32_t slots = 0;
        uint32_t settings = 0;
        uint32_t layout = 0;
        uint32_t on = 0;
        uint32_t shifts = 0;
        int currentEngine = -1;
        bool preroll = false;
        bool recording = false;
        bool operator==(const CoastKey&) const = default;
    };
    // Whether the engine's sub-block at that song position only moves its
    // last play position; if so it moves it. Audio thread.
    static bool Coast(Coasting& coasting, double position) noexcept;
    // The earliest time, in pattern steps, at or past `from` at which a step
    // on in the extent's places could fall due: its own time or its grid's
    // (a Shift written back to the grid moves no count); candidates past
    // `until` only bound it. Audio thread.
    static double NextDue(const EngineView& view, const ShiftExtent& extent, double from, double until) noexcept;
    // The candidate places of the steps that could lie between two times in
    // pattern steps: a step lies within a swing (at most the depth) and a
    // shift (one step) of its place, so candidates run `reach` either side.
    struct Candidates
    {
        const SwingTemplate* swing = nullptr;
        unsigned swingSteps = 1;
        double depth = 0.0;
        int64_t reach = 0;
        int64_t steps = 0;
        int64_t first = 0;
        int64_t end = 0;
        // Place l's time on the grid as candidate c, by the walk's sums.
        // Audio thread.
        double Grid(int64_t c, int64_t l) const noexcept;
    };
    // The candidates for the times from `from` to `until`. Audio thread.
    static Candidates CandidatesBetween(const EngineView& view, const ShiftExtent& extent, double from,
                                        double until) noexcept;

    IStepSequencerDelegate* m_delegate = nullptr;
    StepTime m_stepTime;
    bool m_steady = false;
    CoastKey m_coastKey;
    Coasting m_coasting[kNumberOfEngines];
    // Within Process (from its first note on): the global modulator slots
    // in use, in order.
    bool m_inProcess = false;
    bool m_slotsKnown = false;
    int m_slotCount = 0;
    Slot m_slots[kNumberOfSlots] = {};
    VFoundation::Randomiser m_randomiser;
    // Last: each engine's places make it long.
    Kept m_kept[kNumberOfEngines];
};
