#pragma once
// The common base of the maker's VST 2 plug-ins: the VST 2 effect joined with
// the object model. Knows which version of the bundle runs and under which
// plug-in format it was loaded, keeps the base folder and the module name,
// answers the base private calls and reports automation to the host.

#include "AudioEffectX.h"
#include "SString.h"
#include "VObject.h"

#include <atomic>

class SynthEditorBase;

class SynthBase : public AudioEffectX, public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SynthBase)

    enum PluginType : int
    {
        kPluginTypeVST = 0,
        kPluginTypeAU = 1,
        kPluginTypeRTAS = 2,
        kPluginTypeAAX = 3,
        kPluginTypeOther = 4,
    };

    // Main thread. cls null means the "SynthBase" record.
    SynthBase(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams,
              VFoundation::VClass* cls = nullptr);
    ~SynthBase() override;

    // Once per process: version numbers and plug-in format of the executable.
    static void UpdateVersionNumber();
    // The format of a bundle folder by its extension (exact, case-sensitive).
    static int PluginTypeForBundlePath(const VFoundation::SString& bundlePath);
    static int GetPluginType() { return ms_pluginType; }
    // Tests only: the next UpdateVersionNumber reads again.
    static void ResetVersionDetectionForTesting();

    int32_t getVendorVersion() override;
    int32_t getVstVersion() override;
    void suspend() override;
    void resume() override;
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    // Audio thread: the base forms only mark the plug-in active; subclasses
    // call them first.
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    void process(float** inputs, float** outputs, int32_t sampleFrames) noexcept override;
    // The host's close: the reference taken at creation goes.
    void dispose() override;

    virtual int GetNumParameters() const { return m_numParameters; }
    virtual int GetNumPrograms() const { return m_numPrograms; }
    // "major.minor.build.revision", then " 64 bit", then the format's suffix.
    virtual VFoundation::SString GetVersionString(bool with64BitMark, bool withFormat);
    // False only without a host callback. Main thread.
    virtual bool SendAutomationToHost(int index, float value, bool withEditBrackets);
    virtual VFoundation::SString GetBasePath();
    // Cached; the first existing of the shared data folder and the optional
    // software folder of the maker, else the folder beside the bundle, each
    // followed by the module name.
    virtual VFoundation::SString GetBasePathDefault();
    virtual VFoundation::SString GetModuleName();
    void SetModuleName(const char* name) { m_moduleName = name ? name : ""; }

    SynthEditorBase* GetSynthEditor() const;
    // Any thread.
    bool IsActive() const noexcept { return m_active.load(std::memory_order_relaxed); }

    // Four characters as one code, the first in the most significant byte.
    static constexpr int32_t FourCC(const char (&code)[5])
    {
        return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                    (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                    (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                    static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
    }

    static const char* const kSharedDataRoot;   // "/usr/local/share/Vendrasil"
    static const char* const kApplicationsRoot; // "/opt/Vendrasil"

    static bool ms_versionDetected;
    static int ms_versionMajor;
    static int ms_versionMinor;
    static int ms_versionBuild;
    static int ms_versionRevision;
    static int ms_pluginType;

protected:
    // An alert with the exception's text.
    void reportCurrentException() noexcept override;

private:
    std::atomic<bool> m_active {false};
    VFoundation::SString m_basePath;
    VFoundation::SString m_moduleName;
    int m_numPrograms;
    int m_numParameters;
};
