// Another running copy in the working-folder lock tests: it takes the lock file as the program
// does, says "locked" on standard output and holds it.
//   folder_lock_holder LOCK_FILE HOLD_MS [abandon]
// With "abandon" it ends without releasing the lock, as a copy that crashed leaves it.
#include <QLockFile>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return 1;
    std::puts("locked");
    std::fflush(stdout);
    QThread::msleep(std::strtoul(argv[2], nullptr, 10));
    if (argc > 3 && std::strcmp(argv[3], "abandon") == 0) std::_Exit(0);
    return 0;
}
