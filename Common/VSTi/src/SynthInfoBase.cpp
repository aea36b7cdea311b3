/*
 * Derives a plug-in's names from its executable's file name and balances library starts against
 * stops. The module name is cached on first request, the registry root is built on it, and the
 * unique ID comes from it through RSHash and then LongToVstID. Starts and stops must come in
 * pairs, because just the outermost pair touches the libraries and frees the cached names.
 */
#include "SynthInfoBase.h"

#include "Application.h"
#include "SString.h"
#include "SynthEditorBase.h"
#include "VCtrlLibrary.h"
#include "VFoundationLibrary.h"
#include "VSTiSynthMain.h"

#include <cstdint>

ISynthInfo* ISynthInfo::s_synthInfo = nullptr;
int SynthInfoBase::s_initializeSynthCount = 0;

namespace {

char* s_module_name = nullptr;
char* s_registry_key_root = nullptr;

const int32_t kStereoLayout[2] = {2, 0};

} // namespace

const char* SynthInfoBase::GetModuleName()
{
    if (!s_module_name)
    {
        VFoundation::SString path(VSTi::ModuleImagePath());
        if (path.IsEmpty()) path = Application::GetApplicationPath();
        VFoundation::SString name = path.GetLastPathComponent();
        name.DeletePathExtension();
        // The copy lasts until the final stop. The unique ID hashes this name, so renaming the
        // executable changes the ID.
        s_module_name = VFoundation::SString::strdup(name.CString());
    }
    return s_module_name;
}

const char* SynthInfoBase::GetRegistryKeyRoot()
{
    if (!s_registry_key_root)
    {
        const VFoundation::SString root = VFoundation::SString("com.Vendrasil.") + GetModuleName();
        s_registry_key_root = VFoundation::SString::strdup(root.CString());
    }
    return s_registry_key_root;
}

int SynthInfoBase::GetSynthVersion()
{
    return Application::GetModuleVersionMajorMinorRevision();
}

const int32_t* SynthInfoBase::GetInputChannelLayout()
{
    return kStereoLayout;
}

const int32_t* SynthInfoBase::GetOutputChannelLayout()
{
    return kStereoLayout;
}

void SynthInfoBase::InitializeSynth(int vstVersion)
{
    if (s_initializeSynthCount++ != 0) return;
    m_vstVersion = vstVersion;
    VFoundation::InitializeLibrary(true);
    VCtrl::InitializeLibrary();
    InitializeSynthCustom();
    SynthEditorBase::TheClass();
}

void SynthInfoBase::UninitializeSynth()
{
    if (--s_initializeSynthCount != 0) return;
    // The stop runs in reverse order of the start, so the custom part still has both libraries.
    UninitializeSynthCustom();
    VCtrl::UninitializeLibrary();
    UninitializeSynthInfo();
    // This object is already deleted, so only statics may be used from here. Setting them to null
    // lets a later start build the names anew.
    delete[] s_module_name;
    delete[] s_registry_key_root;
    s_module_name = nullptr;
    s_registry_key_root = nullptr;
    VFoundation::UninitializeLibrary(true, false, true);
}

int SynthInfoBase::RSHash(const char* text)
{
    uint32_t hash = 0;
    uint32_t a = 63689;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c; ++c)
    {
        // Unsigned arithmetic wraps at 32 bits by design. The text "A" gives 65.
        hash = hash * a + *c;
        a *= 378551;
    }
    return static_cast<int>(hash & 0x7FFFFFFFu);
}

int SynthInfoBase::LongToVstID(int value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    uint32_t id = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        // For 65 the bytes are 0, 0, 0 and 65; 65 % 52 is 13, so the ID reads "AAAN".
        const uint32_t b = ((bits >> shift) & 0xFFu) % 52u;
        const uint32_t letter = b < 26 ? 'A' + b : 'a' + (b - 26);
        id |= letter << shift;
    }
    return static_cast<int>(id);
}
