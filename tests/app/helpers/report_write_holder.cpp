// A report being written when its program is killed, in the report-writer tests: it writes the
// report file through the program's atomic writer, says "writing" on standard output once the
// temporary holds every byte, and waits there until it is killed.
//   report_write_holder REPORT_PATH
#include "persistence/file_write.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    tessaro::AtomicWriteOptions options;
    options.before_rename = [](const QString&) {
        std::puts("writing");
        std::fflush(stdout);
        QThread::sleep(60);
    };
    tessaro::replace_file_atomically(QString::fromLocal8Bit(argv[1]), QByteArray(64 * 1024, 'r'), options);
    return 0;
}
