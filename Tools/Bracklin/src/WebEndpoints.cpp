#include "WebEndpoints.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef BRACKLIN_SERVICE_URL
#define BRACKLIN_SERVICE_URL "https://service.vendrasil.invalid/"
#endif

namespace WebEndpoints {

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

std::string ChooseBaseAddress(const char* environment, const char* built)
{
    return environment ? std::string(environment) : std::string(built ? built : "");
}

bool IsAcceptedBaseAddress(const std::string& base)
{
    for (const char c : base)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    const bool secure = StartsWith(base, "https://");
    if (!secure && !StartsWith(base, "http://")) return false;
    const size_t start = base.find("://") + 3;
    const size_t end = base.find_first_of("/?#", start);
    const std::string authority = base.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (authority.find('@') != std::string::npos) return false;
    std::string host = authority;
    if (!host.empty() && host[0] != '[') host = host.substr(0, host.find(':'));
    if (host.empty()) return false;
    if (end != std::string::npos && base[end] != '/') return false;
    return secure || host == "127.0.0.1";
}

std::string NormalisedBaseAddress(const std::string& base)
{
    if (!IsAcceptedBaseAddress(base)) return std::string();
    std::string normalised = base;
    while (!normalised.empty() && normalised.back() == '/') normalised.pop_back();
    return normalised + "/";
}

std::string Address(const std::string& base, const char* path)
{
    if (base.empty()) return std::string();
    std::string address = base;
    while (!address.empty() && address.back() == '/') address.pop_back();
    std::string tail = path ? path : "";
    while (!tail.empty() && tail.front() == '/') tail.erase(0, 1);
    return address + "/" + tail;
}

const std::string& ConfiguredBaseAddress()
{
    static const std::string configured = ChooseBaseAddress(std::getenv("VENDRASIL_SERVICE_URL"), BRACKLIN_SERVICE_URL);
    return configured;
}

bool BaseAddressRefused()
{
    return !IsAcceptedBaseAddress(ConfiguredBaseAddress());
}

std::string ServiceAuthorityFile(bool* refused)
{
    if (refused) *refused = false;
    const char* file = std::getenv("VENDRASIL_SERVICE_CA_FILE");
    if (!file || !*file) return std::string();
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error) && ::access(file, R_OK) == 0) return file;
    if (refused) *refused = true;
    return std::string();
}

} // namespace WebEndpoints

namespace {

VFoundation::SString At(const char* path)
{
    return VFoundation::SString(WebEndpoints::Address(kHost.StdString(), path).c_str());
}

} // namespace

// kHost first, every other address after it: one translation unit keeps
// the order.
const VFoundation::SString kHost(WebEndpoints::NormalisedBaseAddress(WebEndpoints::ConfiguredBaseAddress()).c_str());
const VFoundation::SString kConnectionURL = At("reg/CheckConnection.html");
const VFoundation::SString kLoginURL = At("curl/login.php?username=");
const VFoundation::SString kUserInfoURL = At("curl/userinfo.php?qvsid=");
const VFoundation::SString kForgotPasswordURL = At("account/login/");
const VFoundation::SString kNoUserAccountURL = At("index.php?page=52&bp=h");
const VFoundation::SString kCreateTicketURL = At("curl/createTicket.php");
const VFoundation::SString kVersionCheckURL = At("curl/productversioninfo.php?product=");
const VFoundation::SString kVersionCheckAllProductsURL = At("curl/productversioninfo.php");
const VFoundation::SString kNameMapURL = At("bracklinnamemap");
const VFoundation::SString kNameMapURL2 = At("BracklinNameMap.xml");
const VFoundation::SString kSupportURL = At("bracklinfaq");
