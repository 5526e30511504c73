// The fund-challenge info dialog over a host whose theme, converter and equity history the test
// sets: tokens and styles, the small builders, both modes, header and figures, win rate, rules,
// current tab, consistency, discipline and the results history.

#include "common/screen_fit.h"
#include "app/fund_challenge_info/fund_challenge_info_dialog.h"

#include "app/fund_challenge/equity_chart_widget.h"
#include "app/fund_challenge_info/consistency_bars_widget.h"
#include "common/marks_ink.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "widgets/constants.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// Builds dialogs over a fake host and an ini file kept in the fixture, then reads the outcome back
// from public fields, object names and shown texts. A test first sets the host, the settings and
// the status or summary; full() or history_only() packs them into one inputs struct, make()
// constructs the dialog, and label_with() and group_titled() find the widgets to compare. Changes
// to host, settings or UI language are checked on a dialog built after the change, so the order of
// these steps matters. Pure calculations such as the rule percentages, equity series and history
// rows are called directly, without a dialog.
class FakeInfoHost : public NullFundChallengeInfoHost {
public:
    // Not owned. Null stands for a host without a theme record, in which case the dialog takes its
    // colours from the theme name alone.
    const Theme* theme_record = nullptr;
    // An empty optional means the host has no history. equity_series() gives the same result for
    // that as for an empty list.
    std::optional<std::vector<EquityHistoryPoint>> history;
    // Checked before the history is returned, so a test can leave points in place and still get
    // the exception.
    bool history_fails = false;
    const Theme* theme() const override { return theme_record; }
    std::optional<std::vector<EquityHistoryPoint>> equity_chart_history() override {
        if (history_fails) throw Error("no history");
        return history;
    }
};

// Returns a reference, not a copy, because tests store its address in the host and the record has
// to outlive the call.
const Theme& named(const char* name) { return theme_by_name(QString::fromLatin1(name)); }

// The first three arguments are all doubles and easy to swap: running(10000, 10300, 10200) means
// capital 10,000, equity 10,300 and a day that started at 10,200. Profit is not part of the
// status; tests that need one pass it through with_summary().
FundChallengeStatus running(double initial, double equity, double day_start, double daily_limit = 5.0) {
    FundChallengeStatus s;
    s.shape = FundChallengeStatus::Shape::Running;
    s.enabled = true;
    s.initial_capital = initial;
    s.current_equity = equity;
    s.daily_start_balance = day_start;
    s.daily_loss_limit_pct = daily_limit;
    s.status = QStringLiteral("SAFE");
    return s;
}

// Wraps a summary in enabled metrics. Nothing ties its profit to the equity in the status, so a
// test can set the two independently and see which one a widget reads.
FundChallengeMetrics with_summary(const FundChallengeSummary& summary) {
    FundChallengeMetrics m;
    m.enabled = true;
    m.status = QStringLiteral("IN_PROGRESS");
    m.summary = summary;
    return m;
}

class InfoDialogTest : public ::testing::Test {
protected:
    // The language is shared state outside the fixture. It is set before each test because the
    // expected texts are Vietnamese, and again in TearDown, which googletest also runs after a
    // fatal assertion has cut a test short in English.
    void SetUp() override { set_ui_language(QStringLiteral("vi")); }
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }

    // The dialog gets no parent, so the unique_ptr is its only owner. It receives the address of
    // the fixture's host, which outlives dialogs held as locals in a test body.
    std::unique_ptr<FundChallengeInfoDialog> make(FundChallengeInfoInputs inputs) {
        return std::make_unique<FundChallengeInfoDialog>(nullptr, &host, std::move(inputs));
    }
    // Builds the tabbed mode. Both arguments may be empty: no status leads to the no-data card,
    // and no metrics leaves the figures at their fallbacks.
    std::unique_ptr<FundChallengeInfoDialog> full(std::optional<FundChallengeStatus> status,
                                                  std::optional<FundChallengeMetrics> metrics = {}) {
        FundChallengeInfoInputs inputs;
        inputs.metrics = std::move(metrics);
        inputs.current_status = std::move(status);
        // Only the address is handed over, so whatever a test writes into settings beforehand is
        // what the new dialog reads.
        inputs.config = &settings;
        return make(std::move(inputs));
    }
    // Builds the results-history mode, which needs neither status nor metrics, just the settings
    // that hold the saved sessions.
    std::unique_ptr<FundChallengeInfoDialog> history_only() {
        FundChallengeInfoInputs inputs;
        inputs.config = &settings;
        inputs.history_only = true;
        return make(std::move(inputs));
    }

    // googletest creates a new fixture object for each test, so the host and the settings start
    // out empty every time.
    FakeInfoHost host;
    ini::IniFile settings;
};

// Matches the whole text exactly and returns the first hit, or null. Short texts such as "0" can
// occur more than once in a dialog, so callers pass a narrower root, for example one card, when
// the place matters.
QLabel* label_with(const QWidget& root, const QString& text) {
    for (QLabel* label : root.findChildren<QLabel*>())
        if (label->text() == text) return label;
    return nullptr;
}

// Takes the title as the user sees it: "EQUITY & ..." finds the group stored as "EQUITY && ...".
// title() returns a copy, so the replacement leaves the widget unchanged. Returns null when
// nothing matches.
QGroupBox* group_titled(const QWidget& root, const QString& title) {
    // Titles double "&" so that it shows as itself.
    for (QGroupBox* group : root.findChildren<QGroupBox*>())
        if (group->title().replace("&&", "&") == title) return group;
    return nullptr;
}

// ---- frame, tokens and styles ----

TEST_F(InfoDialogTest, TheFourThemesGiveTheirTokenColumns) {
    struct Row {
        const char* name;
        bool dark;
        // Lightness of the background colour, as the mean of its largest and smallest channel. For
        // #0F161B that is (27 + 15) / 2 / 255 = 0.0824, which lies within the 0.0005 tolerance of
        // the 0.082 in the table.
        double lightness;
        const char *bg, *surface, *card, *card_alt, *text, *muted, *border, *grid, *accent;
    };
    const Row rows[] = {
        {"Midnight", true, 0.082, "#0F161B", "#0C1217", "#1A2229", "#161E24", "#B8C0CC", "#7F8A98", "#252D35", "#2F383F",
         "#2F80ED"},
        {"Sunset Gold", true, 0.145, "#2A2420", "#221E1B", "#322A25", "#322A25", "#E0C68A", "#B9A980", "#5F4A38",
         "#8B6648", "#E07F2E"},
        {"Ocean Mist", false, 0.825, "#C5D8E0", "#E8F1F5", "#FFFFFF", "#D9E8EF", "#1C2A38", "#64748B", "#4A9BE0",
         "#2E7AB3", "#2E86DE"},
        {"Mint Minimal", false, 0.931, "#EAEEF1", "#FFFFFF", "#FFFFFF", "#F3F6F8", "#263549", "#64748B", "#B9C6D1",
         "#8A9CA9", "#4A90A8"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto t = FundChallengeInfoDialog::_build_theme_tokens(QString::fromLatin1(row.name), named(row.name));
        EXPECT_EQ(t.dark, row.dark);
        EXPECT_NEAR(QColor(t.c.bg).lightnessF(), row.lightness, 0.0005);
        // This list and the one below must keep the same order, since they are compared by index.
        // A failure prints that index, 0 for bg up to 8 for accent.
        const QString got[] = {t.c.bg, t.c.surface, t.c.card, t.c.card_alt, t.c.text,
                               t.c.muted, t.c.border, t.c.grid, t.c.accent};
        const char* want[] = {row.bg, row.surface, row.card, row.card_alt, row.text,
                              row.muted, row.border, row.grid, row.accent};
        for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], QString::fromLatin1(want[i])) << i;
        // The four state colours do not vary by theme at this stage. They are the table's raw
        // values: a finished dialog may use another shade, as the later tests show with #F15757
        // for red.
        EXPECT_EQ(t.c.green, "#10B981");
        EXPECT_EQ(t.c.red, "#EF4444");
        EXPECT_EQ(t.c.amber, "#F59E0B");
        EXPECT_EQ(t.c.cyan, "#14B8A6");
    }
}

TEST_F(InfoDialogTest, TheAccentFollowsTheThemeNameNotTheRecord) {
    // The window falls back to Mint Minimal, the dialog's name to Midnight.
    host.theme_record = &named("Mint Minimal");
    // No theme is set in the settings, so the name falls back to Midnight while the record is Mint
    // Minimal. The two sources then disagree, which shows which of them each colour comes from.
    const auto dialog = full(std::nullopt);
    EXPECT_EQ(dialog->_theme_name, "Midnight");
    // Light or dark is decided by the record, not by the name, which would have given dark here.
    EXPECT_FALSE(dialog->_dark);
    EXPECT_EQ(dialog->c.surface, "#FFFFFF");
    EXPECT_EQ(dialog->c.card, "#FFFFFF");
    // The table's muted grey, in the shade that reads on the light theme's grounds.
    EXPECT_EQ(dialog->c.muted, "#5A687D");
    // Midnight's accent from the table. Had the record decided, it would be Mint Minimal's
    // #4A90A8.
    EXPECT_EQ(dialog->c.accent, "#2F80ED");

    // A name outside the table without a record: the Midnight colours, but not its muted tone.
    host.theme_record = nullptr;
    settings.add_section("Settings");
    settings.set("Settings", "theme", "Aurora");
    const auto unknown = full(std::nullopt);
    EXPECT_TRUE(unknown->_dark);
    EXPECT_EQ(unknown->c.bg, "#0F161B");
    // This is the muted value of the Sunset Gold row, although the background just above is
    // Midnight's. An unknown name therefore does not give one complete theme row.
    EXPECT_EQ(unknown->c.muted, "#B9A980");
    EXPECT_EQ(unknown->c.accent, "#2F80ED");
}

TEST_F(InfoDialogTest, TheStyleSheetWritesItsRulesInOrder) {
    host.theme_record = &named("Midnight");
    const QString sheet = full(std::nullopt)->_dialog_stylesheet();
    const char* selectors[] = {
        "QDialog#fundChallengeDialog", "QWidget#fcTabPage", "QLabel", "QFrame#fcHeader, QFrame#fcCard, QFrame#fcRuleCard",
        "QLabel#fcTitle", "QLabel#fcSubtitle, QLabel#fcMuted", "QLabel#fcKpiTitle", "QLabel#fcKpiValue",
        "QTabWidget#fcTabs::pane", "QTabBar::tab", "QTabBar::tab:selected", "QTabBar::tab:hover", "QScrollArea",
        "QScrollArea > QWidget > QWidget", "QGroupBox", "QGroupBox::title", "QPushButton#fcCloseButton",
        "QPushButton#fcCloseButton:hover", "QPushButton#fcCloseButton:pressed", "QTableWidget", "QHeaderView::section",
        "QScrollBar:vertical", "QScrollBar::handle:vertical", "QScrollBar::handle:vertical:hover",
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical",
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"};
    // Relies on the sheet holding one rule per line with " { " after the selector; the text before
    // that mark is kept. Writing a rule over several lines would change the count.
    QStringList got;
    for (const QString& line : sheet.split('\n', Qt::SkipEmptyParts)) got << line.section(" { ", 0, 0);
    // Has to be fatal, because the loop below indexes the list up to 25.
    ASSERT_EQ(got.size(), 26);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(got[i], QString::fromLatin1(selectors[i])) << i;
    // The two full rules pin which token goes where. The dialog uses bg, the table uses surface
    // with card_alt for alternate rows, and the table's grid lines take the border colour #252D35,
    // not the grid token #2F383F.
    EXPECT_TRUE(sheet.contains("QDialog#fundChallengeDialog { background-color: #0F161B; color: #B8C0CC; }"));
    EXPECT_TRUE(sheet.contains("QTableWidget { background-color: #0C1217; alternate-background-color: #161E24; "
                               "color: #B8C0CC; gridline-color: #252D35; border: 1px solid #252D35; border-radius: "
                               "10px; selection-background-color: #2F80ED; selection-color: white; }"));
}

TEST_F(InfoDialogTest, MoneyIconAndProgressBuilders) {
    const auto dialog = full(std::nullopt);
    // A missing value and an empty text both count as zero money. Text that is not a number gives
    // a bare "0" instead, with neither decimals nor currency sign.
    EXPECT_EQ(dialog->_fmt_money(std::nullopt), "0.00 $");
    EXPECT_EQ(dialog->_fmt_money(QString()), "0.00 $");
    EXPECT_EQ(dialog->_fmt_money(QStringLiteral("abc")), "0");
    EXPECT_EQ(dialog->_fmt_money(-5.0), "-5.00 $");
    // The second argument asks for a plus sign, and it affects positive amounts only: zero stays
    // "0.00 $" and a negative amount keeps its own minus.
    EXPECT_EQ(dialog->_fmt_money(-5.0, true), "-5.00 $");
    EXPECT_EQ(dialog->_fmt_money(0.0, true), "0.00 $");
    EXPECT_EQ(dialog->_fmt_money(1234.5, true), "+1,234.50 $");

    // An unknown icon name must still give a visible label, so a bullet in the wanted colour takes
    // its place. The label has no parent, hence the unique_ptr. Its box is 4 px larger than the
    // icon size: 18 by default gives 22, and 28 gives 32.
    std::unique_ptr<QLabel> bullet(dialog->_icon_label("fa6s.no-such-glyph", "#EF4444"));
    EXPECT_EQ(bullet->size(), QSize(22, 22));
    EXPECT_EQ(bullet->text(), "•");
    EXPECT_EQ(bullet->styleSheet(), "color:#EF4444; font-size:18pt;");
    std::unique_ptr<QLabel> glyph(dialog->_icon_label("fa6s.chart-simple", "#7F8A98", 28));
    EXPECT_EQ(glyph->size(), QSize(32, 32));
    EXPECT_FALSE(glyph->pixmap().isNull());

    EXPECT_EQ(dialog->_progress_style("#10B981"),
              "QProgressBar { border:none; border-radius:4px; background:" + dialog->c.surface +
                  "; }QProgressBar::chunk { border-radius:4px; background:#10B981; }");
    // The corner radius follows the bar height: 10 gives 5. A height of 3 gives 2, not the 1 that
    // a plain integer halving would give.
    EXPECT_TRUE(dialog->_progress_style("#10B981", 10).contains("border-radius:5px;"));
    EXPECT_TRUE(dialog->_progress_style("#10B981", 3).contains("border-radius:2px;"));
}

TEST_F(InfoDialogTest, HistoryModeFrame) {
    const auto dialog = history_only();
    EXPECT_EQ(dialog->objectName(), "fundChallengeDialog");
    EXPECT_EQ(dialog->windowTitle(), "Lịch sử kết quả thi quỹ");
    EXPECT_EQ(dialog->minimumSize(), QSize(680, 420));
    // The expected size is computed from the wanted and the minimum size instead of being written
    // down, because the size a dialog opens at can depend on the screen the tests run on.
    EXPECT_EQ(dialog->size(), test::opened_size(QSize(960, 620), QSize(680, 420)));
    EXPECT_TRUE(dialog->isSizeGripEnabled());
    // Null in this mode, so code that reaches for the tabs has to check first. The header frame is
    // missing here as well.
    EXPECT_EQ(dialog->tabs, nullptr);
    EXPECT_TRUE(dialog->findChildren<QTabWidget*>().isEmpty());
    QLabel* heading = label_with(*dialog, "LỊCH SỬ KẾT QUẢ CÁC PHIÊN THI QUỸ");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->objectName(), "fcTitle");
    EXPECT_EQ(dialog->findChild<QFrame*>("fcHeader"), nullptr);
    // No history section: the notice card and no table.
    EXPECT_EQ(dialog->history_table, nullptr);
    ASSERT_NE(label_with(*dialog, "Chưa có phiên nào được lưu."), nullptr);
    EXPECT_EQ(dialog->findChild<QFrame*>("fcCard")->layout()->contentsMargins(), QMargins(20, 80, 20, 80));

    auto* close = dialog->findChild<QPushButton*>("fcCloseButton");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Đóng");
    // As tall as every dialog's buttons.
    EXPECT_EQ(close->size(), QSize(116, widget_constants::DIALOG_BUTTON_HEIGHT_PX));
    // A QDialog's result starts as Rejected, so finding Accepted after the click shows that the
    // button ended the dialog by accepting it.
    dialog->show();
    close->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->layout()->contentsMargins(), QMargins(14, 12, 14, 12));
    EXPECT_EQ(dialog->layout()->spacing(), 10);

    // The dialog built earlier is not consulted again; the English texts are checked on one
    // constructed after the switch.
    set_ui_language("en");
    const auto english = history_only();
    EXPECT_EQ(english->windowTitle(), "Challenge Results History");
    EXPECT_NE(label_with(*english, "FUNDED CHALLENGE SESSION RESULTS"), nullptr);
    EXPECT_NE(label_with(*english, "No sessions saved yet."), nullptr);
}

TEST_F(InfoDialogTest, FullModeWithoutAnEnabledStatusShowsTheNoDataCard) {
    FundChallengeStatus off = FundChallengeStatus::disabled();
    // A missing status and a present but disabled one must lead to the same view, so both run
    // through the same checks.
    for (const std::optional<FundChallengeStatus>& status : {std::optional<FundChallengeStatus>{}, std::optional(off)}) {
        const auto dialog = full(status);
        EXPECT_EQ(dialog->windowTitle(), "Thông Tin Luyện Thi Quỹ");
        EXPECT_EQ(dialog->minimumSize(), QSize(680, 650));
        EXPECT_EQ(dialog->size(), test::opened_size(QSize(760, 800), QSize(680, 650)));
        ASSERT_NE(dialog->tabs, nullptr);
        EXPECT_EQ(dialog->tabs->objectName(), "fcTabs");
        EXPECT_TRUE(dialog->tabs->documentMode());
        EXPECT_EQ(dialog->tabs->font().family(), "Segoe UI");
        EXPECT_EQ(dialog->tabs->font().pointSize(), 9);
        ASSERT_EQ(dialog->tabs->count(), 1);
        EXPECT_EQ(dialog->tabs->tabText(0), "📊 Tiến độ hiện tại");
        EXPECT_NE(dialog->findChild<QFrame*>("fcHeader"), nullptr);
        // Searched below the tabs, so the notice has to be part of the tab page and not merely
        // somewhere in the dialog.
        QLabel* notice = label_with(*dialog->tabs,
                                    "Chưa có giao dịch nào trong phiên luyện thi quỹ.\n\nHãy thực hiện giao dịch để xem tiến độ.");
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->styleSheet(), "color:" + dialog->c.muted + "; font-size:10pt;");
        // No scroll area and no group box means that none of the rule, chart or discipline
        // sections were built; the card is all the tab shows.
        EXPECT_TRUE(dialog->tabs->findChildren<QScrollArea*>().isEmpty());
        EXPECT_TRUE(dialog->findChildren<QGroupBox*>().isEmpty());
        // The header: inactive badge, 0 as the package and the equity.
        EXPECT_NE(label_with(*dialog, "CHƯA KÍCH HOẠT"), nullptr);
        EXPECT_NE(label_with(*dialog, "0.00 $"), nullptr);
    }
    set_ui_language("en");
    const auto english = full(std::nullopt);
    EXPECT_EQ(english->windowTitle(), "Funded Challenge Information");
    EXPECT_EQ(english->tabs->tabText(0), "📊 Current Progress");
    // These are looked up among labels only, so the first entry checks the heading inside the
    // dialog. The window title with the same words is covered by its own assertion above.
    for (const char* text : {"Funded Challenge Information", "CHALLENGE", "Track challenge progress and trading discipline",
                             "INACTIVE", "EQUITY", "PROFIT", "TRADING DAYS",
                             "No trades in this funded challenge yet.\n\nPlace a trade to see your progress."})
        EXPECT_NE(label_with(*english, text), nullptr) << text;
}

// ---- header and key figures ----

TEST_F(InfoDialogTest, KeyFiguresTakeTheirFallbacksAndColours) {
    struct Row {
        double initial, equity, profit, profit_pct;
        long long days;
        const char *equity_text, *profit_text;
        bool green;
    };
    // The second row has an equity of 0, which is shown as the capital of 10,000.00 $, while the
    // loss still comes from the summary. The third shows that zero profit is green and gets a plus
    // on the percentage but not on the money. In the last, the amount alone picks the colour:
    // -0.01 is red even though the percentage reads +0.00%.
    const Row rows[] = {
        {10000, 10250, 250, 2.5, 3, "10,250.00 $", "+250.00 $  +2.50%", true},
        {10000, 0, -123.4, -1.234, 0, "10,000.00 $", "-123.40 $  -1.23%", false},
        {10000, 10000, 0, 0, 1, "10,000.00 $", "0.00 $  +0.00%", true},
        {10000, 9999.99, -0.01, 0, 2, "9,999.99 $", "-0.01 $  +0.00%", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.profit_text);
        FundChallengeSummary summary;
        summary.profit_usd = row.profit;
        summary.profit_pct = row.profit_pct;
        summary.trading_days = row.days;
        const auto dialog = full(running(row.initial, row.equity, row.initial), with_summary(summary));
        // The figures strip is the first frame named fcCard. The rule cards carry the name
        // fcRuleCard, so they do not get in the way.
        auto* strip = dialog->findChild<QFrame*>("fcCard");
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(label_with(*strip, row.equity_text), nullptr);
        EXPECT_EQ(label_with(*strip, row.equity_text)->styleSheet(), "color:#14B8A6; font-size:11pt; font-weight:800;");
        QLabel* profit = label_with(*strip, row.profit_text);
        ASSERT_NE(profit, nullptr);
        // The expected red differs from the raw token #EF4444; it is the shade the dialog uses on
        // its dark ground.
        EXPECT_TRUE(profit->styleSheet().startsWith(row.green ? "color:#10B981;" : "color:#F15757;"));
        EXPECT_NE(label_with(*strip, QString::number(row.days)), nullptr);
        int separators = 0;
        // QLabel derives from QFrame, so this search also returns labels. Requiring a width fixed
        // at 1 px leaves just the two dividers between the three figures.
        for (QFrame* frame : strip->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
            if (frame->maximumWidth() == 1 && frame->minimumWidth() == 1) ++separators;
        EXPECT_EQ(separators, 2);
        EXPECT_NE(label_with(*dialog, "ĐANG HOẠT ĐỘNG"), nullptr);
        EXPECT_NE(label_with(*dialog, "10,000.00 $"), nullptr);  // the package
    }
}

TEST_F(InfoDialogTest, TheBadgeFollowsEnabledAlone) {
    // A breached challenge still counts as active: the status text MAX_DD_BREACH does not change
    // the badge or its green, since only the enabled flag is looked at. The invalid-package status
    // below gets the active badge too.
    FundChallengeStatus breached = running(5000, 4000, 5000);
    breached.status = QStringLiteral("MAX_DD_BREACH");
    const auto dialog = full(breached);
    QLabel* badge = label_with(*dialog, "ĐANG HOẠT ĐỘNG");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->styleSheet().startsWith("color:#10B981; background:"));
    const auto invalid = full(FundChallengeStatus::invalid_package());
    EXPECT_NE(label_with(*invalid, "ĐANG HOẠT ĐỘNG"), nullptr);
}

// ---- win rate ----

TEST_F(InfoDialogTest, WinRateTextAndBar) {
    struct Row {
        double winrate;
        const char* text;
        int bar;
    };
    // The bar counts tenths of a percent and cuts off the rest, while the text rounds. So 99.99
    // reads "100.0%" but fills 999 of 1000 steps, and a bar is full only from a real 100. A value
    // above the range, 130, fills the bar to 1000 and keeps its own text.
    const Row rows[] = {{62.5, "62.5%", 625}, {99.99, "100.0%", 999}, {33.33, "33.3%", 333},
                        {100.0, "100.0%", 1000}, {0.0, "0.0%", 0},      {130.0, "130.0%", 1000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        FundChallengeSummary summary;
        summary.winrate = row.winrate;
        const auto dialog = full(running(5000, 5000, 5000), with_summary(summary));
        QGroupBox* group = group_titled(*dialog, "WIN RATE");
        ASSERT_NE(group, nullptr);
        QLabel* value = label_with(*group, row.text);
        ASSERT_NE(value, nullptr);
        // The same green applies in every row, from 0% to 130%: the win rate is shown but not
        // graded.
        EXPECT_EQ(value->styleSheet(), "color:#10B981; font-size:13pt; font-weight:700;");
        auto* bar = group->findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 1000);
        EXPECT_EQ(bar->value(), row.bar);
        EXPECT_FALSE(bar->isTextVisible());
        EXPECT_EQ(bar->maximumHeight(), 10);
    }
}

// ---- current tab: order, rules, levels and series ----

TEST_F(InfoDialogTest, TheCurrentTabStacksItsSectionsInOrder) {
    const auto dialog = full(running(10000, 10150, 10000));
    auto* scroll = dialog->tabs->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
    auto* column = qobject_cast<QVBoxLayout*>(scroll->widget()->layout());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->spacing(), 9);
    EXPECT_EQ(column->contentsMargins(), QMargins(2, 2, 5, 12));
    // Walks the layout instead of using findChildren, because the layout's order is the order on
    // screen. Items that are not group boxes, such as the closing spacer, are skipped by the cast.
    QStringList titles;
    for (int i = 0; i < column->count(); ++i)
        if (auto* group = qobject_cast<QGroupBox*>(column->itemAt(i)->widget()))
            titles << group->title().replace("&&", "&");
    EXPECT_EQ(titles, QStringList({"QUY TẮC THỬ THÁCH", "EQUITY & CÁC MỐC THỬ THÁCH",
                                   "Consistency Rule - Lãi/Lỗ từng ngày (% tổng profit)", "WIN RATE",
                                   "📏 ĐỘ ỔN ĐỊNH & KỶ LUẬT TRADING"}));
    // The trailing spacer takes up spare height. Without it the sections would be stretched when
    // the page is taller than its content.
    EXPECT_NE(column->itemAt(column->count() - 1)->spacerItem(), nullptr);
    // Shown as "&", not as a shortcut mark.
    EXPECT_EQ(qobject_cast<QGroupBox*>(column->itemAt(1)->widget())->title(), "EQUITY && CÁC MỐC THỬ THÁCH");
    ASSERT_NE(dialog->equity_chart, nullptr);
    EXPECT_EQ(dialog->equity_chart->minimumHeight(), 220);
    // The chart writes money in the same form as the dialog's own figures, so its labels and the
    // header agree.
    EXPECT_EQ(dialog->equity_chart->money_text(1234.5), "1,234.50 $");
}

// The captions of the header and the figures strip are small bold capitals, the sections' titles
// stand at the top of their boxes: with the highest marks Vietnamese stacks over capitals, the
// marks stand whole above the capitals in each.
TEST_F(InfoDialogTest, TheCaptionsAndTitlesShowTheMarksOverTheirCapitals) {
    host.theme_record = &named("Midnight");
    const auto dialog = full(running(5000, 5000, 5000));
    // The measuring below works on laid-out widgets, so the dialog is shown and its pending events
    // are processed first.
    dialog->show();
    QApplication::processEvents();
    auto* scroll = dialog->tabs->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (const char* caption : {"GÓI THI", "EQUITY", "PROFIT", "NGÀY GIAO DỊCH"}) {
        QLabel* label = label_with(*dialog, QString::fromUtf8(caption));
        ASSERT_NE(label, nullptr) << caption;
        // The helper gets a way to change the text, the text as it stands and the width available.
        // It reports how many rows of marks the font draws and how many of them the widget shows.
        const test::MarkRows rows =
            test::mark_rows(*label, label->font(), [label](const QString& text) { label->setText(text); }, label->text(),
                            label->contentsRect().width());
        // Guards the next check: if no marks were drawn at all, comparing 0 with 0 would pass
        // without proving anything.
        EXPECT_GT(rows.drawn, 1) << caption;
        EXPECT_GE(rows.shown, rows.drawn) << caption;
    }
    for (const char* title : {"QUY TẮC THỬ THÁCH", "EQUITY & CÁC MỐC THỬ THÁCH", "📏 ĐỘ ỔN ĐỊNH & KỶ LUẬT TRADING"}) {
        QGroupBox* group = group_titled(*dialog, QString::fromUtf8(title));
        ASSERT_NE(group, nullptr) << title;
        // A copy of the font is set to 9 pt for measuring; the group keeps its own.
        QFont font = group->font();
        font.setPointSizeF(9);
        // Taken in stored form, with "&" doubled, because the setter passed to the helper writes
        // through setTitle(), where a single "&" would become a shortcut mark.
        const QString own = group->title();
        // The lower sections lie outside the visible part of the scroll area. The title is mapped
        // to page coordinates and scrolled into view with a 40 px margin, and the events are
        // processed so that the new position applies before measuring.
        scroll->ensureVisible(0, group->mapTo(scroll->widget(), QPoint(0, 0)).y(), 0, 40);
        QApplication::processEvents();
        const test::MarkRows rows =
            test::mark_rows(*group, font, [group](const QString& text) { group->setTitle(text); }, own, group->width());
        EXPECT_GT(rows.drawn, 1) << title;
        EXPECT_GE(rows.shown, rows.drawn) << title;
    }
}

TEST_F(InfoDialogTest, RulePercentagesStopAtTheFirstUnreadableKey) {
    // A daily limit of 4.0 differs from the built-in 5.0, so the results below tell whether the
    // daily figure came from the status or from the default.
    const FundChallengeStatus status = running(10000, 10000, 10000, 4.0);
    FundRulePercentages p = FundChallengeInfoDialog::rule_percentages(status, &settings);
    EXPECT_EQ(p.profit_target_pct, 10.0);
    EXPECT_EQ(p.max_dd_pct, 10.0);
    EXPECT_EQ(p.daily_loss_pct, 4.0);
    EXPECT_EQ(FundChallengeInfoDialog::rule_percentages(FundChallengeStatus::disabled(), nullptr).daily_loss_pct, 5.0);

    settings.add_section("FundChallenge");
    // Spaces around a number are accepted: " 8 " reads as 8.
    settings.set("FundChallenge", "profit_target", " 8 ");
    settings.set("FundChallenge", "max_drawdown", "abc");
    settings.set("FundChallenge", "daily_loss", "3");
    // The keys are read in the order target, maximum loss, daily loss. Here 8 is taken, "abc"
    // stops the reading, and the maximum stays at 10. The valid daily "3" is never reached, so the
    // status's 4.0 remains.
    p = FundChallengeInfoDialog::rule_percentages(status, &settings);
    EXPECT_EQ(p.profit_target_pct, 8.0);
    EXPECT_EQ(p.max_dd_pct, 10.0);
    EXPECT_EQ(p.daily_loss_pct, 4.0);

    settings.set("FundChallenge", "max_drawdown", "6");
    // A missing key is not the same as an unreadable one. Reading goes on, and the daily loss
    // becomes the default 5.0 instead of the status's 4.0.
    settings.remove_option("FundChallenge", "daily_loss");
    p = FundChallengeInfoDialog::rule_percentages(status, &settings);
    EXPECT_EQ(p.max_dd_pct, 6.0);
    EXPECT_EQ(p.daily_loss_pct, 5.0);
}

TEST_F(InfoDialogTest, TheEquitySeriesAppendsTheLivePointOnlyWhenItMoved) {
    using Points = std::vector<EquityHistoryPoint>;
    // Without engine points the chart still needs a line to draw, so the capital and the live
    // equity form two points, both with today's floor. An empty list is handled in the same way,
    // even when all the amounts are 0.
    EXPECT_EQ(FundChallengeInfoDialog::equity_series(std::nullopt, 10000, 10150, 9500, 5),
              (Points{{10000, 9500}, {10150, 9500}}));
    EXPECT_EQ(FundChallengeInfoDialog::equity_series(Points{}, 0, 0, 0, 5), (Points{{0, 0}, {0, 0}}));
    const Points engine{{10000, 9500}, {10100, 9500}};
    struct Row {
        double equity, floor;
        bool appended;
    };
    // The last engine point is 10100 with floor 9500. A live value has to differ by more than 0.5
    // to be added: 10100.5 is exactly 0.5 away and is dropped, 10100.51 is added. The floor is
    // judged separately, so 9499.49 adds a point although the equity has not moved.
    for (const Row row : {Row{10100.5, 9500, false}, Row{10100.51, 9500, true}, Row{10100, 9499.5, false},
                          Row{10100, 9499.49, true}}) {
        const Points series = FundChallengeInfoDialog::equity_series(engine, 10000, row.equity, row.floor, 5);
        ASSERT_EQ(series.size(), row.appended ? 3u : 2u) << row.equity << " " << row.floor;
        if (row.appended) {
            EXPECT_EQ(series.back(), (EquityHistoryPoint{row.equity, row.floor}));
        }
    }
}

TEST_F(InfoDialogTest, TheChartGetsTheLevelsAndTheEngineSeries) {
    settings.add_section("FundChallenge");
    settings.set("FundChallenge", "profit_target", "10");
    settings.set("FundChallenge", "max_drawdown", "10");
    settings.set("FundChallenge", "daily_loss", "5");
    host.history = std::vector<EquityHistoryPoint>{{10000, 9500}, {10200, 9500}};
    const auto dialog = full(running(10000, 10300, 10200));
    ASSERT_NE(dialog->equity_chart, nullptr);
    // Target and maximum loss are both measured from the capital: 10000 + 10% = 11000 and 10000 -
    // 10% = 9000.
    EXPECT_DOUBLE_EQ(dialog->equity_chart->profit_target, 11000.0);
    EXPECT_DOUBLE_EQ(dialog->equity_chart->max_dd_limit_val, 9000.0);
    // The host gave two points. The live equity of 10300 is 100 above the last one, so it becomes
    // the third. Its floor comes from the day's start, not from the capital: 10200 less 5% is
    // 9690.
    ASSERT_EQ(dialog->equity_chart->chart_data.size(), 3u);
    EXPECT_DOUBLE_EQ(*dialog->equity_chart->chart_data.back().daily_floor, 9690.0);
    EXPECT_DOUBLE_EQ(*dialog->equity_chart->chart_data.back().equity, 10300.0);

    // The two points set above stay in the host, but the exception wins and the dialog must still
    // open. Had they been used, the live 10150 would have been added to them as a third point; a
    // size of 2 shows they were not.
    host.history_fails = true;  // the two-point series of the status
    const auto fallback = full(running(10000, 10150, 10000));
    ASSERT_EQ(fallback->equity_chart->chart_data.size(), 2u);
    EXPECT_DOUBLE_EQ(*fallback->equity_chart->chart_data.front().equity, 10000.0);
}

TEST_F(InfoDialogTest, RuleCardsShowLimitsAndStates) {
    struct Row {
        double initial, day_start, equity, profit;
        const char *target, *daily, *maximum;
        const char *target_colour, *daily_colour, *max_colour;
    };
    // With 5,000 capital, target and maximum loss are 500 each; the daily limit is 5% of the day's
    // start. First row: 125 / 500 = 25%, the day lost 200 of 255 and warns, the total lost 100 of
    // 500. Warnings begin at 0.75 of a limit: 187.5 / 250 warns, 187.4 / 250 does not. Using a
    // limit up exactly still only warns. A target share of 99.6% reads "100%" but keeps the colour
    // of a target not yet reached, and a loss shows as 0%.
    const Row rows[] = {
        {5000, 5100, 4900, 125, "25%", "CẢNH BÁO", "AN TOÀN", "#14B8A6", "#F59E0B", "#10B981"},
        {5000, 5000, 4500, 500, "ĐẠT", "VI PHẠM", "CẢNH BÁO", "#10B981", "#F15757", "#F59E0B"},  // daily 2.0, max 1.0
        {5000, 5000, 4812.5, 62.5, "12%", "CẢNH BÁO", "AN TOÀN", "#14B8A6", "#F59E0B", "#10B981"},  // daily 0.75
        {5000, 5000, 4812.6, 498, "100%", "AN TOÀN", "AN TOÀN", "#14B8A6", "#10B981", "#10B981"},
        // A day start of 0 counts as the capital.
        {5000, 0, 4000, -50, "0%", "VI PHẠM", "VI PHẠM", "#14B8A6", "#F15757", "#F15757"},
        {0, 0, 0, 0, "0%", "AN TOÀN", "AN TOÀN", "#14B8A6", "#10B981", "#10B981"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.equity);
        FundChallengeSummary summary;
        summary.profit_usd = row.profit;
        FundChallengeStatus status = running(row.initial, row.equity, row.day_start);
        status.daily_start_balance = row.day_start;
        const auto dialog = full(status, with_summary(summary));
        QGroupBox* group = group_titled(*dialog, "QUY TẮC THỬ THÁCH");
        ASSERT_NE(group, nullptr);
        // The cards come back in the order target, daily loss, maximum loss, and the two arrays
        // below rely on it. Looking up each badge inside its own card keeps equal texts, such as
        // two identical states, apart.
        const QList<QFrame*> cards = group->findChildren<QFrame*>("fcRuleCard");
        ASSERT_EQ(cards.size(), 3);
        const char* badges[] = {row.target, row.daily, row.maximum};
        const char* colours[] = {row.target_colour, row.daily_colour, row.max_colour};
        for (int i = 0; i < 3; ++i) {
            QLabel* badge = label_with(*cards[i], badges[i]);
            ASSERT_NE(badge, nullptr) << i;
            // Only the text colour is pinned; the background that follows it is left open.
            EXPECT_TRUE(badge->styleSheet().startsWith(QStringLiteral("color:%1; background:").arg(colours[i]))) << i;
        }
    }
    // The limit texts of the example challenge.
    FundChallengeSummary summary;
    summary.profit_usd = 125;
    // The day starts at 5,100 and the capital is 5,000, so the amounts reveal their base: the
    // daily limit is 5% of 5,100 = 255, while target and maximum loss are 10% of 5,000 = 500.
    const auto dialog = full(running(5000, 4900, 5100), with_summary(summary));
    for (const char* text : {"+10.0%  •  500.00 $", "≤ 5.0%  •  255.00 $", "≤ 10.0%  •  500.00 $", "Mục tiêu", "Lỗ ngày",
                             "Lỗ tối đa"})
        EXPECT_NE(label_with(*dialog, text), nullptr) << text;
    set_ui_language("en");
    const auto english = full(running(5000, 4900, 5100), with_summary(summary));
    for (const char* text : {"CHALLENGE RULES", "Target", "Daily loss", "Max loss", "WARNING", "SAFE"})
        EXPECT_TRUE(label_with(*english, text) || group_titled(*english, text)) << text;
    for (const char* text : {"EQUITY & CHALLENGE LEVELS", "📏 CONSISTENCY & TRADING DISCIPLINE", "WIN RATE",
                             "BEHAVIORAL DISCIPLINE · WARNINGS ONLY", "Winning trades in this challenge"})
        EXPECT_TRUE(label_with(*english, text) || group_titled(*english, text)) << text;
}

// ---- consistency ----

TEST_F(InfoDialogTest, ConsistencyScaleAndEntries) {
    struct Row {
        double m, top;
    };
    // The scale goes up to the next multiple of ten and never below 20. 20.01 becomes 30, 40.0
    // stays at 40 so that a bar may just reach the edge, and 40.04 already needs 50.
    for (const Row row : {Row{0, 20}, Row{7.3, 20}, Row{20, 20}, Row{20.01, 30}, Row{34.2, 40}, Row{35.2, 40},
                          Row{40.0, 40}, Row{40.04, 50}, Row{100, 100}, Row{5e9, 5e9}})
        EXPECT_EQ(consistency_scale_top(row.m), row.top) << row.m;

    // Fifteen days are given newest first. The twelve latest are kept and returned oldest first,
    // so the result runs from 4 to 15 March, and the share of the last day is 15 / 100 = 15%.
    std::vector<std::pair<QDate, double>> days;
    for (int d = 15; d >= 1; --d) days.push_back({QDate(2025, 3, d), double(d)});
    const std::vector<ConsistencyDayEntry> kept = consistency_entries(days, 100.0);
    ASSERT_EQ(kept.size(), 12u);
    EXPECT_EQ(kept.front().day, QDate(2025, 3, 4));
    EXPECT_EQ(kept.back().day, QDate(2025, 3, 15));
    EXPECT_DOUBLE_EQ(kept.back().pct, 15.0);

    // Each day is divided by the signed total. With a total of -200, the winning day gives 100 /
    // -200 = -50% and the losing one -300 / -200 = 150%, so in a losing challenge the signs are
    // the reverse of the day's own result. The entries come back sorted by date.
    const auto losing = consistency_entries({{QDate(2025, 1, 2), -300}, {QDate(2025, 1, 1), 100}}, -200);
    EXPECT_DOUBLE_EQ(losing[0].pct, -50.0);
    EXPECT_DOUBLE_EQ(losing[1].pct, 150.0);
    EXPECT_DOUBLE_EQ(consistency_max_abs_pct(losing), 150.0);
    // A total of 0 is replaced by a tiny divisor instead of failing: 5 / 0.000001 * 100 =
    // 500,000,000. The scale has to cope with shares of that size.
    const auto zero_total = consistency_entries({{QDate(2025, 1, 1), 5}, {QDate(2025, 1, 2), -5}}, 0.0);
    EXPECT_NEAR(zero_total[0].pct, 5e8, 1e-3);
    EXPECT_NEAR(consistency_scale_top(consistency_max_abs_pct(zero_total)), 5e8, 1e-3);
}

TEST_F(InfoDialogTest, TheConsistencyLimitFallsBackToTheRuleInForce) {
    // No config, no section, an empty text, a word, "inf" and "nan" all lead to 40. A finite
    // number is taken as written, including 0 and -5, so callers cannot assume the limit is
    // positive.
    EXPECT_EQ(FundChallengeInfoDialog::consistency_limit(nullptr), 40.0);
    EXPECT_EQ(FundChallengeInfoDialog::consistency_limit(&settings), 40.0);
    settings.add_section("FundChallenge");
    struct Row {
        const char* text;
        double limit;
    };
    for (const Row row : {Row{"40", 40}, Row{" 32.5 ", 32.5}, Row{"", 40}, Row{"abc", 40}, Row{"0", 0},
                          Row{"inf", 40}, Row{"nan", 40}, Row{"-5", -5}}) {
        settings.set("FundChallenge", "consistency", row.text);
        EXPECT_EQ(FundChallengeInfoDialog::consistency_limit(&settings), row.limit) << row.text;
    }
}

TEST_F(InfoDialogTest, TheConsistencySectionShowsBarsAndCaption) {
    const QString title = "Consistency Rule - Lãi/Lỗ từng ngày (% tổng profit)";
    const auto empty = full(running(5000, 5000, 5000), with_summary(FundChallengeSummary{}));
    QGroupBox* group = group_titled(*empty, title);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->minimumHeight(), 205);
    // With no days there is no bars widget at all, only the note, whose minimum height keeps the
    // section from collapsing.
    EXPECT_EQ(group->findChild<ConsistencyBarsWidget*>(), nullptr);
    QLabel* note = label_with(*group, "Chưa có dữ liệu ngày nào.\nHãy giao dịch để hiển thị Consistency.");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->minimumHeight(), 125);

    FundChallengeSummary summary;
    summary.profit_usd = 250;
    // The days are deliberately out of order. Of the total of 250 they make 34.2%, 25.8% and 40%.
    // The largest is exactly 40, so the scale stays at 40 and the first bar belongs to 1 March.
    summary.daily_profit = DailyProfit{{QDate(2025, 3, 2), 85.5}, {QDate(2025, 3, 1), 64.5}, {QDate(2025, 3, 3), 100}};
    const auto dialog = full(running(5000, 5250, 5000), with_summary(summary));
    auto* bars = group_titled(*dialog, title)->findChild<ConsistencyBarsWidget*>();
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->scale_top, 40.0);
    EXPECT_EQ(bars->limit_pct, 40.0);
    EXPECT_EQ(bars->grid_color, dialog->c.grid);
    EXPECT_EQ(bars->muted_color, dialog->c.muted);
    ASSERT_EQ(bars->data.size(), 3u);
    EXPECT_EQ(bars->data[0].day, QDate(2025, 3, 1));
    EXPECT_NE(label_with(*dialog, "Thang đo ±40%  •  Biên độ lớn nhất 40.0%"), nullptr);
    set_ui_language("en");
    const auto english = full(running(5000, 5250, 5000), with_summary(summary));
    EXPECT_NE(label_with(*english, "Scale ±40%  •  Max magnitude 40.0%"), nullptr);

    summary.profit_usd = 0;  // every share a hundred million times the day's profit, written out whole
    summary.daily_profit = DailyProfit{{QDate(2025, 3, 1), 50}, {QDate(2025, 3, 2), -50}};
    const auto absurd = full(running(5000, 5000, 5000), with_summary(summary));
    // 50 / 0.000001 * 100 = 5,000,000,000, which is already a multiple of ten, so scale and
    // magnitude are equal. The numbers must appear in full digits, not in exponent form.
    EXPECT_NE(label_with(*absurd, "Scale ±5000000000%  •  Max magnitude 5000000000.0%"), nullptr);
}

// ---- bars painting ----

TEST_F(InfoDialogTest, BarsLayoutFollowsTheWidgetSize) {
    struct Row {
        int width, height, bars, zero_y, max_bar, spacing, start_x;
    };
    // The zero line sits at half the height and the tallest bar is 34% of it: 39 px of 115. Bars
    // are 28 px wide and the gap adapts between 10 and 34. Twelve bars at width 600 take 12 * 28 +
    // 11 * 17 = 523 px and are centred from x 45. At width 400 the gap stops at 10 and the start
    // stays at 42, so the row runs past the right edge rather than off the left.
    const Row rows[] = {{600, 115, 12, 57, 39, 17, 45}, {600, 115, 3, 57, 39, 34, 231}, {780, 115, 12, 57, 39, 34, 42},
                        {400, 115, 12, 57, 39, 10, 42}, {600, 200, 1, 100, 68, 34, 293}};
    for (const Row& row : rows) {
        const auto layout = ConsistencyBarsWidget::layout_for(row.width, row.height, row.bars);
        EXPECT_EQ(layout.zero_line_y, row.zero_y) << row.width << "x" << row.height << " n" << row.bars;
        EXPECT_EQ(layout.max_bar_height, row.max_bar);
        EXPECT_EQ(layout.bar_spacing, row.spacing);
        EXPECT_EQ(layout.start_x, row.start_x);
    }
    const auto at_115 = ConsistencyBarsWidget::layout_for(600, 115, 3);
    // 25 of 40 is 24 px of the 39 px bar height, so the line lies at 57 - 24 = 33. A limit of 60
    // would lie about 58 px up, above the widget's top, and is held at y 15. A limit of 5 on a
    // scale of 100 would almost touch the zero line and is kept 8 px away from it.
    EXPECT_EQ(ConsistencyBarsWidget::limit_y_for(at_115, 25, 40), 33);
    EXPECT_EQ(ConsistencyBarsWidget::limit_y_for(at_115, 60, 40), 15);
    EXPECT_EQ(ConsistencyBarsWidget::limit_y_for(at_115, 5, 100), 49);
}

QImage render(ConsistencyBarsWidget& widget, int width, int height) {
    // The size has to be set before painting, because the bar positions follow from it. The white
    // fill makes every untouched pixel comparable with Qt::white.
    widget.resize(width, height);
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Without the window background: the widget paints none of its own.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(InfoDialogTest, BarsPaintDirectionShadeAndLimit) {
    // Width 600, three bars start at x 231 with a gap of 34: bars at 231, 293, 355.
    ConsistencyBarsWidget widget({{QDate(2025, 1, 1), 120, 30}, {QDate(2025, 1, 2), -40, -10}, {QDate(2025, 1, 3), 0, 0}},
                                 40, 25, "#2F383F", "#7F8A98");
    EXPECT_EQ(widget.minimumHeight(), 115);
    const QImage image = render(widget, 600, 115);
    // Column 245 is the middle of the first bar, 231 + 14; 307 and 369 are the middles of the
    // other two. The bar covers y 28 to 57, so y 40 hits it and y 20 misses. The largest day gets
    // a darker green than an ordinary winning one.
    EXPECT_EQ(image.pixelColor(245, 40), QColor("#059669"));  // the largest: 29 px up from 57
    EXPECT_EQ(image.pixelColor(245, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(307, 62), QColor("#F43F5E"));  // a losing day hangs 9 px
    EXPECT_EQ(image.pixelColor(307, 50), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(369, 55), QColor("#10B981"));  // a flat day still shows 3 px
    // Antialiased one-pixel lines at a whole y share their ink between two pixel rows.
    EXPECT_NE(image.pixelColor(100, 57), QColor(Qt::white));  // the zero line
    // Antialiasing blends the limit line with the white ground, so an exact colour comparison
    // would fail. A strong red with reduced green is enough to recognise it, and the green bars do
    // not qualify.
    const auto reddish = [](const QColor& colour) { return colour.red() > 200 && colour.green() < 200; };
    int red = 0;
    // Row 33 is where the limit of 25 on a scale of 40 lies, and the range covers 541 pixels.
    // Staying below that number rules out a solid line.
    for (int x = 36; x <= 576; ++x) red += reddish(image.pixelColor(x, 33));
    EXPECT_GT(red, 100);  // dashed: red along much of the line
    EXPECT_LT(red, 541);

    // Without data nothing is painted, not even the zero line or the limit.
    ConsistencyBarsWidget nothing({}, 40, 25, "#2F383F", "#7F8A98");
    const QImage blank = render(nothing, 600, 115);
    EXPECT_EQ(blank.pixelColor(100, 57), QColor(Qt::white));
    // A limit of 0 means no limit line. The single bar is only 9 px high here, so it does not
    // reach the row that is sampled.
    ConsistencyBarsWidget no_limit({{QDate(2025, 1, 1), 10, 10}}, 40, 0, "#2F383F", "#7F8A98");
    const QImage plain = render(no_limit, 600, 115);
    for (int x = 36; x <= 576; x += 5) EXPECT_FALSE(reddish(plain.pixelColor(x, 33))) << x;
}

// ---- discipline ----

TEST_F(InfoDialogTest, DisciplineRowsOfAnEmptySummary) {
    const auto dialog = full(running(5000, 5000, 5000), with_summary(FundChallengeSummary{}));
    QGroupBox* group = group_titled(*dialog, "📏 ĐỘ ỔN ĐỊNH & KỶ LUẬT TRADING");
    ASSERT_NE(group, nullptr);
    struct Row {
        const char *value, *colour;
    };
    // Zero is graded like any other value: no stop or target usage and a ratio of 0.00:1 are red,
    // while no lot spread and no risk are green.
    const Row rows[] = {{"0.0%", "#F15757"}, {"Avg 0.00  •  Max 0.00  •  0.0x", "#10B981"}, {"0.00:1", "#F15757"},
                        {"0.00 $  •  0.00%", "#10B981"}};
    for (const Row& row : rows) {
        QLabel* value = label_with(*group, row.value);
        ASSERT_NE(value, nullptr) << row.value;
        EXPECT_EQ(value->styleSheet(), QStringLiteral("color:%1; font-size:11pt; font-weight:700; border:none;").arg(row.colour));
    }
    QLabel* subtitle = label_with(*group, "KỶ LUẬT HÀNH VI · CHỈ CẢNH BÁO");
    ASSERT_NE(subtitle, nullptr);
    EXPECT_TRUE(subtitle->styleSheet().startsWith("color:" + dialog->c.accent + ";"));
    // With zero counts, the five behaviour counters all read "0". Counting them checks that none
    // is missing, which a lookup of the first match could not do.
    int zeros = 0;
    for (QLabel* label : group->findChildren<QLabel*>())
        if (label->text() == "0") {
            ++zeros;
            EXPECT_TRUE(label->styleSheet().startsWith("color:#10B981;"));
        }
    EXPECT_EQ(zeros, 5);

    FundChallengeSummary untracked;
    // Tracking is on by default, as the checks above show. Switching it off removes the behaviour
    // heading and its counters, while the four figures before it remain.
    untracked.behavior_tracking_enabled = false;
    const auto quiet = full(running(5000, 5000, 5000), with_summary(untracked));
    QGroupBox* quiet_group = group_titled(*quiet, "📏 ĐỘ ỔN ĐỊNH & KỶ LUẬT TRADING");
    EXPECT_EQ(label_with(*quiet_group, "KỶ LUẬT HÀNH VI · CHỈ CẢNH BÁO"), nullptr);
    EXPECT_EQ(label_with(*quiet_group, "Overtrading"), nullptr);
    EXPECT_NE(label_with(*quiet_group, "0.00:1"), nullptr);
}

TEST_F(InfoDialogTest, DisciplineGradesAtTheirBands) {
    struct Row {
        double sl_tp, lot_ratio, rrr, risk_pct;
        long long revenge, reentry, streak;
        const char* value;
        const char* colour;
    };
    // Each row sets one field and leaves the rest at 0. Usage is green from 80 and amber from 60;
    // the reward ratio is green from 1.5 and red at 0.99. Lot ratio and risk get worse upwards.
    // The grade uses the raw value, not the shown one: 2.04 reads "2.0x" but is already amber, and
    // 2.51 reads "2.5x" but is red.
    const Row rows[] = {
        {80.0, 0, 0, 0, 0, 0, 0, "80.0%", "#10B981"},   {79.9, 0, 0, 0, 0, 0, 0, "79.9%", "#F59E0B"},
        {60.0, 0, 0, 0, 0, 0, 0, "60.0%", "#F59E0B"},   {59.9, 0, 0, 0, 0, 0, 0, "59.9%", "#F15757"},
        {0, 2.04, 0, 0, 0, 0, 0, "2.0x", "#F59E0B"},     {0, 2.51, 0, 0, 0, 0, 0, "2.5x", "#F15757"},
        {0, 0, 1.5, 0, 0, 0, 0, "1.50:1", "#10B981"},    {0, 0, 1.49, 0, 0, 0, 0, "1.49:1", "#F59E0B"},
        {0, 0, 0.99, 0, 0, 0, 0, "0.99:1", "#F15757"},   {0, 0, 0, 2.01, 0, 0, 0, "2.01%", "#F59E0B"},
        {0, 0, 0, 5.01, 0, 0, 0, "5.01%", "#F15757"},    {0, 0, 0, 0, 3, 0, 0, "3", "#F15757"},
        {0, 0, 0, 0, 0, 2, 0, "2", "#F59E0B"},           {0, 0, 0, 0, 0, 5, 0, "5", "#F15757"},
        {0, 0, 0, 0, 0, 0, 6, "6", "#F15757"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        FundChallengeSummary s;
        s.sl_tp_usage_pct = row.sl_tp;
        s.lot_consistency_ratio = row.lot_ratio;
        s.rrr = row.rrr;
        s.max_risk_pct = row.risk_pct;
        s.revenge_trade_signals = row.revenge;
        s.quick_reentry_after_loss_count = row.reentry;
        s.max_consecutive_losses = row.streak;
        const auto dialog = full(running(5000, 5000, 5000), with_summary(s));
        bool found = false;
        // Compares the end of the text, because a lot ratio or a risk share is the last part of a
        // longer line. The 11pt condition narrows the search to figure labels.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->text().endsWith(QString::fromUtf8(row.value)) && label->styleSheet().contains("11pt")) {
                found = true;
                EXPECT_TRUE(label->styleSheet().startsWith(QStringLiteral("color:%1;").arg(row.colour)))
                    << label->text().toStdString();
            }
        // Without this, a value that matched no label would skip the colour check and the row
        // would pass unnoticed.
        EXPECT_TRUE(found);
    }
    const auto dialog = full(running(5000, 5000, 5000));
    // The two thresholds belong to the worse grade: with 2 and 5, a count of 2 is already amber
    // and 5 is already red.
    const std::pair<double, const char*> bands[] = {
        {0.0, "#10B981"}, {1.0, "#10B981"}, {2.0, "#F59E0B"}, {4.0, "#F59E0B"}, {5.0, "#F15757"}};
    for (const auto& [count, colour] : bands) EXPECT_EQ(dialog->_behavior_color(count, 2, 5), colour) << count;
}

// ---- results history ----

void add_entry(ini::IniFile& settings, const QString& key, const QString& value) {
    settings.set("FundChallengeHistory", key, value);
}

TEST_F(InfoDialogTest, HistoryRowsAreReadFilteredAndSortedNewestFirst) {
    settings.add_section("FundChallengeHistory");
    // An entry has seven fields split by "|": start, end, result, days, profit, win rate and
    // reason. The reader adds the percent signs and writes the result in capitals.
    add_entry(settings, "session_1", "2025-03-01T09:00:00|2025-03-05T10:00:00|PASSED|4|12.50|66.7|Hoàn thành tất cả quy tắc");
    // Shares the session_ prefix but holds a bare result instead of a session, so it must not
    // become a row.
    add_entry(settings, "session_1_result", "PASSED");
    add_entry(settings, "session_2", "2025-02-20T08:00:00|2025-02-28T09:00:00|failed|3|-4.20|40.0|Max Loss (10.5pct > 10pct)");
    // The trailing Z is accepted and the time is shown as written, 08:00. The eighth field is
    // ignored, whereas the next entry, with only six, is dropped. The entry named other_5 is
    // complete and is left out because of its key.
    add_entry(settings, "session_3", "2025-03-10T08:00:00Z|2025-03-12T08:30:00Z|passed|2|1.00|50.0|x|extra");
    add_entry(settings, "session_4", "2025-03-10|2025-03-10|FAILED|1|0.00|0.0");  // six fields
    add_entry(settings, "other_5", "2025-03-10|2025-03-10|FAILED|1|0.00|0.0|r");
    // An unreadable start does not lose the session. Both of its dates are then shown as raw text
    // cut to 16 characters, hence "not a date at al", while the readable end still decides its
    // place between 12 and 5 March.
    add_entry(settings, "session_6", "not a date at all|2025-03-11T07:00:00|FAILED|0|0.00|0.0|odd");
    add_entry(settings, "session_7", "2025-03-01T09:00:00|2025-03-05T10:00:00|FAILED|1|0.00|0.0|same end");
    const std::vector<FundHistoryRow> rows = FundChallengeInfoDialog::history_rows(&settings);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (FundHistoryRow{"10/03/2025 08:00", "12/03/2025 08:30", "PASSED", "2", "1.00%", "50.0%", "x"}));
    EXPECT_EQ(rows[1], (FundHistoryRow{"not a date at al", "2025-03-11T07:00", "FAILED", "0", "0.00%", "0.0%", "odd"}));
    EXPECT_EQ(rows[2][1], "05/03/2025 10:00");
    EXPECT_EQ(rows[2][6], "Hoàn thành tất cả quy tắc");
    EXPECT_EQ(rows[3][6], "same end");  // equal ends keep the section order
    EXPECT_EQ(rows[4], (FundHistoryRow{"20/02/2025 08:00", "28/02/2025 09:00", "FAILED", "3", "-4.20%", "40.0%",
                                       "Max Loss (10.5pct > 10pct)"}));

    // A year boundary counts as dates, not as texts.
    ini::IniFile other;
    other.add_section("FundChallengeHistory");
    add_entry(other, "session_1", "2024-12-01|2024-12-28T10:00:00|FAILED|1|0|0|dec");
    // Sorted newest first by the text shown, "28/12/2024" would come before "05/01/2025".
    // Comparing real dates puts January first.
    add_entry(other, "session_2", "2024-12-29|2025-01-05T10:00:00|FAILED|1|0|0|jan");
    const auto ordered = FundChallengeInfoDialog::history_rows(&other);
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0][6], "jan");
    // A date without a time counts as midnight.
    EXPECT_EQ(ordered[0][0], "29/12/2024 00:00");
}

TEST_F(InfoDialogTest, TheHistoryTableFillsColoursAndShowsItsEmptyRow) {
    settings.add_section("FundChallengeHistory");
    // The section exists but holds no usable session. That gives a table with one placeholder row
    // across all seven columns, unlike a missing section, which gives the notice card and no
    // table.
    add_entry(settings, "session_1_result", "PASSED");
    const auto empty = history_only();
    QTableWidget* table = empty->history_table;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnCount(), 7);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "Chưa có phiên nào");
    EXPECT_EQ(table->columnSpan(0, 0), 7);
    EXPECT_EQ(table->item(0, 0)->foreground().color(), QColor(empty->c.muted));
    QStringList headers;
    for (int i = 0; i < 7; ++i) headers << table->horizontalHeaderItem(i)->text();
    EXPECT_EQ(headers, QStringList({"Bắt đầu", "Kết thúc", "Kết quả", "Số ngày", "Profit (%)", "Winrate (%)", "Lý do"}));
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(6), QHeaderView::ResizeToContents);
    EXPECT_FALSE(table->showGrid());
    EXPECT_TRUE(table->alternatingRowColors());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->minimumHeight(), 420);
    EXPECT_FALSE(table->verticalHeader()->isVisible());

    add_entry(settings, "session_1", "2025-03-01T09:00:00|2025-03-05T10:00:00|passed|4|12.50|66.7|ok");
    // Ends a day before session_1 and therefore becomes row 1, which is why the checks below
    // expect the pass in row 0 and the fail in row 1.
    add_entry(settings, "session_2", "2025-03-01T09:00:00|2025-03-04T10:00:00|FAILED|4|-1.00|20.0|<b>bold</b>");
    struct Theme_ {
        const char* name;
        const char *pass_bg, *fail_bg;
    };
    for (const Theme_ t : {Theme_{"Midnight", "#12352C", "#3B1B20"}, Theme_{"Mint Minimal", "#D1FAE5", "#FEE2E2"}}) {
        // Only the record changes and the theme name stays the same, so the cell backgrounds must
        // follow the record: deep tints on a dark theme, pale ones on a light theme.
        host.theme_record = &named(t.name);
        const auto dialog = history_only();
        QTableWidget* filled = dialog->history_table;
        ASSERT_EQ(filled->rowCount(), 2);
        EXPECT_EQ(filled->item(0, 2)->text(), "PASSED");
        // The dialog's green and red, in the shades that read in that theme.
        EXPECT_EQ(filled->item(0, 2)->foreground().color(), QColor(dialog->c.green));
        EXPECT_EQ(filled->item(0, 2)->background().color(), QColor(t.pass_bg));
        EXPECT_EQ(filled->item(1, 2)->foreground().color(), QColor(dialog->c.red));
        EXPECT_EQ(filled->item(1, 2)->background().color(), QColor(t.fail_bg));
        // The reason is stored text, so markup in it has to remain visible characters and not turn
        // into formatting.
        EXPECT_EQ(filled->item(1, 6)->text(), "<b>bold</b>");
        // The profit column is centred, while the reason, which can be a whole sentence, is
        // aligned to the left.
        EXPECT_EQ(filled->item(0, 4)->textAlignment(), int(Qt::AlignVCenter | Qt::AlignHCenter));
        EXPECT_EQ(filled->item(0, 6)->textAlignment(), int(Qt::AlignVCenter | Qt::AlignLeft));
    }
    set_ui_language("en");
    const auto english = history_only();
    QStringList english_headers;
    for (int i = 0; i < 7; ++i) english_headers << english->history_table->horizontalHeaderItem(i)->text();
    EXPECT_EQ(english_headers.mid(0, 3), QStringList({"Start", "Finish", "Result"}));
    EXPECT_EQ(english_headers.mid(4), QStringList({"Profit (%)", "Winrate (%)", "Reason"}));
}

}  // namespace
}  // namespace tessaro
