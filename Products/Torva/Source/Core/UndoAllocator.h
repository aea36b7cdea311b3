#pragma once
// Builds and records the undo entries of the common kit edits, and is the
// redo provider of every entry it makes. Edits that replace or restructure an
// object record a snapshot copy of it; the edit of one value records the
// message that sets it back, or, when the edit spreads over a selection, a
// snapshot of the engine or pad around it. Descriptions count engines, pads,
// layers, sends and slots from 1.
//
// Editor side: the editor thread and the loading job (one at a time, as the
// undo manager keeps them). It reads the live model as every panel does.

#include "Defines.h"
#include "Engine.h"
#include "IRedoProvider.h"
#include "Layer.h"
#include "Pad.h"
#include "SString.h"
#include "UndoObject.h"

#include <cstdint>

class AudioFile;
class IEditorDelegate;
class IUndoManager;
class Torva;

class UndoAllocator : public IRedoProvider
{
public:
    // Without a manager and a main object every Create answers false.
    explicit UndoAllocator(IUndoManager* manager = nullptr, Torva* torva = nullptr);
    ~UndoAllocator() override;
    UndoAllocator(const UndoAllocator&) = delete;
    UndoAllocator& operator=(const UndoAllocator&) = delete;

    // ---- Snapshots with the caller's description; true when recorded.
    bool CreateEngineUndo(const VFoundation::SString& description, int engine);
    // A pattern bank lives in its engine.
    bool CreatePatternBankUndo(const VFoundation::SString& description, int engine);
    bool CreatePadUndo(const VFoundation::SString& description, int engine, int pad);
    bool CreateLayerUndo(const VFoundation::SString& description, int engine, int pad, int layer);
    bool CreatePatternUndo(const VFoundation::SString& description, int engine, int pattern);
    bool CreateEffectChainUndo(const VFoundation::SString& description, int engine, int pad, int layer);
    bool CreateEffectUndo(const VFoundation::SString& description, int engine, int pad, int layer, unsigned slot);
    bool CreateSliceAnalysisUndo(const VFoundation::SString& description, const VFoundation::VObjectRef<AudioFile>& file);
    bool CreateEffectParameterUndo(const VFoundation::SString& description, int engine, int pad, int layer,
                                   unsigned slot, unsigned parameter, Defines::QuellixSources source);

    // ---- Values, with descriptions of their own.
    bool CreateEngineParameterUndo(int engine, Engine::EngineParameters parameter, Defines::QuellixSources source);
    // Two or more engines selected: nothing is recorded.
    bool CreateEngineSettingUndo(int engine, uint32_t type);
    bool CreateEngineSendUndo(int engine, int send, Defines::QuellixSources source);
    bool CreatePadParameterUndo(int engine, int pad, Pad::PadParameters parameter, Defines::QuellixSources source);
    bool CreatePadSettingUndo(int engine, int pad, uint32_t type);
    bool CreatePadSendUndo(int engine, int pad, int send, Defines::QuellixSources source);
    bool CreateLayerParameterUndo(int engine, int pad, int layer, Layer::LayerParameters parameter,
                                  Defines::QuellixSources source);
    bool CreateLayerSettingUndo(int engine, int pad, int layer, uint32_t type);
    bool CreateLayerSendUndo(int engine, int pad, int layer, int send, Defines::QuellixSources source);
    bool CreateLayerActionUndo(const VFoundation::SString& action, int engine, int pad, int layer);
    // An empty slot records nothing.
    bool CreateModulationParameterUndo(int slot, int parameter, Defines::QuellixSources source);

    // ---- The building steps: each fills `entry` and records nothing;
    // `entry` stays as it was when there is nothing to copy.
    void GetEngineChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                                int engine);
    void GetPadChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                             int engine, int pad);
    void GetLayerChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                               int engine, int pad, int layer);
    void GetPatternChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                                 int engine, int pattern);
    void GetEffectChainUndo(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                            int engine, int pad, int layer);
    void GetEffectUndo(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description, int engine,
                       int pad, int layer, unsigned slot);
    void GetSliceAnalysisUndo(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                              const VFoundation::SString& identity);
    void GetModulationUndo(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                           int slot);
    void GetEngineParameterChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry,
                                         const VFoundation::SString& description, int engine,
                                         Engine::EngineParameters parameter, Defines::QuellixSources source);
    void GetEngineSendChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                                    int engine, int send, Defines::QuellixSources source);
    void GetEngineSettingChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry,
                                       const VFoundation::SString& description, int engine, uint32_t type);
    void GetPadParameterChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry,
                                      const VFoundation::SString& description, int engine, int pad,
                                      Pad::PadParameters parameter, Defines::QuellixSources source);
    void GetPadSendChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                                 int engine, int pad, int send, Defines::QuellixSources source);
    void GetPadSettingChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                                    int engine, int pad, uint32_t type);
    void GetLayerParameterChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry,
                                        const VFoundation::SString& description, int engine, int pad, int layer,
                                        Layer::LayerParameters parameter, Defines::QuellixSources source);
    void GetLayerSendChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                                   int engine, int pad, int layer, int send, Defines::QuellixSources source);
    void GetLayerSettingChangeUndoRef(VFoundation::VObjectRef<UndoObject>& entry,
                                      const VFoundation::SString& description, int engine, int pad, int layer,
                                      uint32_t type);
    void GetEffectParameterUndo(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                                int engine, int pad, int layer, unsigned slot, unsigned parameter,
                                Defines::QuellixSources source);
    void GetModulationParameterUndo(VFoundation::VObjectRef<UndoObject>& entry,
                                    const VFoundation::SString& description, int slot, int parameter,
                                    Defines::QuellixSources source);

    // The inverse of an entry this allocator made, from the model as it is now.
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    // The name a setting's description shows ("Mute", "Cut mode"); empty for
    // a type without one.
    static const char* SettingName(uint32_t type) noexcept;
    // A parameter's enumeration name split into words ("Filter Cutoff").
    static VFoundation::SString ParameterName(const std::string& enumerationName);

private:
    bool CanRecord() const { return m_manager && m_torva && m_delegate; }
    bool Record(const VFoundation::VObjectRef<UndoObject>& entry);
    VFoundation::VObjectRef<UndoObject> Snapshot(const VFoundation::SString& description,
                                                 const VFoundation::VObjectRef<VFoundation::VObject>& object,
                                                 int32_t i0, int32_t i1, int32_t i2, int32_t i3);
    // The setting's present value, by the table of setting names; false for
    // a type without one or a missing object.
    bool SettingValue(uint32_t type, int engine, int pad, int layer, VFoundation::SValue& value) const;
    void GetSettingEntry(VFoundation::VObjectRef<UndoObject>& entry, const VFoundation::SString& description,
                         int engine, int pad, int layer, uint32_t type);
    // One engine-parameter message per selected engine (automation-marked so
    // none spreads over the selection again).
    void GetMultiEngineParameterUndo(VFoundation::VObjectRef<UndoObject>& entry,
                                     const VFoundation::SString& description, uint64_t engines,
                                     Engine::EngineParameters parameter, Defines::QuellixSources source);
    VFoundation::VObjectRef<UndoObject> GetValueRedo(const UndoObject& entry, const VMessaging::Message& message);

    IUndoManager* m_manager;
    Torva* m_torva;
    IEditorDelegate* m_delegate;
    // Each engine's last snapshot's patterns: the next snapshot shares those
    // the edits between left as they were (a snapshot that goes live copies
    // what it shares first).
    Engine::SnapshotPatterns m_snapshotPatterns[8];
};
