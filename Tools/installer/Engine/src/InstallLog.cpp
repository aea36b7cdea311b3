#include "InstallLog.h"

V_IMPLEMENT_CLASS(CInstallLog, VFoundation::VObject)

CInstallLog::CInstallLog(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

CInstallLog::~CInstallLog() = default;
