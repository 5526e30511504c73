#pragma once
// A small HTTPS server on 127.0.0.1 for the update tests and benchmarks: routes with a status,
// headers and a body (held, or generated block by block so that large bodies cost no memory),
// stalls and redirects; a certificate from the test CA in tests/data/tls, which ScopedTestTrust
// adds to Qt's default TLS configuration for the test's lifetime.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>

class QSslServer;
class QSslSocket;

namespace tessaro::test {

struct Route {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // A generated body of `generated_size` bytes (used when set instead of `body`).
    long long generated_size = -1;
    std::function<void(char* out, long long offset, int count)> generate;
    bool send_length = true;   // Content-Length, else the body ends when the connection closes
    long long length_override = -1;
    bool stall = false;        // headers and body are never sent
};

struct SeenRequest {
    QByteArray path;
    QList<std::pair<QByteArray, QByteArray>> headers;  // in the order sent
};

class TlsTestServer : public QObject {
    Q_OBJECT
public:
    // `certificate` names a pair in tests/data/tls: "server" (IP 127.0.0.1) or "other".
    explicit TlsTestServer(const QString& certificate = QStringLiteral("server"));
    ~TlsTestServer() override;

    quint16 port() const;
    QString host() const;  // "127.0.0.1:PORT"
    QString url(const QString& path) const;
    void set_route(const QString& path, Route route);
    QList<SeenRequest> seen;

private:
    void serve(QSslSocket* socket);
    std::unique_ptr<QSslServer> _server;
    QMap<QString, Route> _routes;
};

// Adds the test CA to Qt's default configuration; restores the previous one on destruction.
class ScopedTestTrust {
public:
    ScopedTestTrust();
    ~ScopedTestTrust();

private:
    QSslConfiguration _previous;
};

QByteArray pattern_bytes(long long size, char first = 'M', char second = 'Z');

}  // namespace tessaro::test
