/*
 * Makes P-256 keys and X.509 certificates with OpenSSL and writes those a TLS test needs as PEM
 * files. Construction creates two self-signed authorities but saves only the trusted one's
 * certificate. Each later request for a server certificate makes a fresh key, has one of the two
 * authorities sign for it, and writes certificate and key into the same folder. The authorities'
 * private keys stay in memory, and the object must live as long as further certificates are
 * wanted.
 */
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace voxlet::testing {

// Certificates made for one test run: an authority the client is told to trust, another one it
// is not, and server certificates signed by them with the names and validity a case needs.
class TestCertificates {
public:
    // Holds paths only; the files remain after the TestCertificates object is gone, so removing
    // the folder is the caller's task.
    struct Leaf {
        std::filesystem::path certificate;
        std::filesystem::path key;
    };

    // A null issuer makes each authority self-signed, so it passes its own key as both subject key
    // and signing key. Validity runs from an hour ago to a day ahead.
    explicit TestCertificates(std::filesystem::path folder)
        : m_folder(std::move(folder)), m_trusted_key(make_key()), m_untrusted_key(make_key()),
          m_trusted(make_certificate(m_trusted_key.get(), "Voxlet Test Authority", nullptr,
                                     m_trusted_key.get(), -3600, 86400, true, "")),
          m_untrusted(make_certificate(m_untrusted_key.get(), "Stranger Authority", nullptr,
                                       m_untrusted_key.get(), -3600, 86400, true, "")) {
        // Opening a file for writing does not create its parent folders, so this comes before the
        // first write.
        std::filesystem::create_directories(m_folder);
        write_certificate(m_trusted.get(), trusted_authority());
    }

    // The PEM file of the authority the client trusts.
    std::filesystem::path trusted_authority() const { return m_folder / "authority.pem"; }

    // A server certificate for `names` (a subjectAltName value such as "IP:127.0.0.1"), valid
    // from `not_before` to `not_after` seconds from now.
    Leaf server(const std::string& file_name, const std::string& names, bool trusted,
                long not_before = -3600, long not_after = 86400) {
        auto key = make_key();
        // Issuer and key must come from the same authority, or the signature would not verify
        // against the issuer named in the certificate. Both pointers are borrowed from the
        // members.
        X509* issuer = trusted ? m_trusted.get() : m_untrusted.get();
        EVP_PKEY* issuer_key = trusted ? m_trusted_key.get() : m_untrusted_key.get();
        auto certificate = make_certificate(key.get(), "Voxlet Test Server", issuer, issuer_key,
                                            not_before, not_after, false, names);
        // The name "good" gives good.pem and good.key; using a name again overwrites the earlier
        // pair.
        Leaf leaf{m_folder / (file_name + ".pem"), m_folder / (file_name + ".key")};
        write_certificate(certificate.get(), leaf.certificate);
        // No cipher is passed, so the key is stored unencrypted and a server can load it without a
        // password. The file is closed when `out` goes out of scope, before the caller gets the
        // paths.
        const auto out = open_for_writing(leaf.key);
        if (!out || PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                             nullptr) != 1) {
            throw std::runtime_error("could not write a test key");
        }
        return leaf;
    }

private:
    using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
    using CertificatePtr = std::unique_ptr<X509, decltype(&X509_free)>;

    static KeyPtr make_key() {
        KeyPtr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
        if (!key) {
            throw std::runtime_error("could not make a test key");
        }
        return key;
    }

    static void add_extension(X509* certificate, X509* issuer, int nid, const std::string& value) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (extension == nullptr) {
            throw std::runtime_error("could not make a certificate extension");
        }
        // X509_add_ext stores a copy, so the extension made here still has to be freed; -1 appends
        // it at the end.
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }

    static CertificatePtr make_certificate(EVP_PKEY* key, const std::string& common_name,
                                           X509* issuer, EVP_PKEY* issuer_key, long not_before,
                                           long not_after, bool authority,
                                           const std::string& names) {
        // Shared by every certificate made in the process, so no two from one authority carry the
        // same serial number; the first one gets 2.
        static long serial = 1;
        CertificatePtr certificate(X509_new(), &X509_free);
        // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
        X509_set_version(certificate.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), ++serial);
        // Both offsets are seconds from now, so -7200 and -3600 give a certificate that expired an
        // hour ago.
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), not_before);
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), not_after);
        X509_set_pubkey(certificate.get(), key);
        X509_NAME* name = X509_get_subject_name(certificate.get());
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(common_name.c_str()), -1,
                                   -1, 0);
        // A self-signed certificate takes its issuer name from its own subject, which is why the
        // subject is filled in first.
        X509* signer = issuer != nullptr ? issuer : certificate.get();
        X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
        if (authority) {
            add_extension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
            add_extension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        } else {
            add_extension(certificate.get(), signer, NID_basic_constraints, "CA:FALSE");
            add_extension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
            add_extension(certificate.get(), signer, NID_subject_alt_name, names);
        }
        // The signature covers everything set above, so signing has to come last; any later change
        // would invalidate it.
        if (X509_sign(certificate.get(), issuer_key, EVP_sha256()) == 0) {
            throw std::runtime_error("could not sign a test certificate");
        }
        return certificate;
    }

    // OpenSSL reads file names as UTF-8 on every system.
    static std::unique_ptr<BIO, decltype(&BIO_free)>
    open_for_writing(const std::filesystem::path& path) {
        // Kept in a variable so the bytes outlive the call that reads them; the cast is needed
        // where u8string yields char8_t.
        const auto name = path.u8string();
        return {BIO_new_file(reinterpret_cast<const char*>(name.c_str()), "w"), &BIO_free};
    }

    static void write_certificate(X509* certificate, const std::filesystem::path& path) {
        const auto out = open_for_writing(path);
        if (!out || PEM_write_bio_X509(out.get(), certificate) != 1) {
            throw std::runtime_error("could not write a test certificate");
        }
    }

    std::filesystem::path m_folder;
    // The keys are declared before the certificates because members are initialised in declaration
    // order, and making each authority already uses its key.
    KeyPtr m_trusted_key;
    KeyPtr m_untrusted_key;
    CertificatePtr m_trusted;
    CertificatePtr m_untrusted;
};

} // namespace voxlet::testing
