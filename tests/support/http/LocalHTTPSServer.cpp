#include "support/http/LocalHTTPSServer.h"

LocalHTTPSServer::LocalHTTPSServer(SelfSignedCertificate certificate)
    : LocalHTTPServer(std::make_unique<httplib::SSLServer>(certificate.certificate(), certificate.key()),
                      "https"),
      certificate_(std::move(certificate)) {}
