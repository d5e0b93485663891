/*
 * Keeps a local certificate authority and a loopback server certificate as PEM files in the data
 * folder, reusing them while they hold up and replacing them otherwise. ensure_certificates
 * settles the authority first, because the server certificate is signed with its key and checked
 * against it. Loading reports trouble as null handles, so a missing, damaged, mismatched or nearly
 * expired file leads to a new one instead of an error. Errors come only from creating or writing
 * the replacements.
 */
#include "certificates.h"

#include "base/c_handle.h"
#include "durable_file.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace voxlet::service {

namespace {

namespace fs = std::filesystem;

using KeyPtr = base::CHandle<EVP_PKEY, &EVP_PKEY_free>;
using CertPtr = base::CHandle<X509, &X509_free>;
using BioPtr = base::CHandle<BIO, &BIO_free_all>;
using BignumPtr = base::CHandle<BIGNUM, &BN_free>;
using ExtensionPtr = base::CHandle<X509_EXTENSION, &X509_EXTENSION_free>;

constexpr long seconds_per_day = 24L * 60 * 60;
constexpr long authority_days = 3650;
// Counted from creation. With the 30-day margin below, the certificate is replaced at the first
// start after about day 795.
constexpr long server_days = 825;
// A certificate this close to its end is replaced at start, so a running service never expires.
constexpr long renewal_margin_days = 30;

struct Paths {
    fs::path ca_certificate;
    fs::path ca_key;
    fs::path server_certificate;
    fs::path server_key;
};

Paths paths_in(const fs::path& data_dir) {
    return {data_dir / "ca-certificate.pem", data_dir / "ca-key.pem",
            data_dir / "server-certificate.pem", data_dir / "server-key.pem"};
}

// A file that cannot be opened gives an empty string, which the PEM readers turn into a null
// handle. A first start therefore takes the same path as a damaged file.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The BIO reads the string in place without copying it, so the text must outlive the BIO. The
// loaders keep it in a local variable for that reason.
BioPtr memory_bio(const std::string& text) {
    return BioPtr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

CertPtr load_certificate(const fs::path& path) {
    std::string text = read_file(path);
    BioPtr bio = memory_bio(text);
    return CertPtr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

KeyPtr load_key(const fs::path& path) {
    std::string text = read_file(path);
    BioPtr bio = memory_bio(text);
    return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// X509_cmp_time returns 0 on an error, and the strict comparisons turn that into "not valid". The
// start must already have passed, and the end must lie beyond the given number of days.
bool valid_for_days(X509* certificate, long days) {
    std::time_t limit = std::time(nullptr) + days * seconds_per_day;
    return X509_cmp_time(X509_get0_notAfter(certificate), &limit) > 0 &&
           X509_cmp_current_time(X509_get0_notBefore(certificate)) < 0;
}

std::string pem_of(X509* certificate) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate);
    char* data = nullptr;
    // The pointer leads into memory owned by the BIO, so the text is copied before the BIO is
    // freed on return.
    long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string pem_of(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key is written unencrypted, and the 0600 mode used when it is
    // saved is what restricts access to it.
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

// The context supplies the keys that values such as "hash" and "keyid:always" are computed from,
// so the subject's public key must be set beforehand, and the issuer needs its own key identifier.
// X509_add_ext stores a copy, so the handle still frees its extension.
bool add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

// Fills in what both kinds of certificate share. The result has no issuer, extensions or signature
// yet; the caller adds them, with the signature last because it covers everything else.
CertPtr new_certificate(EVP_PKEY* key, const char* common_name, long days) {
    CertPtr certificate(X509_new());
    BignumPtr serial(BN_new());
    // Version numbers count from zero, so 2 means X.509 v3, which extensions require. The serial
    // is 127 random bits, and the start lies an hour back, so a clock slightly behind still
    // accepts the certificate.
    if (!certificate || !serial || X509_set_version(certificate.get(), 2) != 1 ||
        BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())) ||
        !X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), days * seconds_per_day) ||
        X509_set_pubkey(certificate.get(), key) != 1 ||
        X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                                   0) != 1) {
        return nullptr;
    }
    return certificate;
}

// Both handles are set or both are null. ensure_certificates relies on this when it tests only the
// certificate.
struct Authority {
    CertPtr certificate;
    KeyPtr key;
};

// The certificate names itself as issuer and is signed with its own key. The path length of 0 lets
// it sign server certificates but no further authorities.
Result<Authority> create_authority(const Paths& paths) {
    const Sentence failure{"Could not create the local certificate authority."};
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) {
        return failure;
    }
    CertPtr certificate = new_certificate(key.get(), "Voxlet local service CA", authority_days);
    X509* cert = certificate.get();
    // The authority may only vouch for loopback names, so trusting it can never expose a
    // real web site even if its key leaks from the data folder.
    if (!cert || X509_set_issuer_name(cert, X509_get_subject_name(cert)) != 1 ||
        !add_extension(cert, cert, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") ||
        !add_extension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !add_extension(cert, cert, NID_subject_key_identifier, "hash") ||
        !add_extension(cert, cert, NID_name_constraints,
                       "critical,permitted;IP:127.0.0.1/255.255.255.255,permitted;DNS:localhost") ||
        X509_sign(cert, key.get(), EVP_sha256()) == 0) {
        return failure;
    }
    // If only one of the two files gets replaced, key and certificate no longer match.
    // load_authority notices this at the next start, and a new pair is made.
    if (!write_file_durably(paths.ca_key, pem_of(key.get()), 0600) ||
        !write_file_durably(paths.ca_certificate, pem_of(cert), 0644)) {
        return Sentence{"Could not write the local certificate authority to the data folder."};
    }
    return Authority{std::move(certificate), std::move(key)};
}

Result<void> create_server_certificate(const Authority& authority, const Paths& paths) {
    const Sentence failure{"Could not create the local server certificate."};
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) {
        return failure;
    }
    CertPtr certificate = new_certificate(key.get(), "127.0.0.1", server_days);
    X509* cert = certificate.get();
    X509* issuer = authority.certificate.get();
    if (!cert || X509_set_issuer_name(cert, X509_get_subject_name(issuer)) != 1 ||
        !add_extension(cert, issuer, NID_basic_constraints, "critical,CA:FALSE") ||
        !add_extension(cert, issuer, NID_key_usage, "critical,digitalSignature") ||
        !add_extension(cert, issuer, NID_ext_key_usage, "serverAuth") ||
        !add_extension(cert, issuer, NID_subject_key_identifier, "hash") ||
        !add_extension(cert, issuer, NID_authority_key_identifier, "keyid:always") ||
        !add_extension(cert, issuer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
        X509_sign(cert, authority.key.get(), EVP_sha256()) == 0) {
        return failure;
    }
    if (!write_file_durably(paths.server_key, pem_of(key.get()), 0600) ||
        !write_file_durably(paths.server_certificate, pem_of(cert), 0644)) {
        return Sentence{"Could not write the local server certificate to the data folder."};
    }
    return {};
}

// A certificate with 20 days left is still valid but falls inside the 30-day margin, so it is
// turned down like a missing one.
Authority load_authority(const Paths& paths) {
    Authority authority{load_certificate(paths.ca_certificate), load_key(paths.ca_key)};
    if (!authority.certificate || !authority.key ||
        X509_check_private_key(authority.certificate.get(), authority.key.get()) != 1 ||
        !valid_for_days(authority.certificate.get(), renewal_margin_days)) {
        return {};
    }
    return authority;
}

// The authority must hold a certificate. Verifying against its current key rejects a server
// certificate left over from an earlier authority, even one with a matching key and plenty of time
// left.
bool server_certificate_usable(const Authority& authority, const Paths& paths) {
    CertPtr certificate = load_certificate(paths.server_certificate);
    KeyPtr key = load_key(paths.server_key);
    if (!certificate || !key) {
        return false;
    }
    EVP_PKEY* authority_key = X509_get0_pubkey(authority.certificate.get());
    return X509_check_private_key(certificate.get(), key.get()) == 1 &&
           X509_verify(certificate.get(), authority_key) == 1 &&
           valid_for_days(certificate.get(), renewal_margin_days);
}

} // namespace

// Meant to run before the TLS files are opened, since it may rewrite them. A replaced authority
// has a new key, so clients that trusted the old certificate need the new one.
Result<TlsFiles> ensure_certificates(const fs::path& data_dir) {
    Paths paths = paths_in(data_dir);
    Authority authority = load_authority(paths);
    bool new_authority = false;
    if (!authority.certificate) {
        auto created = create_authority(paths);
        if (!created) {
            return created.error();
        }
        authority = std::move(*created);
        new_authority = true;
    }
    // A new authority always forces a new server certificate. Should that step fail, the authority
    // is already saved, and the next start loads it and tries the server certificate again.
    if (new_authority || !server_certificate_usable(authority, paths)) {
        auto created = create_server_certificate(authority, paths);
        if (!created) {
            return created.error();
        }
    }
    return TlsFiles{paths.ca_certificate, paths.server_certificate, paths.server_key};
}

} // namespace voxlet::service
