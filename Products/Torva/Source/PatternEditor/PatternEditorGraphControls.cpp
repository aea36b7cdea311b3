/*
 * Runs the control strip beside one automation lane of a track: it shows a graph item, offers
 * menus to switch, add or remove lanes, and bends the item's step values with knobs. LoadSkin
 * finds the child controls by name and ties their events to the methods here, so a control absent
 * from the skin stays null and is tested before use. Model data is read afresh through the editor
 * delegate, while edits go out as messages. The three reshaping knobs share one gesture: the press
 * takes a snapshot and an undo entry, each move recomputes from the snapshot, and the release
 * returns the knob to rest. Lane changes are left to the track delegate.
 */
#include "PatternEditorGraphControls.h"

#include "Binding.h"
#include "Convertor.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Effect.h"
#include "EffectChain.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "IPatternEditorTrackControlsDelegate.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "Options.h"
#include "Pad.h"
#include "Paths.h"
#include "PatternEditMessages.h"
#include "PatternEditorGraph.h"
#include "RootControl.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VColour.h"
#include "VImage.h"
#include "VXMLFile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

V_IMPLEMENT_CLASS_RECORD(PatternEditorGraphControls, VCtrl::CtrlPanel, "PatternEditorGraphControls")
V_IMPLEMENT_CLASS_FACTORY(PatternEditorGraphControls)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(PatternEditorGraphControls)

using VCtrl::CtrlEvent;
using VCtrl::CtrlOptionMenu;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using MT = MessageType::EMessageType;

namespace {

// The order is fixed by GroupOf, whose results 0 to 4 index this table as well as the five-entry
// submenu arrays.
constexpr const char* kGroupTitles[] = {"Filter...", "Playback...", "Sends...", "Amp Envelope...", "Free Envelope..."};

// The submenu of an item 0..38: -1 the menu itself, -2 never offered.
int GroupOf(int item)
{
    // The order of the tests matters, because each range test relies on the ones before it having
    // taken their items out. Duration, Link and StartPoint are picked out by name ahead of the
    // ranges, so StartPoint lands under Playback wherever it sits in the enum.
    if (item <= Step::PitchFine) return -1;
    if (item == Step::Duration || item == Step::Link) return -2;
    if (item == Step::StartPoint) return 1;
    if (item <= Step::FilterDrive) return 0;
    if (item <= Step::LoopEnd) return 1;
    if (item <= Step::Send4) return 2;
    if (item <= Step::AmpEnvelopeReleaseCurve) return 3;
    return 4;
}

SString ItemName(int item)
{
    return SString(Step::ToString(static_cast<Step::StepGraphItems>(item)).c_str());
}

std::string Cut63(const std::string& text)
{
    // Counts bytes, not characters: a text of 64 bytes loses its last one, while one of 63 passes
    // through whole.
    return text.size() > 63 ? text.substr(0, 63) : text;
}

PatternEditorGraphControls::SeedSource& Seeds()
{
    // A local static is built on first use, so SetSeedSource may be called during static start-up
    // of another unit without finding an unbuilt object.
    static PatternEditorGraphControls::SeedSource source;
    return source;
}

uint32_t NextSeed()
{
    // An empty function tests as false, so the random device is the fallback whenever no source
    // has been set.
    if (Seeds()) return Seeds()();
    std::random_device device("/dev/urandom");
    return device();
}

} // namespace

void PatternEditorGraphControls::SetSeedSource(SeedSource source)
{
    // Passing an empty source brings back the random device. The seed is drawn when a strip
    // renders its shape pictures, so a strip that already has them is not affected.
    Seeds() = std::move(source);
}

PatternEditorGraphControls::PatternEditorGraphControls() : PatternEditorGraphControls(0, nullptr) {}

// The delegate that gives access to patterns is not passed here; it comes through SetDelegate.
// Whatever runs during construction must therefore cope with CurrentTrack returning null.
PatternEditorGraphControls::PatternEditorGraphControls(unsigned track, IPatternEditorTrackControlsDelegate* owner)
    : CtrlPanel(TheClass()), m_trackDelegate(owner), m_trackIndex(track)
{
    m_snapshot.fill(0.0f);
    LoadSkin();
    // Applied after the skin has been read, so that this style is the one left in force.
    SetStyle(VCtrl::CtrlStyle::GetInvisibleStyle());
}

PatternEditorGraphControls::~PatternEditorGraphControls()
{
    m_shapeImages.clear();
    m_converters.clear();
}

// Returns a node owned by the static, or null; callers must not delete it. A failed load is
// remembered as well: if the path is empty or the file does not load, the null result stays for
// the life of the process and no later strip tries again.
VFoundation::SerializationNode* PatternEditorGraphControls::CachedSkinNode()
{
    // Read once: a layout of many lanes builds every strip from memory.
    static const std::unique_ptr<VFoundation::SerializationNode> node = [] {
        auto loaded = std::make_unique<VFoundation::SerializationNode>(SString("root"));
        SString path = Paths::GetResourcePath();
        if (path.IsEmpty()) return std::unique_ptr<VFoundation::SerializationNode>();
        path.AppendPathComponent(SString(kSkinName));
        if (!VFoundation::VXMLFile::Load(path, *loaded)) return std::unique_ptr<VFoundation::SerializationNode>();
        return loaded;
    }();
    return node.get();
}

void PatternEditorGraphControls::LoadSkin()
{
    // The skin must be read before the Connect calls, which look up the controls it creates by
    // name. Without a node the method still runs to the end, leaving the missing controls null.
    if (VFoundation::SerializationNode* node = CachedSkinNode())
        InitializeSkinFromSerializationNode(*node, true, false, false, true);
    Connect(&m_removeButton, SString("RemoveButton"), [this](const CtrlEvent&) { RemoveThisLane(); }, -1);
    Connect(&m_addButton, SString("AddButton"), [this](const CtrlEvent&) { ShowAddMenu(); },
            &VCtrl::SharedNameToolTip(), -1);
    if (Connect(&m_learnButton, SString("Learn"), -1, nullptr)) m_learnButton->SetUserEnableState(false);
    if (Connect(&m_highlightPanel, SString("HighlightPanel"), -1, nullptr))
        if (auto style = VCtrl::CtrlStyle::FindStyleWithName(SString("TrackNotSelectedStyle")))
            m_highlightPanel->SetStyle(style);
    Connect(&m_optionsButton, SString("OptionsButton"), [this](const CtrlEvent&) { ShowOptionsMenu(); },
            &VCtrl::SharedNameToolTip(), -1);
    Connect(&m_graphCombo, SString("GraphCombo"), [this](const CtrlEvent&) { ShowGraphMenu(); },
            &VCtrl::SharedNameToolTip(), -1);
    // The handlers capture this and test the member pointer when they run, so they use the control
    // as it is at that moment and not as it was at connection time.
    Connect(&m_scaleKnob, SString("ScaleKnob"), [this](const CtrlEvent&) { if (m_scaleKnob) DoScaleAutoTrack(m_scaleKnob->FloatValue()); },
            &m_depthToolTip, -1);
    Connect(&m_compressKnob, SString("CompKnob"),
            [this](const CtrlEvent&) { if (m_compressKnob) DoCompressAutoTrack(m_compressKnob->FloatValue()); },
            &m_depthToolTip, -1);
    Connect(&m_randomKnob, SString("RandKnob"),
            [this](const CtrlEvent&) { if (m_randomKnob) DoSetRandomisation(m_randomKnob->FloatValue()); },
            &m_depthToolTip, -1);
    Connect(&m_varianceKnob, SString("VarianceKnob"), [this](const CtrlEvent&) { VarianceChanged(); },
            &m_varianceToolTip, -1);

    // The undo texts are string literals, so the bare pointers handed to the handlers stay valid
    // after this local table is gone.
    const struct
    {
        VCtrl::CtrlKnob* knob;
        const char* undo;
        bool scale;
    } reshapers[] = {{m_scaleKnob, "Scaled automation", true},
                     {m_compressKnob, "Compressed automation", false},
                     {m_randomKnob, "Randomised automation", false}};
    for (const auto& r : reshapers)
    {
        if (!r.knob) continue;
        // The three values are copied out of the table because the handlers outlive it; capturing
        // r by reference would leave them pointing at a dead stack entry.
        VCtrl::CtrlKnob* knob = r.knob;
        const char* undo = r.undo;
        const bool scale = r.scale;
        knob->SetListener(CtrlEvent::eMouseLButtonDown, [this, undo, scale](const CtrlEvent&) { ReshapePressed(undo, scale); });
        knob->SetListener(CtrlEvent::eMouseLButtonUp, [this, knob](const CtrlEvent&) { ReshapeReleased(knob); });
        // The middle is the rest position of these knobs. For scaling it means no change, since
        // DoScaleAutoTrack turns 0.5 into an offset of 2 * 0.5 - 1 = 0.
        knob->SetValue(0.5f);
    }
    if (m_varianceKnob)
    {
        m_varianceKnob->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { VariancePressed(); });
        m_varianceKnob->SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent&) {
            // The option is read at each double click, so a changed preference takes effect
            // without rebuilding the strip. When it has no stored value, the double click resets.
            if (Options::ReadBoolean(SString("DoubleClickResets"), true))
                ResetVariance();
            else
                StartVarianceEntry();
        });
        m_varianceKnob->SetListener(CtrlEvent::eMouseRButtonDown,
                                    [this](const CtrlEvent& e) { ShowVarianceMenu(e.GetPoint()); });
        // One converter, keyed by the knob, serves both the tooltip and the typed entry, so the
        // text shown and the text accepted follow the same conversion. It is added only when the
        // knob exists, so a lookup with a null knob finds nothing.
        m_converters.insert_or_assign(m_varianceKnob, ConversionFunctions::DepthConversion(SString("Variance")));
    }
    // Sets the label only; SetGraphIndex replaces it when an item is assigned.
    if (m_graphCombo) m_graphCombo->SetText(ItemName(Step::Volume));
}

void PatternEditorGraphControls::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
}

// Looks the track up on each call, because the current engine and pattern can change between
// calls; keep the pointer no longer than the operation at hand. A non-null result also proves that
// m_delegate is set, which CopyGraphValues and Reshape count on when they use it without a test.
Track* PatternEditorGraphControls::CurrentTrack() const
{
    if (!m_delegate) return nullptr;
    StepPattern* pattern =
        m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(), m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    return pattern ? pattern->GetTrackPtr(m_trackIndex) : nullptr;
}

// --- showing an item

void PatternEditorGraphControls::SetGraphIndex(int item)
{
    // An item out of range changes nothing, so the previous item and its label stay.
    if (item < 0 || item >= Step::kNumberOfStepGraphItems) return;
    std::string label = Step::ToString(static_cast<Step::StepGraphItems>(item));
    if (label.find("Param") != std::string::npos && label.size() >= 3)
    {
        // "FX<slot> Param <n>": the name the slot's effect gives parameter n.
        const int slot = label[2] - '0';
        // Each number is read as a single digit and counts from 1, while the effect calls count
        // from 0. "FX2 Param 3" gives slot 2 and parameter 3, so effect 1 of the chain is asked
        // for and then name 2.
        const int parameter = label.back() - '0';
        // Stays at kNoEffect when the delegate, the pad or the effect is missing. The track index
        // doubles as the pad index in this lookup.
        Effect::EEffectType type = Effect::kNoEffect;
        if (m_delegate)
            if (const VObjectRef<Pad> pad = m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex)))
                if (const Effect* effect = pad->GetEffectChain().GetEffect(slot - 1)) type = effect->GetEffectType();
        // The range test keeps a lane for a parameter that the slot's present effect does not have
        // from asking for a name outside its list. Such a lane gets an empty label but is still
        // assigned its item.
        const char* name = parameter >= 1 && parameter <= Effect::GetNumberOfParametersForEffect(type)
                               ? Effect::GetParameterNameForEffect(type, parameter - 1)
                               : nullptr;
        label = name ? name : "";
    }
    if (m_graphCombo) m_graphCombo->SetText(SString(label.c_str()));
    m_graphIndex = item;
    if (const Track* track = CurrentTrack())
    {
        // A modal knob is passed over, so a refresh that arrives in the middle of its use does not
        // pull its value away.
        for (VCtrl::CtrlKnob* knob : {m_scaleKnob, m_compressKnob, m_randomKnob})
            if (knob && !knob->IsModal()) knob->SetValue(0.5f);
        if (m_varianceKnob && !m_varianceKnob->IsModal())
        {
            // Unlike the reshaping knobs, which rest in the middle, this one shows a stored amount
            // and so has to be read from the track each time the item changes.
            m_varianceKnob->SetValue(track->GetRandomisationAmount(Item()));
            m_varianceKnob->SetEnabled(Step::CanGraphItemBeRandomised(Item()));
        }
    }
    Invalidate();
}

// --- the lane buttons

void PatternEditorGraphControls::RemoveAddButton()
{
    // Without an add button there is no rectangle to take over, so the remove button is then left
    // where it is.
    if (!m_addButton) return;
    m_addButton->SetUserEnableState(false);
    // The remaining button moves into the freed place, so no gap is left in the strip.
    if (m_removeButton) m_removeButton->SetRect(m_addButton->GetRect());
}

void PatternEditorGraphControls::RemoveRemoveButton()
{
    if (m_removeButton) m_removeButton->SetUserEnableState(false);
}

void PatternEditorGraphControls::RemoveAddAndRemoveButtons()
{
    if (m_addButton) m_addButton->SetUserEnableState(false);
    if (m_removeButton) m_removeButton->SetUserEnableState(false);
}

void PatternEditorGraphControls::RemoveThisLane()
{
    // The strip does not remove itself. It names the lane by its own pointer, the track and the
    // item, and leaves the work to the owner; with no owner the button has no effect.
    if (m_trackDelegate) m_trackDelegate->DoRemoveTrack(this, m_trackIndex, static_cast<unsigned>(m_graphIndex));
}

// --- menus

bool PatternEditorGraphControls::RepeatsEnabled() const
{
    // The answer is yes whenever no pad can be asked, so the Repeats entry is greyed only if a pad
    // is found and it is not a one-shot pad.
    if (!m_delegate) return true;
    const VObjectRef<Pad> pad =
        m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), m_delegate->GetCurrentPadOfCurrentEngineIndex());
    return !pad || pad->IsOneShotPad();
}

// Serves both the graph menu and the add menu. With addMenu false, entries switch this lane to
// another item and submenu titles carry a block image when something inside is in use. With
// addMenu true, entries add a lane, items listed in shown are greyed, and titles stay unmarked.
// Only items below kFirstEffectItem are handled; effect items are added by the callers.
void PatternEditorGraphControls::AddItemsTo(CtrlOptionMenu& root, std::array<VObjectRef<CtrlOptionMenu>, 5>& groups,
                                            const Track* track, bool addMenu, const std::vector<unsigned>& shown)
{
    VObjectRef<VCtrl::VImage> block = root.GetBlockImage();
    const bool repeats = RepeatsEnabled();
    std::array<bool, 5> marked{};
    // The callers pass empty references, so all five submenus have to be created before the loop
    // below dereferences them.
    for (VObjectRef<CtrlOptionMenu>& group : groups) group = VFoundation::MakeRef<CtrlOptionMenu>(&root, nullptr);
    for (int item = 0; item < kFirstEffectItem; ++item)
    {
        const int group = GroupOf(item);
        if (group == -2) continue;
        // Group -2 has been skipped by now and -1 selects the root, so the index is within 0 to 4.
        CtrlOptionMenu& menu = group < 0 ? root : *groups[static_cast<size_t>(group)];
        const SString title = ItemName(item);
        const bool data = track && track->HasGraphData(static_cast<Step::StepGraphItems>(item));
        const bool own = item == m_graphIndex;
        // The pad matters to Repeats alone; for any other item the first half is already true.
        bool enabled = item != Step::Repeats || repeats;
        if (addMenu)
            enabled = enabled && std::find(shown.begin(), shown.end(), static_cast<unsigned>(item)) == shown.end();
        // Remembers that the submenu holds the current item or one with data, so a closed submenu
        // can still show there is something inside.
        if (group >= 0 && (own || data)) marked[static_cast<size_t>(group)] = true;
        // Copied for the handlers, which run when the user chooses an entry, long after the loop
        // variable has gone.
        const unsigned chosen = static_cast<unsigned>(item);
        if (own)
        {
            // The lane already shows this item, so adding it again is not offered: the entry is
            // ticked, greyed and has no handler.
            if (addMenu)
                menu.AddCheckItem(true, title, CtrlOptionMenu::EventFunction(), false);
            else
                menu.AddCheckItem(true, title, [this, chosen](const CtrlEvent& e) {
                    const VCtrl::CtrlRoot* r = GetRoot();
                    // Key state is merged from the event, the root's current modifiers and those
                    // held at mouse down, so the option key counts if any one of them saw it. With
                    // it held, the delegate gets null in place of this strip, the case SetupFXMenu
                    // calls everyTrack.
                    const int keys = e.GetModifiers() | (r ? r->GetModifiers() | r->GetMouseDownModifiers() : 0);
                    if (m_trackDelegate)
                        m_trackDelegate->DoChangeVisibleTrackAutomation((keys & CtrlEvent::kOption) ? nullptr : this,
                                                                        m_trackIndex, chosen);
                }, enabled);
            continue;
        }
        VCtrl::CtrlOptionMenuItem::EventFunction action;
        if (addMenu)
            action = [this, chosen](const CtrlEvent&) {
                if (m_trackDelegate) m_trackDelegate->DoAddTrack(this, m_trackIndex, chosen);
            };
        else
            action = [this, chosen](const CtrlEvent& e) {
                // The option key is read as the entry is chosen.
                const VCtrl::CtrlRoot* r = GetRoot();
                const int keys = e.GetModifiers() | (r ? r->GetModifiers() | r->GetMouseDownModifiers() : 0);
                if (m_trackDelegate)
                    m_trackDelegate->DoChangeVisibleTrackAutomation((keys & CtrlEvent::kOption) ? nullptr : this,
                                                                    m_trackIndex, chosen);
            };
        // A greyed entry gets no block image even if the track has data for it.
        menu.AddItem(title, action, enabled, data && enabled ? block.get() : nullptr);
    }
    // Submenus are attached after the loop, so they come below the items placed directly in the
    // root, in the order of the title table.
    for (size_t g = 0; g < groups.size(); ++g)
        root.AddSubMenu(SString(kGroupTitles[g]), groups[g], true, !addMenu && marked[g] ? block.get() : nullptr);
}

void PatternEditorGraphControls::BuildGraphMenu(CtrlOptionMenu& menu)
{
    std::array<VObjectRef<CtrlOptionMenu>, 5> groups;
    AddItemsTo(menu, groups, CurrentTrack(), false, {});
    menu.AddDivider();
    // Each slot owns a run of kItemsPerEffect consecutive items: slot 0 starts at
    // kFirstEffectItem, and slot 2 starts two runs later.
    for (int slot = 0; slot < 6; ++slot) SetupFXMenu(slot, menu, kFirstEffectItem + kItemsPerEffect * slot);
}

void PatternEditorGraphControls::SetupFXMenu(int slot, CtrlOptionMenu& menu, int firstItem)
{
    Effect::EEffectType type = Effect::kNoEffect;
    if (m_delegate)
        if (const VObjectRef<Pad> pad = m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex)))
            if (const Effect* effect = pad->GetEffectChain().GetEffect(slot)) type = effect->GetEffectType();
    const SString title = SString::WithFormat<128>("Pad FX %d (%s)", slot + 1, Effect::EffectTypeToString(type));
    if (type == Effect::kNoEffect)
    {
        // An empty slot still gets a greyed title with an empty submenu, so this menu lists six
        // slots whatever is loaded. BuildAddMenu leaves empty slots out instead.
        menu.AddSubMenu(title, VFoundation::MakeRef<CtrlOptionMenu>(&menu, nullptr), false, nullptr);
        return;
    }
    const Track* track = CurrentTrack();
    VObjectRef<VCtrl::VImage> block = menu.GetBlockImage();
    // The option key counts as the menu is built for these entries.
    const VCtrl::CtrlRoot* root = GetRoot();
    const bool everyTrack = root && ((root->GetModifiers() | root->GetMouseDownModifiers()) & CtrlEvent::kOption);
    auto sub = VFoundation::MakeRef<CtrlOptionMenu>(&menu, nullptr);
    // The cap bounds the entries by what an effect's run of items provides for, however many
    // parameters the effect reports.
    const int parameters = std::min(Effect::GetNumberOfParametersForEffect(type), kMaximumEffectParameters);
    bool any = false;
    // The first three items of a run are the same for each effect, and parameters follow from
    // offset 3. An effect with 4 parameters gives 7 entries, and entry 3 takes parameter name 0.
    for (int i = 0; i < 3 + parameters; ++i)
    {
        const int item = firstItem + i;
        const SString text = i == 0   ? SString("Active")
                             : i == 1 ? SString("Mix")
                             : i == 2 ? SString("Level")
                                      : SString(Effect::GetParameterNameForEffect(type, i - 3));
        const unsigned chosen = static_cast<unsigned>(item);
        const auto action = [this, chosen, everyTrack](const CtrlEvent&) {
            if (m_trackDelegate)
                m_trackDelegate->DoChangeVisibleTrackAutomation(everyTrack ? nullptr : this, m_trackIndex, chosen);
        };
        const bool data = track && track->HasGraphData(static_cast<Step::StepGraphItems>(item));
        any = any || data;
        // The ticked entry keeps its handler, so choosing the current item with the option key
        // held still reaches the delegate with null.
        if (item == m_graphIndex)
            sub->AddCheckItem(true, text, action, true);
        else
            sub->AddItem(text, action, true, data ? block.get() : nullptr);
    }
    // The title is marked if any entry has data, so the user need not open the submenu to find
    // out.
    menu.AddSubMenu(title, sub, true, any ? block.get() : nullptr);
}

void PatternEditorGraphControls::BuildAddMenu(CtrlOptionMenu& menu)
{
    std::vector<unsigned> shown;
    // Items in this list are greyed further down. Without a delegate it stays empty and only the
    // lane's own item is blocked.
    if (m_delegate) shown = m_delegate->GetEditorAutomationIndex(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex));
    const Track* track = CurrentTrack();
    std::array<VObjectRef<CtrlOptionMenu>, 5> groups;
    AddItemsTo(menu, groups, track, true, shown);
    const VObjectRef<Pad> pad =
        m_delegate ? m_delegate->GetPad(m_delegate->GetCurrentEngineIndex(), static_cast<int>(m_trackIndex)) : nullptr;
    // With no pad there is no effect chain to list, so the menu ends with the step items.
    if (!pad) return;
    VObjectRef<VCtrl::VImage> block = menu.GetBlockImage();
    bool divided = false;
    for (int slot = 0; slot < 6; ++slot)
    {
        const Effect* effect = pad->GetEffectChain().GetEffect(slot);
        const Effect::EEffectType type = effect ? effect->GetEffectType() : Effect::kNoEffect;
        if (type == Effect::kNoEffect) continue;
        // The divider waits for the first loaded effect, so a pad without effects does not end its
        // menu on a stray line.
        if (!divided)
        {
            menu.AddDivider();
            divided = true;
        }
        auto sub = VFoundation::MakeRef<CtrlOptionMenu>(&menu, nullptr);
        const int first = kFirstEffectItem + kItemsPerEffect * slot;
        const int parameters = std::min(Effect::GetNumberOfParametersForEffect(type), kMaximumEffectParameters);
        for (int i = 0; i < 3 + parameters; ++i)
        {
            const int item = first + i;
            const SString text = i == 0   ? SString("Active")
                                 : i == 1 ? SString("Mix")
                                 : i == 2 ? SString("Level")
                                          : SString(Effect::GetParameterNameForEffect(type, i - 3));
            if (item == m_graphIndex)
            {
                sub->AddCheckItem(true, text, CtrlOptionMenu::EventFunction(), false);
                continue;
            }
            const unsigned chosen = static_cast<unsigned>(item);
            // The item number is compared with the same list that AddItemsTo used, so step items
            // and effect items follow one rule about lanes already present.
            const bool enabled = std::find(shown.begin(), shown.end(), chosen) == shown.end();
            const bool data = track && track->HasGraphData(static_cast<Step::StepGraphItems>(item));
            sub->AddItem(text,
                         [this, chosen](const CtrlEvent&) {
                             if (m_trackDelegate) m_trackDelegate->DoAddTrack(this, m_trackIndex, chosen);
                         },
                         enabled, data ? block.get() : nullptr);
        }
        menu.AddSubMenu(SString::WithFormat<128>("Pad FX %d (%s)", slot + 1, Effect::EffectTypeToString(type)), sub,
                        true, nullptr);
    }
}

void PatternEditorGraphControls::BuildOptionsMenu(CtrlOptionMenu& menu)
{
    // The pictures must exist before the loop below takes pointers to them. The call returns at
    // once when they do, so callers that have already made them lose nothing.
    RenderImages();
    menu.AddItem(SString("x 2"), [this](const CtrlEvent&) { PostGraphMessage(MT::e_x2PatternGraph, "Duplicated automation"); },
                 true, nullptr);
    menu.AddItem(SString("/ 2"), [this](const CtrlEvent&) { PostGraphMessage(MT::e_div2PatternGraph, "Divided automation"); },
                 true, nullptr);
    menu.AddDivider();
    for (int shape = 0; shape < kNumberOfShapes; ++shape)
    {
        const SString name(PatternEditorGraph::ToString(static_cast<PatternEditorGraph::InsertablePattern>(shape)).c_str());
        // A shape without a picture gets a plain text entry instead of an index past the end.
        VCtrl::VImage* picture =
            static_cast<size_t>(shape) < m_shapeImages.size() ? m_shapeImages[static_cast<size_t>(shape)].get() : nullptr;
        menu.AddItem(name, [this, shape](const CtrlEvent& e) { SendInsertEvent(e, shape); }, true, picture);
    }
}

void PatternEditorGraphControls::ShowGraphMenu()
{
    RenderImages();
    VCtrl::CtrlRoot* root = GetRoot();
    VObjectRef<CtrlOptionMenu> menu = root ? root->GetOptionMenu(true, true, true, {}) : nullptr;
    // The button or combo is tested here because its rectangle places the menu; with no root or no
    // control the click does nothing.
    if (!menu || !m_graphCombo) return;
    menu->SetIsAttachedMenu();
    BuildGraphMenu(*menu);
    menu->Appear(VCtrl::TPoint<int>(m_graphCombo->X(), m_graphCombo->GetRect().Bottom()), this, 0);
}

void PatternEditorGraphControls::ShowAddMenu()
{
    VCtrl::CtrlRoot* root = GetRoot();
    VObjectRef<CtrlOptionMenu> menu = root ? root->GetOptionMenu(true, true, true, {}) : nullptr;
    if (!menu || !m_addButton) return;
    menu->SetIsAttachedMenu();
    BuildAddMenu(*menu);
    menu->Appear(VCtrl::TPoint<int>(m_addButton->X(), m_addButton->GetRect().Bottom()), this, 0);
}

void PatternEditorGraphControls::ShowOptionsMenu()
{
    RenderImages();
    VCtrl::CtrlRoot* root = GetRoot();
    VObjectRef<CtrlOptionMenu> menu = root ? root->GetOptionMenu(true, true, true, {}) : nullptr;
    if (!menu || !m_optionsButton) return;
    menu->SetIsAttachedMenu();
    BuildOptionsMenu(*menu);
    menu->Appear(VCtrl::TPoint<int>(m_optionsButton->X(), m_optionsButton->Y() + m_optionsButton->Height()), this, 0);
}

// Posts an edit of the whole lane for the current engine and pattern. Both numbers are read once,
// so the message and the undo entry name the same pattern.
void PatternEditorGraphControls::PostGraphMessage(uint32_t type, const char* undoName)
{
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pattern = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    // The entry holds the pattern as the audio side has it.
    PatternEditMessages::ApplyPendingEditsIfIdle(m_delegate);
    // Index 0 is the engine, 3 the pattern and 4 the track, the places GetRedoObject reads; -1
    // fills those not used. The callback that creates the undo entry captures locals by reference,
    // so it is valid only while this call is running.
    PatternEditMessages::Send(m_delegate, type, {engine, -1, -1, pattern, static_cast<int>(m_trackIndex), -1},
                              SValue(m_graphIndex), {}, {}, [&] {
                                  if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
                                      undo->CreatePatternUndo(SString(undoName), engine, pattern);
                              });
}

// Does not insert anything itself: it tells the strip's listeners which shape was picked. They
// recognise the event by the user ID kInsertShapeEvent and read the shape number from the user
// value.
void PatternEditorGraphControls::SendInsertEvent(const CtrlEvent& menuEvent, int shape)
{
    // Starting from a copy keeps the other details of the menu event, while the sender and the ID
    // are replaced so that it reads as coming from this strip.
    CtrlEvent event(menuEvent);
    event.SetEventID(CtrlEvent::eCustom);
    event.SetSender(this);
    event.SetUserID(SValue(kInsertShapeEvent));
    event.SetUserValue(SValue(shape));
    NotifyListeners(event);
}

// --- shape pictures

void PatternEditorGraphControls::RenderImages()
{
    // The pictures are made once per strip, on first need, and the random shape keeps its look
    // from then on.
    if (!m_shapeImages.empty()) return;
    using VCtrl::GraphicsPoint;
    const VCtrl::SColour colour(VCtrl::VColour::StandardControlBorder());
    constexpr float w = kShapeImageWidth, h = kShapeImageHeight;
    std::array<float, 30> ramp{};
    float r = 0.0f;
    for (size_t i = 0; i < ramp.size(); ++i)
    {
        // Thirty samples in steps of 1/29 run from 0 to 1. Adding a rounded step 29 times can end
        // a hair above 1, so the stored value is clamped.
        ramp[i] = std::clamp(r, 0.0f, 1.0f);
        r += 1.0f / 29.0f;
    }
    std::mt19937 random(NextSeed());
    // Scales a 32-bit number by 2^-32, so 2147483648 becomes 0.5. The final rounding to float can
    // turn the very largest numbers into exactly 1.
    const auto draw = [&] { return static_cast<float>(static_cast<double>(random()) * (1.0 / 4294967296.0)); };
    float R = draw();
    m_shapeImages.reserve(kNumberOfShapes);
    for (int shape = 0; shape < kNumberOfShapes; ++shape)
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!offscreen.StartDrawing(kShapeImageWidth, kShapeImageHeight, 1.0f, 0, 0))
        {
            // One entry per shape, so the menu's pictures stay in step.
            m_shapeImages.push_back(VFoundation::MakeRef<VCtrl::VImage>(static_cast<unsigned>(kShapeImageWidth),
                                                                         static_cast<unsigned>(kShapeImageHeight)));
            continue;
        }
        VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
        const VCtrl::GraphicsContext::PathHandle handle = g.CreateGraphicsPath();
        // The context hands out a weak handle, so locking may give null; the drawing code tests
        // path and then leaves the picture without its outline.
        const auto path = handle.lock();
        const auto baseline = [&] { g.DrawLine(GraphicsPoint(0.0f, h), GraphicsPoint(w, h), colour, 1.0f, VCtrl::GraphicsContext::kLineStyleSolid); };
        const auto polygon = [&](std::initializer_list<GraphicsPoint> points) {
            if (!path) return;
            bool first = true;
            for (const GraphicsPoint& p : points)
            {
                if (first)
                    path->OpenSubpath(p);
                else
                    path->AddLine(p);
                first = false;
            }
            path->Close();
            g.DrawPathSolid(handle, colour);
        };
        const auto curve = [&](float (*f)(float)) {
            if (!path) return;
            path->OpenSubpath(GraphicsPoint(0.0f, 0.0f));
            for (int i = 1; i < 30; ++i)
                path->AddLine(GraphicsPoint(static_cast<float>(i), h * std::clamp(f(ramp[static_cast<size_t>(i)]), 0.0f, 1.0f)));
            path->AddLine(GraphicsPoint(w, h));
            path->AddLine(GraphicsPoint(0.0f, h));
            path->Close();
            g.DrawPathSolid(handle, colour);
        };
        constexpr float kTwoPi = 6.28318530717958647692f;
        switch (shape)
        {
        case PatternEditorGraph::RampUp: polygon({{0.0f, h}, {w, 0.0f}, {w, h}}); break;
        case PatternEditorGraph::RampDown: polygon({{0.0f, 0.0f}, {w, h}, {0.0f, h}}); break;
        case PatternEditorGraph::Sine:
        case PatternEditorGraph::Cosine:
            if (path)
            {
                // The cosine starts at the top, as the shape's values do.
                const bool cosine = shape == PatternEditorGraph::Cosine;
                path->OpenSubpath(GraphicsPoint(0.0f, cosine ? 0.0f : h / 2.0f));
                for (int i = 1; i < 30; ++i)
                {
                    const float phase = kTwoPi * ramp[static_cast<size_t>(i)];
                    // Moves the wave from -1..1 to 0..1. At phase 0 the sine gives 0.5 and the
                    // cosine 1; since y grows downwards, h - h * v puts them at half height and at
                    // the top.
                    const float v = ((cosine ? std::cos(phase) : std::sin(phase)) + 1.0f) / 2.0f;
                    path->AddLine(GraphicsPoint(static_cast<float>(i), h - h * v));
                }
                path->AddLine(GraphicsPoint(w, cosine ? 0.0f : h / 2.0f));
                path->AddLine(GraphicsPoint(w, h));
                path->AddLine(GraphicsPoint(0.0f, h));
                path->Close();
                g.DrawPathSolid(handle, colour);
            }
            break;
        case PatternEditorGraph::Triangle: polygon({{0.0f, h}, {15.0f, 0.0f}, {w, h}}); break;
        case PatternEditorGraph::SquareUp:
            g.DrawRectSolid(VCtrl::GraphicsRect(0.0f, 0.0f, 15.0f, h), colour);
            baseline();
            break;
        case PatternEditorGraph::SquareDown:
            g.DrawRectSolid(VCtrl::GraphicsRect(15.0f, 0.0f, 15.0f, h), colour);
            baseline();
            break;
        case PatternEditorGraph::Alternate:
            // Two sets of bars are interleaved, the even ones shrinking and the odd ones growing.
            // The bar at x = 0 has full height, the one at x = 3 about 0.10 of it and the one at x
            // = 6 about 0.79.
            for (int x = 0, k = 0; x < 30; x += 3, ++k)
            {
                const float v = ramp[static_cast<size_t>(x)];
                const float bar = h * (k % 2 == 0 ? 1.0f - v : v);
                g.DrawRectSolid(VCtrl::GraphicsRect(static_cast<float>(x), h - bar, 1.0f, bar), colour);
            }
            baseline();
            break;
        case PatternEditorGraph::EvenOn:
        case PatternEditorGraph::EvenOff:
            // Bars two units wide repeat every five. EvenOn places them at 0, 5, 10 and so on,
            // EvenOff at 2, 7, 12.
            for (int x = shape == PatternEditorGraph::EvenOn ? 0 : 2; x < 30; x += 5)
                g.DrawRectSolid(VCtrl::GraphicsRect(static_cast<float>(x), 0.0f, 2.0f, h), colour);
            baseline();
            break;
        case PatternEditorGraph::LogCurve: curve([](float v) { return std::sqrt(v); }); break;
        case PatternEditorGraph::ExpCurve: curve([](float v) { return std::pow(v, 0.25f); }); break;
        case PatternEditorGraph::Pow2: curve([](float v) { return v * v; }); break;
        case PatternEditorGraph::Pow3: curve([](float v) { return v * v * v; }); break;
        case PatternEditorGraph::Randomise:
            if (path)
            {
                path->OpenSubpath(GraphicsPoint(0.0f, h / 2.0f));
                for (int i = 1; i < 30; ++i)
                {
                    path->AddLine(GraphicsPoint(static_cast<float>(i), h - h * R));
                    // A new height is drawn after each third point, so points 1 to 3 share the
                    // first value, 4 to 6 the second, and the outline shows short plateaus.
                    if (i % 3 == 0) R = draw();
                }
                path->AddLine(GraphicsPoint(w, h / 2.0f));
                path->Close();
                g.DrawPathSolid(handle, colour);
            }
            break;
        default: break;
        }
        // The path belongs to the context, so it is given back before drawing is stopped.
        if (path) g.Destroy(handle);
        // A failure here also adds a blank picture, since BuildOptionsMenu finds pictures by shape
        // number and a missing entry would shift those that follow.
        if (offscreen.StopDrawing() && offscreen.GetImage())
            m_shapeImages.push_back(offscreen.GetImage());
        else
            m_shapeImages.push_back(VFoundation::MakeRef<VCtrl::VImage>(static_cast<unsigned>(kShapeImageWidth),
                                                                         static_cast<unsigned>(kShapeImageHeight)));
    }
}

// --- the reshaping knobs

void PatternEditorGraphControls::CopyGraphValues()
{
    const Track* track = CurrentTrack();
    if (!track) return;
    const StepPattern* pattern =
        m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(), m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    // The snapshot has a fixed size, so steps beyond kSnapshotSize are neither captured here nor
    // changed by Reshape, which applies the same limit.
    const unsigned steps = std::min(pattern ? pattern->GetNumberOfSteps() : 0u, kSnapshotSize);
    for (unsigned i = 0; i < steps; ++i)
    {
        const Step* step = track->GetStep(static_cast<int>(i));
        // A missing step is stored as 0 so that no value from an earlier gesture stays in its
        // place.
        m_snapshot[i] = step ? step->GetGraphStatus(Item()) : 0.0f;
    }
}

// Opens a gesture for one of the three reshaping knobs. Taking the undo entry at the press, not at
// each move, makes a whole drag one step to undo.
void PatternEditorGraphControls::ReshapePressed(const char* undoName, bool scale)
{
    if (!m_delegate) return;
    // The snapshot and the undo entry see every edit posted before the press.
    PatternEditMessages::ApplyPendingEditsIfIdle(m_delegate);
    CopyGraphValues();
    // The knob starts from rest, where the offset is 0. A value left from the previous drag would
    // make the first move of this one jump.
    if (scale) m_scaleOffset = 0.0f;
    if (!CurrentTrack()) return;
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
        undo->CreatePatternUndo(SString(undoName), m_delegate->GetCurrentEngineIndex(),
                                m_delegate->GetCurrentPatternOfCurrentEngineIndex());
}

// The steps keep the values sent during the drag. The knob has to be back in the middle because
// the next press assumes an offset of 0.
void PatternEditorGraphControls::ReshapeReleased(VCtrl::CtrlKnob* knob)
{
    // Back to rest without a message.
    if (knob) knob->SetValue(0.5f);
}

// Applies a function to the values captured at the press, not to those now in the track, so
// successive knob moves replace one another instead of piling up. It must follow ReshapePressed,
// which fills the snapshot. Each affected step is sent as its own message.
void PatternEditorGraphControls::Reshape(const std::function<float(float, unsigned)>& value)
{
    Track* track = CurrentTrack();
    if (!track) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int patternIndex = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const StepPattern* pattern = m_delegate->GetPattern(engine, patternIndex);
    const unsigned steps = std::min(pattern ? pattern->GetNumberOfSteps() : 0u, kSnapshotSize);
    // If any step of the track is selected, only selected steps are changed; with no selection the
    // whole lane is.
    const bool selectedOnly = track->AreStepsSelectedInTheEditor();
    const int t = static_cast<int>(m_trackIndex);
    for (unsigned i = 0; i < steps; ++i)
    {
        const Step* step = track->GetStep(static_cast<int>(i));
        if (!step || (selectedOnly && !step->IsEditorSelected())) continue;
        // The limit applies to the value sent, not to the snapshot, which lets DoScaleAutoTrack
        // keep sums outside 0 to 1.
        const float v = std::clamp(value(m_snapshot[i], i), 0.0f, 1.0f);
        PatternEditMessages::Send(m_delegate, MT::e_setStepGraphState, {engine, t, -1, patternIndex, t, static_cast<int>(i)},
                                  SValue(m_graphIndex), SValue(v), SValue(false));
    }
}

void PatternEditorGraphControls::DoScaleAutoTrack(float value)
{
    // Tested before m_scaleOffset moves on: if the offset advanced while no snapshot was updated,
    // the two would no longer agree and the next delta would be wrong.
    if (!CurrentTrack()) return;
    // Turns the knob's 0..1 into -1..1. Moving from 0.5 to 0.75 gives a delta of 0.5, so a step at
    // 0.75 is kept as 1.25 and sent as 1. Moving back gives -0.5 and the step returns to 0.75.
    const float offset = 2.0f * value - 1.0f;
    const float delta = offset - m_scaleOffset;
    m_scaleOffset = offset;
    // The snapshot keeps the unclamped sums, so a gesture can come back.
    Reshape([&](float snapshot, unsigned step) {
        m_snapshot[step] = snapshot + delta;
        return m_snapshot[step];
    });
}

void PatternEditorGraphControls::DoCompressAutoTrack(float value)
{
    // The target depends on the item, so the same knob position can draw two items towards
    // different values. The snapshot is left untouched, and each move starts again from the values
    // at the press.
    const float target = Step::GetCompressionTarget(Item());
    Reshape([&](float snapshot, unsigned) {
        return Convertor::ConvertNormalisedGraphValueToCompressedVariant(snapshot, value, target);
    });
}

void PatternEditorGraphControls::DoSetRandomisation(float value)
{
    // Works from the unchanged snapshot as well, so spread from one knob move is not added to that
    // of the move before.
    Reshape([&](float snapshot, unsigned) { return Convertor::ConvertNormalisedGraphValueToRandomisedVariant(snapshot, value); });
}

// --- variance

void PatternEditorGraphControls::VariancePressed()
{
    // Records the amount before the drag begins. Only one number per item changes here, so the
    // entry holds a message that sets the old amount and not a copy of the pattern.
    if (!m_delegate) return;
    UndoManager* undo = m_delegate->GetUndoManager();
    if (!undo) return;
    const Track* track = CurrentTrack();
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pattern = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const int t = static_cast<int>(m_trackIndex);
    // Without a track the middle value stands in, the same one that ResetVariance uses.
    const float before = track ? track->GetRandomisationAmount(Item()) : 0.5f;
    // Value 0 carries the amount and value 1 the item, the layout VarianceChanged sends and
    // GetRedoObject reads. Changing it in one place means changing it in the others.
    undo->AddUndoObject(this, SString::WithFormat<256>("Set track %s variance", Step::ToString(Item()).c_str()),
                        MT::e_setGraphRandomisation, engine, t, -1, pattern, t, -1, SValue(before), SValue(m_graphIndex),
                        SValue(0));
}

void PatternEditorGraphControls::VarianceChanged()
{
    if (!m_delegate || !m_varianceKnob) return;
    PatternEditMessages::Send(m_delegate, MT::e_setGraphRandomisation,
                              {m_delegate->GetCurrentEngineIndex(), -1, -1,
                               m_delegate->GetCurrentPatternOfCurrentEngineIndex(), static_cast<int>(m_trackIndex), -1},
                              SValue(m_varianceKnob->FloatValue()), SValue(m_graphIndex));
}

void PatternEditorGraphControls::ResetVariance()
{
    if (!m_varianceKnob) return;
    m_varianceKnob->SetValue(0.5f);
    // SetValue moves the knob without sending a message, so the new amount has to be posted
    // explicitly or the track would keep the old one.
    VarianceChanged();
}

void PatternEditorGraphControls::StartVarianceEntry()
{
    VCtrl::CtrlRoot* root = GetRoot();
    const auto found = m_converters.find(m_varianceKnob);
    if (!root || found == m_converters.end()) return;
    // The entered number comes back later as the event's user value. The handler tests the knob
    // again, then follows the same path as a drag.
    found->second.StartEdit(root, m_varianceKnob, [this](const CtrlEvent& e) {
        if (!m_varianceKnob) return;
        m_varianceKnob->SetValue(e.GetUserValue().ValueAsFloat());
        VarianceChanged();
    });
}

void PatternEditorGraphControls::ShowVarianceMenu(const VCtrl::TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_varianceKnob) return;
    VObjectRef<CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, {});
    if (!menu) return;
    menu->AddItem(SString("Reset"), [this](const CtrlEvent&) { ResetVariance(); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this](const CtrlEvent&) { StartVarianceEntry(); }, true, nullptr);
    menu->Appear(point, m_varianceKnob, 0);
}

void PatternEditorGraphControls::VarianceToolTip::GetToolTipText(const VCtrl::CToolTipProviderRequest&,
                                                                 VFoundation::VString& text, VCtrl::TRect<int>&)
{
    const auto found = m_strip.m_converters.find(m_strip.m_varianceKnob);
    // Without a knob or converter the caller's text is left as it was.
    if (found == m_strip.m_converters.end() || !m_strip.m_varianceKnob) return;
    text = VFoundation::VString(found->second.GetString(m_strip.m_varianceKnob->FloatValue(), true));
}

// Builds the counterpart of an undo entry by reading the amount the track holds now. If a drag
// went from 0.5 to 0.8, the undo entry has 0.5 and the redo object gets 0.8. That requires the
// call to come before the undo is applied.
VObjectRef<UndoObject> PatternEditorGraphControls::GetRedoObject(const UndoObject& entry)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    const VObjectRef<VMessaging::Message>& message = entry.GetMessage();
    if (!undo || !message) return {};
    // Engine, pattern and track come from the entry's own message, because the user may have moved
    // to another pattern since it was recorded.
    const StepPattern* pattern = m_delegate->GetPattern(message->GetMessageIndex(0), message->GetMessageIndex(3));
    const int trackIndex = message->GetMessageIndex(4);
    const Track* track = pattern && trackIndex >= 0 ? pattern->GetTrackPtr(static_cast<unsigned>(trackIndex)) : nullptr;
    if (!track) return {};
    const int item = message->GetMessageValue(1).ValueAsInt();
    // Stays an empty value for another message type or an item out of range; the range test also
    // guards the cast to the enum.
    SValue amount;
    if (message->GetMessageType() == MT::e_setGraphRandomisation && item >= 0 && item < Step::kNumberOfStepGraphItems)
        amount = SValue(track->GetRandomisationAmount(static_cast<Step::StepGraphItems>(item)));
    VObjectRef<UndoObject> redo;
    undo->GetUndoObject(redo, this, entry, amount, SValue(item), SValue(0));
    return redo;
}

// --- learn mode

void PatternEditorGraphControls::UpdateMidiState(bool learn)
{
    // The list type is spelled out because the pointers have different classes and need a common
    // base for the loop. Entries may be null if the skin lacks the control.
    for (VCtrl::Ctrl* control : std::initializer_list<VCtrl::Ctrl*>{m_optionsButton, m_scaleKnob, m_compressKnob,
                                                                     m_randomKnob, m_varianceKnob})
        if (control) control->SetEnabled(!learn);
    // Out of learn mode the variance knob follows its item again.
    if (!learn && m_varianceKnob) m_varianceKnob->SetEnabled(Step::CanGraphItemBeRandomised(Item()));
    if (m_learnButton)
    {
        m_learnButton->SetUserEnableState(learn);
        // Registration happens once per attachment and outlasts the end of learn mode; the flag
        // stops a second entry when learn mode is switched on again.
        if (learn && !m_learnRegistered)
            if (auto* root = dynamic_cast<RootControl*>(GetRoot()))
            {
                root->AddLearnableControl(m_learnButton, this, true);
                m_learnRegistered = true;
            }
    }
    Invalidate();
}

// A strip added while learn mode is already on would miss the switch, so it catches up here. The
// base call comes first because GetRoot needs the new parent in place.
bool PatternEditorGraphControls::SetParent(VCtrl::Ctrl* parent)
{
    const bool attached = CtrlPanel::SetParent(parent);
    if (attached && parent)
        if (const auto* root = dynamic_cast<const RootControl*>(GetRoot()); root && root->GetMIDILearnState())
            UpdateMidiState(true);
    return attached;
}

void PatternEditorGraphControls::AboutToBeDisconnectedFromRoot()
{
    // The entry is withdrawn before the base class runs, while the root can still be reached;
    // otherwise the root would be left with a pointer to this strip's button.
    if (m_learnRegistered && m_learnButton)
        if (auto* root = dynamic_cast<RootControl*>(GetRoot())) root->RemoveLearnableControl(m_learnButton, false);
    // Cleared even if no root was found, so attaching the strip again can register it anew.
    m_learnRegistered = false;
    CtrlPanel::AboutToBeDisconnectedFromRoot();
}

void PatternEditorGraphControls::GetBindingForControl(VCtrl::Ctrl*, VObjectRef<Binding>& binding)
{
    // Without a delegate the caller's binding is left as it was. The control argument is ignored,
    // because the learn button is the one control this strip registers.
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pattern = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const int t = static_cast<int>(m_trackIndex);
    binding = Binding::NewTyped();
    // The numbers are shown counting from 1: engine 0, pattern 2 and track 4 read "Engine 1 |
    // Pattern 3 | Track 5". The engine and pattern are those current at the time of the call, and
    // the prototype message below is tied to the same ones.
    binding->SetPath(Cut63(SString::WithFormat<128>("Engine %d | Pattern %d | Track %d", engine + 1, pattern + 1, t + 1)
                               .CString())
                         .c_str());
    binding->SetName(Cut63(Step::ToString(Item())).c_str());
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kContinuous);
    binding->SetEnterTargetMode(false);
    // The stuffer and the getter must refer to the same value slot, and slot 0 of the prototype is
    // the one left free for the amount.
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VObjectRef<VMessaging::Message> prototype =
        VFoundation::VObjectRefCast<VMessaging::Message>(VMessaging::TMessage<6, 3>::NewTyped());
    prototype->SetMessageType(MT::e_setInstoMIDIGraphValue);
    prototype->SetMessageIndicies({engine, t, -1, pattern, t, -1});
    // The 0.0 is only a starting amount; value 1 fixes the item, so the binding stays with it even
    // if the lane later shows another. The lists match the six indices and three values of the
    // message type.
    prototype->SetMessageValues({SValue(0.0f), SValue(m_graphIndex), SValue(0)});
    binding->SetMessagePrototype(prototype);
}
