#include "InstallerContentLibrary.h"

#include "VAudioLibrary.h"
#include "VSoundIOFLAC.h"
#include "VSoundIOZOQLAC.h"
#include "ZOQLACDecompressJob.h"

#include <mutex>

namespace VAudio {

bool InitializeInstallerContent()
{
    static std::once_flag once;
    std::call_once(once, [] {
        InitializeLibrary();
        ISoundIO::RegisterVSoundIOClass(VSoundIOFLAC::TheClass());
        ISoundIO::RegisterVSoundIOClass(VSoundIOZOQLAC::TheClass());
        // Class records are made on first use: these must be found by name.
        ZOQLAC::FrameIndex::TheClass();
        ZOQLACDecompressJob::TheClass();
    });
    return true;
}

} // namespace VAudio
