// The fund-challenge heads-up bar over a host whose settings, live status, summary, theme and
// dialog the test sets: construction, switching, the metrics cache, the helpers, the click, the
// theme and the refresh table.

#include "app/fund_challenge/fund_challenge_status_bar.h"

#include "app/fund_challenge/hud_widgets.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "widgets/premium_hud_card.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tessaro {
namespace {

// A status of a running challenge. The used percentages are taken as given and not worked out from
// the equity, so a caller keeps them in step: 4650 left of 5000 is 350 lost, hence 7.0.
FundChallengeStatus running(double initial, double equity, double max_dd_used, double daily_used,
                            const QString& state = QStringLiteral("SAFE"), std::optional<double> day_start = {}) {
    FundChallengeStatus s;
    s.shape = FundChallengeStatus::Shape::Running;
    s.enabled = true;
    s.initial_capital = initial;
    s.current_equity = equity;
    // Without a day start of its own the day began at the initial capital, so the daily loss and
    // the total loss are the same amount.
    s.daily_start_balance = day_start.value_or(initial);
    s.max_dd_used_pct = max_dd_used;
    s.daily_loss_used_pct = daily_used;
    s.status = state;
    return s;
}

// The summary side of the host's data. Its initial capital of 5000 matters on its own: the bar
// falls back to it when the live status carries no capital.
FundChallengeMetrics in_progress(long long days = 3, long long trades = 12, double consistency = 38.5) {
    FundChallengeMetrics m;
    m.enabled = true;
    m.initial_capital = 5000.0;
    m.status = QStringLiteral("IN_PROGRESS");
    FundChallengeSummary summary;
    summary.trading_days = days;
    summary.total_trades = trades;
    summary.consistency_rule_pct = consistency;
    m.summary = summary;
    return m;
}

// A host made of plain fields that a test may change between two calls. The fail flags make a
// getter throw, and the counters show how often the bar came to ask.
class FakeFundHost : public NullFundChallengeHost {
public:
    // The section exists but holds no keys, so the bar works with its defaults. On a capital of
    // 5000 these are a 10% target (500), a 10% max loss (500) and a 5% daily loss (250).
    FakeFundHost() { settings.add_section(QStringLiteral("FundChallenge")); }
    bool enabled = true;
    ini::IniFile settings;
    bool has_config = true;
    std::optional<FundChallengeStatus> status = running(5000, 5000, 0, 0);
    bool status_fail = false;
    std::optional<FundChallengeMetrics> metrics = in_progress();
    bool metrics_fail = false;
    int fetches = 0;
    // Null stands for a window without a theme, which makes the bar fall back to its own default.
    const Theme* window_theme = nullptr;
    int dialogs = 0;
    bool dialog_fail = false;

    bool fund_challenge_enabled() const override { return enabled; }
    // The getter is const but hands out a mutable pointer, hence the cast. It points at this
    // host's own member, so replacing the contents of settings is seen by the bar without a new
    // pointer.
    ini::IniFile* config() const override { return has_config ? const_cast<ini::IniFile*>(&settings) : nullptr; }
    std::optional<FundChallengeStatus> current_fund_challenge_status() override {
        if (status_fail) throw Error("no engine status");
        return status;
    }
    std::optional<FundChallengeMetrics> fund_challenge_metrics() override {
        // Counted before the throw, so a failed fetch counts too; the cache test relies on that
        // for its total.
        ++fetches;
        if (metrics_fail) throw Error("no summary");
        return metrics;
    }
    const Theme* theme() const override { return window_theme; }
    void show_fund_challenge_info() override {
        // Counted before the throw as well, so a failing dialog still shows up as an attempt.
        ++dialogs;
        if (dialog_fail) throw Error("dialog failed");
    }
};

// Every test gets a fresh host and bar under a clock that moves only when told to, which makes the
// age of the metrics cache exact.
class FundBar : public ::testing::Test {
protected:
    FundBar() : clock(DateTime::from_fields(2024, 1, 1), 1000.0), pin(clock) {}
    // The interface language is global and outlives a test, so it is put back to Vietnamese for
    // the tests that expect the Vietnamese words.
    ~FundBar() override { set_ui_language("vi"); }
    void set(const char* key, const QString& value) {
        host.settings.set(QStringLiteral("FundChallenge"), QString::fromLatin1(key), value);
    }
    // The order of these members matters. The clock is pinned before the bar exists, the host is
    // built before the bar that refers to it, and destruction runs the other way, so the bar goes
    // first.
    FixedClock clock;
    ScopedClock pin;
    FakeFundHost host;
    FundChallengeStatusBar bar{host, nullptr};
};

TEST_F(FundBar, IsBuiltHiddenWithItsCardsTextsAndNames) {
    EXPECT_EQ(bar.objectName(), QStringLiteral("FundChallengeStatusBar"));
    EXPECT_EQ(bar.height(), 58);
    EXPECT_EQ(bar.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(bar.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(bar.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(bar.toolTip(), QStringLiteral("Bấm vào thanh Challenge để xem chi tiết luyện thi quỹ"));
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FALSE(bar.timer_active());
    EXPECT_EQ(bar._risk_bar_values, std::make_pair(0.0, 0.0));

    auto* root = qobject_cast<QHBoxLayout*>(bar.layout());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->contentsMargins(), QMargins(5, 3, 5, 3));
    EXPECT_EQ(root->spacing(), 7);
    // Listed in layout order from left to right; the loop ties each card to its position, stretch
    // factor and accent. Only the risk card, at index 2, is warm.
    const std::array<detail::PremiumHudCard*, 4> cards{bar.plan_card, bar.profit_card, bar.risk_card, bar.discipline_card};
    const std::array<int, 4> stretch{12, 9, 9, 9};
    const std::array<const char*, 4> accents{"#10B981", "#2F80ED", "#F59E0B", "#8B5CF6"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(root->itemAt(i)->widget(), cards[i]);
        EXPECT_EQ(root->stretch(i), stretch[i]);
        EXPECT_EQ(cards[i]->accent(), QColor(accents[i]));
        EXPECT_EQ(cards[i]->warm(), i == 2);
    }

    struct Named {
        QLabel* label;
        const char* text;
        const char* name;
    };
    // The object names are checked with the texts because the style sheet selects its colours by
    // them: a label changes colour by taking another name. The dashes are what shows before the
    // first refresh.
    for (const Named& n : {Named{bar.plan_icon, "🎯", "fundHudIcon"}, Named{bar.plan_value, "—", "fundHudValue"},
                           Named{bar.plan_target, "—", "fundHudValueAccent"}, Named{bar.plan_badge, "LIVE", "fundHudBadge"},
                           Named{bar.profit_pct, "0%", "fundHudPositive"}, Named{bar.risk_state, "AN TOÀN", "fundHudSafe"},
                           Named{bar.challenge_status, "ĐANG THI", "fundHudAccent"},
                           Named{bar.discipline_value, "—", "fundHudValue"}}) {
        EXPECT_EQ(n.label->text(), QString::fromUtf8(n.text));
        EXPECT_EQ(n.label->objectName(), QString::fromLatin1(n.name));
    }
    EXPECT_EQ(bar.plan_icon->size(), QSize(34, 34));
    QStringList captions;
    // Gathered by name rather than by member, so a fourth caption or a changed order fails here as
    // well.
    for (QLabel* label : bar.findChildren<QLabel*>(QStringLiteral("fundHudCaption"))) captions << label->text();
    EXPECT_EQ(captions, QStringList({"VỐN GÓI", "TARGET", "KỶ LUẬT"}));
    EXPECT_EQ(bar.profit_rotator->height(), 21);
    EXPECT_EQ(bar.risk_rotator->height(), 21);
    EXPECT_EQ(bar.discipline_rotator->height(), 16);
    EXPECT_EQ(bar.profit_bar->mode(), QStringLiteral("signed"));
    EXPECT_EQ(bar.risk_bar->mode(), QStringLiteral("positive"));
    // A child without this attribute would take the mouse press for itself, and a click on it
    // would not reach the bar that opens the dialog.
    for (QWidget* child : bar.findChildren<QWidget*>())
        EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents)) << child->metaObject()->className();
}

TEST_F(FundBar, SwitchingOnRefreshesWithAForcedFetchAndKeepsARunningTimer) {
    // Switching on does three things in one call: it shows the bar, starts the timer and refreshes
    // with a fetch that ignores the cache.
    bar.set_active(true);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_TRUE(bar.timer_active());
    EXPECT_EQ(host.fetches, 1);
    EXPECT_EQ(bar.plan_value->text(), QStringLiteral("5,000.00 $"));
    bar.set_active(true);  // forced again, even within the cache's age
    EXPECT_EQ(host.fetches, 2);
    EXPECT_TRUE(bar.timer_active());
    bar.set_active(false);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FALSE(bar.timer_active());

    host.enabled = false;  // the forced refresh finds the challenge off and switches the bar off
    bar.set_active(true);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FALSE(bar.timer_active());

    host.enabled = true;
    host.status_fail = true;  // a failing status is an empty one: the bar still shows
    host.metrics_fail = true;
    // With both getters throwing, the refresh must still finish. No status at all reads as safe,
    // unlike a status that says the engine is disabled, which the refresh table expects as danger.
    bar.set_active(true);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.risk_state->text(), QStringLiteral("AN TOÀN"));
}

TEST_F(FundBar, CachesTheSummaryForFourSecondsUnlessEmptyOrForced) {
    // The first call finds nothing cached and has to fetch.
    EXPECT_TRUE(bar._metrics().has_value());
    EXPECT_EQ(host.fetches, 1);
    clock.advance_seconds(3.9);
    bar._metrics();
    // At 3.9 s the cached summary is still served, so the count stays at 1.
    EXPECT_EQ(host.fetches, 1);
    clock.advance_seconds(0.1);  // exactly 4.0 s since the fetch
    bar._metrics();
    // The limit is inclusive: an age of exactly 4.0 s already counts as old.
    EXPECT_EQ(host.fetches, 2);
    bar._metrics(true);
    // A forced call fetches although no time has passed since the last one.
    EXPECT_EQ(host.fetches, 3);

    host.metrics_fail = true;
    clock.advance_seconds(5.0);
    EXPECT_FALSE(bar._metrics().has_value());
    // A failed fetch is stamped with the time like a good one. It still does not hold back the
    // next call, because an empty cache is refetched whatever its age.
    EXPECT_DOUBLE_EQ(bar._last_metrics_ts, clock.monotonic_seconds());
    bar._metrics();  // an empty cache asks again on every call
    bar._metrics();
    // Three fetches before the failure, the failing one, and one for each of the two calls above
    // make 6.
    EXPECT_EQ(host.fetches, 6);
}

TEST_F(FundBar, ReadsNumbersAndMoneyWithNeutralFallbacks) {
    // Surrounding blanks are tolerated, and so are decimals and exponents: "-1e2" reads as -100.
    EXPECT_DOUBLE_EQ(FundChallengeStatusBar::_f(QStringLiteral(" 7 ")), 7.0);
    EXPECT_DOUBLE_EQ(FundChallengeStatusBar::_f(QStringLiteral("12.5")), 12.5);
    EXPECT_DOUBLE_EQ(FundChallengeStatusBar::_f(QStringLiteral("-1e2")), -100.0);
    // Text that is no number gives the fallback, which is 0 unless the caller names another.
    EXPECT_DOUBLE_EQ(FundChallengeStatusBar::_f(QStringLiteral("abc")), 0.0);
    // An empty string and an empty optional both give the caller's fallback, here 10, instead of
    // 0.
    EXPECT_DOUBLE_EQ(FundChallengeStatusBar::_f(QString(), 10.0), 10.0);
    EXPECT_DOUBLE_EQ(FundChallengeStatusBar::_f(std::optional<double>(), 10.0), 10.0);
    EXPECT_DOUBLE_EQ(FundChallengeStatusBar::_f(true), 1.0);

    // Two kinds of missing amount differ: unreadable text gives a bare "0", while an empty one is
    // formatted as a zero amount with its decimals and currency sign.
    EXPECT_EQ(bar._fmt_money(QStringLiteral("abc")), QStringLiteral("0"));
    EXPECT_EQ(bar._fmt_money(QString()), QStringLiteral("0.00 $"));
    // The second argument asks for a sign on gains; a loss carries its minus in any case.
    EXPECT_EQ(bar._fmt_money(250.0, true), QStringLiteral("+250.00 $"));
    EXPECT_EQ(bar._fmt_money(-250.0, true), QStringLiteral("-250.00 $"));
    host.has_config = false;  // a converter of its own at the defaults
    EXPECT_EQ(bar._fmt_money(5000.0), QStringLiteral("5,000.00 $"));
}

TEST_F(FundBar, ALeftPressAnywhereOpensTheDialogAndOtherButtonsPassOn) {
    bar.resize(900, 58);
    bar.show();
    const QPoint on_a_label = bar.risk_state->mapTo(&bar, QPoint(2, 2));
    // childAt skips widgets that are transparent for the mouse, so null over a visible label means
    // the point belongs to the bar.
    EXPECT_EQ(bar.childAt(on_a_label), nullptr);  // every descendant lets the press through
    QTest::mouseClick(&bar, Qt::LeftButton, {}, on_a_label);
    EXPECT_EQ(host.dialogs, 1);
    host.dialog_fail = true;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), bar.mapToGlobal(QPointF(10, 10)), Qt::LeftButton,
                      Qt::LeftButton, {});
    // A new event starts out accepted, so the flag is cleared first; otherwise the check after
    // sending would prove nothing.
    press.ignore();
    QApplication::sendEvent(&bar, &press);
    // The press is accepted although the dialog threw, and reaching this line shows that the
    // exception did not escape from the event handler.
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(host.dialogs, 2);
    QTest::mouseClick(&bar, Qt::RightButton, {}, QPoint(10, 10));
    QTest::mouseClick(&bar, Qt::MiddleButton, {}, QPoint(10, 10));
    // Still 2: neither the right nor the middle button opened the dialog.
    EXPECT_EQ(host.dialogs, 2);
}

// The palette follows the lightness of the theme's background and not its name, so one dark or
// light answer decides the card, bar and border colours together.
TEST_F(FundBar, PicksItsPaletteByTheBackgroundLightness) {
    struct Case {
        const char* theme;
        bool dark;
    };
    for (const Case& c : {Case{"Midnight", true}, Case{"Sunset Gold", true}, Case{"Ocean Mist", false},
                          Case{"Mint Minimal", false}}) {
        // The same bar is themed again on each turn, so the checks also show that nothing of the
        // previous palette stays behind.
        const Theme& theme = theme_by_name(QString::fromLatin1(c.theme));
        bar.apply_theme(theme);
        EXPECT_EQ(detail::fund_hud_is_dark(theme), c.dark) << c.theme;
        EXPECT_EQ(bar.plan_card->bg_start(), QColor(c.dark ? "#122C2B" : "#F5FFFC")) << c.theme;
        EXPECT_EQ(bar.risk_card->wash_alpha(), c.dark ? 46 : 36);
        EXPECT_EQ(bar.discipline_card->border_alpha(), c.dark ? 112 : 132);
        // The accent is the same in both palettes; the wash and the border around it change their
        // strength.
        EXPECT_EQ(bar.discipline_card->accent(), QColor("#8B5CF6"));
        EXPECT_EQ(bar.profit_bar->pos_start(), QColor(c.dark ? "#34D399" : "#0F9D67"));
        EXPECT_EQ(bar.profit_bar->neg_end(), QColor(c.dark ? "#FF9A9A" : "#FF7B7B"));
        EXPECT_EQ(bar.risk_bar->neg_start(), QColor(c.dark ? "#F59E0B" : "#D97706"));
        EXPECT_EQ(bar.risk_bar->track(), QColor(c.dark ? "#28313A" : "#DCE4EA"));
        EXPECT_EQ(bar.plan_card->top_highlight(), QColor(255, 255, 255, 20));  // never themed
        EXPECT_TRUE(bar.styleSheet().contains(QStringLiteral("QLabel#fundHudValue { color: %1;")
                                                  .arg(theme.colour("header_text"))));
    }

    // Lightness 125 is light, 124 dark; a colour text that is no colour reads as dark.
    Theme grey{};
    // The three channels of a grey are equal, so its lightness is the channel value itself: 7D is
    // 125 and 7C is 124, one step on either side of the switch.
    grey.app_bg = "#7D7D7D";
    EXPECT_FALSE(detail::fund_hud_is_dark(grey));
    grey.app_bg = "#7C7C7C";
    EXPECT_TRUE(detail::fund_hud_is_dark(grey));
    grey.app_bg = "not a colour";
    EXPECT_TRUE(detail::fund_hud_is_dark(grey));

    // No colours at all: the defaults, light, and the main values in the text colour.
    bar.apply_theme(Theme{});
    const QString sheet = bar.styleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("QLabel { background: transparent; border: none; color: #263549; }")));
    // The value rule normally takes the theme's header_text; a theme without colours has none, so
    // it falls back to the plain text colour.
    EXPECT_TRUE(sheet.contains(QStringLiteral("QLabel#fundHudValue { color: #263549;")));
    // The amber in its shade that reads on every light card.
    EXPECT_TRUE(sheet.contains(QStringLiteral("QLabel#fundHudWarning { color: #875600;")));
    // One opening brace per rule, so a rule added to or dropped from the sheet changes this count
    // and has to be reflected here.
    EXPECT_EQ(sheet.count(QLatin1Char('{')), 17);

    // Without an argument: the window's theme, else Mint Minimal; a name is not looked up.
    bar.apply_theme(QStringLiteral("Midnight"));
    // The text argument is treated as no theme. The host has none either at this point, so the
    // light default is used and not the dark theme of that name.
    EXPECT_EQ(bar.plan_card->bg_start(), QColor("#F5FFFC"));
    // From here the host offers a theme, and the call without an argument must prefer it to the
    // default.
    host.window_theme = &theme_by_name(QStringLiteral("Midnight"));
    bar.apply_theme();
    EXPECT_EQ(bar.plan_card->bg_start(), QColor("#122C2B"));
}

TEST_F(FundBar, AWarningLabelTakesTheNewAmberAtOnceAfterAThemeChange) {
    // A loss of 360 is 72% of the 500 limit, which is past the warning mark of 70%.
    host.status = running(5000, 4640, 7.2, 0.0);
    bar.set_active(true);
    ASSERT_EQ(bar.risk_state->objectName(), QStringLiteral("fundHudWarning"));
    bar.apply_theme(theme_by_name(QStringLiteral("Mint Minimal")));
    // Read from the label's palette and not from the sheet text, which shows that the new rule has
    // reached a label whose name was set by a refresh and not at construction.
    EXPECT_EQ(bar.risk_state->palette().color(QPalette::WindowText), QColor("#875600"));
    bar.apply_theme(theme_by_name(QStringLiteral("Midnight")));
    EXPECT_EQ(bar.risk_state->palette().color(QPalette::WindowText), QColor("#F5C451"));
}

// ---- the refresh ----

struct RefreshCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of plain letters and
    // digits.
    const char* name;
    std::function<void(FakeFundHost&)> setup;
    std::function<void(const FundChallengeStatusBar&)> check;
};

// Each case runs as its own test with a fresh fixture, so settings changed by one setup cannot
// leak into the next.
class FundRefresh : public FundBar, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(FundRefresh, WritesTheCards) {
    // The setup has to come first, because switching the bar on performs the refresh whose results
    // the check reads.
    GetParam().setup(host);
    bar.set_active(true);
    GetParam().check(bar);
}

// The risk word and the plan badge express the same state, so both texts and both style names are
// checked together; a half-updated state fails.
void expect_state(const FundChallengeStatusBar& bar, const char* word, const char* name, const char* badge,
                  const char* badge_name) {
    EXPECT_EQ(bar.risk_state->text(), QString::fromUtf8(word));
    EXPECT_EQ(bar.risk_state->objectName(), QString::fromLatin1(name));
    EXPECT_EQ(bar.plan_badge->text(), QString::fromLatin1(badge));
    EXPECT_EQ(bar.plan_badge->objectName(), QString::fromLatin1(badge_name));
}

// A free function, because the setups are lambdas that are handed the host and not the fixture.
// The value is read as UTF-8 so that Vietnamese package names survive.
void set_key(FakeFundHost& h, const char* key, const char* value) {
    h.settings.set(QStringLiteral("FundChallenge"), QString::fromLatin1(key), QString::fromUtf8(value));
}

// Unless a case sets keys, the limits are those of a 5000 capital: target 500, max loss 500, daily
// loss 250. The state warns from 70% of either limit and turns to danger at the limit itself, so a
// daily loss of 200 warns at 80%.
INSTANTIATE_TEST_SUITE_P(
    Cases, FundRefresh,
    ::testing::Values(
        RefreshCase{"TextsAndSpacing", [](FakeFundHost& h) { h.status = running(5000, 5062.5, 0, 0); },
                    [](const FundChallengeStatusBar& b) {
                        EXPECT_EQ(b.plan_value->text(), QStringLiteral("5,000.00 $"));
                        EXPECT_EQ(b.plan_target->text(), QStringLiteral("+10.0%"));
                        // The first line is the one on show at the start; the rotator brings up
                        // the second later. The profit is equity less capital: 5062.50 - 5000 =
                        // 62.50.
                        EXPECT_EQ(b.profit_rotator->texts(),
                                  QStringList({"Lợi nhuận  +62.50 $", "Mục tiêu  500.00 $"}));
                        EXPECT_EQ(b.profit_pct->text(), QStringLiteral("+1.25%"));
                        // The percentage is measured against the capital, 62.50 / 5000 = 1.25%,
                        // but the bar against the target, 62.50 / 500 = 0.125.
                        EXPECT_DOUBLE_EQ(b.profit_bar->value(), 0.125);
                        EXPECT_EQ(b.risk_rotator->texts(),
                                  QStringList({"Max Loss  0.00 $ / 500.00 $", "Daily  0.00 $ / 250.00 $"}));
                        EXPECT_EQ(b.discipline_value->text(), QStringLiteral("Consistency 38.5%"));
                        EXPECT_EQ(b.discipline_rotator->texts(),
                                  QStringList({"3 ngày  •  12 lệnh", "Profit target: 500.00 $"}));
                        EXPECT_EQ(b.challenge_status->text(), QStringLiteral("ĐANG THI"));
                        expect_state(b, "AN TOÀN", "fundHudSafe", "LIVE", "fundHudBadge");
                    }},
        RefreshCase{"PackageWithThousandsComma", [](FakeFundHost& h) { set_key(h, "package", "25,000 USD"); },
                    [](const FundChallengeStatusBar& b) { EXPECT_EQ(b.plan_value->text(), QStringLiteral("25,000.00 $")); }},
        RefreshCase{"BarePackageNumber", [](FakeFundHost& h) { set_key(h, "package", "10000"); },
                    [](const FundChallengeStatusBar& b) { EXPECT_EQ(b.plan_value->text(), QStringLiteral("10,000.00 $")); }},
        RefreshCase{"UnreadablePackageShowsItsText", [](FakeFundHost& h) { set_key(h, "package", "Gói VIP"); },
                    [](const FundChallengeStatusBar& b) { EXPECT_EQ(b.plan_value->text(), QStringLiteral("Gói VIP")); }},
        RefreshCase{"NonNumericTarget", [](FakeFundHost& h) { set_key(h, "profit_target", "ten"); },
                    [](const FundChallengeStatusBar& b) { EXPECT_EQ(b.plan_target->text(), QStringLiteral("+10.0%")); }},
        RefreshCase{"JustBelowSeventyPercentIsSafe", [](FakeFundHost& h) { h.status = running(5000, 4650.5, 6.99, 0); },
                    [](const FundChallengeStatusBar& b) { expect_state(b, "AN TOÀN", "fundHudSafe", "LIVE", "fundHudBadge"); }},
        RefreshCase{"SeventyPercentWarns", [](FakeFundHost& h) { h.status = running(5000, 4650, 7.0, 0); },
                    [](const FundChallengeStatusBar& b) {
                        // 350 of 500 is exactly 70%, and the mark itself already warns. The case
                        // before it, at 69.9%, is still safe.
                        expect_state(b, "CẢNH BÁO", "fundHudWarning", "WATCH", "fundHudBadgeWarn");
                        EXPECT_EQ(b.challenge_status->text(), QStringLiteral("THEO DÕI"));
                    }},
        RefreshCase{"TheLimitItselfIsDanger", [](FakeFundHost& h) { h.status = running(5000, 4500, 10.0, 0); },
                    [](const FundChallengeStatusBar& b) {
                        // Losing exactly the 500 allowed counts as a breach; it does not take a
                        // further loss.
                        expect_state(b, "NGUY HIỂM", "fundHudDanger", "RISK", "fundHudBadgeDanger");
                        EXPECT_EQ(b.challenge_status->text(), QStringLiteral("VI PHẠM"));
                    }},
        RefreshCase{"DailyWarning", [](FakeFundHost& h) { h.status = running(5000, 4800, 4.0, 3.6); },
                    [](const FundChallengeStatusBar& b) { expect_state(b, "CẢNH BÁO", "fundHudWarning", "WATCH", "fundHudBadgeWarn"); }},
        RefreshCase{"AZeroLimitIsAlwaysDanger", [](FakeFundHost& h) { set_key(h, "max_drawdown", "0"); },
                    [](const FundChallengeStatusBar& b) { expect_state(b, "NGUY HIỂM", "fundHudDanger", "RISK", "fundHudBadgeDanger"); }},
        RefreshCase{"ABreachStatusIsDangerButTheTargetStillShows",
                    [](FakeFundHost& h) { h.status = running(5000, 5600, 0, 0, QStringLiteral("DAILY_LOSS_BREACH")); },
                    [](const FundChallengeStatusBar& b) {
                        // No loss is used here, so the danger comes from the status text alone.
                        expect_state(b, "NGUY HIỂM", "fundHudDanger", "RISK", "fundHudBadgeDanger");
                        // A profit of 600 is past the target of 500, and for this label the
                        // reached target wins over the breach, while the risk card keeps showing
                        // the danger.
                        EXPECT_EQ(b.challenge_status->text(), QStringLiteral("ĐẠT TARGET"));
                    }},
        RefreshCase{"InProgressIsNoDanger", [](FakeFundHost& h) { h.status = running(5000, 5000, 0, 0, QStringLiteral("IN_PROGRESS")); },
                    [](const FundChallengeStatusBar& b) { expect_state(b, "AN TOÀN", "fundHudSafe", "LIVE", "fundHudBadge"); }},
        RefreshCase{"DisabledEngineStatusIsDanger", [](FakeFundHost& h) { h.status = FundChallengeStatus::disabled(); },
                    [](const FundChallengeStatusBar& b) {
                        // A status is present but says the engine is off, which counts as a
                        // violation; a missing status does not.
                        expect_state(b, "NGUY HIỂM", "fundHudDanger", "RISK", "fundHudBadgeDanger");
                        EXPECT_EQ(b.challenge_status->text(), QStringLiteral("VI PHẠM"));
                        // The capital comes from the summary when the status has none.
                        EXPECT_EQ(b.profit_rotator->texts().at(1), QStringLiteral("Mục tiêu  500.00 $"));
                    }},
        RefreshCase{"ZeroProfitIsPositive", [](FakeFundHost&) {},
                    [](const FundChallengeStatusBar& b) {
                        // Zero takes the plus sign and the positive style, so the label is not
                        // left without a colour at break-even.
                        EXPECT_EQ(b.profit_pct->text(), QStringLiteral("+0.00%"));
                        EXPECT_EQ(b.profit_pct->objectName(), QStringLiteral("fundHudPositive"));
                    }},
        RefreshCase{"ALossIsNegativeAndClampsTheBar", [](FakeFundHost& h) { h.status = running(5000, 4400, 12, 0); },
                    [](const FundChallengeStatusBar& b) {
                        EXPECT_EQ(b.profit_pct->text(), QStringLiteral("-12.00%"));
                        EXPECT_EQ(b.profit_pct->objectName(), QStringLiteral("fundHudNegative"));
                        // A loss of 600 against a target of 500 would be -1.2; the signed bar
                        // stops at -1, while the percentage above still shows the full -12.00%.
                        EXPECT_DOUBLE_EQ(b.profit_bar->value(), -1.0);
                        EXPECT_DOUBLE_EQ(b._risk_bar_values.first, 1.0);  // 600 of a 500 limit, clamped
                        EXPECT_DOUBLE_EQ(b.risk_bar->value(), 1.0);
                    }},
        RefreshCase{"TwiceTheTargetFillsTheBar", [](FakeFundHost& h) { h.status = running(5000, 6000, 0, 0); },
                    [](const FundChallengeStatusBar& b) {
                        // A profit of 1000 is twice the target of 500, and the bar stops at 1.
                        EXPECT_DOUBLE_EQ(b.profit_bar->value(), 1.0);
                        EXPECT_EQ(b.challenge_status->text(), QStringLiteral("ĐẠT TARGET"));
                    }},
        RefreshCase{"NoCapitalAnywhere",
                    [](FakeFundHost& h) {
                        // With neither a status nor a summary there is no capital to divide by.
                        h.status.reset();
                        h.metrics.reset();
                    },
                    [](const FundChallengeStatusBar& b) {
                        // Each ratio falls back to zero, so the card shows a plain +0.00% and
                        // empty bars.
                        EXPECT_EQ(b.profit_pct->text(), QStringLiteral("+0.00%"));
                        EXPECT_DOUBLE_EQ(b.profit_bar->value(), 0.0);
                        EXPECT_EQ(b._risk_bar_values, std::make_pair(0.0, 0.0));
                        EXPECT_EQ(b.discipline_value->text(), QStringLiteral("Consistency 0.0%"));
                    }},
        RefreshCase{"DaysAreTruncated", [](FakeFundHost& h) { h.metrics = in_progress(3, 7, 12.34); },
                    [](const FundChallengeStatusBar& b) {
                        EXPECT_EQ(b.discipline_rotator->texts().at(0), QStringLiteral("3 ngày  •  7 lệnh"));
                        // The percentage is shown with one decimal, so 12.34 reads 12.3.
                        EXPECT_EQ(b.discipline_value->text(), QStringLiteral("Consistency 12.3%"));
                    }},
        RefreshCase{"DailyUseAgainstTheDayStart",
                    [](FakeFundHost& h) { h.status = running(5000, 4900, 2.0, 3.92, QStringLiteral("SAFE"), 5100.0); },
                    [](const FundChallengeStatusBar& b) {
                        // The daily figures start from the day's balance and not from the capital:
                        // 5100 - 4900 = 200 lost, and 5% of 5100 allows 255 instead of 250.
                        EXPECT_EQ(b.risk_rotator->texts().at(1), QStringLiteral("Daily  200.00 $ / 255.00 $"));
                        EXPECT_DOUBLE_EQ(b._risk_bar_values.second, 200.0 / 255.0);
                        // The max loss still counts from the capital, 5000 - 4900 = 100 of 500, so
                        // the two lines have different ratios and the bar shows which one it
                        // follows.
                        EXPECT_DOUBLE_EQ(b.risk_bar->value(), 100.0 / 500.0);  // the max-loss line is on show
                    }}),
    [](const ::testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

TEST_F(FundBar, StopsWhenTheChallengeIsOffAndWritesNothingWithoutItsSection) {
    bar.set_active(true);
    ASSERT_TRUE(bar.timer_active());
    // The challenge still counts as enabled, so only the missing section can stop this refresh.
    host.settings = ini::IniFile();  // no [FundChallenge]
    // This loss of 1000 would turn the risk word to danger if it were written; the unchanged word
    // below therefore shows that the refresh left the cards alone.
    host.status = running(5000, 4000, 20, 0);
    bar.refresh();
    // A missing section skips the writing but keeps the bar and its timer going, so a later tick
    // can pick the section up again.
    EXPECT_TRUE(bar.timer_active());
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.risk_state->text(), QStringLiteral("AN TOÀN"));
    // Being switched off is the stronger case: the refresh hides the bar and stops the timer,
    // again without touching the texts.
    host.enabled = false;
    bar.refresh();
    EXPECT_TRUE(bar.isHidden());
    EXPECT_FALSE(bar.timer_active());
    EXPECT_EQ(bar.risk_state->text(), QStringLiteral("AN TOÀN"));
}

TEST_F(FundBar, TheRiskBarFollowsTheRiskLineOnShowAndUnforcedTicksUseTheCache) {
    // The same loss of 100 gives two ratios, 0.2 of the max loss and 0.4 of the daily limit, so
    // the value of the bar tells which line it follows.
    host.status = running(5000, 4900, 2.0, 2.0);
    bar.set_active(true);
    EXPECT_EQ(host.fetches, 1);
    EXPECT_DOUBLE_EQ(bar.risk_bar->value(), 0.2);  // max loss: 100 of 500
    QSignalSpy turned(bar.risk_rotator, &detail::RotatingMetricWidget::currentChanged);
    // The rotation runs on real time and not on the pinned clock, so the test really waits, with
    // 1.5 s to spare. The cache does not age meanwhile.
    ASSERT_TRUE(turned.wait(detail::RotatingMetricWidget::ROTATE_MS + 1500));
    EXPECT_EQ(bar.risk_rotator->currentIndex(), 1);
    // The bar moves with the rotator's signal, using the pair of ratios kept from the last
    // refresh.
    EXPECT_DOUBLE_EQ(bar.risk_bar->value(), 0.4);  // daily: 100 of 250, before any refresh
    bar.refresh();
    EXPECT_EQ(host.fetches, 1);  // within 4 s of the forced fetch
    // A refresh keeps to the line on show and does not throw the bar back to the max loss.
    EXPECT_DOUBLE_EQ(bar.risk_bar->value(), 0.4);
    // Moves the pinned clock to the age limit, so the next plain refresh has to fetch.
    clock.advance_seconds(4.0);
    bar.refresh();
    EXPECT_EQ(host.fetches, 2);
}

TEST_F(FundBar, ShowsEnglishWordsInEnglish) {
    // Set before the bar is switched on, because the refresh writes the words in the language
    // current at that moment, although the bar itself was built in Vietnamese.
    set_ui_language("en");
    host.status = running(5000, 4650, 7.0, 0);
    bar.set_active(true);
    EXPECT_EQ(bar.risk_state->text(), QStringLiteral("WARNING"));
    EXPECT_EQ(bar.challenge_status->text(), QStringLiteral("TRACKING"));
    // Read from the label on show, so the translation is checked as displayed; the amount is 4650
    // - 5000 = -350.
    EXPECT_EQ(bar.profit_rotator->current_label()->text(), QStringLiteral("Profit  -350.00 $"));
    EXPECT_EQ(bar.discipline_rotator->current_label()->text(), QStringLiteral("3 days  •  12 trades"));
}

}  // namespace
}  // namespace tessaro
