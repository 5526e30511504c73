/*
 * Locates the program folder, falling back to the working folder.
 */
#include "trading/trading_host.h"

#include <QCoreApplication>
#include <QDir>

namespace tessaro {

QString default_program_dir() {
    // Without an application object, applicationDirPath() warns and returns an empty string.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

}  // namespace tessaro
