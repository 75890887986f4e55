// The stored login token: the Secret Service when one runs, else a file only the user can
// read, replaced whole so that a crash never leaves half a token.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "account.h"
#include "files.h"
#include "i18n.h"
#include "logger.h"
#include "update.h"

namespace account {

namespace fs = std::filesystem;

namespace {

std::atomic<bool> secret_allowed{true};

const SecretSchema* token_schema() {
    static const SecretSchema schema = {
        "org.brimlet.Dabo.LoginToken",
        SECRET_SCHEMA_NONE,
        {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Whether a Secret Service is running on the session bus now. Only an existing bus is asked
// (none is started for it) and only for a name that has an owner, so that no call waits on
// a service that is not there.
bool secret_service_running() {
    if (!secret_allowed.load()) return false;
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
        g_clear_error(&error);
        return false;
    }
    const bool autolaunch = g_str_has_prefix(address, "autolaunch:");
    g_free(address);
    if (autolaunch) return false;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000,
        nullptr, &error);
    g_object_unref(bus);
    if (!result) {
        g_clear_error(&error);
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(result, "(b)", &owned);
    g_variant_unref(result);
    return owned;
}

// The data folder names the token's entry, so each data folder has its own login.
std::string folder_key() {
    return update::app_data_dir().string();
}

bool secret_store(const std::string& token) {
    GError* error = nullptr;
    const std::string folder = folder_key();
    const gboolean ok = secret_password_store_sync(token_schema(), SECRET_COLLECTION_DEFAULT, "Brimlet-login",
                                                   token.c_str(), nullptr, &error, "folder", folder.c_str(),
                                                   nullptr);
    if (error) {
        logger::warn(TARGET, std::string("licentie: sleutelbos: ") + error->message);
        g_error_free(error);
    }
    return ok;
}

std::optional<std::string> secret_lookup() {
    GError* error = nullptr;
    const std::string folder = folder_key();
    gchar* value = secret_password_lookup_sync(token_schema(), nullptr, &error, "folder", folder.c_str(), nullptr);
    g_clear_error(&error);
    if (!value) return std::nullopt;
    std::string out = value;
    secret_password_free(value);
    return out;
}

void secret_clear() {
    GError* error = nullptr;
    const std::string folder = folder_key();
    secret_password_clear_sync(token_schema(), nullptr, &error, "folder", folder.c_str(), nullptr);
    g_clear_error(&error);
}

fs::path token_path() {
    return update::app_data_dir() / TOKEN_FILE;
}

} // namespace

void use_secret_service(bool on) {
    secret_allowed.store(on);
}

std::expected<void, std::string> save_token(const std::optional<std::string>& token) {
    std::error_code ignored;
    if (!token) {
        if (secret_service_running()) secret_clear();
        fs::remove(token_path(), ignored);
        return {};
    }
    if (secret_service_running() && secret_store(*token)) {
        // No second copy of the token stays behind in a file.
        fs::remove(token_path(), ignored);
        return {};
    }
    const fs::path path = token_path();
    if (auto written = files::replace(path, *token, 0600); !written) {
        logger::warn(TARGET, "licentie: token bewaren mislukt: " + files::system_text(written.error().error));
        return std::unexpected(
            i18n::trf("De login kon niet bewaard worden: %1$s", files::system_text(written.error().error)));
    }
    return {};
}

std::optional<std::string> load_token() {
    if (secret_service_running()) {
        if (auto stored = secret_lookup()) {
            if (auto token = valid_token(*stored)) return token;
        }
    }
    bool unreadable = false;
    const std::optional<std::string> content = files::read_existing(token_path(), unreadable);
    if (!content) return std::nullopt;
    return valid_token(*content);
}

void forget_token(std::string_view token) {
    // A login made since the request went out is not the one the service forgot.
    const std::optional<std::string> stored = load_token();
    if (!stored || *stored != token) return;
    (void)save_token(std::nullopt);
    logger::info(TARGET, "licentie: de server kent deze login niet meer; uitgelogd");
}

} // namespace account
