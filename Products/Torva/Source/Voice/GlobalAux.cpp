/*
 * Builds an aux bus, resets it, and stores or restores its state. One serialize routine serves
 * both directions, with the mode choosing between writing and reading. The part shared with the
 * master comes first, then the pre-fade switch and the name, which belong to the aux bus alone.
 * Mute and solo changes are announced through EditNotice, from the constructor as well as from the
 * mixing hook.
 */
#include "GlobalAux.h"

#include "EditNotice.h"
#include "LifecycleTrace.h"
#include "OptionKeys.h"
#include "Options.h"
#include "SerializationNode.h"

V_IMPLEMENT_ABSTRACT_CLASS(GlobalAux, VFoundation::VObject)

GlobalAux::GlobalAux(VDSP::SongInfo* songInfo, VFoundation::VClass* cls)
    : VObject(cls ? cls : TheClass()),
      EffectChainUser(songInfo),
      m_songInfo(songInfo),
      m_preFade(Options::ReadBoolean(VFoundation::SString(OptionKeys::kOptionKeyAuxesArePreFade), false))
{
    if (!cls) LifecycleTrace::Record("+GlobalAux");
    // A bus built in place of another starts unmuted and unsoloed.
    EditNotice::Raise();
}

GlobalAux::~GlobalAux()
{
    // Matches the constructor, which records only when no class was passed in, so an object built
    // with a derived class leaves neither line in the trace.
    if (Class() == TheClass()) LifecycleTrace::Record("-GlobalAux");
}

void GlobalAux::SetAuxIndex(int index) noexcept
{
    m_auxIndex = index;
    GetEffectChain().SetIdentity(0, index, -1);
}

void GlobalAux::MixingPartEdited() noexcept
{
    EditNotice::Raise();
}

void GlobalAux::UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept
{
    // The bus and its chain each hold this pointer, so both must move together or the chain would
    // go on using the old record.
    m_songInfo = songInfo;
    GetEffectChain().UpdateSongInfo(songInfo);
}

void GlobalAux::DoReset()
{
    ResetMixState();
    ResetOutputState();
    GetEffectChain().ResetState(false);
}

void GlobalAux::SerializeBus(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode)) node.SetVersion(kStoredVersion);
    SerializeMixState(node, mode);
    SerializeOutputState(node, mode);
    SerializeEffectChain(node, mode);
}

void GlobalAux::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    SerializeBus(node, mode);
    const VFoundation::SString preFadeName(kPreFadeAttributeName), nameName(kNameAttributeName);
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(preFadeName, IsPreFade(), false);
        if (!m_name.IsEmpty()) node.SetAttribute(nameName, m_name.CString());
        return;
    }
    // A missing switch restores false whatever the setting says.
    bool preFade = false;
    node.GetAttributeIfExists(preFadeName, preFade);
    SetPreFade(preFade);
    VFoundation::SString name;
    // An empty name is never written, so a missing attribute means empty and must clear whatever
    // name the bus had before the restore.
    m_name.SetText(node.GetAttributeAsStringIfExists(nameName, name) ? name.CString() : "");
}
