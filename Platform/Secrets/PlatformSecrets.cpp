/*
 * Keeps, finds and removes passwords as libsecret items. Storing, looking up and clearing take the
 * same path: check that a session bus exists, make sure the service proxy has a live connection,
 * make one blocking libsecret call with the shared schema, then pass the GError to TakeError. The
 * bus check has to come first, because ServiceReady already talks to D-Bus. HasSecret goes through
 * LookUpSecret and so follows the same path.
 */
#include "PlatformSecrets.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <sys/stat.h>

namespace VFoundation {

namespace Platform {

namespace {

// Store, lookup and clear must all use this schema, so that an item written by one is matched on
// the same two attributes by the others. The entry with the null name ends the attribute list.
const SecretSchema* Schema()
{
    // The schema's name is not matched: an item is the service and the
    // account, whoever stored it.
    static const SecretSchema schema = {"com.vendrasil.Password",
                                        SECRET_SCHEMA_DONT_MATCH_NAME,
                                        {
                                            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        },
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// The shared service proxy, made anew when its bus connection closed (the
// session bus restarted). The connection never ends the process when the
// bus goes away.
bool ServiceReady(std::string* error)
{
    GError* failure = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &failure);
    if (service && g_dbus_connection_is_closed(g_dbus_proxy_get_connection(G_DBUS_PROXY(service))))
    {
        // Both steps are needed: the unref gives back this function's own reference, and the
        // disconnect makes libsecret forget its cached proxy. Without the disconnect the next get
        // would return the same proxy with the closed connection.
        g_object_unref(service);
        secret_service_disconnect();
        service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &failure);
    }
    if (!service)
    {
        if (error) *error = failure && failure->message ? failure->message : "No Secret Service";
        if (failure) g_error_free(failure);
        return false;
    }
    // Set on every call, since the proxy may have come with a new connection, and GDBus turns
    // exit-on-close on for shared bus connections.
    g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), FALSE);
    g_object_unref(service);
    return true;
}

// Takes ownership of failure and frees it. With no failure, error keeps whatever text it had, so
// success does not clear it.
void TakeError(GError* failure, std::string* error)
{
    if (!failure) return;
    if (error) *error = failure->message ? failure->message : "Secret Service failure";
    g_error_free(failure);
}

} // namespace

bool HasSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An empty variable counts as unset. A named address is taken as it is, without trying to
    // connect.
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info{};
    const std::string socket = std::string(runtime) + "/bus";
    // The path must be a socket; a plain file or folder named bus does not count.
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool StoreSecret(const std::string& service, const std::string& account, const std::string& secret,
                 std::string* error)
{
    if (!HasSessionBus())
    {
        if (error) *error = "No session bus";
        return false;
    }
    if (!ServiceReady(error)) return false;
    GError* failure = nullptr;
    const std::string label = service + " (" + account + ")";
    const gboolean stored =
        secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                   &failure, "service", service.c_str(), "account", account.c_str(), nullptr);
    TakeError(failure, error);
    return stored != FALSE;
}

bool LookUpSecret(const std::string& service, const std::string& account, std::string& secret, std::string* error)
{
    if (!HasSessionBus())
    {
        if (error) *error = "No session bus";
        return false;
    }
    if (!ServiceReady(error)) return false;
    GError* failure = nullptr;
    gchar* found = secret_password_lookup_sync(Schema(), nullptr, &failure, "service", service.c_str(), "account",
                                               account.c_str(), nullptr);
    TakeError(failure, error);
    // No match and a failed call both end here with false. Only the failure writes to error, so a
    // caller who needs to tell them apart passes in an empty string.
    if (!found) return false;
    secret = found;
    secret_password_free(found); // wipes the copy
    return true;
}

bool HasSecret(const std::string& service, const std::string& account)
{
    std::string secret;
    const bool found = LookUpSecret(service, account, secret);
    std::fill(secret.begin(), secret.end(), '\0');
    return found;
}

// There is no error text here: false means that nothing matched, that the bus or service was not
// there, or that the call failed.
bool ClearSecret(const std::string& service, const std::string& account)
{
    if (!HasSessionBus() || !ServiceReady(nullptr)) return false;
    GError* failure = nullptr;
    const gboolean cleared = secret_password_clear_sync(Schema(), nullptr, &failure, "service", service.c_str(),
                                                        "account", account.c_str(), nullptr);
    TakeError(failure, nullptr);
    return cleared != FALSE;
}

} // namespace Platform

} // namespace VFoundation
