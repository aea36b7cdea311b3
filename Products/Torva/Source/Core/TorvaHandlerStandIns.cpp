// Stand-ins of the edit handler groups and the pattern helpers the message
// road calls: each is replaced in place by the issue that builds it.
#include "Torva.h"

#include "Engine.h"
#include "EngineState.h"
#include "MessageType.h"
#include "StepPattern.h"

void Torva::HandleEngineMessage(VMessaging::Message*) noexcept {}
void Torva::HandlePatternMessage(VMessaging::Message*) noexcept {}
void Torva::SelectPatternForEngine(unsigned, unsigned, bool) noexcept {}

VFoundation::VObjectRef<Track>& Torva::AllocateTrack(StepPattern& pattern, unsigned, unsigned,
                                                     unsigned track) noexcept
{
    return pattern.GetTrack(track);
}

void Torva::PostPatternChangedMessage() noexcept
{
    if (m_patternChangedNoticeSent) return;
    const int engine = GetCurrentEngine();
    Engine* current = GetEngine(engine);
    if (!current) return;
    const EngineState& state = current->GetEngineState();
    m_patternChangedNoticeSent = true;
    PostNoticeToEditor(MessageType::e_updatePattern, {engine, state.GetCurrentPad(), -1, state.GetCurrentPattern()},
                       {});
}
