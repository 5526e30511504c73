#include "tls_test_server.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <algorithm>

#ifndef TESSARO_TEST_DATA_DIR
#error "TESSARO_TEST_DATA_DIR must name tests/data"
#endif

namespace tessaro::test {

namespace {

QByteArray read_data(const QString& name) {
    QFile file(QStringLiteral(TESSARO_TEST_DATA_DIR "/tls/") + name);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

constexpr int SEND_BLOCK = 256 * 1024;

QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

QByteArray pattern_bytes(long long size, char first, char second) {
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
    if (size > 0) bytes[0] = first;
    if (size > 1) bytes[1] = second;
    return bytes;
}

TlsTestServer::TlsTestServer(const QString& certificate) : _server(std::make_unique<QSslServer>()) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(read_data(certificate + ".pem")));
    config.setPrivateKey(QSslKey(read_data(certificate + ".key"), QSsl::Rsa));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificate
    _server->setSslConfiguration(config);
    connect(_server.get(), &QSslServer::pendingConnectionAvailable, this, [this] {
        while (_server->hasPendingConnections()) serve(static_cast<QSslSocket*>(_server->nextPendingConnection()));
    });
    _server->listen(QHostAddress::LocalHost, 0);
}

TlsTestServer::~TlsTestServer() = default;

quint16 TlsTestServer::port() const { return _server->serverPort(); }
QString TlsTestServer::host() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
QString TlsTestServer::url(const QString& path) const { return QStringLiteral("https://") + host() + path; }
void TlsTestServer::set_route(const QString& path, Route route) { _routes[path] = std::move(route); }

void TlsTestServer::serve(QSslSocket* socket) {
    auto request = std::make_shared<QByteArray>();
    socket->setParent(this);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, request] {
        request->append(socket->readAll());
        const int end = request->indexOf("\r\n\r\n");
        if (end < 0) return;
        disconnect(socket, &QSslSocket::readyRead, this, nullptr);
        const QList<QByteArray> lines = request->left(end).split('\n');
        SeenRequest seen_request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        seen_request.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0) seen_request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        seen.append(seen_request);
        const qsizetype query = seen_request.path.indexOf('?');
        const QString path = QString::fromLatin1(query < 0 ? seen_request.path : seen_request.path.left(query));
        Route missing;
        missing.status = 404;
        missing.body = "missing";
        const Route route = _routes.value(path, missing);
        if (route.stall) return;
        const long long size = route.generated_size >= 0 ? route.generated_size : route.body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " " + reason(route.status) + "\r\n";
        for (const auto& [name, value] : route.headers) head += name + ": " + value + "\r\n";
        if (route.send_length)
            head += "Content-Length: " + QByteArray::number(route.length_override >= 0 ? route.length_override : size) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        auto offset = std::make_shared<long long>(0);
        auto pump = [socket, route, size, offset] {
            while (*offset < size && socket->bytesToWrite() < 2 * SEND_BLOCK) {
                const int count = static_cast<int>(std::min<long long>(SEND_BLOCK, size - *offset));
                if (route.generated_size >= 0) {
                    QByteArray block(count, '\0');
                    route.generate(block.data(), *offset, count);
                    socket->write(block);
                } else {
                    socket->write(route.body.constData() + *offset, count);
                }
                *offset += count;
            }
            if (*offset >= size) socket->disconnectFromHost();  // after what is still queued
        };
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, pump);
        pump();
    });
}

ScopedTestTrust::ScopedTestTrust() : _previous(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration config = _previous;
    QList<QSslCertificate> cas = config.caCertificates();
    cas.append(QSslCertificate(read_data("ca.pem")));
    config.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(config);
}

ScopedTestTrust::~ScopedTestTrust() { QSslConfiguration::setDefaultConfiguration(_previous); }

}  // namespace tessaro::test
