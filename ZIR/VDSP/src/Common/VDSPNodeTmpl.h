#pragma once
// The template every effect node class T derives from: it builds the node with
// T's class record and gives every class the same Copy and CreateVoice.
//
// A node class supplies InitializePorts, GetDescriptorString, its voice class
// T::Voice (derived from VDSPNode::VDSPVoiceTmpl<T>) and its class record
// (V_DECLARE_CLASS / V_IMPLEMENT_CLASS(T, VDSPNode)). Every member of a node
// and of a voice carries an initialiser, so DSP state starts at zero.

#include "VDSPNode.h"

namespace VDSP {

template <class T>
class VDSPNodeTmpl : public VDSPNode
{
public:
    explicit VDSPNodeTmpl(VClass* cls = nullptr) : VDSPNode(cls ? cls : T::TheClass()) {}

    // A new node of class T with this node's ports, names and stream record
    // (and its own voices when it has a record), then T's own members.
    VObjectRef<VObject> Copy() const override
    {
        VObjectRef<T> copy = VFoundation::MakeRef<T>();
        *copy = static_cast<const T&>(*this);
        return VFoundation::VObjectRefCast<VObject>(copy);
    }

    // A voice bound to this node with that index; the caller owns it. The
    // value-initialising new zero-fills a voice whose constructor is implicit.
    VDSPVoice* CreateVoice(int index) override
    {
        auto* voice = new typename T::Voice();
        voice->InitVoice(static_cast<T*>(this), index);
        return voice;
    }

    const char* GetDescriptorString() const override = 0;
};

} // namespace VDSP
