// Stand-in of the selection setters until the editor delegate's land: each
// stores the pair and posts its notice.
#include "Torva.h"

#include "Engine.h"
#include "EngineState.h"
#include "MessageType.h"

// The notice carries no index and no value, so it tells only that the selection changed; the pair
// is stored before it is posted.
void Torva::SetEngineSelections(std::pair<int, uint64_t> selection) noexcept
{
    m_engineSelection = selection;
    PostNoticeToEditor(MessageType::e_updateEngineSelectionChanged, {}, {});
}

// An engine that GetEngine does not find ends the call before the store, and then no notice goes
// out either. Otherwise the notice names the engine but not the pair.
void Torva::SetPadSelections(unsigned engine, std::pair<int, uint64_t> selection) noexcept
{
    Engine* target = GetEngine(static_cast<int>(engine));
    if (!target) return;
    target->GetEngineState().SetPadSelection({selection.first, selection.second});
    PostNoticeToEditor(MessageType::e_updatePadSelectionChanged, {static_cast<int>(engine)}, {});
}

void Torva::SetLayerSelections(unsigned engine, unsigned pad, std::pair<int, uint64_t> selection) noexcept
{
    Engine* target = GetEngine(static_cast<int>(engine));
    // The pad is unsigned, so a negative number converted by a caller arrives as a huge one and
    // fails this single upper bound.
    if (!target || pad >= static_cast<unsigned>(EngineState::kNumberOfPads)) return;
    target->GetEngineState().GetPadState(pad).SetLayerSelection({selection.first, selection.second});
    PostNoticeToEditor(MessageType::e_updateLayerSelectionChanged, {static_cast<int>(engine), static_cast<int>(pad)},
                       {});
}
