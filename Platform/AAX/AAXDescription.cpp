/*
 * Records what a plug-in declares about itself at load time so that it can be read back later.
 * Control runs from the collection down: it hands out effect descriptors, which hand out component
 * descriptors and property maps, and each parent owns what it handed out. Filling in a component
 * or map has no effect on its effect until it is passed to AddComponent or SetProperties, which
 * copy it as it stands. AddEffect differs, as it keeps a pointer to the descriptor.
 */
#include "AAXDescription.h"

namespace AAXPort {

// A null value pointer turns this into a plain test for presence. On false, the caller's variable
// is left untouched.
bool PropertyMap::GetProperty(int32_t id, int64_t* value) const
{
    const auto found = m_values.find(id);
    if (found == m_values.end()) return false;
    if (value) *value = found->second;
    return true;
}

// The maps from NewPropertyMap stay alive, so pointers already handed out remain valid after a
// clear.
void ComponentDescriptor::Clear()
{
    m_fields.clear();
    m_proc = nullptr;
    m_procProperties.reset();
}

// Fields keep their order of declaration, and a repeated index is stored again, not merged.
Result ComponentDescriptor::Add(FieldDescription field)
{
    m_fields.push_back(std::move(field));
    return kSuccess;
}

Result ComponentDescriptor::AddAuxOutputStem(int32_t index, uint32_t stemFormat, const std::string& name)
{
    FieldDescription field {FieldDescription::Kind::kAuxOutputStem, index, name};
    field.stemFormat = stemFormat;
    return Add(std::move(field));
}

Result ComponentDescriptor::AddMIDINode(int32_t index, int32_t nodeType, const std::string& name,
                                        uint32_t channelMask)
{
    FieldDescription field {FieldDescription::Kind::kMIDINode, index, name};
    field.nodeType = nodeType;
    field.channelMask = channelMask;
    return Add(std::move(field));
}

Result ComponentDescriptor::AddPrivateData(int32_t index, uint32_t size)
{
    FieldDescription field {FieldDescription::Kind::kPrivateData, index, {}};
    field.dataSize = size;
    return Add(std::move(field));
}

// Both arguments are checked before either member changes, so a refused call leaves an earlier
// registration intact. The map is copied: properties added to it afterwards do not reach the
// component.
Result ComponentDescriptor::AddProcessProc(ProcessProc proc, const PropertyMap* properties)
{
    if (!proc || !properties) return kNullObject;
    m_proc = proc;
    m_procProperties = *properties;
    return kSuccess;
}

PropertyMap* ComponentDescriptor::NewPropertyMap()
{
    // Held by pointer so the map's address survives growth of the vector.
    m_maps.push_back(std::make_unique<PropertyMap>());
    return m_maps.back().get();
}

ComponentDescriptor* EffectDescriptor::NewComponentDescriptor()
{
    m_newComponents.push_back(std::make_unique<ComponentDescriptor>());
    return m_newComponents.back().get();
}

Result EffectDescriptor::AddName(const std::string& name)
{
    m_names.push_back(name);
    return kSuccess;
}

Result EffectDescriptor::AddCategory(uint32_t category)
{
    m_categories.push_back(category);
    return kSuccess;
}

PropertyMap* EffectDescriptor::NewPropertyMap()
{
    m_maps.push_back(std::make_unique<PropertyMap>());
    return m_maps.back().get();
}

Result EffectDescriptor::SetProperties(const PropertyMap* properties)
{
    if (!properties) return kNullObject;
    // Replaces the whole earlier set; the two are not merged.
    m_properties = *properties;
    return kSuccess;
}

Result EffectDescriptor::AddComponent(const ComponentDescriptor* component)
{
    if (!component) return kNullObject;
    // The descriptor owns its maps through unique_ptr and so cannot be copied directly. It is
    // rebuilt field by field in the same order, which means a new field kind needs its own case
    // here or it is dropped from the copy.
    ComponentDescriptor copy;
    for (const FieldDescription& field : component->Fields())
    {
        switch (field.kind)
        {
        case FieldDescription::Kind::kAuxOutputStem: copy.AddAuxOutputStem(field.index, field.stemFormat, field.name); break;
        case FieldDescription::Kind::kMIDINode:
            copy.AddMIDINode(field.index, field.nodeType, field.name, field.channelMask);
            break;
        case FieldDescription::Kind::kPrivateData: copy.AddPrivateData(field.index, field.dataSize); break;
        case FieldDescription::Kind::kAudioInput: copy.AddAudioIn(field.index); break;
        case FieldDescription::Kind::kAudioOutput: copy.AddAudioOut(field.index); break;
        case FieldDescription::Kind::kAudioBufferLength: copy.AddAudioBufferLength(field.index); break;
        case FieldDescription::Kind::kSampleRate: copy.AddSampleRate(field.index); break;
        case FieldDescription::Kind::kClock: copy.AddClock(field.index); break;
        }
    }
    // A component without a procedure is still added, with its fields alone.
    if (component->Proc()) copy.AddProcessProc(component->Proc(), component->ProcProperties());
    m_components.push_back(std::move(copy));
    return kSuccess;
}

Result EffectDescriptor::AddProcPtr(FactoryProc proc, int32_t procID)
{
    if (!proc) return kNullObject;
    // A second factory for the same ID replaces the first.
    m_procs[procID] = proc;
    return kSuccess;
}

FactoryProc EffectDescriptor::ProcPtr(int32_t procID) const
{
    const auto found = m_procs.find(procID);
    return found == m_procs.end() ? nullptr : found->second;
}

EffectDescriptor* EffectCollection::NewDescriptor()
{
    if (m_refusesDescriptors) return nullptr;
    m_descriptors.push_back(std::make_unique<EffectDescriptor>());
    return m_descriptors.back().get();
}

Result EffectCollection::AddEffect(const std::string& effectID, EffectDescriptor* descriptor)
{
    if (!descriptor) return kNullObject;
    // Changes made to the descriptor after this call still show through Effects(), and it must
    // live as long as the entry is read. Adding the same identifier again repoints the entry.
    m_effects[effectID] = descriptor;
    return kSuccess;
}

Result EffectCollection::SetManufacturerName(const std::string& name)
{
    m_manufacturer = name;
    return kSuccess;
}

Result EffectCollection::AddPackageName(const std::string& name)
{
    m_packageNames.push_back(name);
    return kSuccess;
}

Result EffectCollection::SetPackageVersion(uint32_t version)
{
    m_packageVersion = version;
    return kSuccess;
}

} // namespace AAXPort
