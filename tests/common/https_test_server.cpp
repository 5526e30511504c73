/*
 * Gives network tests a local TLS server and the certificates it needs. The first use of the
 * certificates runs openssl to make them, and the server's constructor passes them to a Python
 * child process and returns only once that process has printed its port. The child writes its
 * requests to a log file, which is read afresh at each query, so no state is shared in memory. A
 * client on Qt's default configuration accepts the server only after the test CA has been added.
 * Set-up steps that fail throw std::runtime_error.
 */
#include "common/https_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>

#include <csignal>
#include <stdexcept>

#include <sys/types.h>

namespace tessaro::test {

namespace {

// Merged channels put openssl's error text into the exception.
void run_openssl(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    // The wait comes first, as the exit code means something only once the process has ended. It
    // also fails if openssl could not be started.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        throw std::runtime_error(("openssl failed: " + args.join(' ') + "\n" + p.readAll()).toStdString());
}

QString script_path() { return QStringLiteral(TESSARO_SOURCE_DIR "/tests/common/https_test_server.py"); }

}  // namespace

// The folder is built before the certificates and so outlives them; its destructor removes the
// files at exit. If openssl throws, `made` stays uninitialised and the next call tries again.
const TestCertificates& test_certificates() {
    static QTemporaryDir dir;
    static const TestCertificates made = [] {
        const QDir d(dir.path());
        TestCertificates c{d.filePath("ca.pem"), d.filePath("server.pem"), d.filePath("server.key")};
        const QString ca_key = d.filePath("ca.key");
        const QString csr = d.filePath("server.csr");
        const QString ext = d.filePath("server.ext");
        // `-nodes` leaves the key without a passphrase, so openssl never stops to ask for one.
        run_openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", c.ca_cert, "-days", "2",
                     "-subj", "/CN=Tessaro Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                     "keyUsage=critical,keyCertSign,cRLSign"});
        run_openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", c.server_key, "-out", csr, "-subj", "/CN=127.0.0.1"});
        // Signing a request does not copy its extensions by default, so they come from this file.
        // Clients match an IP host against subjectAltName, not the common name.
        QFile f(ext);
        f.open(QIODevice::WriteOnly);
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        // Closed before openssl reads it, as the text may still sit in the buffer.
        f.close();
        run_openssl({"x509", "-req", "-in", csr, "-CA", c.ca_cert, "-CAkey", ca_key, "-CAcreateserial", "-out",
                     c.server_cert, "-days", "2", "-extfile", ext});
        return c;
    }();
    return made;
}

void trust_test_ca(bool trusted) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (trusted) {
        // Both branches start from the system list, so repeated calls do not pile up copies of the
        // CA.
        config.setCaCertificates(QSslConfiguration::systemCaCertificates());
        config.addCaCertificates(QSslCertificate::fromPath(test_certificates().ca_cert));
    } else {
        config.setCaCertificates(QSslConfiguration::systemCaCertificates());
    }
    QSslConfiguration::setDefaultConfiguration(config);
}

HttpsTestServer::HttpsTestServer(const QString& root) {
    const TestCertificates& certs = test_certificates();
    _log = QDir(_dir.path()).filePath("requests.log");
    _process = std::make_unique<QProcess>();
    // Keeps error output apart, so that standard output begins with the port line.
    _process->setProcessChannelMode(QProcess::SeparateChannels);
    _process->start(QStringLiteral("/usr/bin/python3"),
                    {script_path(), "--root", root, "--cert", certs.server_cert, "--key", certs.server_key, "--log", _log});
    // A throw from the constructor skips the class destructor, but the QProcess member is still
    // destroyed and ends the child.
    if (!_process->waitForStarted(10000)) throw std::runtime_error("the test server did not start");
    QByteArray out;
    // Output may arrive in pieces, so it is gathered up to the first newline. The 15 seconds apply
    // to each wait, not to the total.
    while (!out.contains('\n')) {
        if (!_process->waitForReadyRead(15000))
            throw std::runtime_error(("the test server printed no port: " + _process->readAllStandardError()).toStdString());
        out += _process->readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) throw std::runtime_error(("unexpected server output: " + line).toStdString());
    _port = line.mid(5).toInt();
}

HttpsTestServer::~HttpsTestServer() { stop(); }

void HttpsTestServer::stop() {
    // Makes a second call harmless, such as the destructor's after an explicit stop. It also keeps
    // a pid of 0 from reaching kill(), which would signal the whole process group.
    if (!_process || _process->state() == QProcess::NotRunning) return;
    // Ended by the pid of the process this server started, nothing else.
    ::kill(pid_t(_process->processId()), SIGTERM);
    if (!_process->waitForFinished(5000)) {
        ::kill(pid_t(_process->processId()), SIGKILL);
        // Waits again so that the killed child is reaped.
        _process->waitForFinished(5000);
    }
}

QString HttpsTestServer::url(const QString& path) const {
    // The path is appended after arg() has run, so a percent sign in it is not taken for a
    // placeholder.
    return QStringLiteral("https://127.0.0.1:%1/").arg(_port) + path;
}

QVector<QJsonObject> HttpsTestServer::requests() const {
    QVector<QJsonObject> seen;
    QFile f(_log);
    // Without a log file there are no requests to report, so the list is empty.
    if (!f.open(QIODevice::ReadOnly)) return seen;
    // One JSON object per line; the final newline leaves an empty last piece, which is skipped.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) seen.push_back(QJsonDocument::fromJson(line).object());
    return seen;
}

int HttpsTestServer::count_of(const QString& path) const {
    int n = 0;
    for (const QJsonObject& r : requests())
        if (r.value("path").toString().section('?', 0, 0) == path) ++n;
    return n;
}

}  // namespace tessaro::test
