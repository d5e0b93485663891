#include "platform/linux/credentials_libsecret.h"

#include "base/c_handle.h"
#include "platform/linux/gobject_ptr.h"

#include <libsecret/secret.h>

#include <memory>

namespace voxlet::platform {

namespace {

// Lookups compare the attributes alone, since the flag leaves the schema name out of the match.
// The entry with a null name ends the list.
const SecretSchema account_schema = {
    "com.voxlet.desktop.Account",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"origin", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

constexpr const char* item_label = "Voxlet account";

using ErrorPtr = GErrorPtr;
using AttributesPtr = GHashTablePtr;
using SecretValuePtr = base::CHandle<SecretValue, &secret_value_unref>;

void free_item_list(GList* items) {
    g_list_free_full(items, g_object_unref);
}
using ItemListPtr = base::CHandle<GList, &free_item_list>;

// The item of the sign-in `origin` issued. Items of other origins (and older items without one)
// never match, so their refresh tokens are not offered to this service.
AttributesPtr account_attributes(const std::string& origin) {
    // The arguments are name and value pairs read up to the final nullptr; without it the call
    // would read past them.
    return AttributesPtr(secret_attributes_build(&account_schema, "service", "com.voxlet.desktop",
                                                 "account", "account", "origin", origin.c_str(),
                                                 nullptr));
}

// The connection to the Secret Service, with a session for moving secrets.
CredentialResult<GObjectPtr<SecretService>> open_service() {
    GError* raw_error = nullptr;
    // Asking for the session here makes a failure to open it show up as Unavailable instead of in
    // a later call.
    GObjectPtr<SecretService> service(
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw_error));
    // The handle adopts the error right after the call, so it is freed on each path out.
    ErrorPtr error(raw_error);
    if (!service || error) {
        return CredentialFailure::Unavailable;
    }
    return service;
}

// Every item of the account, locked ones included; with `load_secrets` the secrets of the
// unlocked ones are fetched too.
CredentialResult<ItemListPtr> find_items(SecretService* service, const std::string& origin,
                                         bool load_secrets) {
    const auto attributes = account_attributes(origin);
    // Without SECRET_SEARCH_ALL the search would stop at one match, and remove() could leave
    // others behind.
    const auto flags = static_cast<SecretSearchFlags>(
        SECRET_SEARCH_ALL | (load_secrets ? SECRET_SEARCH_LOAD_SECRETS : SECRET_SEARCH_NONE));
    GError* raw_error = nullptr;
    ItemListPtr items(secret_service_search_sync(service, &account_schema, attributes.get(), flags,
                                                 nullptr, &raw_error));
    ErrorPtr error(raw_error);
    // Only the error marks a failure: a search without matches also returns a null list, which
    // callers must treat as "nothing stored".
    if (error) {
        return CredentialFailure::Failed;
    }
    return items;
}

} // namespace

CredentialResult<std::optional<std::string>>
SecretServiceCredentialStore::read(const std::string& origin) {
    auto service = open_service();
    if (!service) {
        return service.error();
    }
    auto items = find_items(service->get(), origin, true);
    if (!items) {
        return items.error();
    }
    // No item is a successful read with an empty optional, so the caller can tell "not signed in"
    // from a store that failed.
    if (!*items) {
        return std::optional<std::string>();
    }
    // Only the first match is used. If it is locked the read fails, without trying the items after
    // it.
    auto* item = static_cast<SecretItem*>((*items)->data);
    if (secret_item_get_locked(item)) {
        return CredentialFailure::Failed;
    }
    SecretValuePtr value(secret_item_get_secret(item));
    if (!value) {
        return CredentialFailure::Failed;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // Built from the length, not up to a terminator, so a secret with a zero byte comes back
    // whole.
    return std::optional<std::string>(std::string(bytes, length));
}

CredentialResult<void> SecretServiceCredentialStore::write(const std::string& origin,
                                                           const std::string& secret) {
    auto service = open_service();
    if (!service) {
        return service.error();
    }
    GError* raw_error = nullptr;
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service->get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw_error));
    ErrorPtr error(raw_error);
    // The lookup can succeed without a collection when no default is set, so null is checked
    // beside the error. The lock is checked before the item is created, because creating one in a
    // locked collection can call for a prompt.
    if (error || !collection || secret_collection_get_locked(collection.get())) {
        return CredentialFailure::Failed;
    }
    const auto attributes = account_attributes(origin);
    SecretValuePtr value(
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    raw_error = nullptr;
    // With the replace flag a second write for the same origin overwrites the item with equal
    // attributes instead of adding another.
    GObjectPtr<SecretItem> item(
        secret_item_create_sync(collection.get(), &account_schema, attributes.get(), item_label,
                                value.get(), SECRET_ITEM_CREATE_REPLACE, nullptr, &raw_error));
    error.reset(raw_error);
    if (error || !item) {
        return CredentialFailure::Failed;
    }
    return {};
}

CredentialResult<void> SecretServiceCredentialStore::remove(const std::string& origin) {
    auto service = open_service();
    if (!service) {
        return service.error();
    }
    // Deleting needs only the items themselves, so their secrets are not fetched.
    auto items = find_items(service->get(), origin, false);
    if (!items) {
        return items.error();
    }
    // With nothing stored the loop does not run and removal succeeds. The first failure ends it;
    // items deleted before that stay deleted, and another call searches afresh for the rest.
    for (GList* entry = items->get(); entry != nullptr; entry = entry->next) {
        GError* raw_error = nullptr;
        const gboolean deleted =
            secret_item_delete_sync(static_cast<SecretItem*>(entry->data), nullptr, &raw_error);
        ErrorPtr error(raw_error);
        if (!deleted || error) {
            return CredentialFailure::Failed;
        }
    }
    return {};
}

} // namespace voxlet::platform
