#pragma once
// A real HTTPS server on 127.0.0.1 for network tests: https_test_server.py over a fixture
// folder, started with QProcess (its port read from its output) and ended by its pid. Its
// certificate, for IP 127.0.0.1, is signed by a test CA made with openssl when first needed;
// `trust_test_ca` adds that CA to Qt's default TLS configuration, which the program itself
// never changes.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace tessaro::test {

struct TestCertificates {
    QString ca_cert;
    QString server_cert;
    QString server_key;
};

// Made once per test program (openssl), in a folder that lives until the program ends.
const TestCertificates& test_certificates();

// Adds the test CA to QSslConfiguration::defaultConfiguration(); `trusted` false puts the
// system's CA list back.
void trust_test_ca(bool trusted = true);

class HttpsTestServer {
public:
    explicit HttpsTestServer(const QString& root);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    int port() const { return _port; }
    // "https://127.0.0.1:<port>/" + path (no leading "/").
    QString url(const QString& path = QString()) const;
    // Each request seen so far: {"path": ..., "headers": {...}}.
    QVector<QJsonObject> requests() const;
    // The number of requests whose path (query cut) is `path`.
    int count_of(const QString& path) const;
    void stop();

private:
    QTemporaryDir _dir;
    QString _log;
    std::unique_ptr<QProcess> _process;
    int _port = 0;
};

}  // namespace tessaro::test
