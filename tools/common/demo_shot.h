#pragma once
// Writing a demo's picture: the path on standard output when written, a message when not.

#include <QPixmap>
#include <QString>

#include <cstdio>

namespace tessaro::demo {

inline bool save_shot(const QPixmap& pixmap, const QString& file) {
    if (!pixmap.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace tessaro::demo
