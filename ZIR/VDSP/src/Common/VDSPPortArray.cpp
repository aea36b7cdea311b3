/*
 * Keeps a node's ports in six arrays, one per kind, and creates the converters that ports share.
 * AddPort stamps a port with its parent and identifier and appends it; the lookups turn names into
 * identifiers and identifiers back into ports by array slot. Assignment deep-copies the arrays and
 * then sets the parents again. Restoring takes two steps: Serialize reads the arrays, and
 * UpdateValuesFromStrings then converts the unit texts that the control inputs kept.
 */
#include "VDSPPortArray.h"

#include "SerializationNode.h"

#include <cstring>

namespace VDSP {

using VFoundation::MakeRef;
using VFoundation::SString;

// These references are empty until InitializeClass has run, which the constructor brings about by
// calling TheClass.
VObjectRef<VConvertFloat> VDSPPortArray::sc_double;
VObjectRef<VConvertDoubleLog> VDSPPortArray::sc_double_log;
VObjectRef<VConvertInt> VDSPPortArray::sc_int;
VObjectRef<VConvertCube> VDSPPortArray::sc_cube;
VObjectRef<VConvertAmp> VDSPPortArray::sc_amp;
VObjectRef<VConvertAmpLog> VDSPPortArray::sc_amp_log;
VObjectRef<VConvertMidiKey> VDSPPortArray::sc_midikey;
VObjectRef<VConvertPitch> VDSPPortArray::sc_pitch;
VObjectRef<VConvertPitchRelative> VDSPPortArray::sc_pitch_relative;
VObjectRef<VConvertPitchRelativeInteger> VDSPPortArray::sc_pitch_relative_integer;
VObjectRef<VConvertPitchCube> VDSPPortArray::sc_pitch_cube;
VObjectRef<VConvertResistance> VDSPPortArray::sc_resistance;
VObjectRef<VConvertResistanceLog> VDSPPortArray::sc_resistance_log;
VObjectRef<VConvertSwitch> VDSPPortArray::sc_switch;
VObjectRef<VConvertDecibel> VDSPPortArray::sc_decibel;
VObjectRef<VConvertFrequency> VDSPPortArray::sc_frequency;
VObjectRef<VConvertFrequencyTune> VDSPPortArray::sc_frequency_tune;
VObjectRef<VConvertFrequencyLog> VDSPPortArray::sc_frequency_log;
VObjectRef<VConvertGain18dB> VDSPPortArray::sc_gain_18dB;
VObjectRef<VConvertFrequencyPitch> VDSPPortArray::sc_frequency_pitch;
VObjectRef<VConvertTime> VDSPPortArray::sc_time;
VObjectRef<VConvertTimeLog> VDSPPortArray::sc_time_log;
VObjectRef<VConvertTimeLogFine> VDSPPortArray::sc_time_log_fine;
VObjectRef<VConvertTimeCube> VDSPPortArray::sc_time_cube;
VObjectRef<VConvertBPM> VDSPPortArray::sc_bpm;
VObjectRef<VConvertBPMCube> VDSPPortArray::sc_bpm_cube;
VObjectRef<VConvertPercentage> VDSPPortArray::sc_percentage;
VObjectRef<VConvertMix> VDSPPortArray::sc_mix;
VObjectRef<VConvertPan> VDSPPortArray::sc_pan;
VObjectRef<VConvertAngle> VDSPPortArray::sc_angle;
VObjectRef<VConvertTimeBeat> VDSPPortArray::sc_time_beat;
VObjectRef<VConvertTimeBeatCube> VDSPPortArray::sc_time_beat_cube;
VObjectRef<VConvertFrequencyBeat> VDSPPortArray::sc_frequency_beat;
VObjectRef<VConvertFrequencyBeatCube> VDSPPortArray::sc_frequency_beat_cube;

V_IMPLEMENT_CLASS_WITH_HOOKS(VDSPPortArray, VObject)

void VDSPPortArray::InitializeClass()
{
    // sc_double stands for the whole set: it is made first and released together with the others,
    // so a repeated call does nothing. A new converter needs a line here and one in
    // UninitializeClass.
    if (sc_double) return;
    sc_double = MakeRef<VConvertFloat>();
    sc_double_log = MakeRef<VConvertDoubleLog>();
    sc_int = MakeRef<VConvertInt>();
    sc_cube = MakeRef<VConvertCube>();
    sc_amp = MakeRef<VConvertAmp>();
    sc_amp_log = MakeRef<VConvertAmpLog>();
    sc_midikey = MakeRef<VConvertMidiKey>();
    sc_pitch = MakeRef<VConvertPitch>();
    sc_pitch_relative = MakeRef<VConvertPitchRelative>();
    sc_pitch_relative_integer = MakeRef<VConvertPitchRelativeInteger>();
    sc_pitch_cube = MakeRef<VConvertPitchCube>();
    sc_resistance = MakeRef<VConvertResistance>();
    sc_resistance_log = MakeRef<VConvertResistanceLog>();
    sc_switch = MakeRef<VConvertSwitch>();
    sc_decibel = MakeRef<VConvertDecibel>();
    sc_frequency = MakeRef<VConvertFrequency>();
    sc_frequency_tune = MakeRef<VConvertFrequencyTune>();
    sc_frequency_log = MakeRef<VConvertFrequencyLog>();
    sc_gain_18dB = MakeRef<VConvertGain18dB>();
    sc_frequency_pitch = MakeRef<VConvertFrequencyPitch>();
    sc_time = MakeRef<VConvertTime>();
    sc_time_log = MakeRef<VConvertTimeLog>();
    sc_time_log_fine = MakeRef<VConvertTimeLogFine>();
    sc_time_cube = MakeRef<VConvertTimeCube>();
    sc_bpm = MakeRef<VConvertBPM>();
    sc_bpm_cube = MakeRef<VConvertBPMCube>();
    sc_percentage = MakeRef<VConvertPercentage>();
    sc_mix = MakeRef<VConvertMix>();
    sc_pan = MakeRef<VConvertPan>();
    sc_angle = MakeRef<VConvertAngle>();
    sc_time_beat = MakeRef<VConvertTimeBeat>();
    sc_time_beat_cube = MakeRef<VConvertTimeBeatCube>();
    sc_frequency_beat = MakeRef<VConvertFrequencyBeat>();
    sc_frequency_beat_cube = MakeRef<VConvertFrequencyBeatCube>();
}

void VDSPPortArray::UninitializeClass()
{
    // Clearing sc_double also reopens the guard in InitializeClass, so a later initialisation
    // builds the set again.
    sc_double.reset();
    sc_double_log.reset();
    sc_int.reset();
    sc_cube.reset();
    sc_amp.reset();
    sc_amp_log.reset();
    sc_midikey.reset();
    sc_pitch.reset();
    sc_pitch_relative.reset();
    sc_pitch_relative_integer.reset();
    sc_pitch_cube.reset();
    sc_resistance.reset();
    sc_resistance_log.reset();
    sc_switch.reset();
    sc_decibel.reset();
    sc_frequency.reset();
    sc_frequency_tune.reset();
    sc_frequency_log.reset();
    sc_gain_18dB.reset();
    sc_frequency_pitch.reset();
    sc_time.reset();
    sc_time_log.reset();
    sc_time_log_fine.reset();
    sc_time_cube.reset();
    sc_bpm.reset();
    sc_bpm_cube.reset();
    sc_percentage.reset();
    sc_mix.reset();
    sc_pan.reset();
    sc_angle.reset();
    sc_time_beat.reset();
    sc_time_beat_cube.reset();
    sc_frequency_beat.reset();
    sc_frequency_beat_cube.reset();
}

VDSPPortArray::VDSPPortArray(VClass* cls) : VObject(cls ? cls : VDSPPortArray::TheClass())
{
    VDSPPortArray::TheClass(); // the shared converters exist before any port uses them
    // Named with its class because an override in a derived node cannot run while this base is
    // being constructed.
    VDSPPortArray::ClearPorts();
}

namespace {

// Removing the last element each time means no remaining port changes its slot. The test before
// the subtraction keeps the unsigned Count() - 1 from wrapping on an empty array.
template <class T>
void EmptyFromTheEnd(VObjectArrayTmpl<T>& array)
{
    while (array.Count() > 0) array.RemoveObjectAtIndex(array.Count() - 1);
}

// Replaces the target's ports with copies of the source's, so the two arrays share no port. The
// target is emptied first; source and target must therefore be different arrays.
template <class T>
void CopyPorts(VObjectArrayTmpl<T>& target, const VObjectArrayTmpl<T>& source)
{
    EmptyFromTheEnd(target);
    for (uint64_t i = 0; i < source.Count(); ++i)
    {
        const VObjectRef<T>& port = source.ObjectAtIndex(i);
        // An empty slot is copied as an empty slot to keep later indexes in place: from A, empty,
        // C the copy of C still lands at index 2.
        target.AddObjectTyped(port ? VFoundation::VObjectRefCast<T>(port->Copy()) : VObjectRef<T>());
    }
}

// Returns the first match. The index is the slot where the port was found, not the one stored in
// the port: a match in slot 2 of the audio outputs gives (4, 2). A null name matches nothing and
// gives (-1, -1).
template <class T>
VDSPPortID FindByName(const VObjectArrayTmpl<T>& array, int type, const char* name)
{
    for (uint64_t i = 0; i < array.Count(); ++i)
    {
        const T* port = array.ObjectPtrAtIndex(i);
        if (port && name && std::strcmp(port->Name(), name) == 0) return VDSPPortID(type, static_cast<int>(i));
    }
    return VDSPPortID(-1, -1);
}

} // namespace

VDSPPortArray::~VDSPPortArray()
{
    // Releases the kinds in a fixed order with the control inputs last, so their values, which
    // mode pointers may refer to, outlast the other ports held here.
    EmptyFromTheEnd(m_eventOut);
    EmptyFromTheEnd(m_eventIn);
    EmptyFromTheEnd(m_audioOut);
    EmptyFromTheEnd(m_audioIn);
    EmptyFromTheEnd(m_controlOut);
    EmptyFromTheEnd(m_controlIn);
}

void VDSPPortArray::ReparentPorts()
{
    // Copied ports come without a parent and would answer IsPoly with false until this has run.
    // Empty slots are skipped.
    for (const auto& p : m_controlIn)
        if (p) p->SetParent(this);
    for (const auto& p : m_audioIn)
        if (p) p->SetParent(this);
    for (const auto& p : m_controlOut)
        if (p) p->SetParent(this);
    for (const auto& p : m_audioOut)
        if (p) p->SetParent(this);
}

VDSPPortArray& VDSPPortArray::operator=(const VDSPPortArray& other)
{
    // Needed for more than speed: CopyPorts empties its target before reading the source, so
    // assigning a collection to itself would lose its ports.
    if (this == &other) return *this;
    m_bPoly = other.m_bPoly;
    // A copied control input keeps the source port's mode pointer, which may lead to a value in
    // the other collection. LinkModeOfControlIn has to be called on this collection to point it at
    // its own input.
    CopyPorts(m_controlIn, other.m_controlIn);
    CopyPorts(m_controlOut, other.m_controlOut);
    CopyPorts(m_audioIn, other.m_audioIn);
    CopyPorts(m_audioOut, other.m_audioOut);
    CopyPorts(m_eventIn, other.m_eventIn);
    CopyPorts(m_eventOut, other.m_eventOut);
    // Has to follow the copying, since it visits the ports now in the arrays.
    ReparentPorts();
    return *this;
}

// Empty hook; a derived node can override it to add its ports.
void VDSPPortArray::InitializePorts() {}

void VDSPPortArray::ClearPorts()
{
    EmptyFromTheEnd(m_controlIn);
    EmptyFromTheEnd(m_controlOut);
    EmptyFromTheEnd(m_audioIn);
    EmptyFromTheEnd(m_audioOut);
    EmptyFromTheEnd(m_eventIn);
    EmptyFromTheEnd(m_eventOut);
}

namespace {

// Stamps the port and appends it. The index goes into the identifier only and does not choose the
// slot, while GetPortFromPortID uses it as the slot. Callers therefore add the ports of a kind in
// order: the third audio input is added with index 2 when two are present. A null port is refused
// with false.
template <class T>
bool AddPortTo(VDSPPortArray* collection, VObjectArrayTmpl<T>& array, int index, const VObjectRef<T>& port)
{
    if (!port) return false;
    port->SetParent(collection);
    port->SetPortID(VDSPPortID(port->Type(), index));
    return array.AddObjectTyped(port);
}

} // namespace

bool VDSPPortArray::AddPort(int index, const VObjectRef<VDSPPortControlIn>& port)
{
    return AddPortTo(this, m_controlIn, index, port);
}

bool VDSPPortArray::AddPort(int index, const VObjectRef<VDSPPortControlOut>& port)
{
    return AddPortTo(this, m_controlOut, index, port);
}

bool VDSPPortArray::AddPort(int index, const VObjectRef<VDSPPortAudioIn>& port)
{
    return AddPortTo(this, m_audioIn, index, port);
}

bool VDSPPortArray::AddPort(int index, const VObjectRef<VDSPPortAudioOut>& port)
{
    return AddPortTo(this, m_audioOut, index, port);
}

void VDSPPortArray::SetPoly(bool poly) { m_bPoly = poly; }

bool VDSPPortArray::IsPoly() const { return m_bPoly; }

// The identifier is ignored here because one flag covers the whole collection; an override may
// decide per port.
bool VDSPPortArray::IsPoly(const VDSPPortID&) const { return m_bPoly; }

// Searches control outputs before audio outputs, so a name present in both gives the control
// output. Event outputs are not searched.
VDSPPortID VDSPPortArray::GetOutPortIDFromName(const char* name) const
{
    VDSPPortID id = FindByName(m_controlOut, kPortControlOut, name);
    if (id.type == -1) id = FindByName(m_audioOut, kPortAudioOut, name);
    return id;
}

VDSPPortID VDSPPortArray::GetInPortIDFromName(const char* name) const
{
    VDSPPortID id = FindByName(m_controlIn, kPortControlIn, name);
    if (id.type == -1) id = FindByName(m_audioIn, kPortAudioIn, name);
    return id;
}

// Outputs win over inputs: if an input and an output are both called "Gain", this returns the
// output. Call GetInPortIDFromName when the input is meant.
VDSPPortID VDSPPortArray::GetPortIDFromName(const char* name) const
{
    VDSPPortID id = GetOutPortIDFromName(name);
    if (id.type == -1) id = GetInPortIDFromName(name);
    return id;
}

VDSPPort* VDSPPortArray::GetPortFromPortID(const VDSPPortID& id) const
{
    // Checked before the cast, which would turn -1 into the largest 64-bit index. This also covers
    // the (-1, -1) of a failed name search.
    if (id.index < 0) return nullptr;
    const uint64_t i = static_cast<uint64_t>(id.index);
    switch (id.type)
    {
    case kPortControlIn: return m_controlIn.ObjectPtrAtIndex(i);
    case kPortAudioIn: return m_audioIn.ObjectPtrAtIndex(i);
    case kPortControlOut: return m_controlOut.ObjectPtrAtIndex(i);
    case kPortAudioOut: return m_audioOut.ObjectPtrAtIndex(i);
    // Event types end here as well, so an event identifier gives null even if the port exists.
    default: return nullptr;
    }
}

VString VDSPPortArray::GetNameFromPortID(const VDSPPortID& id) const
{
    const VDSPPort* port = GetPortFromPortID(id);
    // An unknown identifier and a port without a name both give an empty text.
    return VString(port ? port->Name() : "");
}

// Second step of a restore, run once the ports have their converters and mode pointers. Ports are
// handled in index order and each conversion reads the mode at that moment, so a mode taken from
// an earlier input already has its restored value. Clearing each text after use makes a second
// call do nothing.
void VDSPPortArray::UpdateValuesFromStrings()
{
    for (const auto& port : m_controlIn)
    {
        if (!port) continue;
        const char* v = port->GetValStr();
        const char* lo = port->GetMinStr();
        const char* hi = port->GetMaxStr();
        // Copies: clearing a text frees it.
        const SString value(v ? v : ""), min(lo ? lo : ""), max(hi ? hi : "");
        // From here v, lo and hi only tell whether a text was present; the characters are read
        // from the copies.
        if (v)
        {
            // The value comes first and may widen the old range, for instance 0 to 1 becomes 0 to
            // 5 for a value of 5. The stored bounds then replace that range, and SetMin and SetMax
            // keep the value while working out its position again.
            port->SetValueExtendMinMax(port->ConvertFromText(value.CString()));
            port->SetValStr("");
        }
        if (lo)
        {
            port->SetMin(port->ConvertFromText(min.CString()));
            port->SetMinStr("");
        }
        if (hi)
        {
            port->SetMax(port->ConvertFromText(max.CString()));
            port->SetMaxStr("");
        }
    }
}

namespace {

// Child node names in the stored data, so changing one makes existing data unreadable under the
// new name. Their order has to match the arrays in Serialize; both follow the numbers 0 to 5 of
// EDSPPortType.
const char* const kArrayNames[6] = {"control_in", "audio_in", "event_in", "control_out", "audio_out", "event_out"};

} // namespace

void VDSPPortArray::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    // The collection alone stores its arrays; the node adds its own attributes.
    VObject* arrays[6] = {&m_controlIn, &m_audioIn, &m_eventIn, &m_controlOut, &m_audioOut, &m_eventOut};
    // One loop serves both directions, so an array is read back under the name it was written
    // with. Control inputs may still hold unconverted unit texts after a restore, until
    // UpdateValuesFromStrings runs.
    for (int i = 0; i < 6; ++i)
    {
        if (VFoundation::IsStoring(mode))
            node.AddChildNode(SString(kArrayNames[i]), arrays[i]);
        else
            node.RestoreChildNode(SString(kArrayNames[i]), arrays[i]);
    }
}

} // namespace VDSP
