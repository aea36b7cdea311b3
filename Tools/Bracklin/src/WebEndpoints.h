#pragma once
// The addresses of the maker's web service: the base address followed by
// each path. Formed once before main, read-only after; any thread.
//
// The base address is a setting: VENDRASIL_SERVICE_URL when set, else the
// build's value. It must be https; plain http is taken only for 127.0.0.1
// (the tests' loopback server). A refused base address leaves every
// address empty, so no request is sent and the application works offline.

#include "SString.h"

extern const VFoundation::SString kHost;
extern const VFoundation::SString kConnectionURL;
extern const VFoundation::SString kLoginURL;
extern const VFoundation::SString kUserInfoURL;
extern const VFoundation::SString kForgotPasswordURL;
extern const VFoundation::SString kNoUserAccountURL;
extern const VFoundation::SString kCreateTicketURL;
extern const VFoundation::SString kVersionCheckURL;
extern const VFoundation::SString kVersionCheckAllProductsURL;
extern const VFoundation::SString kNameMapURL;
extern const VFoundation::SString kNameMapURL2;
extern const VFoundation::SString kSupportURL;

namespace WebEndpoints {

// The environment's value when there is one (even a bad one), else the build's.
std::string ChooseBaseAddress(const char* environment, const char* built);
// https with a host, or http to 127.0.0.1; no user part, blanks or controls.
bool IsAcceptedBaseAddress(const std::string& base);
// The accepted base address with one trailing "/", or empty when refused.
std::string NormalisedBaseAddress(const std::string& base);
// base + path, with exactly one "/" between; empty for an empty base.
std::string Address(const std::string& base, const char* path);

// What the base address came from, and whether it was refused (the
// application object logs the refusal once its log is open).
const std::string& ConfiguredBaseAddress();
bool BaseAddressRefused();

// A service that signs with an authority of its own (a private deployment,
// the tests' loopback one) is trusted through VENDRASIL_SERVICE_CA_FILE,
// besides the system's authorities. The named file when it is a readable
// regular file; empty when unset. refused tells a set but unusable name.
std::string ServiceAuthorityFile(bool* refused = nullptr);

} // namespace WebEndpoints
