/*
 * Keeps the stored values in plain public fields, between reading a node and building the
 * instrument's objects. Serialize fills a record, and a const ConvertTo method on the larger ones
 * then writes it out without changing it. Steps, tracks and groove steps have no conversion of
 * their own; the pattern or groove above them does it. Records hold their children by value, so
 * one CEngine carries its whole tree and frees it with itself.
 */
#pragma once
// The records of the older product's XML files, one per element of its tree.
// They only read: storing writes nothing. A missing attribute takes its
// default and a missing child its reset values, so reading never fails.

#include "SString.h"
#include "SerializationNode.h"
#include "VObject.h"

#include <optional>
#include <string>
#include <vector>

// Used here by pointer or reference only, so the declarations are enough and their headers stay
// out.
class AudioFileManager;
class Engine;
class ILayerSerializationDelegate;
class Layer;
class Pad;
class Scene;
class StepPattern;
class SwingTemplate;

// The older product's levels: 0.5 is unity, 1.0 four times.
float ConvertOlderGain(float value) noexcept;

// Values stay as the file has them, unclamped. For pan, shift, pitch and fine the default 0.5 is
// the middle of the range.
class CStep : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CStep)
    CStep();
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    bool on = false;
    float volume = 1.0f, pan = 0.5f, repeats = 0.0f, shift = 0.5f, cutoff = 0.5f, resonance = 0.5f,
          pitch = 0.5f, fine = 0.5f, start = 0.5f, forcedLayer = 0.0f, reverse = 0.0f;
};

// Holds steps by their place in the whole pattern, after the file's pages have been joined.
class CTrack : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CTrack)
    CTrack();
    // Set by the pattern before the track reads.
    void SetLayout(int stepsPerPage, int pages) noexcept;
    void Reset() noexcept;
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // The step record at place e, or null.
    const CStep* GetStep(unsigned place) const noexcept;
    // Can be 0, when a single-page track is stored with no steps.
    unsigned GetNumberOfPlaces() const noexcept { return static_cast<unsigned>(m_places.size()); }

private:
    // Both are used by the next Serialize; Reset returns them to one page of 16.
    int m_stepsPerPage = 16;
    int m_pages = 1;
    // An empty entry is a place for which the file has no step; the conversion switches it off and
    // sets no graph values.
    std::vector<std::optional<CStep>> m_places;
};

class CPattern : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CPattern)
    static constexpr int kNumberOfTracks = 16;
    CPattern();
    void Reset() noexcept;
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void ConvertToStepPattern(StepPattern& pattern) const;

    // The length of one page is in steps, so the pattern has steps * pages places. The
    // constructor's Reset replaces the initial 1 with 16.
    int resolution = 0, sync = 0, pages = 1, steps = 1;
    std::string name;
    CTrack tracks[kNumberOfTracks];
};

class CGroove : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CGroove)
    static constexpr int kMaxSteps = 128;
    CGroove();
    void Reset() noexcept;
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void ConvertToSwingTemplate(SwingTemplate& swing) const;

    int steps = 1;
    std::string name = "Vexo ST";
    // One value per step; those the file lacks are 0.
    float moves[kMaxSteps] = {};
};

class CGrooveStep : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CGrooveStep)
    CGrooveStep();
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    float move = 0.0f;
};

class CLayer : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CLayer)
    CLayer();
    void Reset() noexcept;
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // `path` is the imported file's: relative sample paths start from its folder.
    void ConvertToLayer(const VFoundation::SString& path, VFoundation::VObjectRef<Layer>& layer,
                        AudioFileManager* manager, int cutSetting, ILayerSerializationDelegate* main) const;

    float gain = 0.5f, pan = 0.5f, tune = 0.5f, fine = 0.5f, cutoff = 1.0f, resonance = 0.0f, filterType = 0.0f;
    // Attack, hold and release are fractions of the region from startSample to endSample, not
    // times: a hold of 1 lasts the whole region.
    float ampAttack = 0.0f, ampHold = 1.0f, ampRelease = 0.0f;
    float fxAttack = 0.0f, fxHold = 1.0f, fxRelease = 0.0f, fxCutoff = 0.5f, fxPitch = 0.5f;
    bool lock = false;
    // Flags stored as numbers; the conversion takes a non-zero value as set.
    float mute = 0.0f, solo = 0.0f, phaseFlip = 0.0f;
    float auxSends[3] = {};
    // Positions in frames; ToFrame limits them to 32 bits on the way into the markers.
    double startSample = 0.0, endSample = 0.0;
    std::string samplePath, name;

private:
    void ConvertEnvelopes(Layer& layer, float sampleRate) const;
};

class CPad : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CPad)
    static constexpr int kNumberOfLayers = 8;
    CPad();
    void Reset() noexcept;
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void ConvertToPad(const VFoundation::SString& path, VFoundation::VObjectRef<Pad>& pad, AudioFileManager* manager,
                      ILayerSerializationDelegate* main) const;

    CLayer layers[kNumberOfLayers];
    float mute = 0.0f, solo = 0.0f, level = 0.7937005f;
    bool lock = false;
    // The conversion passes cutBy to the pad's layers and selects the velocity split only when
    // usingVelocitySplit is exactly 1.
    int cutBy = 0, usingVelocitySplit = 0;
};

class CEngine : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CEngine)
    static constexpr int kNumberOfPads = 16;
    static constexpr int kNumberOfPatterns = 24;
    CEngine();
    void ResetToNull() noexcept;
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void ConvertToEngine(const VFoundation::SString& path, VFoundation::VObjectRef<Engine>& engine,
                         AudioFileManager* manager, bool withPatterns, ILayerSerializationDelegate* main) const;

    // Held by value: 16 pads of 8 layers make 128 layers, and 24 patterns of 16 tracks make 384
    // tracks, so this is a large object to place on a stack.
    CPad pads[kNumberOfPads];
    CPattern patterns[kNumberOfPatterns];
    CGroove groove;
    bool mute = false, solo = false;
    float volume = 0.7937005f;
    // Here pitch is in semitones, while pan runs from 0 to 1.
    double pitch = 0.5, pan = 0.5, numerator = 1.0, denominator = 1.0;
    int currentPattern = 0, currentPad = 0;
    float grooveTime = 0.0f;
};

class CScene : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CScene)
    static constexpr int kNumberOfEntries = 24;
    CScene();
    void Reset() noexcept;
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void ConvertToScene(Scene& scene) const;

    // Pattern number per engine, or -1 for none. There is no initialiser, so the constructor's
    // Reset is what fills it.
    int entries[kNumberOfEntries];
};
