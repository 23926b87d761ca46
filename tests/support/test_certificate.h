// A server certificate made for one test with the openssl command: a new
// P-256 key and a self-signed certificate for 127.0.0.1 and localhost, in a
// directory of its own that goes with it. On Windows it is made on the Linux
// side, by the launcher that starts the test servers (test_server.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace fondrest::testing {

class TestCertificate {
public:
    // Throws std::runtime_error when openssl fails.
    TestCertificate();
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    // The test server's options that make it use this certificate.
    std::vector<std::string> serverOptions() const { return {"--tls-cert", m_certFile, "--tls-key", m_keyFile}; }

private:
    std::string m_directory;
    std::string m_certFile;
    std::string m_keyFile;
    std::shared_ptr<void> m_launched; // Windows: the launcher's session that holds the certificate
};

} // namespace fondrest::testing
