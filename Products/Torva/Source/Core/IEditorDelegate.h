#pragma once
// What every editor panel, the browser, the clipboard and the loaders hold
// the main object by. The lookups return the live objects without a lock or a
// copy, so a panel reads what the audio thread is using; counted references
// are retained for the caller. Editor thread unless said.

#include "ISerializationDelegate.h"
#include "Message.h"
#include "MessagePort.h"
#include "PadState.h"
#include "SString.h"
#include "VObject.h"
#include "VValue.h"

#include <cstdint>
#include <vector>

namespace VDSP {
class SongInfo;
}
class AllocationManager;
class AudioFile;
class AudioFileManager;
class AudioFileMarkers;
class BindingMap;
class Clipboard;
class Effect;
class EffectChain;
class Engine;
class EngineState;
class GlobalAux;
class IQuellixHost;
class Layer;
class ILearningController;
class MasterChannel;
class MemoryManager;
class Metronome;
class MIDIMap;
class Modulator;
class Pad;
class RetroRecorder;
class SongSequencer;
class StepPattern;
class SynthEditorBase;
class TimeInfo;
class Torva;
class UndoAllocator;
class UndoManager;

class IEditorDelegate : public ISerializationDelegate
{
public:
    using Port = VMessaging::TMessagePort<VMessaging::TMessage<6, 3>>;

    ~IEditorDelegate() override = default;

    // The edit-all-layers and edit-all-pads modifiers. Any thread.
    virtual void GetModifiers(bool& editAllLayers, bool& editAllPads) const noexcept = 0;
    // More than one layer of the current pad (pad of the current engine), or
    // the modifier on. Any thread.
    virtual bool AreMultipleLayersSelected() const noexcept = 0;
    virtual bool AreMultiplePadsSelected() const noexcept = 0;
    // Selections; a missing engine reads (0, 0) and leaves the pair alone.
    // Any thread.
    virtual void GetLayerSelections(int engine, int pad, SelectionPair& pair) const noexcept = 0;
    virtual SelectionPair GetLayerSelections(int engine, int pad) const noexcept = 0;
    virtual void GetPadSelections(int engine, SelectionPair& pair) const noexcept = 0;
    virtual SelectionPair GetPadSelections(int engine) const noexcept = 0;
    virtual void GetEngineSelections(SelectionPair& pair) const noexcept = 0;
    virtual SelectionPair GetEngineSelections() const noexcept = 0;
    virtual Torva* GetTorva() noexcept = 0;
    // Lookups: null or empty where there is nothing. Any thread.
    virtual Engine* GetEngine(int engine) const noexcept = 0;
    virtual VFoundation::VObjectRef<Pad> GetPad(int engine, int pad) const noexcept = 0;
    virtual VFoundation::VObjectRef<Layer> GetLayer(int engine, int pad, int layer) const noexcept = 0;
    virtual StepPattern* GetPattern(int engine, int pattern) const noexcept = 0;
    virtual EngineState* GetEngineState(int engine) const noexcept = 0;
    // Engine -4: aux bus `pad`'s chain; -3: the master's; otherwise the
    // engine's (pad and layer -1), the pad's (layer -1) or the layer's.
    virtual VFoundation::VObjectRef<EffectChain> GetEffectChain(int engine, int pad, int layer) const noexcept = 0;
    // Empty for an empty slot or a missing chain.
    virtual VFoundation::VObjectRef<Effect> GetEffect(int engine, int pad, int layer, int slot) const noexcept = 0;
    virtual Metronome& GetMetronome() noexcept = 0;
    virtual RetroRecorder& GetRetroRecorder() noexcept = 0;
    // Whether MIDI arrived since the last call; the call clears the mark.
    virtual bool WasMidiMessageRecieved() noexcept = 0;
    // The last controller and its channel; both read once (then -1).
    virtual int GetLastMIDICCDetails(int& channel) noexcept = 0;
    // The layer's own reference (empty for a missing layer).
    virtual const VFoundation::VObjectRef<AudioFile>& GetAudioFileForLayer(int engine, int pad, int layer) noexcept = 0;
    // The first layer holding that very file with those markers, the current
    // engine first; false leaves the three untouched.
    virtual bool FindLocationOfAudioFile(int& engine, int& pad, int& layer, const VFoundation::VObjectRef<AudioFile>& file,
                                         const AudioFileMarkers& markers) const noexcept = 0;
    // Any thread.
    virtual int GetCurrentEngineIndex() const noexcept = 0;
    virtual int GetCurrentPadOfCurrentEngineIndex() const noexcept = 0;
    virtual int GetCurrentLayerOfCurrentPadOfCurrentEngineIndex() const noexcept = 0;
    virtual int GetCurrentPatternOfCurrentEngineIndex() const noexcept = 0;
    // The pattern's quarter notes over the engine's tempo multiplier; 0 for
    // a missing pattern or a multiplier below 0.001.
    virtual double GetLengthOfPatternIncludingMultiplierInQN(int pattern, int engine) const noexcept = 0;
    // The managers, owned by the main object. Any thread.
    virtual Port* GetMessagePort() const noexcept = 0;
    virtual MemoryManager* GetMemoryManager() const = 0;
    virtual UndoManager* GetUndoManager() const noexcept = 0;
    virtual UndoAllocator* GetUndoAllocator() const noexcept = 0;
    virtual AllocationManager* GetAllocationManager() const noexcept = 0;
    virtual MIDIMap& GetMIDIMap() noexcept = 0;
    virtual BindingMap* GetBindingMap() const noexcept = 0;
    virtual Clipboard* GetClipboard() const noexcept = 0;
    virtual const TimeInfo* GetTimeInfo() const noexcept = 0;
    virtual bool IsPadCurrentPadOfCurrentEngine(int pad) const noexcept = 0;
    virtual MasterChannel* GetMasterChannel() const noexcept = 0;
    // Null outside 0 to 3.
    virtual GlobalAux* GetGlobalAux(int aux) const noexcept = 0;
    virtual SongSequencer* GetSongEditorDelegate() noexcept = 0;
    virtual void GetUsedAudioOutputs(std::vector<int32_t>& list) const = 0;
    virtual bool IsSlavedToHost() const noexcept = 0;
    virtual bool IsEnginesPatternPowerEnabled(int engine) const noexcept = 0;
    virtual AudioFileManager* GetAudioFileManager() const noexcept = 0;
    // Meters (editor timers, no lock). A missing engine reads 0, 0; an aux
    // outside 0 to 3 leaves both untouched; layer meters are the current
    // pad's, whatever pad is asked.
    virtual void GetMasterChannelOutputLevels(float& left, float& right) const noexcept = 0;
    virtual void GetGlobalAuxOutputLevels(int aux, float& left, float& right) const noexcept = 0;
    virtual void GetEngineOutputLevels(int engine, float& left, float& right) const noexcept = 0;
    virtual void GetPadOutputLevels(int engine, int pad, float& left, float& right) const noexcept = 0;
    virtual void GetLayerOutputLevels(int engine, int pad, int layer, float& left, float& right) const noexcept = 0;
    virtual bool CanSongChangePatternsOnEngine(int engine) const noexcept = 0;
    // The voice manager's play positions (frames) with the audio buffer each
    // belongs to, for a layer of a pad of the current engine; 0 and buffer
    // untouched out of range.
    virtual double GetCurrentEngineAndPadVoicePlaybackPosition(int pad, int layer, void*& buffer) const noexcept = 0;
    virtual double GetPreviewVoicePlaybackPosition(void*& buffer) const noexcept = 0;
    // Posts an edit to the audio thread; false (the edit lost) when no
    // pooled message is free or the queue refuses it. Editor and job threads.
    virtual bool SendMessageToSynth(uint32_t type, int32_t index0, int32_t index1, int32_t index2, int32_t index3,
                                    int32_t index4, int32_t index5, const VFoundation::SValue& value0,
                                    const VFoundation::SValue& value1, const VFoundation::SValue& value2) = 0;
    // The pad's track automation lanes.
    virtual void SetEditorAutomationExpansionState(int engine, int pad, bool visible) noexcept = 0;
    virtual bool GetEditorAutomationExpansionState(int engine, int pad) const noexcept = 0;
    virtual void SetEditorAutomationIndex(int engine, int pad, const std::vector<unsigned>& types) noexcept = 0;
    virtual std::vector<unsigned> GetEditorAutomationIndex(int engine, int pad) const = 0;
    // Null without an editor.
    virtual ILearningController* GetLearningController() noexcept = 0;
    virtual bool IsTransportRunning() const noexcept = 0;
    virtual float GetPreviewOutputVolume() const noexcept = 0;
    virtual int32_t GetPreviewOutputLocation() const noexcept = 0;
    virtual void GetMasterOutputLevels(float& left, float& right) const noexcept = 0;
    virtual void GetMasterInputLevels(float& left, float& right) const noexcept = 0;
    virtual bool IsSynthThreadLocked() const noexcept = 0;
    virtual SynthEditorBase* GetSynthEditorBase() const noexcept = 0;
    virtual double GetLastProcessTime() const noexcept = 0;
    // False and 0 for a missing engine.
    virtual void GetFullLevelDetailsForEngine(int engine, bool& enabled, int& velocity) const noexcept = 0;
    virtual void GetMIDISendOptions(bool& notes, bool& controllers) const noexcept = 0;
    virtual VDSP::SongInfo* GetSongInfo() noexcept = 0;
    // The slot itself (0 to 15), so the caller sees later changes.
    virtual VFoundation::VObjectRef<Modulator>& GetGlobalModulator(int slot) noexcept = 0;
    virtual const VFoundation::VObjectRef<Modulator>& GetGlobalModulator(int slot) const noexcept = 0;
    virtual IQuellixHost* GetTorvaAsQuellixHost() noexcept = 0;
    // Macro 0 to 3.
    virtual float GetMacroValue(int macro) const noexcept = 0;
    virtual const VFoundation::SString& GetMacroName(int macro) const = 0;
    virtual void SetMacroName(int macro, const VFoundation::SString& name) = 0;
    // Asked of the voice manager.
    virtual int GetNumberOfVoicesPlayingLayer(int engine, int pad, int layer) const noexcept = 0;
    virtual VFoundation::VObjectRef<AudioFile> GetPreviewAudioFile() const noexcept = 0;
};
