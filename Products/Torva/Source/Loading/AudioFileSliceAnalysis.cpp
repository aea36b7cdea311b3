// An audio file's two slice analyses and its region, kept beside the sound
// file in its slice-analysis file.

#include "AudioFile.h"

#include "SerializationNode.h"
#include "SliceAnalysis.h"
#include "SliceAnalyzer.h"
#include "VXMLFile.h"

#include <strings.h>

#include <filesystem>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

constexpr auto kRestore = VFoundation::ISerializable::kSerializeRestore;

// REX loops take their master slices from the loop itself.
bool IsREXOrTruncated(const std::string& path)
{
    // A dot before the last slash belongs to a folder, so "/loops.rex/kick" has no extension and
    // gives false. Case is ignored: "kick.RX2" matches.
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    const char* extension = path.c_str() + dot + 1;
    for (const char* rex : {"rcy", "rx2", "rex", "rex2", "rcso", "truncated"})
        if (::strcasecmp(extension, rex) == 0) return true;
    return false;
}

// A file kept only in memory has no name: its analysis has no place beside
// it, and the working folder is not one.
bool NamesAFile(const std::string& path)
{
    return !path.empty() && path.back() != '/';
}

VObjectRef<SliceAnalysis> RestoreAnalysis(const SerializationNode& root, const char* name, const char* olderName)
{
    // The older name is tried only when the current one is absent. With neither, the empty
    // reference tells the caller to leave the analysis it already holds alone.
    SerializationNode* child = root.GetChildWithClassAndInstanceName(SString("SliceAnalysis"), SString(name));
    if (!child) child = root.GetChildWithClassAndInstanceName(SString("SliceAnalysis"), SString(olderName));
    if (!child) return {};
    VObjectRef<SliceAnalysis> analysis = VFoundation::MakeRef<SliceAnalysis>();
    analysis->Serialize(*child, kRestore);
    return analysis;
}

} // namespace

// Takes one of two routes: restore from the analysis file, or, without one, set up a region and a
// master from the audio. The optional progress value moves from "from" to "to" in quarters on the
// restoring route, and each way out sets it to "to" exactly, whatever the additions came to.
void AudioFile::LoadSliceAnalysis(const SString& audioPath, float* progress, float from, float to)
{
    if (progress) *progress = from;
    const float quarter = (to - from) / 4.0f;
    const std::string path = audioPath.StdString();
    const std::string tsa = SliceAnalysis::ConvertAudioFileNameToTSAFileName(VFoundation::VString(path.c_str())).CString();
    std::error_code error;
    const bool named = NamesAFile(path);
    const bool exists = named && std::filesystem::is_regular_file(tsa, error);
    // A named file without a buffer takes this route even when no analysis file was found, since
    // the other route measures the audio. If the load then fails, the analyses and the region stay
    // as they were.
    if (exists || (named && !HasAudioBuffer()))
    {
        SerializationNode root(SString("root"), SString(""), 1);
        if (!VFoundation::VXMLFile::Load(SString(tsa.c_str()), root))
        {
            if (progress) *progress = to;
            return;
        }
        // For a REX or truncated path the stored master is passed over, while the user analysis
        // and the region below are still restored.
        if (!IsREXOrTruncated(path))
            if (VObjectRef<SliceAnalysis> master = RestoreAnalysis(root, "Master", "Orig"))
                SetMasterSliceAnalysis(master);
        if (progress) *progress += quarter;
        if (VObjectRef<SliceAnalysis> user = RestoreAnalysis(root, "User", "Curr")) SetUserSliceAnalysis(user);
        if (progress) *progress += quarter;
        if (SerializationNode* region =
                root.GetChildWithClassAndInstanceName(SString("AudioFileMarkers"), SString("StartEndPoints")))
            m_region.Serialize(*region, kRestore);
        else
            m_region.Initialize(0, 0);
        if (progress) *progress += quarter;
        // A zero length stands for the whole file, whether it was stored so or set just above for
        // want of a region node. With 44100 frames the region becomes 0 to 44100; without a buffer
        // it stays empty until a later call.
        if (HasAudioBuffer() && m_region.GetSampleLength() == 0) m_region.Initialize(0, GetNumberOfFrames());
        HoldAnalysesToFile();
        if (progress) *progress = to;
        return;
    }
    // No analysis file: the content browser's marker keeps the region.
    const std::filesystem::path marker = std::filesystem::path(path).parent_path() / "Torva.noslice";
    // The marker is looked for in the audio file's own folder, and its presence leaves the region
    // untouched. Testing the name first keeps an unnamed file from finding a marker in the working
    // folder. An error during the lookup counts as no marker.
    if (!named || !std::filesystem::exists(marker, error)) m_region.Initialize(0, GetNumberOfFrames());
    if (!m_masterAnalysis)
    {
        VObjectRef<SliceAnalysis> master = VFoundation::MakeRef<SliceAnalysis>();
        // Without a buffer the new master keeps its default tempo and pitch. A master that is
        // already set is not guessed again.
        if (m_buffer) master->GetMetaData().GuessKeyData(*m_buffer, audioPath);
        SetMasterSliceAnalysis(master);
    }
    if (progress) *progress = to;
}

bool AudioFile::SaveSliceAnalysis()
{
    if (!NamesAFile(m_path.StdString())) return false;
    SerializationNode root(SString("root"), SString(""), 1);
    // The child names here and below must match those LoadSliceAnalysis looks up; its older names
    // are only read, so saving moves a file to the current ones. An analysis that is not set is
    // left out, but the region is written each time.
    if (m_masterAnalysis) root.AddChildNode(SString("Master"), *m_masterAnalysis);
    if (m_userAnalysis) root.AddChildNode(SString("User"), *m_userAnalysis);
    root.AddChildNode(SString("StartEndPoints"), m_region);
    const VFoundation::VString tsa =
        SliceAnalysis::ConvertAudioFileNameToTSAFileName(VFoundation::VString(m_path.CString()));
    return VFoundation::VXMLFile::Save(SString(tsa.CString()), root);
}

bool AudioFile::ConstructMasterSliceAnalysis()
{
    // Built afresh: the analyzer adds slices, and a second call would double
    // those already loaded. The file's tempo and key stay.
    auto analysis = VFoundation::MakeRef<SliceAnalysis>();
    if (m_masterAnalysis) analysis->GetMetaData() = m_masterAnalysis->GetMetaData();
    SliceAnalyzer::SliceAudioFile(*this, *analysis);
    // The new master is in place before the save, so a false result means only that nothing was
    // saved, as for a file kept in memory; the fresh slices are still held.
    SetMasterSliceAnalysis(std::move(analysis));
    return SaveSliceAnalysis();
}
