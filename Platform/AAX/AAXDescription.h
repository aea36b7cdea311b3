#pragma once
// The description a plug-in gives an AAX host at load time: a collection of
// effects, each with its names, category, properties, algorithm components
// and factories. Every object records what it was told so a host (ours, in
// the tests) can read it back. Main thread only.

#include "AAXInterface.h"

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace AAXPort {

class PropertyMap
{
public:
    void AddProperty(int32_t id, int64_t value) { m_values[id] = value; }
    // False when the id was never set.
    bool GetProperty(int32_t id, int64_t* value) const;
    const std::map<int32_t, int64_t>& Values() const { return m_values; }

private:
    std::map<int32_t, int64_t> m_values;
};

// One field of the algorithm context, as the component declared it.
struct FieldDescription
{
    enum class Kind
    {
        kAudioInput,
        kAudioOutput,
        kAuxOutputStem,
        kAudioBufferLength,
        kSampleRate,
        kClock,
        kMIDINode,
        kPrivateData,
    };
    Kind kind;
    int32_t index;
    std::string name;           // aux stems and MIDI nodes
    uint32_t stemFormat = 0;    // aux stems
    int32_t nodeType = 0;       // MIDI nodes
    uint32_t channelMask = 0;   // MIDI nodes
    uint32_t dataSize = 0;      // private data
};

class ComponentDescriptor
{
public:
    void Clear();
    Result AddAudioIn(int32_t index) { return Add({FieldDescription::Kind::kAudioInput, index, {}}); }
    Result AddAudioOut(int32_t index) { return Add({FieldDescription::Kind::kAudioOutput, index, {}}); }
    Result AddAuxOutputStem(int32_t index, uint32_t stemFormat, const std::string& name);
    Result AddAudioBufferLength(int32_t index) { return Add({FieldDescription::Kind::kAudioBufferLength, index, {}}); }
    Result AddSampleRate(int32_t index) { return Add({FieldDescription::Kind::kSampleRate, index, {}}); }
    Result AddClock(int32_t index) { return Add({FieldDescription::Kind::kClock, index, {}}); }
    Result AddMIDINode(int32_t index, int32_t nodeType, const std::string& name, uint32_t channelMask);
    Result AddPrivateData(int32_t index, uint32_t size);
    // Null map: nothing is registered.
    Result AddProcessProc(ProcessProc proc, const PropertyMap* properties);
    // A new map owned by the descriptor.
    PropertyMap* NewPropertyMap();

    const std::vector<FieldDescription>& Fields() const { return m_fields; }
    ProcessProc Proc() const { return m_proc; }
    const PropertyMap* ProcProperties() const { return m_procProperties ? &*m_procProperties : nullptr; }

private:
    Result Add(FieldDescription field);

    std::vector<FieldDescription> m_fields;
    ProcessProc m_proc = nullptr;
    std::optional<PropertyMap> m_procProperties;
    std::vector<std::unique_ptr<PropertyMap>> m_maps;
};

// A factory of an effect: the effect parameters (slot 0) and the GUI (slot 1)
// each have their own signature; the slot says which.
using FactoryProc = void (*)();

class EffectDescriptor
{
public:
    ComponentDescriptor* NewComponentDescriptor();
    Result AddName(const std::string& name);
    Result AddCategory(uint32_t category);
    PropertyMap* NewPropertyMap();
    Result SetProperties(const PropertyMap* properties);
    // Copies the component as it stands.
    Result AddComponent(const ComponentDescriptor* component);
    Result AddProcPtr(FactoryProc proc, int32_t procID);

    const std::vector<std::string>& Names() const { return m_names; }
    const std::vector<uint32_t>& Categories() const { return m_categories; }
    const PropertyMap* Properties() const { return m_properties ? &*m_properties : nullptr; }
    const std::vector<ComponentDescriptor>& Components() const { return m_components; }
    FactoryProc ProcPtr(int32_t procID) const;

private:
    std::vector<std::string> m_names;
    std::vector<uint32_t> m_categories;
    std::optional<PropertyMap> m_properties;
    std::vector<ComponentDescriptor> m_components;
    std::map<int32_t, FactoryProc> m_procs;
    std::vector<std::unique_ptr<ComponentDescriptor>> m_newComponents;
    std::vector<std::unique_ptr<PropertyMap>> m_maps;
};

class EffectCollection
{
public:
    // Null when the host has no room (or, in the tests, refuses).
    EffectDescriptor* NewDescriptor();
    Result AddEffect(const std::string& effectID, EffectDescriptor* descriptor);
    Result SetManufacturerName(const std::string& name);
    Result AddPackageName(const std::string& name);
    Result SetPackageVersion(uint32_t version);

    void SetRefusesDescriptors(bool refuses) { m_refusesDescriptors = refuses; }
    const std::string& ManufacturerName() const { return m_manufacturer; }
    const std::vector<std::string>& PackageNames() const { return m_packageNames; }
    uint32_t PackageVersion() const { return m_packageVersion; }
    // The effects added, by identifier.
    const std::map<std::string, const EffectDescriptor*>& Effects() const { return m_effects; }

private:
    std::vector<std::unique_ptr<EffectDescriptor>> m_descriptors;
    std::map<std::string, const EffectDescriptor*> m_effects;
    std::string m_manufacturer;
    std::vector<std::string> m_packageNames;
    uint32_t m_packageVersion = 0;
    bool m_refusesDescriptors = false;
};

} // namespace AAXPort
