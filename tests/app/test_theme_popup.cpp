// The theme application, the two colour functions, the themed popup and safe_float.

#include "app/main_window/main_window_p.h"
#include "window_fixtures.h"

#include "app/fund_challenge/fund_challenge_status_bar.h"
#include "app/history/history_panel.h"
#include "app/level_status/hud_theme_presets.h"
#include "app/level_status/level_training_status_bar.h"
#include "app/statistics/stats_panel.h"
#include "chart/chart_fixtures.h"
#include "chart/chart_widget.h"
#include "support/themes.h"
#include "widgets/custom_popup.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMoveEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <string>

namespace tessaro::test {
namespace {

using ThemeTest = WindowTest;

class TitledSubWindow : public QMdiSubWindow, public TitleStyledWindow {
public:
    std::vector<const Theme*> styled;
    void sync_title_style(const Theme& theme) override { styled.push_back(&theme); }
};

class ThrowingBar : public ThemedStatusBar {
public:
    int calls = 0;
    void apply_theme(const Theme&) override {
        ++calls;
        throw std::runtime_error("bar");
    }
};

class CountingBar : public ThemedStatusBar {
public:
    std::vector<const Theme*> themes;
    void apply_theme(const Theme& theme) override { themes.push_back(&theme); }
};

TEST_F(ThemeTest, PaletteFollowsTheTheme) {
    RecordingWindow& w = make_window();
    const Theme& t = theme_by_name("Midnight");
    w.apply_theme(QStringLiteral("Midnight"));
    EXPECT_EQ(w.current_theme(), &t);
    const QPalette p = QApplication::palette();
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Window), QColor(t.colour("app_bg")));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), QColor(t.colour("text")));
    for (const auto group : {QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(p.color(group, QPalette::Window), QColor(t.colour("header_bg")));
        EXPECT_EQ(p.color(group, QPalette::WindowText), QColor(t.colour("header_text")));
    }
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(p.color(group, QPalette::Button), QColor(t.colour("button")));
        EXPECT_EQ(p.color(group, QPalette::ButtonText), QColor(t.colour("text")));
        EXPECT_EQ(p.color(group, QPalette::Highlight), QColor(t.colour("header_bg")));
        EXPECT_EQ(p.color(group, QPalette::HighlightedText), QColor(t.colour("header_text")));
        EXPECT_EQ(w.chart_area()->palette().color(group, QPalette::Window), QColor(t.colour("header_bg")));
        // Fields and check boxes no style sheet rule reaches take the theme's field colours.
        EXPECT_EQ(p.color(group, QPalette::Base), QColor(t.colour("combo")));
        EXPECT_EQ(p.color(group, QPalette::AlternateBase), QColor(t.colour("table_alt")));
        EXPECT_EQ(p.color(group, QPalette::Text), QColor(t.colour("text")));
    }
}

TEST_F(ThemeTest, ThemeChoice) {
    RecordingWindow& w = make_window();
    w.apply_theme(QStringLiteral("Neon"));
    EXPECT_EQ(w.current_theme(), &theme_by_name("Mint Minimal"));
    w.settings()->set("Settings", "theme", "Ocean Mist");
    w.apply_theme();
    EXPECT_EQ(w.current_theme(), &theme_by_name("Ocean Mist"));
    w.settings()->set("Settings", "theme", "");
    w.apply_theme();
    EXPECT_EQ(w.current_theme(), &theme_by_name("Mint Minimal"));
    // A table passed directly is used as it is, not looked up.
    Theme own = theme_by_name("Sunset Gold");
    w.apply_theme(own);
    EXPECT_EQ(w.current_theme(), &own);
    w.apply_theme(QStringLiteral("Mint Minimal"));
}

TEST_F(ThemeTest, StyleSheetHoldsTheBaseRulesThenTheHeaderRulesOnce) {
    RecordingWindow& w = make_window();
    const Theme& t = theme_by_name("Sunset Gold");
    w.apply_theme(t);
    w.apply_theme(t);
    const QString sheet = qApp->styleSheet();
    EXPECT_EQ(sheet, detail::base_stylesheet(t) + detail::header_stylesheet(t));
    EXPECT_EQ(sheet.count("QHeaderView::section {"), 1);
    EXPECT_TRUE(sheet.startsWith("QMainWindow { background-color: #2A2420; }\n"));
    const QString base = detail::base_stylesheet(t);
    // The rules in their order, with the three derived colours.
    const QStringList order{"QFrame#toolbar, QFrame#trading_panel {", "QFrame#topControlGroup {",
                            "QPushButton#topUpdateButton:pressed {", "QPushButton {", "QPushButton:pressed {",
                            "QDateTimeEdit::drop-down {", "QComboBox::drop-down {", "QCalendarWidget {",
                            "QCalendarWidget QAbstractItemView::item:disabled {", "QTableWidget {", "QMenu, QMessageBox {",
                            "QMdiSubWindow QToolButton:hover {"};
    qsizetype at = -1;
    for (const QString& selector : order) {
        const qsizetype next = base.indexOf(selector);
        EXPECT_GT(next, at) << selector.toStdString();
        at = next;
    }
    EXPECT_TRUE(base.contains("QPushButton:pressed { background-color: " + VavororeZiz::darken_color("#C15F15", 0.2) +
                              "; color: #E0C68A; }"));
    EXPECT_TRUE(base.contains("background-color: " + VavororeZiz::darken_color("#322A25", 0.3) +
                              "; color: " + VavororeZiz::darken_color("#E0C68A", 0.5) + ";"));
    EXPECT_TRUE(detail::header_stylesheet(t).startsWith(
        "QHeaderView::section { background-color: #342C27; color: #F0D9A3; border: none; border-bottom: 1px solid "
        "#8B6648; border-right: 1px solid #8B6648; padding: 2px 4px; font-weight: bold; font-size: 10pt; min-height: 16px; }"));
}

TEST_F(ThemeTest, TableHeadersAreStyled) {
    RecordingWindow& w = make_window();
    w.apply_theme(QStringLiteral("Midnight"));
    for (QTableWidget* table : {w.positions_view()->table(), w.history_view()->history_table(), w.stats_view()->stats_table()}) {
        for (QHeaderView* header : {table->horizontalHeader(), table->verticalHeader()}) {
            EXPECT_EQ(header->styleSheet(), detail::header_stylesheet(theme_by_name("Midnight")));
            EXPECT_EQ(header->minimumHeight(), 22);
            EXPECT_FALSE(header->highlightSections());
        }
        EXPECT_EQ(table->horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
    }
}

TEST(StatusBarTheme, AFailingBarKeepsItsLookAndTheOthersAreThemed) {
    ThrowingBar failing;
    CountingBar after;
    const Theme& t = theme_by_name("Ocean Mist");
    detail::theme_status_bars({&failing, nullptr, &after}, t);
    EXPECT_EQ(failing.calls, 1);
    EXPECT_EQ(after.themes, std::vector<const Theme*>{&t});
}

// A chart that can forget the theme it was given, to see the second pass give it again.
class ForgetfulChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    using ChartWidget::forget_current_theme;
};

TEST_F(ThemeTest, StatusBarsFollowTheThemeAndChartWindowsAreThemedTwice) {
    RecordingWindow& w = make_window();
    ASSERT_NE(w.level_bar(), nullptr);
    ASSERT_NE(w.fund_challenge_bar(), nullptr);

    auto* chart = new ForgetfulChart(make_bars(300), DateTime::from_fields(2024, 3, 4, 2), QStringLiteral("M1"),
                                     w.trading_desk(), &w.chart_host());
    auto* chart_window = new TitledSubWindow;
    chart_window->setWidget(chart);
    w.chart_area()->addSubWindow(chart_window);
    QMdiSubWindow* other = w.chart_area()->addSubWindow(new QLabel("notes"));

    const Theme& t = theme_by_name("Ocean Mist");
    w.apply_theme(t);
    ASSERT_NE(hud_theme_preset(QStringLiteral("Ocean Mist")), nullptr);
    EXPECT_EQ(&w.level_bar()->_colours(), hud_theme_preset(QStringLiteral("Ocean Mist")));
    EXPECT_EQ(w.fund_challenge_bar()->styleSheet(), detail::fund_hud_stylesheet(t));
    EXPECT_EQ(chart_window->styled, std::vector<const Theme*>{&t});
    EXPECT_EQ(chart->current_theme(), &t);
    // The chart windows' edge comes from the application's sheet: a sheet of a chart window's own
    // would reach the dialogs its chart opens.
    EXPECT_NE(qApp->styleSheet().indexOf("QMdiSubWindow { background-color: #C5D8E0; border: 2px solid #4A9BE0; }"), -1);
    EXPECT_EQ(chart_window->styleSheet(), "");
    EXPECT_EQ(other->styleSheet(), "");

    // The second pass 10 ms later uses the table in force when it was scheduled.
    chart->forget_current_theme();
    run_events_for(60);
    EXPECT_EQ(chart->current_theme(), &t);
}

// A field in a themed dialog, drawn as the trader sees it.
struct ThemedField {
    explicit ThemedField(const char* text) : edit(new QLineEdit(QString::fromUtf8(text))) {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        dialog.show();
        edit->setFixedWidth(140);
    }
    QImage picture() {
        QApplication::processEvents();
        return edit->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QDialog dialog;
    QLineEdit* edit;
};

// In every theme a field's selection stands out from the field at 3:1 and its words read on it at
// 4.5:1, at rest and under the pointer: "the field selected" after a refusal, or as a dialog opens
// with its proposal, tells the trader what the next key types over. The selection was the
// palette's highlight, the header colour, within 1.19:1 of the fields (1.00:1 in Midnight).
TEST_F(ThemeTest, AFieldsSelectionStandsOutInEveryTheme) {
    RecordingWindow& w = make_window();
    for (const ThemeEntry& entry : THEMES) {
        SCOPED_TRACE(std::string(entry.name));
        w.apply_theme(QString::fromLatin1(entry.name.data()));
        ThemedField field("5555555");
        const QImage plain = field.picture();
        field.edit->selectAll();
        const QImage selected = field.picture();
        // The selection's fill: the colour most of what the selection changed is drawn in.
        std::map<QRgb, int> counts;
        for (int x = 4; x < field.edit->width() - 4; ++x)
            for (int y = 3; y < field.edit->height() - 3; ++y)
                if (selected.pixel(x, y) != plain.pixel(x, y)) ++counts[selected.pixel(x, y)];
        ASSERT_FALSE(counts.empty()) << "no selection drawn";
        const QColor selection(
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first);
        for (const char* fill_key : {"combo", "combo_hover"}) {
            const QColor fill(entry.colours.colour(fill_key));
            EXPECT_GE(contrast_ratio(selection, fill), 3.0)
                << selection.name().toStdString() << " on the field's " << fill.name().toStdString();
        }
        const QColor words = field.edit->palette().color(QPalette::HighlightedText);
        EXPECT_GE(contrast_ratio(words, selection), 4.5) << words.name().toStdString() << " on " << selection.name().toStdString();
        // The replay date's selection stands out from the box it sits in (the field colour), with
        // words that read on it.
        QDateTimeEdit replay;
        replay.setObjectName(QStringLiteral("topReplayDate"));
        replay.ensurePolished();
        const QPalette shown = replay.palette();
        EXPECT_GE(contrast_ratio(shown.color(QPalette::Highlight), QColor(entry.colours.colour("combo"))), 3.0)
            << "the replay date's selection " << shown.color(QPalette::Highlight).name().toStdString();
        EXPECT_GE(contrast_ratio(shown.color(QPalette::HighlightedText), shown.color(QPalette::Highlight)), 4.5)
            << "the replay date's selected words";
    }
    w.apply_theme(QStringLiteral("Mint Minimal"));
}

// In every theme a refused field is framed apart from the field edge, in an edge that reads on
// the field's fill.
TEST_F(ThemeTest, ARefusedFieldIsFramedInEveryTheme) {
    RecordingWindow& w = make_window();
    for (const ThemeEntry& entry : THEMES) {
        SCOPED_TRACE(std::string(entry.name));
        w.apply_theme(QString::fromLatin1(entry.name.data()));
        ThemedField field("0.30");
        const int mid = field.edit->height() / 2;
        const QColor fill(field.picture().pixel(field.edit->width() - 8, mid));
        const QColor edge(field.picture().pixel(0, mid));
        mark_refused_field(*field.edit, true);
        const QColor refused_edge(field.picture().pixel(0, mid));
        EXPECT_GE(contrast_ratio(refused_edge, fill), 3.0) << refused_edge.name().toStdString() << " on " << fill.name().toStdString();
        EXPECT_GT(std::abs(refused_edge.red() - edge.red()) + std::abs(refused_edge.green() - edge.green()) +
                      std::abs(refused_edge.blue() - edge.blue()),
                  96)
            << "the refusal's edge " << refused_edge.name().toStdString() << " beside " << edge.name().toStdString();
        EXPECT_EQ(QColor(field.picture().pixel(field.edit->width() - 8, mid)), fill) << "the fill stays the field's";
    }
    w.apply_theme(QStringLiteral("Mint Minimal"));
}

TEST(ColourFunctions, DarkenAndLighten) {
    struct Row {
        const char* colour;
        double factor;
        const char* darkened;
        const char* lightened;
    };
    for (const Row& r : {Row{"#000000", 0.2, "#000000", "#000000"}, Row{"#808080", 0.5, "#010101", "#c0c0c0"},
                         Row{"#FF8000", 0.5, "#000000", "#ffc000"}, Row{"#111111", 0.5, "#000000", "#191919"},
                         Row{"#FFFFFF", 0.2, "#cccccc", "#ffffff"}, Row{"#8CA6B8", 0.2, "#557489", "#a8c7dc"}}) {
        EXPECT_EQ(VavororeZiz::darken_color(r.colour, r.factor), r.darkened) << r.colour;
        EXPECT_EQ(VavororeZiz::lighten_color(r.colour, r.factor), r.lightened) << r.colour;
    }
    // Lightness 0.4 goes black with 0.5; alpha is dropped.
    EXPECT_EQ(VavororeZiz::darken_color("#80666666", 0.5), "#000000");
    EXPECT_EQ(VavororeZiz::lighten_color("#80102030", 0.0), "#102030");
}

TEST(SafeFloat, ReadsCommaDecimalsAndFallsBack) {
    EXPECT_EQ(VavororeZiz::safe_float(QStringLiteral(" 1,5 "), 7.0), 1.5);
    EXPECT_EQ(VavororeZiz::safe_float(QStringLiteral("2.25"), 7.0), 2.25);
    EXPECT_EQ(VavororeZiz::safe_float(3, 7.0), 3.0);
    EXPECT_EQ(VavororeZiz::safe_float(QStringLiteral("abc"), 7.0), 7.0);
    EXPECT_EQ(VavororeZiz::safe_float(QStringLiteral("1,000.5"), 7.0), 7.0);
    EXPECT_EQ(VavororeZiz::safe_float(QVariant(), 7.0), 7.0);
}

class PopupTest : public WindowTest {
protected:
    // The words of the popups of `w` shown now.
    static QStringList shown(QWidget& w) {
        QStringList out;
        for (CustomPopup* popup : w.findChildren<CustomPopup*>())
            if (popup->isVisible()) out << popup->findChild<QLabel*>("msg")->text();
        return out;
    }
    // Closes the one shown with its OK (the next one shows as it closes).
    static void close_shown(QWidget& w) {
        for (CustomPopup* popup : w.findChildren<CustomPopup*>()) {
            if (!popup->isVisible()) continue;
            popup->findChild<QPushButton*>("ok")->click();
            break;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A later popup waits until the earlier ones are closed, so that none covers another and each is
// read in turn.
TEST_F(PopupTest, PopupsAreNonModalOnTopInTheStoredThemeAndWaitTheirTurn) {
    RecordingWindow& w = make_window();
    w.settings()->set("Settings", "theme", "Midnight");
    w.show_popup(QStringLiteral("Chưa có biểu đồ nào để chạy backtest."));
    w.show_popup(QStringLiteral("Chưa có biểu đồ nào để tua."));
    w.show_popup(QStringLiteral("Chưa có dữ liệu."));
    const QList<CustomPopup*> popups = w.findChildren<CustomPopup*>();
    ASSERT_EQ(popups.size(), 3);
    for (CustomPopup* popup : popups) {
        EXPECT_EQ(popup->windowModality(), Qt::NonModal);
        EXPECT_TRUE(popup->testAttribute(Qt::WA_DeleteOnClose));
        EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(popup->windowTitle(), QString::fromUtf8("Thông báo"));
        EXPECT_TRUE(popup->styleSheet().contains(theme_by_name("Midnight").colour("popup"), Qt::CaseInsensitive));
    }
    EXPECT_EQ(shown(w), QStringList({QString::fromUtf8("Chưa có biểu đồ nào để chạy backtest.")}));
    popups[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.findChildren<CustomPopup*>().size(), 2);
    EXPECT_EQ(shown(w), QStringList({QString::fromUtf8("Chưa có biểu đồ nào để tua.")}));
    close_shown(w);
    EXPECT_EQ(shown(w), QStringList({QString::fromUtf8("Chưa có dữ liệu.")}));
}

// A popup tells of one cause: a second request of a cause whose popup is shown opens no window
// but gives the shown one the newer text (a countdown); the same text counts as the same cause.
// Once it is closed, the cause opens a window again.
TEST_F(PopupTest, OneWindowPerCauseWhileItIsShown) {
    RecordingWindow& w = make_window();
    // Shown or waiting their turn.
    const auto texts = [&] {
        QStringList out;
        for (CustomPopup* popup : w.findChildren<CustomPopup*>()) out << popup->findChild<QLabel*>("msg")->text();
        return out;
    };
    w.show_cause_popup("lock:a", QString::fromUtf8("Còn 5 phút"));
    w.show_cause_popup("lock:a", QString::fromUtf8("Còn 4 phút"));
    w.show_cause_popup("lock:b", QString::fromUtf8("Còn 4 phút"));
    w.show_popup(QString::fromUtf8("Chưa có biểu đồ nào để tua."));
    w.show_popup(QString::fromUtf8("Chưa có biểu đồ nào để tua."));
    w.show_popup(QString::fromUtf8("Chưa có biểu đồ nào để tua."), QString::fromUtf8("Lỗi"));
    EXPECT_EQ(texts(), QStringList({QString::fromUtf8("Còn 4 phút"), QString::fromUtf8("Còn 4 phút"),
                                    QString::fromUtf8("Chưa có biểu đồ nào để tua."),
                                    QString::fromUtf8("Chưa có biểu đồ nào để tua.")}));
    for (CustomPopup* popup : w.findChildren<CustomPopup*>()) popup->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.show_cause_popup("lock:a", QString::fromUtf8("Còn 3 phút"));
    EXPECT_EQ(texts(), QStringList({QString::fromUtf8("Còn 3 phút")}));
}

// A failure the trader must act on goes before the notices: it shows at once over a notice,
// which steps back hidden and comes back after it; a second failure waits ahead of every notice.
TEST_F(PopupTest, AFailureShowsAtOnceAndTheNoticeItCoversComesBackAfterIt) {
    RecordingWindow& w = make_window();
    w.show_popup("N1");
    w.show_popup("N2");
    EXPECT_EQ(shown(w), QStringList{"N1"});
    w.show_failure_popup("F1");
    EXPECT_EQ(shown(w), QStringList{"F1"});
    w.show_failure_popup("F2");
    w.show_popup("N3");
    EXPECT_EQ(shown(w), QStringList{"F1"});
    EXPECT_EQ(w.findChildren<CustomPopup*>().size(), 5);
    QStringList read;
    for (int i = 0; i < 5; ++i) {
        read << shown(w);
        close_shown(w);
    }
    EXPECT_EQ(read, (QStringList{"F1", "F2", "N1", "N2", "N3"}));
    EXPECT_TRUE(w.findChildren<CustomPopup*>().isEmpty());
}

// The refusal of what the trader types, asked while a notice is shown, waits its turn as a notice
// does (shown at once, it would cover the notice but its title) and shows, still without taking
// the keyboard, once the notice is closed; the notice asked after it comes after it.
TEST_F(PopupTest, ARefusalAskedWhileANoticeIsShownWaitsItsTurn) {
    RecordingWindow& w = make_window();
    w.show_popup("N1");
    w.show_refusal_popup("R1", QStringLiteral("Giá trị không hợp lệ"));
    w.show_popup("N2");
    EXPECT_EQ(shown(w), QStringList{"N1"});
    EXPECT_EQ(w.findChildren<CustomPopup*>().size(), 3);
    close_shown(w);
    ASSERT_EQ(shown(w), QStringList{"R1"});
    EXPECT_TRUE(shown_popup(&w)->testAttribute(Qt::WA_ShowWithoutActivating)) << "the refusal takes the keyboard";
    close_shown(w);
    EXPECT_EQ(shown(w), QStringList{"N2"});
    close_shown(w);
    EXPECT_TRUE(w.findChildren<CustomPopup*>().isEmpty());
}

// On a trader's desktop a notice, answered with OK or Enter, takes the keyboard as it shows, so
// Enter closes it; the refusal of what the trader is typing shows on top too but leaves the
// keyboard where it was, and its own OK still closes it. Only a window manager hands the keyboard
// to a window shown: the test runs under one (label wm).
class PopupOnX11 : public PopupTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("TESSARO_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs a window manager on an X display";
        PopupTest::SetUp();
    }
};

TEST_F(PopupOnX11, ANoticeTakesTheKeyboardAndARefusalLeavesItWhereItWas) {
    RecordingWindow& w = make_window();
    w.resize(800, 600);
    w.show();
    ASSERT_TRUE(keyboard_to_window(&w));

    w.show_popup(QStringLiteral("Chưa có dữ liệu."));
    QPointer<CustomPopup> notice = shown_popup(&w);
    ASSERT_TRUE(notice);
    ASSERT_TRUE(window_manager_caught_up());
    EXPECT_EQ(QApplication::activeWindow(), notice.data()) << "the notice has not the keyboard: " << keyboard_holder();
    if (QWindow* keyboard = QGuiApplication::focusWindow()) QTest::keyClick(keyboard, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice || !notice->isVisible(); })) << "Enter left the notice open";

    ASSERT_TRUE(keyboard_to_window(&w));
    w.show_refusal_popup(QStringLiteral("Lot: ô đang trống. Hãy nhập một số."), QStringLiteral("Giá trị không hợp lệ"));
    QPointer<CustomPopup> refusal = shown_popup(&w);
    ASSERT_TRUE(refusal);
    ASSERT_TRUE(window_manager_caught_up());
    EXPECT_EQ(QApplication::activeWindow(), &w) << "the refusal took the keyboard: " << keyboard_holder();
    const QPoint middle = refusal->frameGeometry().center();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::topLevelAt(middle) == refusal; })) << "the refusal is not on top";
    window_click(refusal->findChild<QPushButton*>(QStringLiteral("ok")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !refusal || !refusal->isVisible(); })) << "its OK left the refusal open";
}

// Hears the places the window system tells `target` of.
struct ToldPlaces : QObject {
    explicit ToldPlaces(QWidget* target) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move && event->spontaneous()) places << static_cast<QMoveEvent*>(event)->pos();
        return false;
    }
    QList<QPoint> places;
};

// A window system may tell a popup's place late, after the popup was centred over its window and
// the window manager placed it there: the place its native window was made at, the screen's
// corner, which a busy window manager sent before its answer to the place asked for. A place the
// window system tells moves the popup nowhere: it stays where the X server has it, over its window.
// The test tells that late place itself rather than waiting for a window manager to send it.
TEST_F(PopupOnX11, ALatePlaceTheWindowSystemTellsMovesThePopupNowhere) {
    RecordingWindow& w = make_window();
    w.setGeometry(200, 120, 800, 600);
    w.show();
    ASSERT_TRUE(window_manager_settled(&w));
    w.show_popup(QStringLiteral("Chưa có dữ liệu."));
    const QPointer<CustomPopup> notice = shown_popup(&w);
    ASSERT_TRUE(notice);
    ASSERT_TRUE(window_manager_settled(notice));
    const QRect placed = on_screen(notice);
    ASSERT_TRUE(on_screen(&w).contains(placed)) << "the notice was not placed over its window";

    const ToldPlaces heard(notice);
    ASSERT_TRUE(tell_place(notice, QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.places.contains(QPoint(0, 0)); }, WINDOW_SYSTEM_WAIT_MS))
        << "the late place was never heard";
    ASSERT_TRUE(window_manager_caught_up());
    settle();
    const auto text = [](const QRect& r) {
        return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
               std::to_string(r.y());
    };
    EXPECT_EQ(text(on_screen(notice)), text(placed)) << "the notice moved from over its window";
}

// A notice and a modal window over the same window on a trader's desktop. The toolkit takes no
// click or key for a window a modal window blocks, which is every window but the modal one and
// its own: a notice left under that block looks read-only, its OK dead. Whichever came first, the
// notice stands above the modal window and its OK closes it at the first click, as the trader
// clicks it (at its place on the screen), while the modal window stays open; a notice the modal
// window does not outlive comes back over the window it was told under, still to be read.
struct NoticeAndModal {
    const char* name;
    Qt::WindowModality modality;
    bool notice_first;
    bool modal_ends_first;
};
void PrintTo(const NoticeAndModal& c, std::ostream* out) { *out << c.name; }

class NoticeAndModalOnX11 : public PopupOnX11, public ::testing::WithParamInterface<NoticeAndModal> {};

TEST_P(NoticeAndModalOnX11, TheNoticesOkClosesItAtTheFirstClick) {
    const NoticeAndModal& c = GetParam();
    RecordingWindow& w = make_window();
    w.resize(900, 650);
    w.show();
    ASSERT_TRUE(keyboard_to_window(&w));
    const auto open_modal = [&] {
        auto* modal = new QDialog(&w);
        modal->setWindowTitle(QStringLiteral("Bắt đầu Level Training"));
        modal->setWindowModality(c.modality);
        modal->resize(500, 400);
        modal->show();
        return QPointer<QDialog>(modal);
    };
    QPointer<QDialog> modal;
    if (!c.notice_first) modal = open_modal();
    w.show_popup(QStringLiteral("Mã tài sản 'ZZZUSD' chưa được cấu hình trong hệ thống."));
    const QPointer<CustomPopup> notice = shown_popup(&w);
    ASSERT_TRUE(notice);
    if (c.notice_first) modal = open_modal();
    ASSERT_TRUE(window_manager_caught_up());
    settle();
    if (c.modal_ends_first) {
        modal->close();
        delete modal.data();
        ASSERT_TRUE(window_manager_caught_up());
        settle();
        ASSERT_TRUE(notice) << "the notice went with the modal window, unread";
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(shown_popup(&w), notice.data()) << "the notice is no longer the window's";
    }
    EXPECT_EQ(notice->windowModality(), Qt::NonModal) << "the notice blocks what it stands over";
    const auto* ok = notice->findChild<QPushButton*>(QStringLiteral("ok"));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::topLevelAt(on_screen(ok).center()) == notice.data(); }))
        << "the notice's OK is not on top";
    EXPECT_EQ(click_on_screen(on_screen(ok).center()), notice.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice || !notice->isVisible(); })) << "the first click left the notice open";
    if (!c.modal_ends_first) {
        ASSERT_TRUE(modal);
        EXPECT_TRUE(modal->isVisible()) << "the modal window went with the notice";
        EXPECT_EQ(QApplication::activeModalWidget(), modal.data());
        delete modal.data();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, NoticeAndModalOnX11,
    ::testing::Values(NoticeAndModal{"notice_then_modal", Qt::ApplicationModal, true, false},
                      NoticeAndModal{"notice_then_window_modal", Qt::WindowModal, true, false},
                      NoticeAndModal{"modal_then_notice", Qt::ApplicationModal, false, false},
                      NoticeAndModal{"modal_ends_before_the_notice", Qt::ApplicationModal, true, true}),
    [](const ::testing::TestParamInfo<NoticeAndModal>& info) { return std::string(info.param.name); });

TEST_F(PopupTest, TextsPassThroughTheLanguageLayer) {
    RecordingWindow& w = make_window();
    set_ui_language(QStringLiteral("en"));
    w.show_popup(QStringLiteral("Thông báo"), QStringLiteral("Lỗi"));
    const QList<CustomPopup*> popups = w.findChildren<CustomPopup*>();
    ASSERT_EQ(popups.size(), 1);
    EXPECT_EQ(popups[0]->windowTitle(), "Error");
    EXPECT_EQ(popups[0]->findChild<QLabel*>("msg")->text(), "Notice");
}

}  // namespace
}  // namespace tessaro::test
