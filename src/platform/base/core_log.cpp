#include "platform/base/core_log.h"

#include <cstdio>

namespace tessaro {

void write_core_line(const QString& message) {
    const QByteArray line = (QLatin1StringView(CORE_LOG_PREFIX) + message + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace tessaro
