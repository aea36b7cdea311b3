/*
 * Registers a file import mapper for the audio extensions in a root's drag mapper, and remembers
 * the root and the extensions so that the next call can take back exactly those entries.
 */
#include "AudioFileDropRegistration.h"

#include "CDragMapper.h"
#include "CtrlRoot.h"
#include "FileTypes.h"
#include "SString.h"

using VFoundation::SString;
using VFoundation::VString;

void AudioFileDropRegistration::Set(VCtrl::IFileImportMapper* mapper, VCtrl::Ctrl* control, VCtrl::CtrlRoot* root)
{
    // The mapper and control are not stored, so the caller must pass the same two as at
    // registration for the entries to match.
    if (m_root)
        for (const VString& extension : m_extensions)
            m_root->GetDragMapper().UnregisterFileImportMapper(mapper, extension, nullptr, control);
    m_root = nullptr;
    m_extensions.clear();
    if (!root) return;
    m_root = root;
    std::vector<SString> extensions;
    FileTypes::GetAudioFileExtensions(extensions);
    for (const SString& extension : extensions) m_extensions.emplace_back(extension.CString());
    for (const VString& extension : m_extensions)
        m_root->GetDragMapper().RegisterFileImportMapper(mapper, extension, nullptr, control);
}
