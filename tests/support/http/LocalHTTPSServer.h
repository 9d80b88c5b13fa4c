#pragma once

#include "support/http/LocalHTTPServer.h"
#include "support/http/SelfSignedCertificate.h"

// LocalHTTPServer over TLS with a certificate made for this run (see SelfSignedCertificate), which no
// client trusts unless told to: baseURL() is "https://127.0.0.1:PORT".
class LocalHTTPSServer : public LocalHTTPServer {
  public:
    LocalHTTPSServer() : LocalHTTPSServer(SelfSignedCertificate::make()) {}

    const SelfSignedCertificate& certificate() const { return certificate_; }

  private:
    explicit LocalHTTPSServer(SelfSignedCertificate certificate);

    SelfSignedCertificate certificate_;
};
