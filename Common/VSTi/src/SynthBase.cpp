/*
 * Gives each plug-in instance its shared groundwork. Construction reads the executable's version
 * numbers and format once into process-wide statics, and the version queries later pack or format
 * those statics. The base folder and module name are looked up on first request and then kept per
 * instance. The effect holds the editor as a plain pointer, which is found again by a cast when a
 * host call needs it and is released in the destructor.
 */
#include "SynthBase.h"

#include "Application.h"
#include "ISynthInfo.h"
#include "SynthEditorBase.h"
#include "VException.h"
#include "VFileManager.h"
#include "VSTiSynthMain.h"

#include <mutex>

using VFoundation::SString;

V_IMPLEMENT_ABSTRACT_CLASS(SynthBase, VFoundation::VObject)

const char* const SynthBase::kSharedDataRoot = "/usr/local/share/Vendrasil";
const char* const SynthBase::kApplicationsRoot = "/opt/Vendrasil";

bool SynthBase::ms_versionDetected = false;
int SynthBase::ms_versionMajor = 0;
int SynthBase::ms_versionMinor = 0;
int SynthBase::ms_versionBuild = 0;
int SynthBase::ms_versionRevision = 0;
int SynthBase::ms_pluginType = SynthBase::kPluginTypeOther;

namespace {

// The module's image path stays an empty string until the library start has resolved it, and until
// then the application's path stands in.
SString ExecutablePath()
{
    SString path(VSTi::ModuleImagePath());
    if (path.IsEmpty()) path = Application::GetApplicationPath();
    return path;
}

} // namespace

SynthBase::SynthBase(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams, VFoundation::VClass* cls)
    : AudioEffectX(audioMaster, numPrograms, numParams),
      VObject(cls ? cls : TheClass()),
      m_numPrograms(numPrograms),
      m_numParameters(numParams)
{
    hasEditor(true);
    UpdateVersionNumber();
}

SynthBase::~SynthBase()
{
    // The pointer is fetched before setEditor clears it, since GetSynthEditor would find nothing
    // afterwards. Detaching comes before the release, so the effect never points to an editor that
    // is being destroyed.
    SynthEditorBase* editor = GetSynthEditor();
    setEditor(nullptr);
    if (!editor) return;
    // An exception that left a destructor would end the process, so both handlers report it and go
    // on.
    try
    {
        editor->Release();
    }
    catch (VFoundation::VException& e)
    {
        e.AppendStackTrace("~SynthBase");
        VFoundation::VExceptionManager::ReportException(e);
    }
    catch (...)
    {
        VFoundation::VExceptionManager::ReportException(VFoundation::VException(4, this, "~SynthBase", -1));
    }
}

namespace {

// Every new instance asks; the first finds the numbers for the process.
std::mutex& VersionMutex()
{
    // A function-local static is built on first use, so the lock exists even for an instance made
    // during static initialisation.
    static std::mutex mutex;
    return mutex;
}

} // namespace

void SynthBase::ResetVersionDetectionForTesting()
{
    std::lock_guard<std::mutex> lock(VersionMutex());
    ms_versionDetected = false;
}

void SynthBase::UpdateVersionNumber()
{
    std::lock_guard<std::mutex> lock(VersionMutex());
    if (ms_versionDetected) return;
    ms_versionDetected = true;
    const SString path = ExecutablePath();
    VFoundation::VFileManager::GetVersionsInformationForExecutable(path, ms_versionMajor, ms_versionMinor,
                                                                   ms_versionBuild, ms_versionRevision);
    SString bundle(path);
    // Three steps up lead from the executable to its bundle: /p/Synth.vst/Contents/arch/Synth
    // becomes /p/Synth.vst, whose extension then names the format.
    for (int i = 0; i < 3; ++i) bundle.DeleteLastPathComponent();
    ms_pluginType = PluginTypeForBundlePath(bundle);
}

int SynthBase::PluginTypeForBundlePath(const SString& bundlePath)
{
    const SString extension = bundlePath.GetPathExtension();
    if (extension == "vst") return kPluginTypeVST;
    if (extension == "component") return kPluginTypeAU;
    if (extension == "dpm") return kPluginTypeRTAS;
    // This one matches anywhere in the extension, so "aaxplugin" counts as well as "aax".
    if (extension.GetIndexOfSubString("aax", 0) >= 0) return kPluginTypeAAX;
    return kPluginTypeOther;
}

int32_t SynthBase::getVendorVersion()
{
    UpdateVersionNumber();
    const uint32_t version = (static_cast<uint32_t>(ms_versionMajor) << 24) |
                             (static_cast<uint32_t>(ms_versionMinor & 255) << 16) |
                             (static_cast<uint32_t>(ms_versionBuild & 255) << 8) |
                             static_cast<uint32_t>(ms_versionRevision & 255);
    return static_cast<int32_t>(version);
}

int32_t SynthBase::getVstVersion()
{
    ISynthInfo* info = ISynthInfo::Get();
    return info ? info->GetVstVersion() : 2400;
}

void SynthBase::suspend()
{
    // No other data is published through this flag, so relaxed order is enough.
    m_active.store(false, std::memory_order_relaxed);
}

void SynthBase::resume()
{
    m_active.store(true, std::memory_order_relaxed);
}

void SynthBase::processReplacing(float**, float**, int32_t) noexcept
{
    // The qualified name bypasses virtual dispatch, so a subclass's own resume does not run again
    // for each audio block.
    SynthBase::resume();
}

void SynthBase::process(float**, float**, int32_t) noexcept
{
    SynthBase::resume();
}

void SynthBase::dispose()
{
    Release();
}

intptr_t SynthBase::vendorSpecific(int32_t index, intptr_t value, void*, float opt)
{
    if (index != FourCC("VNDR")) return 0;
    switch (value)
    {
    case FourCC("OffX"):
        // The offset arrives in opt and is cut toward zero, so 12.9 sets 12. The answer is 0 with
        // or without an editor, the same as for an unknown code.
        if (SynthEditorBase* editor = GetSynthEditor()) editor->SetOffsetX(static_cast<int>(opt));
        return 0;
    case FourCC("OffY"):
        if (SynthEditorBase* editor = GetSynthEditor()) editor->SetOffsetY(static_cast<int>(opt));
        return 0;
    case FourCC("pmcq"): return 1;
    case FourCC("pmns"): return 1;
    default: return 0;
    }
}

SString SynthBase::GetVersionString(bool with64BitMark, bool withFormat)
{
    UpdateVersionNumber();
    SString text;
    text.Format<64>("%d.%d.%d.%d", ms_versionMajor, ms_versionMinor, ms_versionBuild, ms_versionRevision);
    if (with64BitMark) text.Append(" 64 bit");
    if (withFormat)
    {
        static const char* const kSuffixes[] = {" VST", " AU", " RTAS", " AAX"};
        if (ms_pluginType >= 0 && ms_pluginType < 4) text.Append(kSuffixes[ms_pluginType]);
    }
    return text;
}

bool SynthBase::SendAutomationToHost(int index, float value, bool withEditBrackets)
{
    if (!getAudioMaster()) return false;
    if (withEditBrackets) beginEdit(index);
    setParameterAutomated(index, value);
    if (withEditBrackets) endEdit(index);
    return true;
}

SString SynthBase::GetBasePath()
{
    return GetBasePathDefault();
}

SString SynthBase::GetBasePathDefault()
{
    if (!m_basePath.IsEmpty()) return m_basePath;
    // Application is asked directly, so a name given through SetModuleName does not move the
    // folder.
    const SString module = Application::GetModuleName();
    for (const char* root : {kSharedDataRoot, kApplicationsRoot})
    {
        SString candidate(root);
        candidate.AppendPathComponent(module);
        if (VFoundation::VFileManager::DirectoryExistsAtPath(candidate))
        {
            m_basePath = candidate;
            return m_basePath;
        }
    }
    SString beside = ExecutablePath();
    // One step more than for the bundle: /p/Synth.vst/Contents/arch/Synth leads to /p, and the
    // result is /p/Synth. This last choice is kept without a check that the folder exists.
    for (int i = 0; i < 4; ++i) beside.DeleteLastPathComponent();
    beside.AppendPathComponent(module);
    m_basePath = beside;
    return m_basePath;
}

SString SynthBase::GetModuleName()
{
    // An empty name means not yet known, so SetModuleName with null brings the application's name
    // back.
    if (m_moduleName.IsEmpty()) m_moduleName = Application::GetModuleName();
    return m_moduleName;
}

SynthEditorBase* SynthBase::GetSynthEditor() const
{
    // The cast gives null both without an editor and for one of another type, so callers test the
    // result.
    return dynamic_cast<SynthEditorBase*>(getEditor());
}

void SynthBase::reportCurrentException() noexcept
{
    // Call this only from within a catch block, because the alert rethrows the exception being
    // handled to learn its type.
    VSTi::AlertCurrentException();
}
