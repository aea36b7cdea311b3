#pragma once
// The effect slot editor's static part: the skin name of every type, the four
// display colours every curve display receives, and the factory of the
// per-type editors. Editor thread.

#include "EffectParameterPanel.h"
#include "EffectSkinTable.h"
#include "SColour.h"
#include "SString.h"

#include <map>
#include <vector>

class EffectPanel
{
public:
    // The new, not yet placed editor of the type: a curve display for the EQ
    // and filter types, one of the five custom editors, a parameter panel for
    // every other type (one with an empty skin name outside 1..47), none for
    // type 0. The caller sets identity, delegate, rect, effect and source.
    static VFoundation::VObjectRef<EffectParameterPanel> GetEffectPanel(unsigned type);

    // The slot editor's class hooks make and free the skin table; the
    // factory makes it itself when they have not run.
    static void InitializeSkinNames();
    static void UninitializeSkinNames();
    // A type without an entry gets an empty one the first time it is asked.
    static const VFoundation::SString& GetSkinName(unsigned type);

    // Built once, on the factory's first call, from "EQBand1Colour" ..
    // "EQBand4Colour"; a copy goes to every display.
    static const std::vector<VCtrl::SColour>& GetDisplayColours();
    // The style sheet's colour of that name; white when the sheet has none.
    static VCtrl::SColour NamedDisplayColour(const char* name);

    static constexpr int kDisplayColourCount = 4;

private:
    static std::map<unsigned, VFoundation::SString>* ms_skinNames;
    static std::vector<VCtrl::SColour>* ms_displayCols;
};
