#include "ConduvelUser.h"

#include "ApplicationFolders.h"

using VFoundation::SString;

ConduvelUser::ConduvelUser() = default;
ConduvelUser::~ConduvelUser() = default;

SString ConduvelUser::GetConduvelLibraryPath()
{
    return VFoundation::ApplicationFolders::GetSystemApplicationSupportFolder() + "/Vendrasil/Conduvel2.bundle";
}

bool ConduvelUser::ConnectToCDVL(const SString& path)
{
    m_connected.store(false, std::memory_order_release);
    m_errorText = "the exchange library could not be loaded from " + path;
    return false;
}
