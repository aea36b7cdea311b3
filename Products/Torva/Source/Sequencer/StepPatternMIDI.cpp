// StepPattern to and from standard MIDI files: writing plays the pattern
// through once on paper; reading quantises the busiest part to sixteenths,
// keeping each note's offset as its Shift.
#include "StepPattern.h"

#include "Binding.h"
#include "BindingMap.h"
#include "Engine.h"
#include "FileDialog.h"
#include "MIDIMap.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Layer.h"
#include "Pad.h"
#include "SwingTemplate.h"
#include "VMidiFile.h"
#include "VPath.h"
#include "VRandom.h"
#include "VScore.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <numeric>

using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VMusic::VNote;
using VMusic::VPattern;

namespace {

constexpr double kNoteGap = 1.0 / 480.0;     // quarter notes: one tick of the file
constexpr double kControllerLead = 0.001;   // quarter notes before the note
constexpr unsigned kNoteLikeKinds = VNote::kDurNote | VNote::kNoteOn | VNote::kNoteOff;
constexpr int kReadSteps = static_cast<int>(StepPattern::kMaxNumberOfSteps);
constexpr int kLastTiedStep = kReadSteps - 2;  // ties never run past 1022
// Negative because 0 is a usable controller number; ResolveControllers keeps results of 0 and up.
constexpr int kNoController = -1;

// An earlier note of the key ends before a new one starts: it loses a tick
// at a time, never all of its length.
void EndBefore(VNote& note, double start)
{
    while (start <= note.timeTag + note.duration && note.duration - kNoteGap > 0.0) note.duration -= kNoteGap;
}

// The notes of one key in the order they were added, each with the latest
// end of it and every note before it, so that the overlap scan stops early.
struct KeyedNotes
{
    // Plain pointers: the event pattern owns the notes and must outlive this list.
    std::vector<std::pair<VNote*, double>> notes;

    void Shorten(double start)
    {
        for (size_t i = notes.size(); i-- > 0;)
        {
            // The stored end covers this note and those before it. Shortening leaves it unchanged,
            // so it may be too late but never too early: a stale value costs an extra look, not a
            // missed overlap.
            if (notes[i].second < start) break; // this one and all before end earlier
            EndBefore(*notes[i].first, start);
        }
    }
    void Add(VNote* note)
    {
        const double end = note->timeTag + note->duration;
        // Ends of 2.0 and then 1.0 are stored as 2.0 and 2.0, so a start at 1.5 still gets past
        // the second note to the longer first one.
        notes.emplace_back(note, notes.empty() ? end : std::max(end, notes.back().second));
    }
};

VObjectRef<VNote> MakeNote(int key, float velocity, double start, double length)
{
    VObjectRef<VNote> note = MakeRef<VNote>();
    // Velocity 0 to 1 becomes a whole number from 0 to 127; 0.5 gives 63.5, which rounds to 64.
    note->InitDurNote(start, key, length, static_cast<float>(std::round(std::clamp(velocity, 0.0f, 1.0f) * 127.0f)),
                      0);
    return note;
}

// Looks a graph's controller up once per track, making a new binding where one
// may be made. A new binding reaches the map through the audio side, so the
// controllers promised during this export are kept in taken.
int ControllerFor(int item, int engine, int slot, int trackIndex, const Track& track, bool& warned,
                  BindingMap& bindings, bool autoAssign, std::bitset<128>& taken)
{
    unsigned channel = 0, controller = 0;
    // An existing binding is used even when the track has no data for the graph and automatic
    // assignment is off.
    if (bindings.GetGraphBinding(engine, slot, trackIndex, item, channel, controller))
        return static_cast<int>(controller);
    if (!autoAssign || !track.HasGraphData(static_cast<Step::StepGraphItems>(item))) return kNoController;
    const unsigned free = bindings.GetFreeCCIndex(static_cast<unsigned>(engine), taken);
    if (free == BindingMap::kNoFreeController)
    {
        // The flag belongs to the caller and is shared by all tracks, so one export shows the
        // alert at most once.
        if (!warned)
        {
            warned = true;
            VCtrl::FileDialog::AlertBox(StepPattern::kNoFreeControllerAlert);
        }
        return kNoController;
    }
    // Marked at once, so the next graph or track cannot be given the same number.
    taken.set(free);
    // The engine index serves as the binding's channel too, matching the channel SaveToMIDIFile
    // gives the part.
    StepPattern::AddNewBindingOnExport(engine, static_cast<int>(free), static_cast<Step::StepGraphItems>(item),
                                       engine, slot, trackIndex, bindings);
    return static_cast<int>(free);
}

// The graphs of a track that travel, with their controllers, in item order.
using ControllerList = std::vector<std::pair<int, int>>;

ControllerList ResolveControllers(int engine, int slot, int trackIndex, const Track& track, bool& warned,
                                  BindingMap* bindings, bool autoAssign, std::bitset<128>& taken)
{
    ControllerList list;
    // Without a binding map no graph is written; the notes still are.
    if (!bindings) return list;
    for (int item = 0; item < Step::kNumberOfGraphItems; ++item)
        if (StepPattern::IsExportedGraphItem(item))
            if (const int cc =
                    ControllerFor(item, engine, slot, trackIndex, track, warned, *bindings, autoAssign, taken);
                cc >= 0)
                list.emplace_back(item, cc);
    return list;
}

void WriteGraphs(VPattern& events, const ControllerList& controllers, const Step& step, double time)
{
    for (const auto& [item, controller] : controllers)
        StepPattern::AddCCToPattern(events, controller, step.GetGraphStatus(static_cast<Step::StepGraphItems>(item)),
                                    time);
}

double RoundHalfAway(double x)
{
    return std::round(x);
}

} // namespace

// ---- Writing

bool StepPattern::IsExportedGraphItem(int item) noexcept
{
    // The first four are expressed by the notes themselves: velocity, number of notes, start and
    // length. Probability passes this test, so it is sent as a controller as well as deciding
    // whether a step plays.
    return item >= 0 && item < Step::kNumberOfGraphItems && item != Step::Volume && item != Step::Repeats &&
           item != Step::Shift && item != Step::Duration && item != Step::Link;
}

// Finds after how many steps all the track lengths come round together, by taking their least
// common multiple with the pattern's length.
uint64_t StepPattern::ComputeExportLength(unsigned numberOfSteps, const std::vector<unsigned>& shorterLengths,
                                          bool& capped) noexcept
{
    capped = false;
    // Tracks as long as the pattern or longer add nothing, so one pass is enough.
    if (shorterLengths.empty()) return numberOfSteps;
    uint64_t lcm = 1;
    auto take = [&](uint64_t value) {
        // A zero length is ignored, since it would make the division by reduced fail.
        if (value == 0 || capped) return;
        // With 16 steps and a 12-step track, gcd is 4, reduced is 3 and the export runs 48 steps.
        const uint64_t reduced = value / std::gcd(lcm, value);
        // Tested by division before multiplying, so the product is never formed when it is too
        // large.
        if (lcm > kMaxExportSteps / reduced)
            capped = true; // the product would pass the cap (and can overflow)
        else
            lcm *= reduced;
    };
    take(numberOfSteps);
    for (unsigned length : shorterLengths) take(length);
    // Falls back to one pass of the pattern; the shorter tracks are then cut off wherever they
    // happen to be.
    return capped ? numberOfSteps : lcm;
}

// Looks through all the notes of the pattern for each call, so it suits single additions;
// SaveToMIDIFile uses KeyedNotes to shorten overlaps without the full scan.
void StepPattern::AddNoteToPattern(VPattern& events, int key, float velocity, double start, double length)
{
    auto& notes = events.Notes();
    for (uint64_t i = notes.Count(); i-- > 0;)
    {
        VNote* note = notes.ObjectPtrAtIndex(i);
        if (note && note->noteType == VNote::kDurNote && static_cast<int>(note->key) == key) EndBefore(*note, start);
    }
    events.AddNote(MakeNote(key, velocity, start, length), false);
}

void StepPattern::AddCCToPattern(VPattern& events, int controller, float value, double time)
{
    // Clamped first, so a value outside 0 to 1 cannot leave the range 0 to 127.
    const double scaled = RoundHalfAway(std::clamp(static_cast<double>(value), 0.0, 1.0) * 127.0);
    events.AddNote(VNote::CreateUpdateNote(time, static_cast<unsigned>(controller), scaled), false);
}

void StepPattern::AddStepGraphsToPattern(VPattern& events, int engine, int slot, int track, const Step& step,
                                         const Track& owner, double time, bool& warned, BindingMap* bindings,
                                         bool autoAssign)
{
    // Starts empty on each call, so controllers promised here are remembered for this step's
    // graphs alone; the export keeps one set for all its tracks.
    std::bitset<128> taken;
    WriteGraphs(events, ResolveControllers(engine, slot, track, owner, warned, bindings, autoAssign, taken), step,
                time);
}

void StepPattern::AddNewBindingOnExport(int channel, int controller, Step::StepGraphItems item, int engine, int slot,
                                        int track, BindingMap& bindings)
{
    VObjectRef<Binding> binding = Binding::NewTyped();
    char name[64];
    // Indices count from 0, the displayed path from 1.
    std::snprintf(name, sizeof name, "Engine %d | Pattern %d | Track %d", engine + 1, slot + 1, track + 1);
    binding->SetPath(name);
    binding->SetName(Step::ToString(item).c_str());
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VMessaging::Message* message = binding->GetMessagePrototype();
    message->SetMessageType(MessageType::e_setInstoMIDIGraphValue);
    // The last index is the track and value 1 is the graph item. ConvertMIDIFileToMIDILoadInfo
    // reads exactly these two places back, so a change here must be made there as well.
    message->SetMessageIndicies({engine, track, -1, slot, track});
    message->SetMessageValue(1, VFoundation::VValue(static_cast<int>(item)));
    bindings.PostMIDICCBinding(static_cast<unsigned>(channel), static_cast<unsigned>(controller), binding);
}

// Plays the pattern into a list of events track by track, sorts them by time and hands them to the
// writer, whose result it returns. Engine, swing, midiMap and bindings may each be null. A
// probability below 1 is drawn anew, so two exports can differ.
bool StepPattern::SaveToMIDIFile(const VFoundation::VString& path, const StepPattern& pattern, const Engine* engine,
                                 double tempo, int numerator, int denominator, double tempoMultiplier,
                                 const SwingTemplate* swing, double swingDepth, const MIDIMap* midiMap,
                                 BindingMap* bindings)
{
    VObjectRef<VMusic::VScore> score = MakeRef<VMusic::VScore>();
    score->tempo = tempo;
    score->timeSignature = VMusic::VTimeSignature(numerator, denominator);
    VObjectRef<VMusic::VPart> part = MakeRef<VMusic::VPart>();
    const int engineIndex = engine ? static_cast<int>(engine->GetIndex()) : 0;
    part->channel = static_cast<int16_t>(engineIndex);
    VObjectRef<VPattern> events = MakeRef<VPattern>();
    // Events arrive track by track and thus out of time order; they are put in order once at the
    // end instead.
    events->SetSortMode(false);
    events->SetName(pattern.GetNameOfPattern().CString());

    const unsigned n = pattern.GetNumberOfSteps();
    std::vector<unsigned> shorter;
    bool anySolo = false;
    for (unsigned t = 0; t < kMaxTracks; ++t)
        if (const Track* track = pattern.GetTrackPtr(t))
        {
            if (track->GetTrackLength() < n) shorter.push_back(track->GetTrackLength());
            // Must be known before the first track is written, since a solo on a late track
            // silences the earlier ones.
            anySolo = anySolo || track->IsSoloed();
        }
    bool capped = false;
    const uint64_t exportSteps = ComputeExportLength(n, shorter, capped);
    if (capped)
        std::fprintf(stderr,
                     "StepPattern::SaveToMIDIFile, Warning - the track lengths repeat together only after more than "
                     "%llu steps; writing the pattern's %u steps\n",
                     static_cast<unsigned long long>(kMaxExportSteps), n);

    // Quarter notes per step: 0.25, a sixteenth, at resolution 1 and 0.125 at resolution 2.
    const double stepLength = 0.25 / pattern.GetPatternResolutionFloatingPoint();
    // A multiplier of zero or less counts as 1, which also avoids dividing by zero.
    const double timeScale = stepLength / (tempoMultiplier > 0.0 ? tempoMultiplier : 1.0);
    const bool autoAssign = Options::ReadBoolean(SString(OptionKeys::kOptionKeyPatternAutoAssignMIDICC), true);
    const int slot = static_cast<int>(pattern.GetIndex());
    VFoundation::VRandMT random;
    bool warned = false;
    // One set for the whole export, because a binding just posted may not show in the map when the
    // next track asks.
    std::bitset<128> taken;

    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        const Track* track = pattern.GetTrackPtr(t);
        if (!track || track->IsMuted() || (anySolo && !track->IsSoloed())) continue;
        // A track may loop before its allocation ends, but must not be read past it; the modulo
        // below also needs a length above 0.
        const uint64_t length = std::min(track->GetTrackLength(), track->GetNumberOfAllocatedSteps());
        if (length == 0) continue;
        const Pad* pad = engine ? engine->GetPadPtr(t) : nullptr;
        // Without an engine or a pad the track counts as one-shot, so its tied steps are written
        // as separate notes.
        const bool oneShot = pad ? pad->IsOneShotPad() : true;
        const int key = static_cast<int>(midiMap ? midiMap->GetMIDINoteForPadAndEngine(engineIndex, t)
                                                 : MIDIMap::kFirstPadNote + t);
        // Looked up when the track's first step is written (bindings only grow
        // by the ones made here, so once is enough).
        ControllerList controllers;
        // One list per track is enough, as all of a track's notes have the same key.
        KeyedNotes written;
        const Step* firstStep = nullptr;
        double lastStart = 0.0;

        for (uint64_t b = 0; b < exportSteps; ++b)
        {
            // The track wraps at its own length while b runs on, which is how shorter tracks drift
            // against the others.
            const Step& step = *track->GetStep(static_cast<int>(b % length));
            if (!step.IsStepOn()) continue;
            const float probability = step.GetGraphStatus(Step::Probability);
            // A step that is certain to play draws no random number.
            if (std::fabs(probability - 1.0f) > 1e-6f)
            {
                const double r = random() / 4294967296.0;
                // At probability 0.5 the step plays while r is at most 0.505; the limit runs from
                // 0.01 at 0 to 1 at full probability.
                if (r > 0.99 * probability + 0.01) continue;
            }
            double w = 0.0;
            // The swing table repeats over the export's step count, not over the track's own loop.
            if (swing && swing->GetNumberOfSteps() > 0)
                w = swing->GetStepValue(static_cast<unsigned>(b % swing->GetNumberOfSteps()));
            if (!firstStep)
            {
                // Also remembered for the closing controller values, and it marks that the lookup
                // is done. A track that never plays therefore makes no bindings.
                firstStep = &step;
                controllers = ResolveControllers(engineIndex, slot, static_cast<int>(t), *track, warned, bindings,
                                                 autoAssign, taken);
            }
            // Shift 0.5 is on time, 0 a full step early, 1 a full step late.
            const double shift = 2.0 * step.GetGraphStatus(Step::Shift) - 1.0;
            // Step 4 with shift 0.75 and no swing starts at 4.5 steps, or 1.125 quarter notes at a
            // timeScale of 0.25. An early first step is held at 0, as a file has no time before
            // its start.
            const double start = std::max(0.0, (static_cast<double>(b) + w * swingDepth + shift) * timeScale);
            lastStart = start;
            double duration = step.GetGraphStatus(Step::Duration) * stepLength;
            if (!oneShot)
                while (b + 1 < exportSteps)
                {
                    // Taken modulo the track length, so a note may be tied across the track's loop
                    // point, though not past the end of the export.
                    const Step& next = *track->GetStep(static_cast<int>((b + 1) % length));
                    if (!next.IsStepOn() || !next.IsTiedToPrevious()) break;
                    duration += next.GetGraphStatus(Step::Duration) * stepLength;
                    // Consumes the tied step: the outer loop must not write it again as a note of
                    // its own.
                    ++b;
                }
            // Slightly early, so the values are in place when the note sounds.
            WriteGraphs(*events, controllers, step, std::max(0.0, start - kControllerLead));
            const float velocity = step.GetGraphStatus(Step::Volume);
            // Gives 1 at 0, 4 at 0.5 and 8 at 1.
            const int repeats = static_cast<int>(std::floor(7.0 * step.GetGraphStatus(Step::Repeats) + 1.0));
            const int count = repeats < 2 ? 1 : repeats;
            // Repeats share the note's length, ties included, rather than extending it.
            const double each = duration / count;
            for (int k = 0; k < count; ++k)
            {
                const double at = start + k * each;
                // Called before the new note is added, or it would shorten itself. A repeat begins
                // exactly where the one before it ends, so that one loses a tick and the key is
                // released in between.
                written.Shorten(at);
                VObjectRef<VNote> note = MakeNote(key, velocity, at, count == 1 ? duration : each);
                // The pointer is taken before the reference is moved into events, which then keeps
                // the note alive.
                written.Add(note.get());
                events->AddNote(std::move(note), false);
            }
        }

        // Back at the opening values when a loop of the file starts again.
        if (firstStep)
            for (const auto& [item, controller] : controllers)
                AddCCToPattern(*events, controller, firstStep->GetGraphStatus(static_cast<Step::StepGraphItems>(item)),
                               lastStart + stepLength - kNoteGap);
    }

    // In time order, equal times as added: sorted by key, not through the
    // references, since a pattern holds tens of thousands of events.
    const auto& unsorted = events->Notes();
    // The index is the second part of the pair, so plain sorting keeps events of equal time in the
    // order they were added, controllers before their note where the time is held at 0.
    std::vector<std::pair<double, uint32_t>> order;
    order.reserve(static_cast<size_t>(unsorted.Count()));
    for (uint64_t i = 0; i < unsorted.Count(); ++i)
        order.emplace_back(unsorted.ObjectPtrAtIndex(i)->timeTag, static_cast<uint32_t>(i));
    std::sort(order.begin(), order.end());
    VObjectRef<VPattern> sorted = MakeRef<VPattern>();
    sorted->SetSortMode(false);
    sorted->SetName(pattern.GetNameOfPattern().CString());
    // The track ends where the pattern does, so its empty bars come back.
    sorted->SetEndTime(static_cast<double>(exportSteps) * timeScale);
    for (const auto& entry : order) sorted->AddNote(VObjectRef<VNote>(unsorted.ObjectPtrAtIndex(entry.second)), false);
    // Lets go of the first list before the file is written. The reference unsorted refers into it
    // and must not be used from here on.
    events = nullptr;
    part->AddPattern(sorted);
    score->AddPart(part);
    VObjectRef<VMusic::VMidiFile> writer = MakeRef<VMusic::VMidiFile>();
    return writer->WriteMidiFile(path.CString(), score.get(), 7);
}

// ---- Reading

bool StepPattern::CompareLoadInfo(const MIDILoadInfo& a, const MIDILoadInfo& b) noexcept
{
    // Looks at the step alone, so the stable sort keeps the file's order within a step and equal
    // steps come to lie side by side, as SortMIDILoadInfo needs.
    return a.step < b.step;
}

// Turns events into records of step, shift and either a note or a graph value. Events that map to
// no track or graph leave no record. highestStep takes in the tied tails of long notes and stays
// -1 when nothing is found.
void StepPattern::ConvertMIDIFileToMIDILoadInfo(const VPattern& events, const MIDIMap* midiMap,
                                                const BindingMap* bindings, std::vector<MIDILoadInfo>& records,
                                                int& highestStep)
{
    highestStep = -1;
    const auto& notes = events.Notes();
    const uint64_t count = notes.Count();
    for (uint64_t i = 0; i < count; ++i)
    {
        const VNote* event = notes.ObjectPtrAtIndex(i);
        // A time that is not finite could not be rounded to a step below.
        if (!event || !std::isfinite(event->timeTag)) continue;
        // Quarter notes to sixteenths, the grid of the loaded pattern.
        const double x = event->timeTag * 4.0;
        double rounded = RoundHalfAway(x);
        // Every step of the longest pattern loads, its last sixteenth too.
        if (rounded > kReadSteps - 1) continue;
        double offset = x - rounded;
        // The last event on a bar line closes the previous bar.
        if (i + 1 == count && std::fmod(rounded, 16.0) == 0.0)
        {
            // The event keeps its true time: at x = 16 it becomes step 15 with offset 1, so shift
            // 1.0, and the pattern need not grow by a bar. A lone note at time 0 becomes step -1
            // in the same way, and SortMIDILoadInfo slides it on to step 0.
            rounded -= 1.0;
            offset += 1.0;
        }
        const int step = static_cast<int>(rounded);
        // The inverse of the shift formula in SaveToMIDIFile: a quarter step late, offset 0.25,
        // becomes 0.625.
        const float shift = static_cast<float>(0.5 + offset / 2.0);

        if (event->noteType == VNote::kDurNote && event->velocity > 0.0f)
        {
            const int key = static_cast<int>(event->key);
            int pad = -1;
            if (midiMap)
            {
                const MIDIMapItem* item = midiMap->GetMidiMapItem(0, static_cast<unsigned>(std::clamp(key, 0, 127)));
                // A key mapped to something other than a pad leaves pad at -1 and is dropped
                // below.
                if (item && item->Type == MIDIMapItem::kPad) pad = item->Pad;
            }
            else
                pad = key - static_cast<int>(MIDIMap::kFirstPadNote);
            // Ensures a valid track index, which ConvertMIDILoadInfoToPattern relies on when it
            // indexes its array.
            if (pad < 0 || pad >= static_cast<int>(kMaxTracks)) continue;
            MIDILoadInfo record;
            record.isNote = true;
            record.pad = pad;
            record.step = step;
            record.velocity = std::clamp(event->velocity / 127.0f, 0.0f, 1.0f);
            record.shift = shift;
            const double length = std::max(0.0, event->duration * 4.0);
            // Capped before the conversion to int, so an enormous length cannot overflow it.
            const double whole = std::floor(std::min(length, static_cast<double>(kReadSteps)));
            record.tail = static_cast<float>(length - std::floor(length));
            // Counts the steps the note covers, the one holding the tail included: length 2.5
            // gives 3 steps with tail 0.5, length 1.5 gives 1 and length 0.5 gives 0.
            record.wholeSteps = static_cast<int>(whole) + (whole > 1.0 ? 1 : 0);
            records.push_back(record);
            // From step 4, length 2.5 reaches step 6. This end counts towards the pattern's
            // length, so a held note is not cut off.
            const int last = std::min(step + std::max(record.wholeSteps - 1, 0), kLastTiedStep);
            highestStep = std::max({highestStep, step, last});
        }
        else if (event->noteType == VNote::kUpdateNote && bindings && event->GetController() <= 128)
        {
            const auto found = bindings->GetCCBindingsWithMessageType(MessageType::e_setInstoMIDIGraphValue, 0,
                                                                      event->GetController());
            // One controller may be bound to several graphs; each binding gets a record of its
            // own.
            for (const auto& binding : found)
            {
                const VMessaging::Message* message = binding->GetMessagePrototype();
                if (!message) continue;
                // The places AddNewBindingOnExport fills in: the track in index 4, the graph item
                // in value 1.
                const int track = message->GetMessageIndex(4);
                const int item = message->GetMessageValue(1).ValueAsInt();
                if (track < 0 || track >= static_cast<int>(kMaxTracks) || item < 0 || item >= Step::kNumberOfGraphItems)
                    continue;
                MIDILoadInfo record;
                record.isNote = false;
                record.pad = track;
                record.step = step;
                record.shift = shift;
                record.graphItem = item;
                record.graphValue = static_cast<float>(std::clamp(event->GetValue() / 127.0, 0.0, 1.0));
                records.push_back(record);
            }
            if (!found.empty()) highestStep = std::max(highestStep, step);
        }
    }
}

// Gives each note a step of its own and takes along the controllers sent with it. Marks the
// records it places as used, so they must come in with the flag clear.
std::vector<StepPattern::MIDILoadInfo> StepPattern::SortMIDILoadInfo(std::vector<MIDILoadInfo>& records)
{
    // records are sorted by step. Every note first takes its own step (the
    // one nearest its grid point when several round to it); only then do the
    // others slide to a free neighbour on the side they lean to (early back,
    // late on). Letting a slot take its right neighbour's on-time note first
    // moved whole runs of notes one step.
    std::vector<int> slotOf(records.size(), -1);
    std::vector<bool> taken(kReadSteps, false);
    // Visits one run of equal steps at a time, so a run split by unsorted input would claim its
    // step twice.
    for (size_t r = 0; r < records.size();)
    {
        // The value records.size() stands for no note found, as in a run made up of controllers.
        size_t nearest = records.size(), next = r;
        for (; next < records.size() && records[next].step == records[r].step; ++next)
            if (records[next].isNote &&
                (nearest == records.size() ||
                 std::fabs(records[next].shift - 0.5f) < std::fabs(records[nearest].shift - 0.5f)))
                nearest = next;
        const int step = records[r].step;
        // A step of -1 is passed over here and gets its chance in the sliding loop below.
        if (nearest < records.size() && step >= 0 && step < kReadSteps)
        {
            slotOf[nearest] = step;
            taken[static_cast<size_t>(step)] = true;
            records[nearest].used = true;
        }
        r = next;
    }
    const auto freeSlot = [&taken](int slot) { return slot >= 0 && slot < kReadSteps && !taken[static_cast<size_t>(slot)]; };
    for (size_t r = 0; r < records.size(); ++r)
    {
        MIDILoadInfo& record = records[r];
        if (!record.isNote || record.used) continue;
        int slot = -1;
        // A note exactly on the grid, shift 0.5, satisfies both tests: it tries the step before
        // and then the one after.
        if (record.shift <= 0.5f && freeSlot(record.step - 1))
            slot = record.step - 1;
        else if (record.shift >= 0.5f && freeSlot(record.step + 1))
            slot = record.step + 1;
        // With no free neighbour the note gets no slot and is left out of the result.
        if (slot < 0) continue;
        record.used = true;
        slotOf[r] = slot;
        taken[static_cast<size_t>(slot)] = true;
    }

    std::vector<std::pair<int, size_t>> placed;
    for (size_t r = 0; r < records.size(); ++r)
        if (slotOf[r] >= 0) placed.emplace_back(slotOf[r], r);
    // Slots are unique, so this is pure step order; ConvertMIDILoadInfoPerTrackToPattern needs it
    // to let a later note cut an earlier tie.
    std::sort(placed.begin(), placed.end());

    // The controllers by step, each step's in the records' order: a note
    // looks at its own step's, not at every record.
    std::vector<std::pair<int, size_t>> controllers;
    for (size_t r = 0; r < records.size(); ++r)
        if (!records[r].isNote) controllers.emplace_back(records[r].step, r);
    std::sort(controllers.begin(), controllers.end());
    std::vector<MIDILoadInfo> result;
    result.reserve(records.size());
    for (const auto& [slot, r] : placed)
    {
        MIDILoadInfo note = records[r];
        const int originalStep = note.step;
        const float originalShift = note.shift;
        // One step is worth 0.5 of shift, so the note's time does not change: step 5 at 0.375 is
        // 4.75, and so is step 4 at 0.875.
        if (slot < originalStep) note.shift += 0.5f;
        if (slot > originalStep) note.shift -= 0.5f;
        note.step = slot;
        result.push_back(note);
        // Index 0 sorts before any other entry of the step, so the search lands on its first
        // controller.
        const std::pair<int, size_t> first(originalStep, 0);
        for (auto each = std::lower_bound(controllers.begin(), controllers.end(), first);
             each != controllers.end() && each->first == originalStep; ++each)
        {
            MIDILoadInfo& controller = records[each->second];
            // Compared with the shift before the slide, as the controllers have not moved. The
            // lead used in writing is 0.001 quarter notes, about 0.002 of shift, and so falls
            // within the tolerance.
            if (controller.used || std::fabs(controller.shift - originalShift) > 0.01f) continue;
            // A controller goes with the first note that matches it, so two notes of one step do
            // not both claim it.
            controller.used = true;
            MIDILoadInfo moved = controller;
            moved.step = slot;
            result.push_back(moved);
        }
    }
    // Controllers that no note took keep their own step, so graph changes between notes survive.
    for (const MIDILoadInfo& controller : records)
        if (!controller.isNote && !controller.used) result.push_back(controller);
    return result;
}

void StepPattern::ConvertMIDILoadInfoPerTrackToPattern(const std::vector<MIDILoadInfo>& records, Track& track)
{
    for (const MIDILoadInfo& record : records)
    {
        Step* step = track.GetStep(record.step);
        if (!step) continue; // below 0 or past the allocated steps
        if (!record.isNote)
        {
            // Sets the graph without switching the step on.
            step->SetGraphStatus(static_cast<Step::StepGraphItems>(record.graphItem), record.graphValue);
            continue;
        }
        step->SetStepOn();
        // An earlier, longer note may have tied this step already; a new note here ends it.
        step->SetUnTied();
        step->SetGraphStatus(Step::Volume, record.velocity);
        step->SetGraphStatus(Step::Shift, record.shift);
        // A note of one step or more leaves the head's Duration as it is; its remainder goes into
        // the last tied step.
        if (record.wholeSteps == 0) step->SetGraphStatus(Step::Duration, record.tail);
        if (record.wholeSteps <= 1 || record.step > kLastTiedStep - 1) continue;
        const int last = record.step + record.wholeSteps - 1;
        // For a note at step 4 of length 2.5, step 5 gets duration 1.0 and step 6 gets 0.5. If the
        // limit cuts the note short, the last step written is a full one.
        for (int s = record.step + 1; s <= std::min(last, kLastTiedStep); ++s)
        {
            Step* tied = track.GetStep(s);
            if (!tied) break;
            tied->SetStepOn();
            tied->SetGraphStatus(Step::Volume, record.velocity);
            tied->SetTied();
            tied->SetGraphStatus(Step::Duration, s == last ? record.tail : 1.0f);
        }
    }
}

void StepPattern::ConvertMIDILoadInfoToPattern(std::vector<MIDILoadInfo>& records, StepPattern& pattern)
{
    std::vector<MIDILoadInfo> perPad[kMaxTracks];
    // Needs pad within 0 to kMaxTracks - 1, which the conversion from events guarantees.
    for (const MIDILoadInfo& record : records) perPad[record.pad].push_back(record);
    for (unsigned pad = 0; pad < kMaxTracks; ++pad)
    {
        if (perPad[pad].empty()) continue;
        std::stable_sort(perPad[pad].begin(), perPad[pad].end(), &CompareLoadInfo);
        const std::vector<MIDILoadInfo> placed = SortMIDILoadInfo(perPad[pad]);
        if (Track* track = pattern.GetTrackPtr(pad)) ConvertMIDILoadInfoPerTrackToPattern(placed, *track);
    }
}

// Moves a note that is half a step late or more on to the next step when that one is off. It goes
// by the steps in use, so the pattern's length must be set first.
void StepPattern::ConvertTimingForPatternLoadedFromMIDI(StepPattern& pattern) noexcept
{
    for (unsigned t = 0; t < kMaxTracks; ++t)
    {
        Track* track = pattern.GetTrackPtr(t);
        if (!track) continue;
        const int inUse = static_cast<int>(track->GetNumberOfSteps());
        for (int b = 0; b + 1 < inUse; ++b)
        {
            Step* step = track->GetStep(b);
            Step* next = track->GetStep(b + 1);
            // A next step that is on, a tied one included, blocks the move, so long notes keep
            // their head. The last step in use has no next and keeps its late shift.
            if (!step || !next || !step->IsStepOn() || next->IsStepOn() || step->GetGraphStatus(Step::Shift) < 0.75f)
                continue;
            next->CopyFrom(*step, false);
            // Keeps the time the same: shift 1.0 on step 15 becomes 0.5 on step 16, which undoes
            // the bar line rule when the pattern goes on past that bar.
            next->SetGraphStatus(Step::Shift, step->GetGraphStatus(Step::Shift) - 0.5f);
            // Clears the old step once its values have been copied out and its shift read.
            step->Initialize();
        }
    }
}

namespace {

// Half a tick of the written division, in steps.
constexpr double kEndTolerance = 4.0 / 960.0;

// Where the last event of the pattern ends, in quarter notes.
double LastEventEnd(const VPattern& events)
{
    double last = 0.0;
    for (const auto& note : events.Notes())
    {
        if (!note || !std::isfinite(note->timeTag)) continue;
        // Other kinds of event count as a point in time, without length.
        const bool lasting = note->noteType == VNote::kDurNote && std::isfinite(note->duration);
        last = std::max(last, note->timeTag + (lasting ? std::max(note->duration, 0.0) : 0.0));
    }
    return last;
}

} // namespace

// Fails when the file cannot be read or holds no pattern with notes. The caller's pattern is
// assigned at the very end, so a failed load leaves it as it was.
bool StepPattern::LoadFromMIDIFile(const VFoundation::VString& path, VObjectRef<StepPattern>& pattern, SString& error,
                                   const MIDIMap* midiMap, const BindingMap* bindings)
{
    VObjectRef<VMusic::VMidiFile> reader = MakeRef<VMusic::VMidiFile>();
    VObjectRef<VMusic::VScore> score = reader->ReadMidiFile(path.CString());
    if (!score)
    {
        error = SString::WithFormat<4096>("Failed to load VScore from MIDI File on path %s\n", path.CString());
        return false;
    }
    // One part of the file is loaded, the one with the most notes; the others are ignored.
    VObjectRef<VPattern> events = score->GetMostPopulousPattern(kNoteLikeKinds);
    if (!events)
    {
        error = SString::WithFormat<4096>("Failed to acquire Populous pattern from the score from file %s\n",
                                          path.CString());
        return false;
    }

    std::vector<MIDILoadInfo> records;
    int highest = -1;
    ConvertMIDIFileToMIDILoadInfo(*events, midiMap, bindings, records, highest);

    // Rounds up to whole bars of 16: a highest step of 20 gives 32. A length of 0 leaves the new
    // pattern's own count in place.
    int length = std::min(kReadSteps, highest <= 0 ? 0 : (highest + 15) / 16 * 16);
    // A track that ends on a step after every event marks the pattern's own
    // length (the writer ends its tracks so); other files keep the bar rule.
    const double end = events->GetEndTime() * 4.0;
    const double ended = std::round(end);
    // A track ending at 5.0 quarter notes marks 20 steps; with 18 as the highest step the bar rule
    // would have given 32. The end must fall on a step and lie after all events, otherwise it says
    // nothing about the pattern.
    if (std::fabs(end - ended) < kEndTolerance && ended > LastEventEnd(*events) * 4.0 + kEndTolerance && ended > highest)
        length = static_cast<int>(std::min(ended, static_cast<double>(kReadSteps)));
    // The file's events go before the pattern's 64 tracks are made, which
    // then take the memory they held rather than more.
    events = nullptr;
    score = nullptr;
    reader = nullptr;

    VObjectRef<StepPattern> made = MakeRef<StepPattern>(nullptr, 0);
    // Allocated to the limit, so that each step the reader accepts has a place before the length
    // in use is set.
    made->AllocateAllTracks(kMaxNumberOfSteps);
    ConvertMIDILoadInfoToPattern(records, *made);
    records = {};
    // Must come before the timing pass, which moves notes within the steps in use.
    if (length > 0) made->SetNumberOfSteps(length, true);
    ConvertTimingForPatternLoadedFromMIDI(*made);

    SString name = VFoundation::VPath::GetLastPathComponent(SString(path.CString()));
    VFoundation::VPath::DeletePathExtension(name);
    made->SetNameOfPattern(VFoundation::VFixedString<64>(name.CString()));
    pattern = made;
    // Filled in on success too, so callers must go by the return value and not by an empty text.
    error = SString("No errors");
    return true;
}
