/*
 * Declares the identifier, the common port base and a class for each kind except control input. A
 * port's identifier is its kind plus its slot in the collection's array of that kind, so the two
 * numbers together lead from an identifier back to a port. The kinds share the base's state and
 * mainly differ in the type number they report and in how they copy themselves. Control outputs
 * also inherit the two double and text converters.
 */
#pragma once
// Named ports of a node and their identifiers. A port knows its collection by
// a plain back pointer; the collection owns its ports through references.

#include "VDSPTextConvert.h"
#include "VObject.h"
#include "VString.h"

namespace VFoundation {
class SerializationNode;
}

namespace VDSP {

using VFoundation::SerializationNode;
using VFoundation::VClass;
using VFoundation::VCopyableObject;
using VFoundation::VObject;
using VFoundation::VObjectRef;

// Only declared here, because VDSPPortArray.h includes this header and including it back would
// form a cycle.
class VDSPPortArray;

// VDSPPortID::Serialize stores these numbers, so renumbering them changes the meaning of stored
// identifiers. -1 is also the type returned by a name search that finds nothing.
enum EDSPPortType : int
{
    kPortNone = -1,
    kPortControlIn = 0,
    kPortAudioIn = 1,
    kPortEventIn = 2,
    kPortControlOut = 3,
    kPortAudioOut = 4,
    kPortEventOut = 5,
};

class VDSPPortID : public VCopyableObject
{
public:
    V_DECLARE_CLASS(VDSPPortID)

    explicit VDSPPortID(VClass* cls = nullptr);
    VDSPPortID(int type, int index, VClass* cls = nullptr);
    VDSPPortID(const VDSPPortID& other);
    ~VDSPPortID() override;

    VObjectRef<VObject> Copy() const override;
    virtual VDSPPortID& operator=(const VDSPPortID& other);
    void Serialize(SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Both numbers must match: audio input 0 is (1, 0) and audio output 0 is (4, 0), so they
    // differ despite the equal index.
    bool operator==(const VDSPPortID& other) const { return type == other.type && index == other.index; }

    int type = -1;
    // Slot within the array of this type, counted from 0; -1 means not assigned.
    int index = -1;
};

class VDSPPort : public VCopyableObject
{
public:
    V_DECLARE_CLASS(VDSPPort)

    explicit VDSPPort(VClass* cls = nullptr, const char* name = nullptr);
    // Ports are duplicated with Copy or by assignment, both of which leave the new port without a
    // parent.
    VDSPPort(const VDSPPort&) = delete;
    ~VDSPPort() override;

    VObjectRef<VObject> Copy() const override;
    virtual VDSPPort& operator=(const VDSPPort& other);
    virtual void SetName(const char* name);
    virtual const char* Name() const;
    virtual int Type() const;
    virtual void SetPortID(const VDSPPortID& id);
    virtual VDSPPortID GetPortID() const;
    virtual bool IsA(int type) const;
    virtual bool IsPoly() const;
    virtual void SetParent(VDSPPortArray* parent);
    virtual VDSPPortArray* GetParent() const;
    virtual bool GetIsConnected() const;
    virtual void SetIsConnected(bool connected);
    // Fixed at construction for the audio and control output kinds; the base offers no setter.
    virtual bool GetHasEditableName() const;

    void Serialize(SerializationNode& node, VFoundation::ESerializationMode mode) override;

protected:
    VFoundation::VString m_name;
    // Stays (-1, -1) until SetPortID or an assignment fills it.
    VDSPPortID m_id;
    // Null until a collection takes the port, and null again after an assignment to it.
    VDSPPortArray* m_parent = nullptr;
    bool m_bConnected = false;
    bool m_bEditableName = false;
};

// A kind's own operator= would hide the one inherited from VDSPPort; the using line keeps both
// callable, so a kind can also be assigned from a plain VDSPPort reference.
#define VDSP_DECLARE_PORT_KIND(X)                                                           \
    V_DECLARE_CLASS(X)                                                                      \
    X(const X&) = delete;                                                                   \
    ~X() override;                                                                          \
    VObjectRef<VObject> Copy() const override;                                              \
    int Type() const override;                                                              \
    using VDSPPort::operator=;                                                              \
    virtual X& operator=(const X& other);

class VDSPPortAudioIn : public VDSPPort
{
public:
    VDSP_DECLARE_PORT_KIND(VDSPPortAudioIn)
    explicit VDSPPortAudioIn(VClass* cls = nullptr);
    VDSPPortAudioIn(const char* name, bool editableName, VClass* cls = nullptr);
};

class VDSPPortEventIn : public VDSPPort
{
public:
    VDSP_DECLARE_PORT_KIND(VDSPPortEventIn)
    explicit VDSPPortEventIn(VClass* cls = nullptr);
};

// Names a value the node's voices report; converts doubles to text and back
// with the general number format.
class VDSPPortControlOut : public VDSPPort, public VConvertDoubleToText, public VConvertTextToDouble
{
public:
    VDSP_DECLARE_PORT_KIND(VDSPPortControlOut)
    explicit VDSPPortControlOut(VClass* cls = nullptr);
    VDSPPortControlOut(const char* name, bool editableName, VClass* cls = nullptr);
};

class VDSPPortAudioOut : public VDSPPort
{
public:
    VDSP_DECLARE_PORT_KIND(VDSPPortAudioOut)
    explicit VDSPPortAudioOut(VClass* cls = nullptr);
    VDSPPortAudioOut(const char* name, bool editableName, VClass* cls = nullptr);
};

class VDSPPortEventOut : public VDSPPort
{
public:
    VDSP_DECLARE_PORT_KIND(VDSPPortEventOut)
    explicit VDSPPortEventOut(VClass* cls = nullptr);
};

} // namespace VDSP
