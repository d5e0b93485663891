/*
 * Keeps the client id and refresh token of a sign-in in the system credential store, under the
 * service's origin. Saving, loading and deleting each hand the store call to the blocking pool and
 * suspend until it returns. An unavailable store yields one shared sentence, other store failures
 * one that fits the operation. The access token is not stored.
 */
#include "auth/stored_credential.h"

#include "app/app.h"
#include "app/blocking_call.h"

namespace voxlet::auth {

namespace {

using platform::CredentialFailure;

const Sentence
    store_unavailable("Your system credential store is unavailable. Unlock it and try again.");

} // namespace

boost::asio::awaitable<Status> save_credential(app::App& app, const AuthSession& session) {
    auto text = encode_credential({session.client_id, session.refresh_token});
    if (!text) {
        co_return text.error();
    }
    const Sentence not_written("Could not save your sign-in. Unlock your system credential store; "
                               "no credentials were written to disk.");
    // Counted in UTF-16 units, not in the string's bytes, and checked before the write so that an
    // oversized credential leaves an earlier entry alone.
    if (utf16_length(*text) > credential_limit_utf16_units) {
        co_return not_written;
    }
    auto& store = app.platform().credentials;
    const auto& origin = app.addresses().api_base_url;
    // The lambda borrows locals of this coroutine; awaiting the call here keeps them alive while
    // it runs.
    const auto written = co_await app::on_blocking_pool(
        app, [&store, &origin, &text] { return store.write(origin, *text); });
    if (!written) {
        co_return written.error() == CredentialFailure::Unavailable ? store_unavailable
                                                                    : not_written;
    }
    co_return Status{};
}

boost::asio::awaitable<Result<std::optional<Credential>>> load_credential(app::App& app) {
    // Only the sign-in this service issued: a refresh token never goes to another origin.
    auto& store = app.platform().credentials;
    const auto& origin = app.addresses().api_base_url;
    const auto secret =
        co_await app::on_blocking_pool(app, [&store, &origin] { return store.read(origin); });
    if (!secret) {
        if (secret.error() == CredentialFailure::Unavailable) {
            co_return store_unavailable;
        }
        co_return fail("Unlock your system credential store to restore your sign-in.");
    }
    // The store answered but holds nothing for this origin. That is a success with an empty
    // optional, which restore_stored_session treats as signed out, not as an error.
    if (!*secret) {
        co_return std::optional<Credential>();
    }
    // The first dereference unwraps the result, the second the optional, both checked above.
    auto credential = decode_credential(**secret);
    if (!credential) {
        co_return credential.error();
    }
    co_return std::optional<Credential>(std::move(*credential));
}

boost::asio::awaitable<Status> delete_credential(app::App& app) {
    auto& store = app.platform().credentials;
    const auto& origin = app.addresses().api_base_url;
    const auto removed =
        co_await app::on_blocking_pool(app, [&store, &origin] { return store.remove(origin); });
    if (!removed) {
        if (removed.error() == CredentialFailure::Unavailable) {
            co_return store_unavailable;
        }
        co_return fail("Could not remove the saved sign-in. Unlock your credential store and try "
                       "again.");
    }
    co_return Status{};
}

} // namespace voxlet::auth
