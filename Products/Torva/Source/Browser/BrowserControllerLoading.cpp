// Clicks, load requests and drops become work for the allocation manager,
// with the engine, pad, layer and pattern read from the live model. Nothing
// here reads or loads a file.

#include "BrowserController.h"

#include "AudioFileMarkers.h"
#include "Defines.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "Pad.h"

using VFoundation::SString;
using VFoundation::VFileInfo;
using VFoundation::VObjectRef;

namespace {

// Clicks, load requests and drops share one shape: guards return without a word, a target is
// worked out, and the allocation manager gets the call. FirstFreeLayer and SelectedLayer choose
// the layer between them. A click or a single load request falls back from the first to the second
// and so may land on an occupied layer, while a drop that asks for a free layer stops with an
// alert instead.
bool IsFolder(const VFileInfo& item)
{
    return item.isDirectory || item.isSymDirectory;
}

bool IsAudio(const VFileInfo& item)
{
    return FileTypes::IsSupportedAudioFile(item.filename.GetLastPathComponent().GetPathExtension());
}

} // namespace

// Gives -1 both when the pad cannot be had and when its layers are all taken, so callers cannot
// tell the two apart.
int BrowserController::FirstFreeLayer(int engine, int pad) const
{
    IEditorDelegate* delegate = GetDelegate();
    const VObjectRef<Pad> found = delegate ? delegate->GetPad(engine, pad) : VObjectRef<Pad>();
    if (!found) return -1;
    for (unsigned slot = 0; slot < Pad::kNumberOfLayers; ++slot)
    {
        const VObjectRef<Layer> layer = found->GetLayer(slot);
        // A layer without a valid waveform counts as free: with slots 0 and 1 filled and 2 present
        // but lacking one, the result is 2.
        if (!layer || !layer->IsWaveformValid()) return static_cast<int>(slot);
    }
    return -1;
}

// An anchor in range wins. Otherwise the current pad's current layer is used, whichever pad was
// asked for. Never negative, so callers need no further check for -1.
int BrowserController::SelectedLayer(int engine, int pad) const
{
    IEditorDelegate* delegate = GetDelegate();
    if (!delegate) return 0;
    const int anchor = delegate->GetLayerSelections(engine, pad).anchor;
    if (anchor >= 0 && anchor < static_cast<int>(Pad::kNumberOfLayers)) return anchor;
    const int current = delegate->GetCurrentLayerOfCurrentPadOfCurrentEngineIndex();
    return current < 0 ? 0 : current;
}

void BrowserController::HandleFileClick(const VFileInfo& item, bool useFirstFreeLayer, bool load)
{
    IEditorDelegate* delegate = GetDelegate();
    if (!m_allocation || !delegate || IsFolder(item) || !FileTypes::IsSupportedFileType(item)) return;
    const SString extension = item.filename.GetLastPathComponent().GetPathExtension();
    const bool preset = FileTypes::DoesFileHaveExtension(extension, SString(Defines::kFileExtensionPreset));
    const bool sliceable = IsFolderSliceable(item.filename);
    const int engine = delegate->GetCurrentEngineIndex();
    const int pad = delegate->GetCurrentPadOfCurrentEngineIndex();
    const bool preview = m_allocation->GetPreviewPlaybackState();
    const bool autoLoad = m_allocation->GetAutoAllocateState() ||
                          (m_allocation->GetAutoSliceMode() && sliceable && IsAudio(item));

    // A click that loads by itself is not previewed here; the preview state goes along with
    // DoLoadFile below.
    if (preview && !preset && !autoLoad) m_allocation->DoPreviewFile(item.filename, false, AudioFileMarkers(0, 0));
    if (preset)
    {
        // Presets load whatever the load flag says, with -1 for both pad and layer.
        m_allocation->DoLoadFile(item.filename, engine, -1, -1, delegate->GetCurrentPatternOfCurrentEngineIndex(),
                                 false, true, false, false);
        return;
    }
    if (!autoLoad && !load) return;
    int layer = useFirstFreeLayer ? FirstFreeLayer(engine, pad) : -1;
    // Reached with -1 when no free layer was asked for or none was found.
    if (layer < 0) layer = SelectedLayer(engine, pad);
    m_allocation->DoLoadFile(item.filename, engine, pad, layer, delegate->GetCurrentPatternOfCurrentEngineIndex(),
                             preview, true, false, false);
}

void BrowserController::HandleLoadRequest(const VFileInfo& item, int pad)
{
    IEditorDelegate* delegate = GetDelegate();
    if (!m_allocation || !delegate || IsFolder(item) || !IsAudio(item)) return;
    const int engine = delegate->GetCurrentEngineIndex();
    int layer = FirstFreeLayer(engine, pad);
    if (layer < 0) layer = SelectedLayer(engine, pad);
    m_allocation->DoLoadFile(item.filename, engine, pad, layer, delegate->GetCurrentPatternOfCurrentEngineIndex(),
                             false, true, false, false);
}

void BrowserController::HandleLoadRequest(const std::vector<FileTarget>& requests)
{
    IEditorDelegate* delegate = GetDelegate();
    if (!m_allocation || !delegate) return;
    const int engine = delegate->GetCurrentEngineIndex();
    // Must come before the cast below, which would turn -1 into 4294967295.
    if (engine < 0) return;
    std::vector<FileTarget> copy = requests;
    for (FileTarget& target : copy) std::get<1>(target) = static_cast<uint32_t>(engine);
    m_allocation->DoLoadAudioFiles(copy, true);
}

bool BrowserController::IsDragAndDropPermitted()
{
    return m_allocation && !m_allocation->GetAutoAllocateState();
}

void BrowserController::HandleDragAndDrop(const VFileInfo& item, int engine, int index, int layerCode)
{
    // The last test also proves m_allocation is set, which the DoLoadFile call relies on.
    if (IsFolder(item) || !GetDelegate() || !IsDragAndDropPermitted()) return;
    int layer = layerCode;
    // Both tests read layerCode, so the 0 stored here cannot be taken for the other code.
    if (layerCode == kLayerCodeFirstLayer) layer = 0;
    if (layerCode == kLayerCodeFirstFreeLayer)
    {
        // The pad the file was dropped on: the drop's engine, not the
        // current one, or an occupied layer elsewhere could be overwritten.
        layer = FirstFreeLayer(engine, index);
        if (layer < 0)
        {
            VCtrl::FileDialog::AlertBox(nullptr, kNoFreeLayerAlert);
            return;
        }
    }
    // The index goes in twice: as the pad, and where the click handlers pass the current pattern.
    m_allocation->DoLoadFile(item.filename, engine, index, layer, index, false, false, false, false);
}
