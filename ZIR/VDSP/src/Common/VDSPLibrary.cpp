#include "VDSPLibrary.h"

#include "DSPUtility.h"
#include "VAnalog.h"
#include "VBLStep.h"
#include "VDSPNode.h"
#include "VDSPNodeAdaptor.h"
#include "VDSPNodeCatalogue.h"
#include "VectorOp.h"

namespace VDSP {

void InitializeLibrary()
{
    VectorOp::Initialize();
    VTrig::init();
    VAnalog::InitializeDefault();
    // Class records that stored trees create by name.
    VDSPPortID::TheClass();
    VDSPPort::TheClass();
    VDSPPortAudioIn::TheClass();
    VDSPPortEventIn::TheClass();
    VDSPPortControlOut::TheClass();
    VDSPPortAudioOut::TheClass();
    VDSPPortEventOut::TheClass();
    VDSPPortControlIn::TheClass();
    VDSPPortControlInProxy::TheClass();
    VDSPPortArray::TheClass();
    VDSPNode::TheClass();
    VDSPNodeAdaptor::TheClass();
    // Made here so that the audio thread never has to make it.
    VConvertTimeBeat::ConvertMode::GetConvertor();
    VDSPNodeCatalogue::RegisterLibraryNodes();
}

} // namespace VDSP
