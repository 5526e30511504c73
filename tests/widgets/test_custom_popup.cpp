// The themed popup and the non-blocking popup service.
#include "common/qt_printers.h"
#include "platform/ini/ini_file.h"
#include "support/ui_language.h"
#include "widgets/custom_popup.h"
#include "widgets/readable_colour.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>

#include <algorithm>
#include <optional>

namespace tessaro {
namespace {

QString S(const char16_t* s) { return QString::fromUtf16(s); }
const Theme& MIDNIGHT = THEMES[0].colours;

QLabel* message_label(QDialog& popup) { return popup.findChild<QLabel*>(QStringLiteral("msg")); }
QPushButton* ok_button(QDialog& popup) { return popup.findChild<QPushButton*>(QStringLiteral("ok")); }
QScrollArea* message_area(QDialog& popup) { return popup.findChild<QScrollArea*>(); }
QLabel* icon_label(QDialog& popup) {
    for (QLabel* label : popup.findChildren<QLabel*>())
        if (label->objectName() != QLatin1String("msg")) return label;
    return nullptr;
}

TEST(CustomPopup, LayoutStyleAndButton) {
    CustomPopup popup(S(u"Thông báo"), S(u"Xin chào"), MIDNIGHT);
    EXPECT_EQ(popup.windowTitle(), S(u"Thông báo"));
    EXPECT_TRUE(popup.isModal());
    EXPECT_EQ(popup.minimumWidth(), 400);
    EXPECT_EQ(popup.maximumWidth(), 600);
    // The button's edge reads on the box and on the button's own fill, which is near the box's.
    const QString edge = readable_on_all({QColor("#0C1217"), QColor("#1A2229")}, QColor("#252D35"), READABLE_EDGE).name();
    EXPECT_GE(contrast_ratio(QColor(edge), QColor("#0C1217")), READABLE_EDGE);
    EXPECT_EQ(popup.styleSheet(),
              "QDialog { background-color: #0C1217; color: #B8C0CC; border: 1px solid #252D35; border-radius: 10px; "
              "font-family: 'Segoe UI'; }\n"
              "QLabel#msg { color: #B8C0CC; font-size: 11pt; padding: 12px; background: transparent; }\n"
              "QPushButton { background-color: #1A2229; color: #B8C0CC; border: 1px solid " + edge +
                  "; border-radius: 6px; padding: 0px 19px; min-height: 32px; font-weight: bold; min-width: 80px; }\n"
              "QPushButton:hover { background-color: #2A343D; color: #B8C0CC; }\n"
              // Pressed, the button darkened as the window's pressed buttons are (to black here).
              "QPushButton:pressed { background-color: #000000; color: #B8C0CC; }\n");

    QLayout* layout = popup.layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(20, 20, 20, 20));
    EXPECT_EQ(layout->spacing(), 16);
    // No icon: the message (in the area that scrolls it where the screen is too short), the
    // button row and the final stretch.
    ASSERT_EQ(layout->count(), 3);
    ASSERT_NE(layout->itemAt(0)->widget(), nullptr);
    EXPECT_TRUE(layout->itemAt(0)->widget()->isAncestorOf(message_label(popup)));
    EXPECT_NE(layout->itemAt(1)->layout(), nullptr);
    EXPECT_NE(layout->itemAt(2)->spacerItem(), nullptr);
    EXPECT_EQ(icon_label(popup), nullptr);

    QLabel* msg = message_label(popup);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(msg->text(), S(u"Xin chào"));
    EXPECT_TRUE(msg->wordWrap());
    EXPECT_EQ(msg->alignment(), Qt::AlignCenter);
    EXPECT_EQ(msg->textFormat(), Qt::PlainText);

    QPushButton* ok = ok_button(popup);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    popup.show();
    QApplication::processEvents();
    EXPECT_EQ(popup.width(), 400);  // one short word still gives the minimum width
    EXPECT_GT(ok->mapTo(&popup, QPoint(0, 0)).x(), popup.width() / 2);  // on the right
    // The message shows whole: nothing to scroll, the label inside what its area shows.
    auto* area = message_area(popup);
    ASSERT_NE(area, nullptr);
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());
    EXPECT_TRUE(QRect(QPoint(0, 0), area->viewport()->size()).contains(msg->geometry()));
    // The keyboard stays with OK, as in every popup.
    EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
    ok->click();
    EXPECT_EQ(popup.result(), QDialog::Accepted);
    EXPECT_FALSE(popup.isVisible());
}

TEST(CustomPopup, LongMessageWrapsWithinTheMaximumWidth) {
    QString message;
    for (int i = 0; i < 60; ++i) message += S(u"Dữ liệu giá ");
    CustomPopup popup(S(u"Thông báo"), message, MIDNIGHT);
    popup.show();
    QApplication::processEvents();
    EXPECT_LE(popup.width(), 600);
    EXPECT_GE(popup.width(), 400);
    QLabel* msg = message_label(popup);
    EXPECT_GT(msg->height(), 3 * msg->fontMetrics().height());
}

// A message wrapped at the popup's capped width gets the label's height for all its lines: a
// label sized for fewer lines cuts its first and last lines (the text is centred in it). The
// notices are of the kind a started challenge gives: short lines, bullets, paragraphs and long
// lines that wrap.
TEST(CustomPopup, AWrappedMessageGetsTheHeightOfAllItsLines) {
    QString long_paragraph;
    for (int i = 0; i < 40; ++i) long_paragraph += S(u"Dữ liệu giá ");
    const QString messages[] = {
        S(u"Challenge đã bắt đầu tại một mốc ngẫu nhiên và mốc này đã bị khóa.\n\n• Không thể đổi mã / file dữ "
          u"liệu\n• Không thể cập nhật hoặc cắt lại Replay\n• Không thể lùi nến\n• Ngày/giờ thật được ẩn\n• Nếu dữ "
          u"liệu đủ dài, điểm bắt đầu luôn cách cuối dữ liệu ít nhất 40 ngày"),
        S(u"The Challenge has started from a hidden random point and that point is now locked.\n\n• Dataset/file "
          u"cannot be changed\n• Replay cannot be updated or recut\n• Candles cannot be rewound\n• Exact calendar "
          u"time is hidden\n• When enough data exists, the start point is always at least 40 days before the "
          u"dataset end"),
        long_paragraph,
        long_paragraph + S(u"\n\n") + long_paragraph,
    };
    const auto expect_whole = [](CustomPopup& popup) {
        QLabel* msg = message_label(popup);
        ASSERT_NE(msg, nullptr);
        EXPECT_LE(popup.width(), 600);
        // The label lays its text out in its contents, at their width.
        const QRect contents = msg->contentsRect();
        const QRect needed = msg->fontMetrics().boundingRect(QRect(0, 0, contents.width(), 100000),
                                                             Qt::TextWordWrap | Qt::AlignCenter, msg->text());
        EXPECT_GT(needed.height(), 3 * msg->fontMetrics().lineSpacing()) << "wrapped into several lines";
        EXPECT_GE(contents.height(), needed.height()) << "label " << msg->width() << "x" << msg->height();
        EXPECT_GE(msg->height(), msg->heightForWidth(msg->width()));
    };
    for (const QString& message : messages) {
        SCOPED_TRACE(message.left(30).toStdString());
        CustomPopup popup(S(u"Challenge · Chế độ nghiêm ngặt"), message, MIDNIGHT);
        popup.show();
        QApplication::processEvents();
        expect_whole(popup);
        // A shown popup that takes a longer message grows with it.
        CustomPopup renewed(S(u"Thông báo"), S(u"Xin chào"), MIDNIGHT);
        renewed.show();
        QApplication::processEvents();
        renewed.set_message(message);
        QApplication::processEvents();
        expect_whole(renewed);
    }
}

// A message of more lines than the screen holds: the popup is no taller than the screen's free
// area less its frame, its frame lies inside that area and OK shows whole in it; the message
// scrolls inside the popup to its last line, each line at the popup's width (a word the narrowest
// popup holds still fits beside the bar), and the popup's width stays in its bounds.
TEST(CustomPopup, AMessageTallerThanTheScreenScrollsInsideThePopup) {
    QString lines, short_lines, rich;
    for (int i = 0; i < 80; ++i) {
        lines += S(u"• Buy Limit 0.01 lot, đặt lúc 2024-03-05 18:00:00\n");
        short_lines += QStringLiteral("%1\n").arg(i);
        rich += S(u"• Lệnh chờ <b>%1</b><br>").arg(i);
    }
    // A word as wide as a line of the narrowest popup holds: it stays whole there.
    QString word;
    {
        CustomPopup narrowest(S(u"Thông báo"), S(u"Xin chào"), MIDNIGHT);
        narrowest.show();
        QApplication::processEvents();
        const QLabel* msg = message_label(narrowest);
        const int line = msg->contentsRect().width() - 2;
        for (const char letter : {'m', 'i'})
            while (msg->fontMetrics().horizontalAdvance(word + QLatin1Char(letter)) <= line) word += QLatin1Char(letter);
    }
    const struct {
        const char* name;
        QString message;
        Qt::TextFormat format;
        QString icon;
    } cases[] = {
        {"a list of orders", lines + S(u"Hãy hủy các lệnh chờ này trước."), Qt::PlainText, {}},
        {"with an icon", lines, Qt::PlainText, QStringLiteral("warning")},
        {"rich text", rich, Qt::RichText, {}},
        {"short lines and a long word, at the least width", short_lines + word, Qt::PlainText, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CustomPopup popup(S(u"Không thể chuyển Replay"), c.message, MIDNIGHT, nullptr, c.icon, c.format);
        popup.show();
        QApplication::processEvents();
        const QRect free_area = popup.screen()->availableGeometry();
        const QRect frame = popup.frameGeometry();
        EXPECT_TRUE(free_area.contains(frame)) << frame.width() << "x" << frame.height() << " at " << frame.y();
        EXPECT_GE(popup.width(), 400);
        EXPECT_LE(popup.width(), 600);
        QPushButton* ok = ok_button(popup);
        EXPECT_TRUE(popup.rect().contains(QRect(ok->mapTo(&popup, QPoint(0, 0)), ok->size())));
        EXPECT_EQ(ok->visibleRegion(), QRegion(ok->rect()));

        QLabel* msg = message_label(popup);
        QScrollArea* area = message_area(popup);
        ASSERT_NE(area, nullptr);
        QScrollBar* bar = area->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GT(bar->maximum(), 0);
        // Every line is the label's, at the width the area gives it.
        const QRect contents = msg->contentsRect();
        if (c.format == Qt::PlainText) {
            EXPECT_EQ(popup.plain_message(), c.message);
            const QRect needed = msg->fontMetrics().boundingRect(QRect(0, 0, contents.width(), 100000),
                                                                 Qt::TextWordWrap | Qt::AlignCenter, msg->text());
            EXPECT_GE(contents.height(), needed.height());
            // No word is broken but where the popup gives it a place to break: each fits a line.
            for (const QString& piece : msg->text().split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]+")), Qt::SkipEmptyParts))
                EXPECT_LE(msg->fontMetrics().horizontalAdvance(piece), contents.width()) << piece.toStdString();
        }
        EXPECT_GE(msg->height(), msg->heightForWidth(msg->width()));
        EXPECT_EQ(msg->width(), area->viewport()->width());
        // Scrolled to its end, the label's last line is in view.
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        EXPECT_EQ(msg->mapTo(area->viewport(), QPoint(0, msg->height())).y(), area->viewport()->height());
    }
}

// A popup squeezed for a moment below its message's height (the toolkit's first guess of a height,
// a narrower width before the wider one) grows back to all its lines, and the message shows whole
// again without a bar: a bar once shown narrows the message, whose lines beside it no longer fit
// the height that holds them without it.
TEST(CustomPopup, AMessageThatFitsShowsWholeWithoutABar) {
    const QString message = S(u"Challenge đã bắt đầu tại một mốc ngẫu nhiên và mốc này đã bị khóa.\n\n• Không thể đổi mã / "
                              u"file dữ liệu\n• Không thể cập nhật hoặc cắt lại Replay\n• Không thể lùi nến\n• Ngày/giờ thật "
                              u"được ẩn\n• Nếu dữ liệu đủ dài, điểm bắt đầu luôn cách cuối dữ liệu ít nhất 40 ngày");
    for (const int width : {400, 480, 520, 560, 600}) {
        SCOPED_TRACE(width);
        CustomPopup popup(S(u"Challenge · Chế độ nghiêm ngặt"), message, MIDNIGHT);
        popup.show();
        QApplication::processEvents();
        popup.resize(width, popup.minimumHeight());
        QApplication::processEvents();
        QScrollArea* area = message_area(popup);
        QLabel* msg = message_label(popup);
        EXPECT_EQ(popup.height(), popup.layout()->totalHeightForWidth(popup.width()));
        EXPECT_FALSE(area->verticalScrollBar()->isVisible());
        EXPECT_TRUE(QRect(QPoint(0, 0), area->viewport()->size()).contains(msg->geometry()))
            << "label " << msg->height() << " px in " << area->viewport()->height();
    }
}

// A window system may answer a popup's placing late with the size its native window was made at (the
// least width, a line's height): the popup keeps the width it was centred over its parent at, so it
// stays in the parent's middle, and the height its message needs there.
TEST(CustomPopup, ALateNarrowerSizeFromTheWindowSystemLeavesThePopupWhereItWasCentred) {
    QWidget parent;
    parent.setGeometry(50, 60, 700, 600);
    parent.show();
    QString message;
    for (int i = 0; i < 6; ++i) message += S(u"• Lệnh chờ Sell Stop-Limit 0.01 lot, đặt lúc 2024-03-04 07:06:59, giá 2093.00\n");
    CustomPopup popup(S(u"Không thể chuyển Replay"), message, MIDNIGHT, &parent);
    popup.show();
    QApplication::processEvents();
    const int placed_width = popup.width();
    const QPoint placed_centre = popup.geometry().center();
    ASSERT_GT(placed_width, popup.minimumWidth()) << "the message should take more than the least width";
    popup.resize(popup.minimumWidth(), 30);
    QApplication::processEvents();
    EXPECT_EQ(popup.width(), placed_width);
    EXPECT_EQ(popup.height(), popup.layout()->totalHeightForWidth(popup.width()));
    EXPECT_LE(std::abs(popup.geometry().center().x() - placed_centre.x()), 1);
}

// A popup shown low on the screen that takes a longer message grows as far as the screen holds
// and moves up with it, frame and all; a popup that a shorter message would fit keeps its height.
TEST(CustomPopup, AShownPopupThatGrowsStaysOnTheScreen) {
    QString lines;
    for (int i = 0; i < 80; ++i) lines += QStringLiteral("• Buy 0.01 lot %1\n").arg(i);
    CustomPopup popup(S(u"Thông báo"), S(u"Xin chào"), MIDNIGHT);
    popup.show();
    QApplication::processEvents();
    const QRect free_area = popup.screen()->availableGeometry();
    popup.move(100, free_area.bottom() - popup.frameGeometry().height() - 10);
    QApplication::processEvents();
    const int short_height = popup.height();
    popup.set_message(lines);
    QApplication::processEvents();
    EXPECT_GT(popup.height(), short_height);
    EXPECT_TRUE(free_area.contains(popup.frameGeometry()))
        << popup.frameGeometry().height() << " px at " << popup.frameGeometry().y();
    EXPECT_TRUE(message_area(popup)->verticalScrollBar()->isVisible());
    const int tall_height = popup.height();
    popup.set_message(S(u"Xin chào"));
    QApplication::processEvents();
    EXPECT_EQ(popup.height(), tall_height);
}

TEST(CustomPopup, TextFormatDecidesWhetherMarkupIsRendered) {
    const QString markup = QStringLiteral("<b>Lỗi</b> <i>x</i>");
    CustomPopup rich(S(u"Thông báo"), markup, MIDNIGHT, nullptr, {}, Qt::RichText);
    EXPECT_EQ(message_label(rich)->textFormat(), Qt::RichText);
    CustomPopup plain(S(u"Thông báo"), S(u"File không tồn tại: /tmp/<b>x</b>.parquet"), MIDNIGHT);
    EXPECT_EQ(message_label(plain)->textFormat(), Qt::PlainText);
    EXPECT_EQ(message_label(plain)->text(), S(u"File không tồn tại: /tmp/<b>x</b>.parquet"));
}

// What the trader reads, as plain text: markup rendered to its words and lines, a plain message
// as given, a long path in it whole (the places where it may break are no part of it).
TEST(CustomPopup, ThePlainMessageIsTheWordsTheTraderReads) {
    const QString path = QStringLiteral("/tmp/a_folder_with_a_rather_long_name/and_another_one_below_it/"
                                        "XAUUSD_ticks_of_the_whole_year_e63776e192.ini.rejected");
    const struct {
        QString message;
        Qt::TextFormat format;
        QString plain;
    } cases[] = {
        {S(u"<b style='font-size:12pt; color:#1565c0;'>Load file thành công!</b><br><br>• Chọn ngày<br><i>Bắt đầu</i>"),
         Qt::RichText, S(u"Load file thành công!\n\n• Chọn ngày\nBắt đầu")},
        {S(u"Bản gốc được giữ ở ") + path + QStringLiteral("."), Qt::PlainText, S(u"Bản gốc được giữ ở ") + path + QStringLiteral(".")},
        {S(u"File không tồn tại: /tmp/<b>x</b>.parquet"), Qt::PlainText, S(u"File không tồn tại: /tmp/<b>x</b>.parquet")},
    };
    for (const auto& c : cases) {
        CustomPopup popup(S(u"Thông báo"), c.message, MIDNIGHT, nullptr, {}, c.format);
        EXPECT_EQ(popup.plain_message(), c.plain);
    }
}

TEST(CustomPopup, StandardIconsAndTheEmojiFallback) {
    for (const char* name : {"info", "warning", "error", "success"}) {
        CustomPopup popup(S(u"Thông báo"), S(u"Xin chào"), MIDNIGHT, nullptr, QString::fromLatin1(name));
        QLabel* icon = icon_label(popup);
        ASSERT_NE(icon, nullptr) << name;
        EXPECT_FALSE(icon->pixmap().isNull()) << name;
        const QSize size = icon->pixmap().deviceIndependentSize().toSize();  // 32 x 32 at most, aspect kept
        EXPECT_EQ(std::max(size.width(), size.height()), 32) << name;
        EXPECT_LE(std::min(size.width(), size.height()), 32) << name;
        EXPECT_EQ(icon->alignment(), Qt::AlignCenter);
        EXPECT_EQ(popup.layout()->itemAt(0)->widget(), icon);
        EXPECT_EQ(popup.layout()->count(), 4);
    }
    CustomPopup unknown(S(u"Thông báo"), S(u"Xin chào"), MIDNIGHT, nullptr, QStringLiteral("no-such-icon-tessaro"));
    EXPECT_TRUE(icon_label(unknown)->pixmap().isNull());
    EXPECT_EQ(icon_label(unknown)->text(), S(u"ℹ️"));
    EXPECT_EQ(icon_label(unknown)->styleSheet(), "QLabel { color: #B8C0CC; font-size: 32px; }");
}

// A style without the apply-button pixmap.
class NoApplyIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override {
        if (icon == SP_DialogApplyButton) return {};
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

TEST(CustomPopup, SuccessWithoutAStylePixmapShowsTheCheckMark) {
    QApplication::setStyle(new NoApplyIconStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    CustomPopup popup(S(u"Thông báo"), S(u"Xin chào"), MIDNIGHT, nullptr, QStringLiteral("success"));
    EXPECT_EQ(icon_label(popup)->text(), S(u"✅"));
    QApplication::setStyle(QStringLiteral("Fusion"));
}

ini::IniFile settings_with_theme(const QString& name) {
    ini::IniFile settings;
    settings.add_section(QStringLiteral("Settings"));
    settings.set(QStringLiteral("Settings"), QStringLiteral("theme"), name);
    return settings;
}

class EnglishPopup : public ::testing::Test {
protected:
    void SetUp() override { set_ui_language(QStringLiteral("en")); }
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }
};

TEST_F(EnglishPopup, TitleMessageAndButtonPassThroughTheEnglishLayer) {
    CustomPopup popup(S(u"Thông báo"), S(u"<b>Cảnh báo</b>"), MIDNIGHT, nullptr, {}, Qt::RichText);
    EXPECT_EQ(popup.windowTitle(), "Notice");
    EXPECT_EQ(message_label(popup)->text(), "<b>Warning</b>");
    EXPECT_EQ(ok_button(popup)->text(), "OK");
}

TEST_F(EnglishPopup, ServiceShowsANonBlockingPopupInTheSettingsTheme) {
    const ini::IniFile settings = settings_with_theme(QStringLiteral("Ocean Mist"));
    QWidget window;
    show_popup(&window, settings, S(u"File không tồn tại: /tmp/<x>.parquet"));
    show_popup(&window, settings, S(u"<b>Lỗi</b>"), S(u"Cảnh báo"), QStringLiteral("warning"), Qt::RichText);

    const QList<CustomPopup*> popups = window.findChildren<CustomPopup*>();
    ASSERT_EQ(popups.size(), 2);
    for (CustomPopup* popup : popups) {
        // The later one waits until the earlier one is closed.
        EXPECT_EQ(popup->isVisible(), popup == popups[0]);
        EXPECT_EQ(popup->windowModality(), Qt::NonModal);
        EXPECT_TRUE(popup->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(popup->styleSheet().startsWith("QDialog { background-color: #E8F1F5; color: #1C2A38;"));
    }
    CustomPopup* plain = popups[0];
    EXPECT_EQ(plain->windowTitle(), "Notice");
    EXPECT_EQ(message_label(*plain)->text(), "File not found: /tmp/<x>.parquet");
    EXPECT_EQ(message_label(*plain)->textFormat(), Qt::PlainText);
    CustomPopup* rich = popups[1];
    EXPECT_EQ(rich->windowTitle(), "Warning");
    EXPECT_EQ(message_label(*rich)->text(), "<b>Error</b>");
    EXPECT_EQ(message_label(*rich)->textFormat(), Qt::RichText);
    EXPECT_NE(icon_label(*rich), nullptr);

    QPointer<CustomPopup> closed = plain;
    plain->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(window.findChildren<CustomPopup*>().size(), 1);
    EXPECT_TRUE(rich->isVisible());
}

TEST(PopupService, UnknownThemeFallsBackToMintMinimal) {
    const ini::IniFile settings = settings_with_theme(QStringLiteral("midnight"));
    QWidget window;
    show_popup(&window, settings, S(u"Xin chào"));
    CustomPopup* popup = window.findChild<CustomPopup*>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->windowTitle(), S(u"Thông báo"));
    EXPECT_TRUE(popup->styleSheet().startsWith("QDialog { background-color: #FFFFFF; color: #263549;"));
}

}  // namespace
}  // namespace tessaro
