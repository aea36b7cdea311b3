// Stand-ins of the edit handler groups the message road calls: each is
// replaced in place by the issue that builds it.
#include "Torva.h"

void Torva::HandlePadMessage(VMessaging::Message*) noexcept {}
void Torva::HandleEffectChangeMessage(VMessaging::Message*) noexcept {}
void Torva::HandleLayerMessage(VMessaging::Message*) noexcept {}
void Torva::HandleGlobalAuxMessage(VMessaging::Message*) noexcept {}
void Torva::HandleMasterMessage(VMessaging::Message*) noexcept {}
void Torva::HandleDeallocationMessage(VMessaging::Message*) noexcept {}
void Torva::HandleAudioFileAllocationMessage(VMessaging::Message*) noexcept {}
