/*
 * Reads skin and style-sheet files through the toolkit's own reader and returns what is wrong with
 * them as lines of text, so an empty list means nothing was found. Both checks go through Load,
 * which fills a fresh panel, picks the unknown-class lines out of the captured stderr and walks
 * the loaded controls' renderers. The check of a table row then looks its names up in that same
 * panel. The file walk and the path test only choose which files a caller lints.
 */
#include "SkinLint.h"

#include "Ctrl.h"
#include "CtrlStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace SkinLint {

const std::vector<Entry>& Table()
{
    static const std::vector<Entry> table = {
        {"Products/Torva/Resources/ImportPanel.skin",
         {{"Label", "CtrlLabel"}, {"ProgressBar", "CtrlProgressBar"}, {"Cancel", "CtrlButton"}}},
        {"Products/Torva/Resources/MIDIDisplayPanel.skin",
         {{"OutputView", "CtrlListBox"},
          {"Clear", "CtrlButton"},
          {"Notes", "CtrlButton"},
          {"CCs", "CtrlButton"},
          {"Other", "CtrlButton"}}},
        {"Products/Torva/Resources/ExportPanel.skin",
         {{"SourceButtonGroup", "CtrlButtonGroup"},
          {"OutputTypeButtonGroup", "CtrlButtonGroup"},
          {"SingleOutputComboBox", "CtrlPopupButton"},
          {"NormalizeComboBox", "CtrlPopupButton"},
          {"TailTextBox", "CtrlTextBox"},
          {"LoopButton", "CtrlButton"},
          {"AutoCropButton", "CtrlButton"},
          {"StartButton", "CtrlButton"},
          {"CancelButton", "CtrlButton"},
          {"ProgressBar", "CtrlProgressBar"}}},
    };
    return table;
}

// A root that cannot be opened gives an empty list and an error on the way ends the walk with the
// files found so far; neither throws.
std::vector<std::string> RepositorySkinFiles(const std::string& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         it != end; it.increment(error))
    {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (it->is_directory(error))
        {
            // Must come before the loop's increment, which is what would step into the folder. The
            // name is matched whole, so "build-debug" is still walked, and the root's own name is
            // not tested.
            if (name.starts_with(".") || name == "build") it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        if (extension == ".skin" || extension == ".style" || extension == ".stylesheet")
            files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

namespace {

// A renderer that brings a style class draws only with a style of that
// class: a plain style named after the renderer silently takes its look.
void CheckRendererStyles(const VCtrl::Ctrl& control, const std::string& path, std::vector<std::string>& problems)
{
    // Starts at the children, so the control passed in is not checked itself.
    for (const VFoundation::VObjectRef<VCtrl::Ctrl>& child : control.Children())
    {
        if (const VCtrl::GraphicsRenderer* renderer = child->GetRenderer().get())
        {
            // Null when the renderer brings no style class; any style, or none, then passes.
            const VFoundation::VObjectRef<VCtrl::CtrlStyle> wanted = renderer->NewRendererStyle();
            const VFoundation::VObjectRef<VCtrl::CtrlStyle>& own =
                child->GetOwnStyle() ? child->GetOwnStyle() : child->GetAssignedStyle();
            if (wanted && (!own || !own->IsKindOfClass(wanted->Class())))
                problems.push_back(path + ": " + child->GetName().StdString() + " is drawn by " +
                                   renderer->ClassName() + " but its style is a " +
                                   (own ? own->ClassName() : "missing style") + ", not a " + wanted->ClassName());
        }
        CheckRendererStyles(*child, path, problems);
    }
}

// Loads into a fresh panel, or a style-sheet file through the sheet reader,
// collecting the reader's complaints.
std::vector<std::string> Load(const std::string& path, VFoundation::VObjectRef<VCtrl::CtrlPanel>& panel)
{
    std::vector<std::string> problems;
    panel = VCtrl::CtrlPanel::NewTyped();
    // Nothing may return between here and GetCapturedStderr: the capture would stay open, and
    // googletest allows one at a time.
    testing::internal::CaptureStderr();
    const VFoundation::SString file(path);
    // A style sheet leaves the panel empty; a ".style" file goes through the panel's reader like a
    // skin.
    const bool loaded = path.ends_with(".stylesheet")
                            ? VCtrl::CtrlStyle::LoadStyleSheet(file)
                            : panel->InitializeSkinFromXMLDefinitionFileNamed(file, false, false, false, false);
    const std::string complaints = testing::internal::GetCapturedStderr();
    if (!loaded) problems.push_back(path + ": cannot be loaded");
    std::istringstream lines(complaints);
    // Runs after a failed load too, so the unknown classes are listed beside the failure. Other
    // stderr output is dropped.
    for (std::string line; std::getline(lines, line);)
        if (line.find("no matching VClass") != std::string::npos) problems.push_back(path + ": " + line);
    if (loaded) CheckRendererStyles(*panel, path, problems);
    return problems;
}

} // namespace

bool IsProductSkin(const std::string& path)
{
    // The slash before "Products" is required: "/repo/Products/Torva/Resources/ImportPanel.skin"
    // matches, the same path starting at "Products/" does not.
    return path.find("/Products/") != std::string::npos && (path.ends_with(".skin") || path.ends_with(".stylesheet"));
}

std::vector<std::string> CheckFile(const std::string& path)
{
    VFoundation::VObjectRef<VCtrl::CtrlPanel> panel;
    return Load(path, panel);
}

std::vector<std::string> CheckEntry(const Entry& entry, const std::string& root)
{
    const std::string path = root + "/" + entry.skinFile;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> panel;
    // A failed load does not stop the row: the panel exists by then, and each name it lacks is
    // reported as well.
    std::vector<std::string> problems = Load(path, panel);
    for (const Connection& connection : entry.connections)
    {
        VCtrl::Ctrl* found = panel->GetChildWithName(VFoundation::SString(connection.name), true);
        // Null for a class name that is not registered, which is reported as a wrong class even
        // though the control was found.
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName(connection.className);
        if (!found)
            problems.push_back(path + ": no control named " + connection.name);
        else if (!cls || !found->IsKindOfClass(cls))
            problems.push_back(path + ": " + connection.name + " is a " + found->ClassName() + ", not a " +
                               connection.className);
    }
    return problems;
}

} // namespace SkinLint
