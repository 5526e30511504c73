// A field's placeholder reads on the field whatever style sheet the field has: the toolkit draws
// it in the sheet's text colour at half strength, which falls under what small text needs.

#include "widgets/readable_colour.h"
#include "widgets/readable_placeholder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The field's placeholder colour and the ground it is drawn on, in the active group.
double placeholder_contrast(const QWidget& field, QPalette::ColorRole ground = QPalette::Base) {
    return contrast_ratio(field.palette().color(QPalette::Active, QPalette::PlaceholderText),
                          field.palette().color(QPalette::Active, ground));
}

// The darkest (on a light field) or lightest (on a dark one) pixel of `field` drawn with its
// placeholder, against its base.
double drawn_placeholder_contrast(QWidget& field) {
    const QImage image = field.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor base = field.palette().color(QPalette::Active, QPalette::Base);
    double best = 1.0;
    // Inside the edge, clear of the text cursor at the left.
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 12; x < image.width() - 4; ++x)
            best = std::max(best, contrast_ratio(QColor::fromRgb(image.pixel(x, y)), base));
    return best;
}

TEST(ReadablePlaceholder, TheFadedTextOrItsNearestShadeThatReads) {
    // The toolkit's fade of a light theme's text reads 2.5:1 on its field: a darker shade.
    const QColor ground("#dfe4e9"), text("#263549");
    const QColor shown = readable_placeholder(ground, text);
    EXPECT_GE(contrast_ratio(shown, ground), 5.5);
    EXPECT_LT(contrast_ratio(shown, ground), contrast_ratio(text, ground));
    // Black at half strength on white is a mid grey (3.95:1): a darker grey, nothing else.
    const QColor black_on_white = readable_placeholder(Qt::white, Qt::black);
    EXPECT_TRUE(black_on_white.red() == black_on_white.green() && black_on_white.green() == black_on_white.blue());
    EXPECT_LT(black_on_white.red(), 0x80);
    EXPECT_GE(contrast_ratio(black_on_white, Qt::white), 5.5);
}

TEST(ReadablePlaceholder, EveryFieldKeepsItsPlaceholderReadableThroughItsStyleSheets) {
    install_readable_placeholders(qobject_cast<QApplication*>(QCoreApplication::instance()));
    QWidget window;
    window.resize(320, 200);
    auto* line = new QLineEdit(&window);
    line->setPlaceholderText(QStringLiteral("Offset (min)"));
    line->setGeometry(10, 10, 200, 26);
    line->setStyleSheet(QStringLiteral("QLineEdit { background: #1a2229; color: #b8c0cc; border: 1px solid #8a96a3; }"));
    auto* combo = new QComboBox(&window);
    combo->setPlaceholderText(QStringLiteral("Select options..."));
    combo->setCurrentIndex(-1);
    combo->setGeometry(10, 50, 200, 26);
    combo->setStyleSheet(QStringLiteral("QComboBox { background: #322a25; color: #e0c68a; }"));
    auto* note = new QPlainTextEdit(&window);
    note->setPlaceholderText(QStringLiteral("Why did you do that?"));
    note->setGeometry(10, 90, 200, 60);
    note->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #ffffff; color: #263549; }"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_GE(placeholder_contrast(*line), 5.5);
    EXPECT_GE(placeholder_contrast(*combo, QPalette::Button), 5.5);
    EXPECT_GE(placeholder_contrast(*note), 5.5);
    EXPECT_GE(drawn_placeholder_contrast(*line), 4.5);
    // A new sheet (a theme switch) gives the field a new palette: its placeholder follows.
    line->setStyleSheet(QStringLiteral("QLineEdit { background: #dfe4e9; color: #263549; border: 1px solid #505050; }"));
    QApplication::processEvents();
    EXPECT_GE(placeholder_contrast(*line), 5.5);
    EXPECT_GE(drawn_placeholder_contrast(*line), 4.5);
}

// A field's placeholder reads under the pointer too, where its style sheet gives it a fill of
// its own (a dark theme's fields lighten there): a text input, a closed combo box and the line
// edit of an editable one, as a multi-pick list has.
TEST(ReadablePlaceholder, ThePlaceholderReadsOnTheFillUnderThePointer) {
    install_readable_placeholders(qobject_cast<QApplication*>(QCoreApplication::instance()));
    const QColor rest("#322a25"), hover("#4a3a2f");
    const QString sheet = QStringLiteral(
        "QLineEdit, QComboBox { background: #322a25; color: #e0c68a; border: 1px solid #8b6648; } "
        "QLineEdit:hover, QComboBox:hover { background: #4a3a2f; }");
    QWidget window;
    window.setStyleSheet(sheet);
    window.resize(320, 160);
    auto* line = new QLineEdit(&window);
    line->setPlaceholderText(QStringLiteral("% of equity, e.g. 1.0"));
    line->setGeometry(10, 10, 200, 26);
    auto* closed = new QComboBox(&window);
    closed->setPlaceholderText(QStringLiteral("Offset (min)"));
    closed->setCurrentIndex(-1);
    closed->setGeometry(10, 50, 200, 26);
    auto* editable = new QComboBox(&window);
    editable->setEditable(true);
    editable->lineEdit()->setPlaceholderText(QStringLiteral("Select options..."));
    editable->setGeometry(10, 90, 200, 26);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct {
        const char* name;
        QWidget* field;
        QPalette::ColorRole ground;
    } fields[] = {{"text input", line, QPalette::Base},
                  {"closed combo box", closed, QPalette::Button},
                  {"editable combo box's line edit", editable->lineEdit(), QPalette::Base}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        const QColor placeholder = f.field->palette().color(QPalette::Active, QPalette::PlaceholderText);
        EXPECT_GE(contrast_ratio(placeholder, rest), 5.5);
        EXPECT_GE(contrast_ratio(placeholder, hover), 5.5) << placeholder.name().toStdString();
    }
}

}  // namespace
}  // namespace tessaro
