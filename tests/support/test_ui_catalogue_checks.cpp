// The build checks of the catalogue generator: a copy of the catalogue with one fault added must
// fail to build with a message naming the fault.
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace tessaro {
namespace {

const QString SOURCE_DIR = QStringLiteral(TESSARO_SOURCE_DIR);

struct GeneratorRun {
    int exit_code = -1;
    QString errors;
};

// Copies the catalogue, appends `extra` to one of its files and runs the generator on it.
GeneratorRun generate_with(const QString& file, const QString& extra) {
    QTemporaryDir dir;
    const QDir source(SOURCE_DIR + QStringLiteral("/src/support/catalogue"));
    for (const QString& name : source.entryList(QDir::Files)) {
        EXPECT_TRUE(QFile::copy(source.filePath(name), dir.filePath(name)));
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!file.isEmpty()) {
        QFile f(dir.filePath(file));
        EXPECT_TRUE(f.open(QIODevice::Append));
        f.write(extra.toUtf8());
    }
    QProcess p;
    p.start(QStringLiteral("python3"), {SOURCE_DIR + QStringLiteral("/tools/gen_ui_catalogue.py"), dir.path(),
                                        dir.filePath(QStringLiteral("out.cpp"))});
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

TEST(UiCatalogueChecks, TheCatalogueBuilds) {
    const GeneratorRun r = generate_with(QString(), QString());
    EXPECT_EQ(r.exit_code, 0) << r.errors.toStdString();
}

TEST(UiCatalogueChecks, FaultsFailTheBuild) {
    struct Fault {
        const char* name;
        const char* file;
        QString extra;
        QString message;
    };
    const Fault faults[] = {
        {"key not in normal form C", "01_ui_exact_en.txt",
         QStringLiteral("[\"Lu\u031Bu\", \"Save\"]\n"),
         QStringLiteral("catalogue key is not NFC")},
        {"decomposed review key", "10_ui_review_exact_en.txt", QStringLiteral("[\"Kho\u0301a 2\", \"Lock 2\"]\n"),
         QStringLiteral("catalogue key is not NFC")},
        {"group after the merge replaces a review row", "01_ui_exact_en.txt",
         QStringLiteral("[\"Khóa\", \"Key\"]\n"), QStringLiteral("[group 23] replaces review row 'Khóa'")},
        {"template with a placeholder its wording lacks", "11_ui_review_templates_en.txt",
         QStringLiteral("[\"Mục {0}\", \"Item {1}\"]\n"), QStringLiteral("uses a placeholder its pattern lacks")},
        {"upper-case term", "02_ui_terms_en.txt", QStringLiteral("[\"Vàng\", \"gold\"]\n"),
         QStringLiteral("is not in lower case")},
        {"key twice in one group", "05_ui_system_note_en.txt",
         QStringLiteral("[\"Đóng lệnh nhanh\", \"Fast close\"]\n"), QStringLiteral("key given twice")},
    };
    // Each fault is a row appended to the last section of its file.
    for (const Fault& f : faults) {
        const GeneratorRun r = generate_with(QString::fromUtf8(f.file), f.extra);
        EXPECT_EQ(r.exit_code, 1) << f.name;
        EXPECT_TRUE(r.errors.contains(f.message)) << f.name << ": " << r.errors.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
