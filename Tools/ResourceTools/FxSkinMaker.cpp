// Writes the parameter-panel skin of every effect type that has one, from
// the effect catalogue itself: "Control1".."ControlN" (N the type's
// parameter count, at most 12) of the class each parameter needs, in one
// row of knobs or two, with the parameter names beneath. Written at build
// time, so a skin can never disagree with the catalogue. The rows are laid
// out for a wide slot; the parameter panel flows the cells into as many rows
// as its own width needs (EffectParameterLayout), so a row holds only cells
// with a control.
//
//     fx_skin_maker <resource folder>/Effects/FX

#include "Effect.h"
#include "EffectSkinTable.h"
#include "ToolStartup.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxControls = 12;
constexpr int kPerRow = 6;
constexpr int kCellWidth = 84;
constexpr int kControlHeight = 52;
constexpr int kLabelHeight = 16;
constexpr int kGap = 4;

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

struct Control
{
    std::string className;
    std::string name;
};

// Knobs keep their class's style (its modulation colours); menus and
// switches look like the editor's other buttons.
const char* StyleFor(const std::string& className)
{
    return className == "CtrlQuellixKnob" ? nullptr : "TabButtonStyle";
}

// Every edge at a fixed distance of 0 from the parent's same edge: the
// control fills its parent, whatever size the parent takes.
constexpr const char* kFill = " ARTop=\"FNear 0\" ARLeft=\"FNear 0\" ARBottom=\"FNear 0\" ARRight=\"FNear 0\"";

// What a display or dynamics skin puts beside the rows of controls: a plot
// above them or a meter to their right, and names given to some labels.
struct Extra
{
    int above = 0;  // height of the plot above the rows
    int right = 0;  // width of the meter right of the rows
    std::string element; // the plot or meter, without its rect
    std::map<int, std::string> labelNames; // control index -> label name
};

std::string Skin(const std::string& file, const std::vector<Control>& controls, const Extra& extra = {})
{
    const int count = static_cast<int>(controls.size());
    const int rows = count > kPerRow ? 2 : 1;
    // One row spreads its controls over the whole width; two rows keep six
    // cells each so the second row's controls stand under the first's.
    const int cells = rows == 1 ? std::max(count, 1) : kPerRow;
    const int width = kPerRow * kCellWidth;
    const int rowHeight = kControlHeight + kLabelHeight;
    const int height = rows * (rowHeight + kGap) + kGap;
    const int outerWidth = width + extra.right;
    const int outerHeight = height + extra.above;
    const int cellWidth = (width - (cells - 1) * kGap) / cells;
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!-- " << file << ": written at build time from the effect catalogue. -->\n"
        << "<root>\n"
        // The rows share the panel's height and each row's cells its width:
        // the boxes lay them out again whenever the panel's size changes.
        ;
    if (extra.above > 0 || extra.right > 0)
    {
        // The plot takes what the rows leave above them; the meter keeps its
        // width at the right. The rows keep their height at the bottom.
        out << " <CtrlPanel name=\"FXBody\" rect=\"0, 0, " << outerWidth << ", " << outerHeight
            << "\" style=\"InvisibleStyle\"" << kFill << ">\n";
        if (extra.above > 0)
            out << "  " << extra.element << " rect=\"" << kGap << ", " << kGap << ", " << width - 2 * kGap << ", "
                << extra.above - kGap << "\" ARTop=\"FNear " << kGap << "\" ARLeft=\"FNear " << kGap
                << "\" ARBottom=\"FNear " << height << "\" ARRight=\"FNear " << kGap << "\"/>\n";
        if (extra.right > 0)
            out << "  " << extra.element << " rect=\"" << width << ", " << kGap << ", " << extra.right - kGap << ", "
                << height - 2 * kGap << "\" ARTop=\"FNear " << kGap << "\" ARLeft=\"FFar " << extra.right - kGap
                << "\" ARBottom=\"FNear " << kGap << "\" ARRight=\"FNear " << kGap << "\"/>\n";
    }
    const std::string boxEdges =
        extra.above > 0 ? " ARTop=\"FFar " + std::to_string(height) + "\" ARLeft=\"FNear 0\" ARBottom=\"FNear 0\" ARRight=\"FNear 0\""
        : extra.right > 0 ? " ARTop=\"FNear 0\" ARLeft=\"FNear 0\" ARBottom=\"FNear 0\" ARRight=\"FNear " + std::to_string(extra.right) + "\""
                          : std::string(kFill);
    out << " <CtrlLayoutBox name=\"FXParameters\" rect=\"0, " << extra.above << ", " << width << ", " << height
        << "\" style=\"InvisibleStyle\" optIsVertical=\"true\" intIntraSpacing=\"" << kGap << "\" intTopSpacing=\""
        << kGap << "\" intBottomSpacing=\"" << kGap << "\" intLeftSpacing=\"0\" intRightSpacing=\"0\"" << boxEdges << ">\n";
    for (int row = 0; row < rows; ++row)
    {
        const int first = row * kPerRow;
        const int last = std::min(count, first + kPerRow);
        out << "  <CtrlLayoutBox name=\"ControlRow" << row + 1 << "\" rect=\"0, " << kGap + row * (rowHeight + kGap)
            << ", " << width << ", " << rowHeight << "\" style=\"InvisibleStyle\" optIsVertical=\"false\" intIntraSpacing=\""
            << kGap << "\" intTopSpacing=\"0\" intBottomSpacing=\"0\" intLeftSpacing=\"0\" intRightSpacing=\"0\">\n";
        for (int i = first; i < last; ++i)
        {
            // A cell: the control centred in the space above its name.
            out << "   <CtrlPanel name=\"Cell" << i + 1 << "\" rect=\"0, 0, " << cellWidth << ", " << rowHeight
                << "\" style=\"InvisibleStyle\">\n";
            const Control& c = controls[static_cast<size_t>(i)];
            out << "    <CtrlPanel name=\"ControlArea" << i + 1 << "\" rect=\"0, 0, " << cellWidth << ", "
                << kControlHeight << "\" style=\"InvisibleStyle\" ARTop=\"FNear 0\" ARLeft=\"FNear 0\" ARBottom=\"FNear "
                << kLabelHeight << "\" ARRight=\"FNear 0\">\n";
            // A knob is square (its disc and ring are told apart by a
            // round inner rect) and centred, at most this size (the panel
            // shrinks it to a short cell); a menu or a switch takes the
            // cell's width.
            const bool knob = c.className == "CtrlQuellixKnob";
            const int x = knob ? (cellWidth - kControlHeight) / 2 : 0;
            const int w = knob ? kControlHeight : cellWidth;
            out << "     <" << c.className << " name=\"Control" << i + 1 << "\" displayName=\"" << Escaped(c.name)
                << "\" rect=\"" << x << ", 0, " << w << ", " << kControlHeight << "\"";
            if (const char* style = StyleFor(c.className)) out << " style=\"" << style << "\"";
            if (c.className == "CtrlButton") out << " text=\"" << Escaped(c.name) << "\"";
            out << " ARTop=\"Center 0\" ARBottom=\"Center 0\"";
            out << (knob ? " ARLeft=\"Center 0\" ARRight=\"Center 0\"" : " ARLeft=\"FNear 0\" ARRight=\"FNear 0\"");
            out << "/>\n";
            out << "    </CtrlPanel>\n";
            const auto named = extra.labelNames.find(i);
            const std::string labelName =
                named != extra.labelNames.end() ? named->second : "Name" + std::to_string(i + 1);
            out << "    <CtrlLabel name=\"" << labelName << "\" text=\"" << Escaped(c.name) << "\" rect=\"0, "
                << kControlHeight << ", " << cellWidth << ", " << kLabelHeight
                << "\" style=\"EffectLabelStyle\" ARTop=\"FFar " << kLabelHeight
                << "\" ARLeft=\"FNear 0\" ARBottom=\"FNear 0\" ARRight=\"FNear 0\"/>\n";
            out << "   </CtrlPanel>\n";
        }
        out << "  </CtrlLayoutBox>\n";
    }
    out << " </CtrlLayoutBox>\n";
    if (extra.above > 0 || extra.right > 0) out << " </CtrlPanel>\n";
    out << "</root>\n";
    return out.str();
}


// The controls of a type's parameters, in order (at most twelve).
std::vector<Control> ControlsOf(Effect::EEffectType type, VDSP::SongInfo* info)
{
    Effect effect(info);
    effect.SetEffect(type, info, false);
    std::vector<Control> controls;
    const int count = std::min(kMaxControls, Effect::GetNumberOfParametersForEffect(type));
    for (int i = 0; i < count; ++i)
        controls.push_back({EffectSkinTable::ControlClass(effect, i), Effect::GetParameterNameForEffect(type, i)});
    return controls;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

constexpr int kDisplayHeight = 124;
constexpr int kMeterWidth = 96;
constexpr int kVariEQGain = 3;

// The curve displays' skins (a response plot above the controls) and the
// dynamics editors' (a meter right of them), one file per type.
bool WriteEditorSkins(const std::filesystem::path& folder, VDSP::SongInfo* info)
{
    for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
    {
        const EffectSkinTable::Entry& entry = EffectSkinTable::Get(t);
        const auto type = static_cast<Effect::EEffectType>(t);
        Extra extra;
        std::string file;
        if (entry.kind == EffectSkinTable::EditorKind::kCurveDisplay || (entry.kind == EffectSkinTable::EditorKind::kCustom && entry.curves > 0))
        {
            file = entry.kind == EffectSkinTable::EditorKind::kCurveDisplay ? entry.skin : entry.ownSkin;
            extra.above = kDisplayHeight;
            extra.element = "<EffectEQPlot name=\"Display\" style=\"EffectDisplayStyle\"";
            // The Vari-EQ's gain label redraws with the mode that hides the gain.
            if (type == Effect::kVariEQ) extra.labelNames[kVariEQGain] = "VarLab";
        }
        else if (entry.kind == EffectSkinTable::EditorKind::kCustom)
        {
            file = entry.ownSkin;
            extra.right = kMeterWidth;
            // The editor moves the needle itself: no decay of the meter's own.
            extra.element = "<CtrlMeter name=\"VUMeter\" style=\"EffectMeterStyle\" realMin=\"0\" realMax=\"1\" "
                            "realDecayScale=\"0\" realDecayTarget=\"1\" textUnits=\"GR\"";
        }
        else
            continue;
        if (!WriteFile(folder / file, Skin(file, ControlsOf(type, info), extra))) return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    TorvaTools::StartQuietly();
    TorvaTools::ToolStream stream;
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "cannot make %s\n", folder.string().c_str());
        return 1;
    }

    // Types sharing one file must agree on every control they have.
    std::map<std::string, std::vector<Control>> skins;
    for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
    {
        const EffectSkinTable::Entry& entry = EffectSkinTable::Get(t);
        if (entry.kind != EffectSkinTable::EditorKind::kParameterPanel) continue;
        const auto type = static_cast<Effect::EEffectType>(t);
        Effect effect(&stream.info);
        effect.SetEffect(type, &stream.info, false);
        std::vector<Control>& controls = skins[entry.skin];
        const int count = std::min(kMaxControls, Effect::GetNumberOfParametersForEffect(type));
        for (int i = 0; i < count; ++i)
        {
            const Control control{EffectSkinTable::ControlClass(effect, i), Effect::GetParameterNameForEffect(type, i)};
            if (static_cast<size_t>(i) < controls.size())
            {
                if (controls[static_cast<size_t>(i)].className != control.className)
                {
                    std::fprintf(stderr, "%s: control %d is a %s for one type and a %s for %s\n", entry.skin, i + 1,
                                 controls[static_cast<size_t>(i)].className.c_str(), control.className.c_str(),
                                 Effect::EffectTypeToString(type));
                    return 1;
                }
                continue;
            }
            controls.push_back(control);
        }
    }
    for (const auto& [file, controls] : skins)
    {
        const std::filesystem::path path = folder / file;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << Skin(file, controls);
        if (!out)
        {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return WriteEditorSkins(folder, &stream.info) ? 0 : 1;
}
