#pragma once
// A settings.ini as this program writes one, for the tests, tools and benchmarks that write their
// own: every section a save writes is there, those the given text does not name empty after it. A
// file that lacks one was cut (or edited), and its start tells it and keeps it aside.

#include "persistence/constants.h"

#include <QRegularExpression>
#include <QString>

#include <string_view>

namespace tessaro::test {

inline QString with_every_section(const QString& text) {
    QString whole = text;
    for (std::string_view section : REQUIRED_SECTIONS) {
        const QString name = QString::fromLatin1(section.data(), qsizetype(section.size()));
        // A header on a line of its own, the first one maybe behind a byte-order mark.
        const QRegularExpression header(QStringLiteral("^\\x{FEFF}?\\[%1\\]\\s*$").arg(name),
                                        QRegularExpression::MultilineOption);
        if (header.match(whole).hasMatch()) continue;
        if (!whole.isEmpty() && !whole.endsWith(QLatin1Char('\n'))) whole += QLatin1Char('\n');
        whole += QStringLiteral("\n[%1]\n").arg(name);
    }
    return whole;
}

}  // namespace tessaro::test
