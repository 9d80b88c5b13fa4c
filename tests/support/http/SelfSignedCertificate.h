#pragma once

#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>

// A key (EC P-256) and a self-signed certificate for 127.0.0.1 and localhost, valid for a day, made fresh
// in memory by OpenSSL, so no key is ever committed. It also serves as its own certificate authority.
class SelfSignedCertificate {
  public:
    static SelfSignedCertificate make();

    X509* certificate() const { return certificate_.get(); }
    EVP_PKEY* key() const { return key_.get(); }
    // The certificate in PEM form, for a client that chooses to trust it.
    std::string pem() const;

  private:
    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    struct CertificateFree {
        void operator()(X509* certificate) const { X509_free(certificate); }
    };

    SelfSignedCertificate() = default;

    std::unique_ptr<EVP_PKEY, KeyFree> key_;
    std::unique_ptr<X509, CertificateFree> certificate_;
};
