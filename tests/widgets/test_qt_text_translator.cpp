// Qt's own texts in the interface language: the colour chooser's, which Qt writes in English and
// for which the system ships no Vietnamese.

#include "common/qt_printers.h"
#include "support/ui_language.h"
#include "widgets/qt_text_translator.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The translator installed for one test, in `language`; the interface back in Vietnamese after.
class QtTexts : public ::testing::Test {
protected:
    void SetUp() override { QCoreApplication::installTranslator(&translator); }
    void TearDown() override {
        QCoreApplication::removeTranslator(&translator);
        set_ui_language(QStringLiteral("vi"));
    }
    QtTextTranslator translator;
};

// The chooser's title and the texts of its labels and buttons, each as written, mnemonic marks
// included; the alpha channel's label counts though the chooser hides it without that option.
QStringList chooser_texts(const QColorDialog& chooser) {
    QStringList texts{chooser.windowTitle()};
    for (const QLabel* label : chooser.findChildren<QLabel*>())
        if (!label->text().trimmed().isEmpty()) texts << label->text();
    for (const QPushButton* button : chooser.findChildren<QPushButton*>()) texts << button->text();
    texts.sort();
    return texts;
}

QPushButton* button_of(const QColorDialog& chooser, const QString& text) {
    for (QPushButton* button : chooser.findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

TEST_F(QtTexts, TheColourChooserSpeaksTheInterfaceLanguage) {
    const struct {
        const char* language;
        QStringList texts;
        const char* pick_button;
        const char* picking_starts, *picking_ends;
    } rows[] = {
        {"vi",
         {S("&Lấy màu trên màn hình"), S("&Mã HTML:"), S("&Sắc độ:"), S("&Thêm vào màu tùy chỉnh"), S("&Xanh lá:"),
          S("&Đỏ:"), S("Bão &hòa:"), S("Chọn màu"), S("Hủy"), S("Kênh &alpha:"), S("Màu &cơ bản"),
          S("Màu tù&y chỉnh"), S("OK"), S("Xanh &dương:"), S("Độ sán&g:")},
         "&Lấy màu trên màn hình", "Con trỏ tại ", "\nNhấn ESC để hủy"},
        {"en",
         {S("&Add to Custom Colors"), S("&Basic colors"), S("&Custom colors"), S("&Green:"), S("&HTML:"),
          S("&Pick Screen Color"), S("&Red:"), S("&Sat:"), S("&Val:"), S("A&lpha channel:"), S("Bl&ue:"),
          S("Cancel"), S("Hu&e:"), S("OK"), S("Select Color")},
         "&Pick Screen Color", "Cursor at ", "\nPress ESC to cancel"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        set_ui_language(QString::fromLatin1(row.language));
        QColorDialog chooser;
        chooser.show();
        QApplication::processEvents();
        QStringList expected = row.texts;
        expected.sort();
        EXPECT_EQ(chooser_texts(chooser), expected);
        // While it picks a colour off the screen, a line tells where the cursor is.
        QPushButton* pick = button_of(chooser, S(row.pick_button));
        ASSERT_TRUE(pick);
        pick->click();
        QApplication::processEvents();
        bool told = false;
        for (const QLabel* label : chooser.findChildren<QLabel*>())
            told = told || (label->text().startsWith(S(row.picking_starts)) && label->text().endsWith(S(row.picking_ends)));
        EXPECT_TRUE(told);
    }
}

}  // namespace
}  // namespace tessaro
