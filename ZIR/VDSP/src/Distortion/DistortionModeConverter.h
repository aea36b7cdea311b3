/*
 * Lets each distortion node own a separately named list class whose contents come from one shared
 * function. A node puts the declaring macro in its class body and the implementing macro in a
 * source file; the constructor generated there fills the list through AppendDistortionModes.
 */
#pragma once
// The list converter of the 33 distortion curves that each distortion node
// nests under its own class name, and the shared descriptor of those nodes.

#include "VDSPConvertEnum.h"

namespace VDSP {

// Appends "Thru" .. "SR Redux", item value = index.
void AppendDistortionModes(VConvertEnum& convert);

// Being inline, this constant can sit in a header that several source files include and still be
// one object.
inline constexpr const char* kDistortionNodeDescriptor = "Vendrasil/FX/A-SingleMault";

} // namespace VDSP

// Declares Node::ConvertDistortionMode with its class-wide instance.
#define VDSP_DECLARE_DISTORTION_MODE_CONVERTER()                                                                      \
    class ConvertDistortionMode : public VConvertEnum                                                                 \
    {                                                                                                                 \
    public:                                                                                                           \
        V_DECLARE_CLASS(ConvertDistortionMode)                                                                        \
        explicit ConvertDistortionMode(VClass* cls = nullptr);                                                        \
        ~ConvertDistortionMode() override;                                                                            \
        /* Set-up only: made, retained and listed on first use. */                                                    \
        static ConvertDistortionMode* GetConvertor();                                                                 \
        static ConvertDistortionMode* s_ConvertDistortionMode;                                                        \
    };

// Expand this once per node, at namespace scope in a single source file, because it defines a
// static member and non-inline functions. The node's name is also turned into text: for a node Foo
// the class is registered as "Foo::ConvertDistortionMode", which keeps the nested classes of
// different nodes apart. A null cls selects the nested class's own TheClass(), while a derived
// class can pass its own. The shared pointer starts null, and GetConvertor hands it to
// MakeClassWideConvertor.
#define VDSP_IMPLEMENT_DISTORTION_MODE_CONVERTER(Node)                                                                \
    V_IMPLEMENT_CLASS_NAMED(Node::ConvertDistortionMode, VConvertEnum, #Node "::ConvertDistortionMode")             \
    Node::ConvertDistortionMode* Node::ConvertDistortionMode::s_ConvertDistortionMode = nullptr;                      \
    Node::ConvertDistortionMode::ConvertDistortionMode(VClass* cls)                                                   \
        : VConvertEnum(cls ? cls : ConvertDistortionMode::TheClass())                                                 \
    {                                                                                                                 \
        AppendDistortionModes(*this);                                                                                 \
    }                                                                                                                 \
    Node::ConvertDistortionMode::~ConvertDistortionMode() = default;                                                  \
    Node::ConvertDistortionMode* Node::ConvertDistortionMode::GetConvertor()                                          \
    {                                                                                                                 \
        return MakeClassWideConvertor(s_ConvertDistortionMode);                                                       \
    }
