#pragma once
// A panel's audio-file drops in its root's drag mapper: one entry per audio
// extension, taken back before the panel leaves the root, so the mapper
// never holds a panel that has gone. Editor thread.

#include "VString.h"

#include <vector>

namespace VCtrl {
class Ctrl;
class CtrlRoot;
class IFileImportMapper;
} // namespace VCtrl

class AudioFileDropRegistration
{
public:
    // Takes back what was registered, then registers `mapper` for `control`
    // in `root`; a null root only takes back.
    void Set(VCtrl::IFileImportMapper* mapper, VCtrl::Ctrl* control, VCtrl::CtrlRoot* root);

private:
    VCtrl::CtrlRoot* m_root = nullptr;
    std::vector<VFoundation::VString> m_extensions;
};
