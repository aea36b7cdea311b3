/*
 * Gives ports their identity, name, copying and storage, and defines the port kinds other than
 * control input. An identifier is a type and an index; the owning collection writes it into a port
 * with SetPortID and sets itself as the parent, which the port later asks whether it is
 * polyphonic. Copy builds a default object of the same kind and assigns to it, which carries the
 * name and identifier but drops the parent, so the collection has to link copied ports again.
 * Storing a port writes its name only, while an identifier stores its own two numbers.
 */
#include "VDSPPort.h"

#include "SerializationNode.h"
#include "VDSPPortArray.h"

namespace VDSP {

// ---------------------------------------------------------------------------
// Identifier

V_IMPLEMENT_CLASS(VDSPPortID, VObject)

VDSPPortID::VDSPPortID(VClass* cls) : VCopyableObject(cls ? cls : VDSPPortID::TheClass()) {}

VDSPPortID::VDSPPortID(int t, int i, VClass* cls)
    : VCopyableObject(cls ? cls : VDSPPortID::TheClass())
    , type(t)
    , index(i)
{
}

VDSPPortID::VDSPPortID(const VDSPPortID& other) : VCopyableObject(other), type(other.type), index(other.index) {}

VDSPPortID::~VDSPPortID() = default;

VObjectRef<VObject> VDSPPortID::Copy() const
{
    // Built from the two numbers, so the copy has the plain identifier class whatever class was
    // passed to this object's constructor.
    VObjectRef<VDSPPortID> copy = VFoundation::MakeRef<VDSPPortID>(type, index);
    return VFoundation::VObjectRefCast<VObject>(copy);
}

VDSPPortID& VDSPPortID::operator=(const VDSPPortID& other)
{
    if (this != &other)
    {
        type = other.type;
        index = other.index;
    }
    return *this;
}

void VDSPPortID::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute("type", type);
        node.SetAttribute("index", index);
        return;
    }
    type = node.GetAttribute<int>("type");
    // Data without an "index" attribute is read through "id" instead; the type has no such second
    // name.
    index = node.HasAttributeNamed("index") ? node.GetAttribute<int>("index") : node.GetAttribute<int>("id");
}

// ---------------------------------------------------------------------------
// Port base

V_IMPLEMENT_CLASS(VDSPPort, VObject)

VDSPPort::VDSPPort(VClass* cls, const char* name)
    : VCopyableObject(cls ? cls : VDSPPort::TheClass())
    , m_name(name ? name : "")
{
}

VDSPPort::~VDSPPort() = default;

VObjectRef<VObject> VDSPPort::Copy() const
{
    VObjectRef<VDSPPort> copy = VFoundation::MakeRef<VDSPPort>();
    *copy = *this;
    return VFoundation::VObjectRefCast<VObject>(copy);
}

// Takes over the name and identifier. The connected flag stays the target's own.
VDSPPort& VDSPPort::operator=(const VDSPPort& other)
{
    if (this != &other)
    {
        SetName(other.Name());
        // The copy is not in the source's collection. Until AddPort or ReparentPorts sets a
        // parent, IsPoly answers false.
        m_parent = nullptr;
        m_id.type = other.m_id.type;
        m_id.index = other.m_id.index;
    }
    return *this;
}

// Null becomes an empty name, so code that compares names with strcmp gets a real string.
void VDSPPort::SetName(const char* name) { m_name = name ? name : ""; }

const char* VDSPPort::Name() const { return m_name.CString(); }

// The base answers from the stored identifier; the port kinds override this with a constant, which
// lets AddPort build the identifier from Type() before one has been stored.
int VDSPPort::Type() const { return m_id.type; }

void VDSPPort::SetPortID(const VDSPPortID& id)
{
    m_id.type = id.type;
    m_id.index = id.index;
}

// Returned by value, so changing the result does not change the port.
VDSPPortID VDSPPort::GetPortID() const { return VDSPPortID(m_id.type, m_id.index); }

// Tests the stored identifier, not Type(). A new VDSPPortAudioIn has Type() 1 but a stored type of
// -1, so IsA(1) becomes true only once SetPortID has run, as AddPort does.
bool VDSPPort::IsA(int type) const { return m_id.type == type; }

// Polyphony belongs to the collection, which gets the identifier so that an override can answer
// per port.
bool VDSPPort::IsPoly() const { return m_parent ? m_parent->IsPoly(GetPortID()) : false; }

void VDSPPort::SetParent(VDSPPortArray* parent) { m_parent = parent; }

VDSPPortArray* VDSPPort::GetParent() const { return m_parent; }

bool VDSPPort::GetIsConnected() const { return m_bConnected; }

void VDSPPort::SetIsConnected(bool connected) { m_bConnected = connected; }

bool VDSPPort::GetHasEditableName() const { return m_bEditableName; }

void VDSPPort::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute("name", Name());
        return;
    }
    // Tries the "name" attribute first and then the node's instance name; with neither, the port
    // keeps the name it had.
    VFoundation::SString name;
    if (node.GetAttributeAsStringIfExists("name", name))
        SetName(name.CString());
    else if (!node.GetInstanceName().IsEmpty())
        SetName(node.GetInstanceName().CString()); // an XML file reads "name" as the instance name
}

// ---------------------------------------------------------------------------
// Port kinds

#define VDSP_IMPLEMENT_PORT_KIND(X, TypeNumber)                                             \
    V_IMPLEMENT_CLASS(X, VDSPPort)                                                          \
    X::~X() = default;                                                                      \
    int X::Type() const { return TypeNumber; }                                              \
    VObjectRef<VObject> X::Copy() const                                                     \
    {                                                                                       \
        VObjectRef<X> copy = VFoundation::MakeRef<X>();                                     \
        *copy = *this;                                                                      \
        return VFoundation::VObjectRefCast<VObject>(copy);                                  \
    }                                                                                       \
    X& X::operator=(const X& other)                                                         \
    {                                                                                       \
        VDSPPort::operator=(other);                                                         \
        return *this;                                                                       \
    }

// Each line generates the class record, destructor, Type, Copy and assignment of one kind. Copy
// makes an X, so a port copied through a base pointer keeps its kind. The second argument must be
// the kind's own number in EDSPPortType, because AddPort and the lookups depend on it.
VDSP_IMPLEMENT_PORT_KIND(VDSPPortAudioIn, kPortAudioIn)
VDSP_IMPLEMENT_PORT_KIND(VDSPPortEventIn, kPortEventIn)
VDSP_IMPLEMENT_PORT_KIND(VDSPPortControlOut, kPortControlOut)
VDSP_IMPLEMENT_PORT_KIND(VDSPPortAudioOut, kPortAudioOut)
VDSP_IMPLEMENT_PORT_KIND(VDSPPortEventOut, kPortEventOut)

VDSPPortAudioIn::VDSPPortAudioIn(VClass* cls) : VDSPPort(cls ? cls : VDSPPortAudioIn::TheClass()) {}
VDSPPortAudioIn::VDSPPortAudioIn(const char* name, bool editableName, VClass* cls)
    : VDSPPort(cls ? cls : VDSPPortAudioIn::TheClass(), name)
{
    // Set in the body because the flag is a member of the base class, which an initialiser list
    // here cannot name.
    m_bEditableName = editableName;
}

// Event ports have no constructor that takes a name; they get one through SetName or Serialize.
VDSPPortEventIn::VDSPPortEventIn(VClass* cls) : VDSPPort(cls ? cls : VDSPPortEventIn::TheClass()) {}

VDSPPortControlOut::VDSPPortControlOut(VClass* cls) : VDSPPort(cls ? cls : VDSPPortControlOut::TheClass()) {}
VDSPPortControlOut::VDSPPortControlOut(const char* name, bool editableName, VClass* cls)
    : VDSPPort(cls ? cls : VDSPPortControlOut::TheClass(), name)
{
    m_bEditableName = editableName;
}

VDSPPortAudioOut::VDSPPortAudioOut(VClass* cls) : VDSPPort(cls ? cls : VDSPPortAudioOut::TheClass()) {}
VDSPPortAudioOut::VDSPPortAudioOut(const char* name, bool editableName, VClass* cls)
    : VDSPPort(cls ? cls : VDSPPortAudioOut::TheClass(), name)
{
    m_bEditableName = editableName;
}

VDSPPortEventOut::VDSPPortEventOut(VClass* cls) : VDSPPort(cls ? cls : VDSPPortEventOut::TheClass()) {}

} // namespace VDSP
