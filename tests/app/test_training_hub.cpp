// The practice centre: its colours, the fund fields as Apply writes them, the dialog's start
// state from the window and the settings, its refreshes and its Apply.

#include "common/screen_fit.h"
#include "app/training_hub/hub_fund_fields.h"
#include "app/training_hub/hub_theme.h"
#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"

#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/fund_challenge_section.h"
#include "support/action_result.h"
#include "widgets/prompt_service.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QFontMetrics>
#include <QPushButton>
#include <QBoxLayout>
#include <QFrame>
#include <QImage>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace tessaro::test {
namespace {

// The settings section both the reader tests and Apply's checks look into.
// FakeHost::set_fund_challenge_state spells the same name for itself, so a renamed section has to
// change in both places or the has_section and get checks look at a section nothing writes.
QString fc() { return QStringLiteral("FundChallenge"); }

// ---- colours ----------------------------------------------------------------------------

TEST(TrainingHubTheme, TokensFollowTheBackgroundLightness) {
    // A Theme with no colours filled in still gives a complete palette, and a light one: its muted
    // is #5F738B, the value the light grey gets further down.
    const HubThemeTokens empty = build_hub_theme_tokens(Theme{});
    EXPECT_EQ(empty.app_bg, "#ecf2f6");
    EXPECT_EQ(empty.surface, "#f2f6f9");
    EXPECT_EQ(empty.surface2, "#f0f5f8");
    EXPECT_EQ(empty.surface3, "#eff4f7");
    EXPECT_EQ(empty.surface4, "#eff4f7");
    EXPECT_EQ(empty.text, "#243446");
    EXPECT_EQ(empty.strong, "#243446");
    EXPECT_EQ(empty.button, "#edf3f6");
    EXPECT_EQ(empty.button_hover, "#eff4f7");
    EXPECT_EQ(empty.outline, "#dce4ea");
    EXPECT_EQ(empty.muted, "#5F738B");
    EXPECT_EQ(empty.accent_soft, "#DDEBFF");

    // The surface #292e32 is the value BlendTruncatesEachChannel gets from #0C1217 with 12 %
    // white, so a change to the blend's arithmetic shows here too, as an off-by-one in a channel.
    const HubThemeTokens night = build_hub_theme_tokens(theme_by_name("Midnight"));
    EXPECT_EQ(night.app_bg, "#131a1f");
    EXPECT_EQ(night.surface, "#292e32");
    EXPECT_EQ(night.surface2, "#2c333a");
    EXPECT_EQ(night.surface3, "#20262b");
    EXPECT_EQ(night.surface4, "#30383e");
    EXPECT_EQ(night.button, "#232a31");
    EXPECT_EQ(night.button_hover, "#3b444c");
    EXPECT_EQ(night.outline, "#454c53");

    const HubThemeTokens mint = build_hub_theme_tokens(theme_by_name("Mint Minimal"));
    EXPECT_EQ(mint.app_bg, "#eaeef1");
    EXPECT_EQ(mint.surface, "#ffffff");
    EXPECT_EQ(mint.surface2, "#e7ecf0");
    EXPECT_EQ(mint.surface3, "#f9fafb");
    EXPECT_EQ(mint.surface4, "#a0b6c4");
    EXPECT_EQ(mint.button, "#97aebf");
    EXPECT_EQ(mint.button_hover, "#8fa5b5");
    EXPECT_EQ(mint.outline, "#d5dce3");

    // Grey 125 is light, 124 dark; an unreadable background is black, so dark.
    const struct {
        std::string_view app_bg;
        const char* muted;
    } greys[] = {{"#7D7D7D", "#5F738B"}, {"#7C7C7C", "#AEB9C8"}, {"not a colour", "#AEB9C8"}};
    for (const auto& g : greys) {
        // Nothing but the background is set, so the muted colour can follow from its lightness
        // alone and not from a theme's name or its other colours.
        Theme t{};
        t.app_bg = g.app_bg;
        EXPECT_EQ(build_hub_theme_tokens(t).muted, g.muted) << g.app_bg;
    }
}

TEST(TrainingHubTheme, BlendTruncatesEachChannel) {
    // The blue channel is the one that tells truncation from rounding: 23 + (255 - 23) * 0.12 =
    // 50.84, cut to 50 = 0x32, where rounding would give 0x33. Red 41.16 and green 46.44 come out
    // as 0x29 and 0x2e either way.
    EXPECT_EQ(hub_blend("#0C1217", "#FFFFFF", 0.12), "#292e32");
    // White blended into white has to stay white. With truncation a sum that lands a hair under
    // 255 would come out as fe, so this guards the floating-point order of the blend.
    EXPECT_EQ(hub_blend("#FFFFFF", "#FFFFFF", 0.35), "#ffffff");
    // A share of 0 gives the first colour back, in lower case whatever the case it was passed in.
    EXPECT_EQ(hub_blend("#ABCDEF", "#000000", 0.0), "#abcdef");
    // An unreadable colour counts as black: half of 255 is 127.5, cut to 127 = 0x7f.
    EXPECT_EQ(hub_blend("bad", "#FFFFFF", 0.5), "#7f7f7f");
}

TEST(TrainingHubTheme, SheetHasItsRulesInOrderAndTheIconColourOfItsPalette) {
    const QString dark = hub_style_sheet(build_hub_theme_tokens(theme_by_name("Midnight")));
    const QString light = hub_style_sheet(build_hub_theme_tokens(theme_by_name("Ocean Mist")));
    // As many opening braces as non-empty lines means one rule per line, so an index into lines is
    // the number of the rule. A rule put in the middle moves every index after it, and the
    // positions below have to be counted again.
    EXPECT_EQ(dark.count(QLatin1Char('{')), 43);
    const QStringList lines = dark.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // An assertion and not an expectation, because the checks below index up to lines[42] and a
    // shorter sheet would be read past its end.
    ASSERT_EQ(lines.size(), 43);
    EXPECT_TRUE(lines[0].startsWith("QDialog {"));
    EXPECT_TRUE(lines[16].startsWith("QCheckBox#masterToggle {"));
    // A disabled master switch draws back as any disabled box does.
    EXPECT_TRUE(lines[22].startsWith("QCheckBox:disabled, QCheckBox#masterToggle:disabled {"));
    // A refused field keeps its refusal edge when it has the keyboard: after the focus rule.
    EXPECT_TRUE(lines[32].startsWith(QStringLiteral("QLineEdit[%1=\"true\"], QLineEdit[%1=\"true\"]:focus {")
                                         .arg(QLatin1String(REFUSED_FIELD_PROPERTY))))
        << lines[32].toStdString();
    EXPECT_TRUE(lines[31].startsWith("QComboBox:hover, QLineEdit:focus {"));
    // Between rules of equal weight the later one wins in a Qt style sheet. A pressed button is
    // normally hovered as well, so its pressed rule has to stand after its hover rule, as 41
    // stands after 40, or the press would not show.
    EXPECT_TRUE(lines[38].startsWith("QPushButton#primaryButton:pressed {"));
    EXPECT_TRUE(lines[40].startsWith("QPushButton#secondaryButton:hover {"));
    EXPECT_TRUE(lines[41].startsWith("QPushButton#secondaryButton:pressed {"));
    EXPECT_TRUE(lines[42].startsWith("QPushButton#primaryButton:focus, QPushButton#secondaryButton:focus {"));
    // The dark palette draws the icon white on a deep blue of its own; the light one uses #DDEBFF,
    // the accent_soft value of the first test, under a blue sign.
    EXPECT_TRUE(dark.contains("QLabel#trainingHubIcon { background: #214C90; color: #FFFFFF;"));
    EXPECT_TRUE(light.contains("QLabel#trainingHubIcon { background: #DDEBFF; color: #3B82F6;"));
    // The lock note's red reads on its pink in the light themes (#D64545 on #FFE4E4 read 3.64:1);
    // a disabled field keeps the live fields' fill.
    const HubThemeTokens light_tokens = build_hub_theme_tokens(theme_by_name("Ocean Mist"));
    // Cuts the banner's rule out of the sheet: all that follows its selector, up to the first
    // closing brace. The selector has to be spelled exactly so, with the brace, for the cut to
    // find it.
    const QString banner = light.section(QStringLiteral("QLabel#lockedBanner {"), 1).section(QLatin1Char('}'), 0, 0);
    // The leading semicolon and space keep a background-color from being taken for the text
    // colour. It also means that color must not be the first property of the banner's rule.
    const QString note_colour = banner.section(QStringLiteral("; color: "), 1).section(QLatin1Char(';'), 0, 0);
    EXPECT_GE(contrast_ratio(QColor(note_colour), QColor(light_tokens.danger_soft)), READABLE_TEXT) << note_colour.toStdString();
    EXPECT_TRUE(light.contains("QComboBox:disabled, QLineEdit:disabled { background: " + light_tokens.surface + ";"));
}

// ---- the section reader and the fund fields ---------------------------------------------

TEST(FundChallengeSection, PackageCapitalAndDayLimits) {
    // The comma here groups thousands and leading blanks are skipped. A package that does not
    // begin with a number, or is empty, gives no value rather than 0, so a caller can tell an
    // unreadable package from a small one.
    EXPECT_EQ(fund_package_capital("5,000 USD"), 5000.0);
    EXPECT_EQ(fund_package_capital("  400000 USD"), 400000.0);
    EXPECT_FALSE(fund_package_capital("five USD").has_value());
    EXPECT_FALSE(fund_package_capital("").has_value());
    // The longest time is never shorter than the minimum: with 7 and 5 the maximum is raised to 7.
    // Then 0 is raised to 1 and 30.9 cut to 30; a minimum that is not a number becomes the default
    // 4, which in turn lifts the maximum 2 to 4.
    EXPECT_EQ(fund_day_limits(7.0, 5.0), (FundDayLimits{7, 7}));
    EXPECT_EQ(fund_day_limits(0.0, 30.9), (FundDayLimits{1, 30}));
    EXPECT_EQ(fund_day_limits(std::nan(""), 2.0), (FundDayLimits{4, 4}));

    ini::IniFile settings;
    // Without a section the limits are the defaults, 4 and 30 days. The reader is lenient where
    // Apply is strict: below it cuts a stored 7.5 to 7 and takes the default 30 for a word, while
    // read_hub_fund_fields refuses both kinds of text.
    EXPECT_EQ(read_fund_day_limits(settings), (FundDayLimits{4, 30}));
    settings.add_section(fc());
    settings.set(fc(), "min_trading_days", "7.5");
    settings.set(fc(), "max_challenge_days", "soon");
    EXPECT_EQ(read_fund_day_limits(settings), (FundDayLimits{7, 30}));
    settings.set(fc(), "risk_after_loss_percent", "90");
    // 90 % would make the multiplier 0.9. It is brought up to 1.0, not replaced by the default of
    // 150 %, which would read as 1.5.
    EXPECT_DOUBLE_EQ(read_fund_behaviour_settings(settings).risk_after_loss_multiplier, 1.0);
}

// Apply writes each field as the rule of typed numbers reads it, an empty field as its default,
// and refuses by name, never brought into range nor defaulted, a text the field does not take.
TEST(TrainingHubFields, ApplyReadsEveryFieldByTheRuleOrRefusesItByName) {
    // The texts stand in the order of HubField, since the rows below reach them by size_t(field).
    const HubFundFieldTexts typical{"10", "5", "40", "10", "4", "30", "2", "150", "4", "10"};
    // The percent and day fields keep the form they were typed in, while the two windows and the
    // risk percentage are written with at least one decimal: 2 becomes 2.0 and 150 becomes 150.0.
    const HubFundFieldValues typical_out{"10", "5", "40", "10", "4", "30", "2.0", "150.0", "4", "10.0"};
    EXPECT_EQ(read_hub_fund_fields(typical).values, typical_out);
    EXPECT_EQ(read_hub_fund_fields(HubFundFieldTexts{}).values, typical_out) << "empty fields take their defaults";

    // A case: the fields typed over the typical ones, and what must come of it. When two fields
    // are typed the first one's value is compared on success, and the refused field may be the
    // second, as with a minimum of 7 and a maximum of 5.
    struct Row {
        std::vector<std::pair<HubField, const char*>> typed;
        std::optional<HubField> refused;
        const char* refusal_or_value;  // the refusal, or the value written for the first field typed
    };
    // Finds the written value of a field. The array repeats the order of HubField and has no
    // bounds check, so a field added to the enum needs its place here too.
    const auto member = [](const HubFundFieldValues& v, HubField f) {
        const QString* texts[] = {&v.max_drawdown,           &v.daily_loss,          &v.consistency,
                                  &v.profit_target,          &v.min_trading_days,    &v.max_challenge_days,
                                  &v.revenge_window_minutes, &v.risk_after_loss_percent, &v.overtrade_max_trades,
                                  &v.overtrade_window_minutes};
        return *texts[size_t(f)];
    };
    // The first rows pass: a decimal comma becomes a point, and 12.50 keeps its last zero. The
    // others each break one rule. 1.000 is refused because it could mean a thousand, 4.0 because a
    // whole-number field takes no separator even for a whole value, and 0.05 because it has two
    // decimals where one is allowed. Equal day limits, 7 and 7, are accepted; 7 and 5 are refused
    // at the maximum.
    const Row rows[] = {
        {{{HubField::MaxDrawdown, "12,5"}}, {}, "12.5"},
        {{{HubField::ProfitTarget, "12.50"}}, {}, "12.50"},
        {{{HubField::RevengeWindow, "0,5"}}, {}, "0.5"},
        {{{HubField::RiskAfterLoss, "150.0"}}, {}, "150.0"},
        {{{HubField::MinTradingDays, "7"}, {HubField::MaxChallengeDays, "7"}}, {}, "7"},
        {{{HubField::DailyLoss, "150"}}, HubField::DailyLoss, "DAILY LOSS: 150 nằm ngoài khoảng 0 – 100."},
        {{{HubField::MaxDrawdown, "-5"}}, HubField::MaxDrawdown, "MAX LOSS: -5 nằm ngoài khoảng 0 – 100."},
        {{{HubField::Consistency, "abc"}}, HubField::Consistency, "CONSISTENCY: \"abc\" không phải là số."},
        {{{HubField::ProfitTarget, "1.000"}}, HubField::ProfitTarget,
         "PROFIT TARGET: \"1.000\" có thể có dấu phân cách hàng nghìn. Hãy gõ số không có dấu phân cách hàng nghìn."},
        {{{HubField::MinTradingDays, "7.5"}}, HubField::MinTradingDays,
         "NGÀY TỐI THIỂU: \"7.5\" không phải là số nguyên. Ô này chỉ nhận số nguyên, không có dấu \".\" hay \",\"."},
        {{{HubField::MaxChallengeDays, "inf"}}, HubField::MaxChallengeDays, "THỜI HẠN: \"inf\" không phải là số."},
        {{{HubField::MinTradingDays, "7"}, {HubField::MaxChallengeDays, "5"}}, HubField::MaxChallengeDays,
         "THỜI HẠN: 5 ngày ngắn hơn số ngày giao dịch tối thiểu (7)."},
        {{{HubField::RevengeWindow, "0.05"}}, HubField::RevengeWindow, "SAU LỆNH THUA: \"0.05\" có hơn 1 chữ số thập phân."},
        {{{HubField::RevengeWindow, "0"}}, HubField::RevengeWindow, "SAU LỆNH THUA: 0 nằm ngoài khoảng 0.1 – 60."},
        {{{HubField::RiskAfterLoss, "5000"}}, HubField::RiskAfterLoss, "TĂNG RỦI RO: 5000 nằm ngoài khoảng 100 – 1000."},
        {{{HubField::RiskAfterLoss, "1.200,0"}}, HubField::RiskAfterLoss,
         "TĂNG RỦI RO: \"1.200,0\" có nhiều hơn một dấu thập phân. Hãy dùng một dấu \".\" hoặc \",\" (ví dụ 0.10 hoặc 0,10)."},
        {{{HubField::OvertradeMax, "4.0"}}, HubField::OvertradeMax,
         "OVERTRADING: \"4.0\" không phải là số nguyên. Ô này chỉ nhận số nguyên, không có dấu \".\" hay \",\"."},
        {{{HubField::OvertradeWindow, "500"}}, HubField::OvertradeWindow, "CỬA SỔ: 500 nằm ngoài khoảng 1 – 120."},
    };
    for (const Row& row : rows) {
        HubFundFieldTexts texts = typical;
        for (const auto& [field, text] : row.typed) texts[size_t(field)] = QString::fromUtf8(text);
        // Names the typed text in a failure, as the checks below are the same lines for all the
        // rows.
        SCOPED_TRACE(row.typed.front().second);
        const HubFundReading reading = read_hub_fund_fields(texts);
        EXPECT_EQ(reading.refused, row.refused);
        if (row.refused) {
            // A refusal comes without any values, so a caller cannot write the fields that were
            // readable and leave out the refused one.
            EXPECT_FALSE(reading.values);
            EXPECT_EQ(reading.refusal, QString::fromUtf8(row.refusal_or_value));
        } else {
            // The values are dereferenced on the next line, so an absent result has to end the
            // test here.
            ASSERT_TRUE(reading.values);
            EXPECT_EQ(member(*reading.values, row.typed.front().first), QString::fromUtf8(row.refusal_or_value));
        }
    }
}

// ---- the dialog ----------------------------------------------------------------------------

struct Calls {
    // One list for the calls of the whole host, so a test can compare their order and not just
    // that they were made.
    QStringList log;
    int count(const QString& name) const { return int(log.count(name)); }
};

// A window made of plain fields. A test sets what the window answers, before opening the hub or
// while it is open, and reads afterwards what the hub asked of it. Calls that change something
// also change the fields, so a hub opened next sees the applied state. The total minutes and the
// strict starts are kept in fields of their own and do not appear in the log.
class FakeHost : public NullTrainingHubHost {
public:
    ini::IniFile settings;
    QWidget window;
    // Null while the window shows no theme; the hub then goes by the theme named in the settings,
    // and without one by Mint Minimal.
    const Theme* shown_theme = nullptr;
    // An empty optional means the window has no answer, which is not the same as an empty text:
    // the profile then reads UNKNOWN, the level LV1 and the mode the normal one.
    std::optional<QString> profile = QStringLiteral("FOUNDATION");
    std::optional<long long> level = 3;
    bool level_on = false;
    std::optional<QString> mode = QStringLiteral("Bình thường");
    bool jump = false;
    // The window's own idea of whether a challenge runs, apart from the stored enabled key. The
    // hub's switch starts from the stored key where it is readable and falls back to this flag, so
    // the two are set separately to test which one counts.
    bool fund_flag = false;
    std::unique_ptr<CurrencyConverter> conv;
    // Whether the challenge is locked, and the reason, which the hub puts word for word into its
    // banner and into Apply's warning.
    std::pair<bool, QString> lock{false, QString()};
    bool strict_ok = true;
    bool save_fails = false;
    Calls calls;
    std::vector<bool> strict_starts;
    long long total_minutes = 0;

    QWidget* window_widget() override { return &window; }
    ini::IniFile* config() override { return &settings; }
    const Theme* theme() const override { return shown_theme; }
    std::optional<QString> user_profile() const override { return profile; }
    std::optional<long long> user_level() const override { return level; }
    bool level_based_training() const override { return level_on; }
    std::optional<QString> training_mode() const override { return mode; }
    bool random_jump_enabled() const override { return jump; }
    bool fund_challenge_enabled() const override { return fund_flag; }
    const CurrencyConverter* converter() const override { return conv.get(); }
    std::pair<bool, QString> is_fund_challenge_locked() override { return lock; }
    void show_all_training_reports(QWidget*) override { calls.log << "reports"; }
    void show_fund_challenge_history(QWidget*) override { calls.log << "history"; }
    void _set_level_training_active(bool enabled) override {
        level_on = enabled;
        calls.log << QStringLiteral("level:%1").arg(enabled);
    }
    void apply_user_restrictions() override { calls.log << "restrictions"; }
    void toggle_training_mode(const QString& m) override {
        mode = m;
        calls.log << "toggle:" + m;
    }
    void set_training_total_minutes(long long minutes) override { total_minutes = minutes; }
    bool _fund_challenge_can_start_strict(bool) override {
        calls.log << "can_start";
        return strict_ok;
    }
    void _clear_fund_challenge_strict_state() override { calls.log << "clear_strict"; }
    // Writes the section as the challenge's owner does: `enabled`, then the terms in order; a
    // refusal writes nothing.
    ActionResult set_fund_challenge_state(bool enabled, bool new_session, const ChallengeTerms& terms) override {
        // Logged ahead of the refusals, so an attempt that is turned down leaves its trace too.
        // The entry fund:1:0 reads as switched on, not a new session.
        calls.log << QStringLiteral("fund:%1:%2").arg(enabled).arg(new_session);
        if (enabled && !fund_refusal.isEmpty()) return ActionResult::failure(fund_refusal);
        if (!enabled && !off_refusal.isEmpty()) return ActionResult::failure(off_refusal);
        fund_flag = enabled;
        const QString section = QStringLiteral("FundChallenge");
        settings.ensure_section(section);
        settings.set(section, QStringLiteral("enabled"), enabled ? QStringLiteral("True") : QStringLiteral("False"));
        for (const auto& [key, value] : terms) settings.set(section, key, value);
        return ActionResult::success();
    }
    QString fund_refusal;
    QString off_refusal;
    // Open positions first, pending orders second: {3, 1} is told as three positions and one
    // pending order. The pair for the whole account is kept apart from challenge_held, the orders
    // of the challenge itself.
    std::pair<int, int> orders{0, 0};
    std::pair<int, int> challenge_held{0, 0};
    std::pair<int, int> challenge_orders() const override { return challenge_held; }
    ActionResult close_result = ActionResult::success();
    std::pair<int, int> open_orders() const override { return orders; }
    ActionResult close_orders_for_challenge() override {
        calls.log << "close_orders";
        // Only a close that succeeds empties the account. After a failed one the counts stand, so
        // the next Apply meets the same orders and has to ask again.
        if (close_result.ok) orders = {0, 0};
        return close_result;
    }
    void schedule_fund_challenge_strict_start(bool randomize) override { strict_starts.push_back(randomize); }
    void save_config() override {
        // Logged before the throw: a failed save shows in the log as a save with no button call
        // after it.
        calls.log << "save";
        if (save_fails) throw Error("disk full");
    }
    void _update_training_manager_button() override { calls.log << "button"; }
};

// Stands in for the message boxes, which would wait for a click no test can give. Both kinds of
// question draw from the same queue, front first, and an empty queue answers No, so a question a
// test did not expect cannot approve anything. Warnings are only recorded.
struct AnsweringPrompts : PromptService {
    QStringList warnings;  // "title|text"
    QStringList questions;
    QStringList choices;  // "title|text|yes|no"
    std::deque<PromptAnswer> answers;
    PromptAnswer choice(QWidget*, QMessageBox::Icon, const QString& title, const QString& text, const QString& yes,
                        const QString& no) override {
        choices << title + "|" + text + "|" + yes + "|" + no;
        if (answers.empty()) return PromptAnswer::No;
        const PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    void warning(QWidget*, const QString& title, const QString& text) override { warnings << title + "|" + text; }
    // Keeps the title alone; unlike choice, it does not record the text, so a test on these
    // questions proves that one was asked but not how it was worded.
    PromptAnswer question(QWidget*, QMessageBox::Icon, const QString& title, const QString&, PromptAnswer) override {
        questions << title;
        if (answers.empty()) return PromptAnswer::No;
        const PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Opens the hub over the fake window. What a test sets on the host or in the settings before
// open() is the hub's start state; what it sets afterwards stands for a change while the hub is on
// screen.
class TrainingHubTest : public testing::Test {
protected:
    void SetUp() override {
        set_ui_language("vi");
        // Language and default locale belong to the whole process and some tests switch the
        // language, so both are set before each test and put back to fixed values after it.
        QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
        set_prompt_service(prompts);
        // The challenge's section is left out, so a test begins with the case of a user who never
        // had one, and has_section tells whether Apply wrote anything.
        host.settings.add_section("Settings");
    }
    void TearDown() override {
        // The hub goes while its prompt service and its parent window are still there.
        hub.reset();
        set_prompt_service(nullptr);
        set_ui_language("vi");
        QLocale::setDefault(QLocale::c());
    }
    // The new hub is built before the old one is destroyed, so for a moment both stand on the same
    // host, and a reference kept from an earlier call dangles afterwards. Tests that open more
    // than once go through hub or take the reference anew.
    TrainingManagerDialog& open() {
        hub = std::make_unique<TrainingManagerDialog>(host);
        return *hub;
    }
    // Joins all the checked modes, each with a semicolon, so that none checked gives an empty text
    // and two checked at once would show as two names instead of passing as one.
    QString button_mode_checked() const {
        QString checked;
        for (const auto& [mode, button] : hub->reaction_mode_buttons)
            if (button->isChecked()) checked += mode + ";";
        return checked;
    }

    FakeHost host;
    std::shared_ptr<AnsweringPrompts> prompts = std::make_shared<AnsweringPrompts>();
    // Declared after the host on purpose of lifetime: members die in reverse order, and the hub is
    // a child of host.window. Were the window to go first it would delete the hub, and this
    // pointer would then delete it a second time.
    std::unique_ptr<TrainingManagerDialog> hub;
};

TEST_F(TrainingHubTest, WindowHeaderAndFooter) {
    auto& d = open();
    EXPECT_EQ(d.windowTitle(), "Trung tâm luyện tập");
    EXPECT_EQ(d.minimumSize(), QSize(900, 680));
    // The size depends on the screen the test runs on, so the expected value comes from the same
    // function as the hub's own and not from the fixed 980 by 760.
    EXPECT_EQ(d.size(), opened_size(QSize(980, 760), QSize(900, 680)));
    EXPECT_TRUE(d.isModal());
    EXPECT_EQ(d.parentWidget(), &host.window);
    EXPECT_EQ(d.backtest_app, &d.app);
    EXPECT_EQ(d.profile_chip->text(), "FOUNDATION  •  LV3");
    EXPECT_EQ(d.cancel_btn->text(), "Hủy");
    EXPECT_EQ(d.apply_btn->text(), "Áp dụng");
    EXPECT_EQ(d.cancel_btn->minimumWidth(), 110);
    EXPECT_EQ(d.apply_btn->minimumWidth(), 126);
    // Neither the window nor the settings name a theme here, so this is the last fallback.
    EXPECT_EQ(d._theme, &theme_by_name("Mint Minimal"));
    // The centre's one sheet styles its widgets; a refusal line keeps the refusal red of its own.
    for (const QWidget* child : d.findChildren<QWidget*>()) {
        if (qobject_cast<const RefusalLine*>(child)) continue;
        EXPECT_TRUE(child->styleSheet().isEmpty()) << child->objectName().toStdString();
    }
    // The timer has to repeat: a challenge lock may run out at any moment while the hub is open,
    // and each tick looks at it again, so the end shows within about a second.
    EXPECT_TRUE(d._status_timer->isActive());
    EXPECT_EQ(d._status_timer->interval(), 1000);
    EXPECT_FALSE(d._status_timer->isSingleShot());

    d.cancel_btn->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(host.calls.log.isEmpty());
}

TEST_F(TrainingHubTest, LayoutMarginsAndTheScrollingContent) {
    auto& d = open();
    const QLayout* root = d.layout();
    EXPECT_EQ(root->contentsMargins(), QMargins(22, 20, 22, 18));
    EXPECT_EQ(root->spacing(), 16);
    const auto* scroll = d.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(scroll->widgetResizable());
    EXPECT_EQ(scroll->widget()->objectName(), "trainingHubContent");
    EXPECT_EQ(scroll->widget()->layout()->contentsMargins(), QMargins(2, 2, 6, 2));
    EXPECT_EQ(scroll->widget()->layout()->spacing(), 14);
    // Header, scroll area, footer: only the scroll area stretches.
    ASSERT_EQ(root->count(), 3);
    // Reads the middle item, the scroll area. Without its stretch, extra height would be shared
    // with the header and the footer.
    EXPECT_EQ(static_cast<const QBoxLayout*>(root)->stretch(1), 1);
    // Looks at direct children alone, so a frame nested in a card is not taken for a card. The
    // numbers come in the order the cards were created, which is the order findChildren gives.
    const QStringList cards = [&] {
        QStringList names;
        for (const QFrame* card : scroll->widget()->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
            if (card->objectName() == "trainingCard") names << card->findChild<QLabel*>("sectionNumber")->text();
        return names;
    }();
    EXPECT_EQ(cards, (QStringList{"01", "02", "03"}));
    EXPECT_EQ(d.findChild<QFrame*>("trainingCard")->layout()->contentsMargins(), QMargins(18, 16, 18, 16));
    EXPECT_EQ(d.fund_history_btn->objectName(), "secondaryButton");
    EXPECT_EQ(d.fund_lock_banner->objectName(), "lockedBanner");
}

TEST_F(TrainingHubTest, ThemeAndProfileFallbacks) {
    host.settings.set("Settings", "theme", "Midnight");
    host.profile.reset();
    host.level.reset();
    auto& d = open();
    EXPECT_EQ(d._theme_name, "Midnight");
    EXPECT_EQ(d._theme, &theme_by_name("Midnight"));
    EXPECT_EQ(d.profile_chip->text(), "UNKNOWN  •  LV1");
    hub.reset();

    host.shown_theme = &theme_by_name("Ocean Mist");
    // A name no theme has must not leave the hub without colours: the theme the window shows is
    // used.
    host.settings.set("Settings", "theme", "No such theme");
    EXPECT_EQ(open()._theme, &theme_by_name("Ocean Mist"));
}

TEST_F(TrainingHubTest, ModeButtonsFollowTheStoredMode) {
    // A missing mode and an empty one both select the normal mode. A text that is present but
    // matches no mode, even by case alone as khó does, selects no button at all rather than a
    // guess.
    const struct {
        std::optional<QString> mode;
        QString checked;
    } rows[] = {{"Khó", "Khó;"}, {std::nullopt, "Bình thường;"}, {"", "Bình thường;"}, {"khó", ""}, {"Tự do", ""}};
    for (const auto& r : rows) {
        host.mode = r.mode;
        open();
        EXPECT_EQ(button_mode_checked(), r.checked) << r.mode.value_or("<none>").toStdString();
    }
    // Title, requirement and description, the description broken into lines that fit its card.
    const auto card = [](const QPushButton* button) {
        QStringList lines = button->text().split('\n');
        const QStringList head = lines.mid(0, 2);
        return (head + QStringList{lines.mid(2).join(' ')}).join('\n');
    };
    EXPECT_EQ(card(hub->reaction_mode_buttons[0].second), "⚪  BÌNH THƯỜNG\nYêu cầu LV1\nTự do điều khiển replay và vào lệnh.");
    // Two breaks already separate title, requirement and description; the loop that follows then
    // measures that no line runs wider than the button.
    EXPECT_GE(hub->reaction_mode_buttons[2].second->text().count('\n'), 2);
    const QFontMetrics card_metrics(hub->reaction_mode_buttons[2].second->font());
    for (const QString& line : hub->reaction_mode_buttons[2].second->text().split('\n'))
        EXPECT_LE(card_metrics.horizontalAdvance(line), hub->reaction_mode_buttons[2].second->width()) << line.toStdString();
    EXPECT_EQ(hub->reaction_mode_buttons[3].second->minimumHeight(), 96);

    set_ui_language("en");
    // These sentences carry numbers, so the lookup has to match the sentence around them and put
    // 12 or LV5 back in its place. The mode's name inside a sentence stays as it was given.
    EXPECT_EQ(ui_text(QStringLiteral("Đang khóa (12 phút còn lại)")), "Locked (12 minutes left)");
    EXPECT_EQ(ui_text(QStringLiteral("Cần LV5 khi Luyện tập theo Level đang bật.")),
              "Requires LV5 while Level-Based Practice is enabled.");
    EXPECT_EQ(ui_text(QStringLiteral("Chế độ Dễ yêu cầu LV2. Hiện tại bạn đang ở LV1.")),
              "Dễ mode requires LV2. You are currently at LV1.");
    open();
    EXPECT_EQ(card(hub->reaction_mode_buttons[2].second),
              "🟡  MEDIUM\nRequires LV5\nAutomatic replay · minimum speed x20 · random 5–30 second order locks.");
    EXPECT_EQ(hub->duration_combo->itemText(0), "10 min");
    // The shown text follows the language, the data does not. The data has the form that
    // training_duration stores, so a duration chosen in English is found again after a change of
    // language.
    EXPECT_EQ(hub->duration_combo->itemData(0).toString(), "10 phút");
}

TEST_F(TrainingHubTest, StoredSettingsGiveTheStartState) {
    // The stored text has to match an item in full. With no option at all the hub takes item 4,
    // the 30 minutes; a text that is there but matches nothing, such as 45 without its unit, falls
    // to item 0, the 10 minutes.
    const struct {
        const char* duration;
        int index;
    } durations[] = {{"45 phút", 5}, {nullptr, 4}, {"45", 0}, {"Không giới hạn", 0}};
    for (const auto& r : durations) {
        if (r.duration) host.settings.set("Settings", "training_duration", r.duration);
        else host.settings.remove_option("Settings", "training_duration");
        EXPECT_EQ(open().duration_combo->currentIndex(), r.index) << (r.duration ? r.duration : "<none>");
    }

    // No section: defaults, and the window's flag for the switch.
    host.fund_flag = true;
    auto& d = open();
    EXPECT_TRUE(d.fund_checkbox->isChecked());
    // The data is the package as the settings store it, the item's text is the amount as formatted
    // for display. Apply writes the former.
    EXPECT_EQ(d.fund_package_combo->currentData().toString(), "5000 USD");
    EXPECT_EQ(d.fund_package_combo->itemText(0), "5,000.00 $");
    QStringList texts;
    for (QLineEdit* e : {d.max_dd_edit, d.daily_loss_edit, d.consistency_edit, d.profit_target_edit,
                         d.min_trading_days_edit, d.max_challenge_days_edit, d.revenge_window_edit,
                         d.risk_after_loss_edit, d.overtrade_max_edit, d.overtrade_window_edit})
        texts << e->text();
    EXPECT_EQ(texts.join(','), "10,5,40,10,4,30,2,150,4,10");
    EXPECT_TRUE(d.behavior_tracking_checkbox->isChecked());
    EXPECT_EQ(d.max_dd_edit->alignment(), Qt::AlignRight);

    // Stored texts are shown unchanged.
    host.settings.add_section(fc());
    // The window's flag is still on from the step above, so an unchecked box proves that the
    // stored key goes before the flag.
    host.settings.set(fc(), "enabled", "False");
    host.settings.set(fc(), "max_drawdown", "12.50");
    host.settings.set(fc(), "min_trading_days", "7.5");
    host.settings.set(fc(), "daily_loss", "");
    host.settings.set(fc(), "behavior_tracking", "OFF");
    open();
    EXPECT_FALSE(hub->fund_checkbox->isChecked());
    EXPECT_EQ(hub->max_dd_edit->text(), "12.50");
    EXPECT_EQ(hub->min_trading_days_edit->text(), "7.5");
    // An empty stored text stays empty in the field and is not shown as the default; the default
    // comes in when Apply reads the field.
    EXPECT_EQ(hub->daily_loss_edit->text(), "");
    EXPECT_FALSE(hub->behavior_tracking_checkbox->isChecked());

    // Not a truth word: the fallback, and the hub still opens.
    host.fund_flag = false;
    host.settings.set(fc(), "enabled", "maybe");
    // The two switches fall back differently: enabled goes to the window's flag, which is off
    // here, and behaviour tracking goes to on.
    host.settings.set(fc(), "behavior_tracking", "sometimes");
    open();
    EXPECT_FALSE(hub->fund_checkbox->isChecked());
    EXPECT_TRUE(hub->behavior_tracking_checkbox->isChecked());
}

TEST_F(TrainingHubTest, PackagesShowTheDisplayCurrency) {
    host.settings.set("Settings", "display_currency", "VND");
    host.settings.add_section(fc());
    // The package is matched as exact text, so a size that is not offered, a lower-case currency
    // and a bare number all select the first package.
    const struct {
        const char* stored;
        int index;
    } rows[] = {{"100000 USD", 5}, {"7500 USD", 0}, {"5000 usd", 0}, {"5000", 0}};
    for (const auto& r : rows) {
        host.settings.set(fc(), "package", r.stored);
        EXPECT_EQ(open().fund_package_combo->currentIndex(), r.index) << r.stored;
    }
    // No converter on the window: one is made from the settings.
    EXPECT_EQ(hub->fund_package_combo->itemText(0), "131.750.000 ₫");
    EXPECT_EQ(hub->fund_package_combo->itemText(6), "10.540.000.000 ₫");
    EXPECT_EQ(hub->fund_package_combo->itemData(6).toString(), "400000 USD");
}

TEST_F(TrainingHubTest, AvailabilityFollowsTheLevelSwitch) {
    host.level = 1;
    auto& d = open();
    EXPECT_EQ(d.level_state_chip->text(), "🔴 ĐANG TẮT");
    for (const auto& [mode, button] : d.reaction_mode_buttons) EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(d.quick_status_chip->text().startsWith("🔵 "));
    EXPECT_FALSE(d._fund_blocked);

    // The tick alone makes the hub work out again what is allowed, before anything is applied: at
    // LV1 that leaves the normal mode and closes the challenge.
    d.level_checkbox->setChecked(true);
    EXPECT_EQ(d.level_state_chip->text(), "🟢 ĐANG BẬT");
    EXPECT_TRUE(d.reaction_mode_buttons[0].second->isEnabled());
    EXPECT_FALSE(d.reaction_mode_buttons[1].second->isEnabled());
    EXPECT_EQ(d.reaction_mode_buttons[2].second->toolTip(), "Cần LV5 khi Luyện tập theo Level đang bật.");
    EXPECT_TRUE(d._fund_blocked);
    EXPECT_EQ(d.fund_lock_banner->text(), "🔒 CHƯA MỞ KHÓA  •  Cần LV5\nBạn đang ở LV1. Khi Luyện tập theo Level được bật, "
                                          "Challenge chỉ khả dụng từ LV5.");
    // isVisibleTo asks whether the widget would show if the hub did. The hub is never shown in
    // this test, so isVisible would be false for every widget.
    EXPECT_FALSE(d.fund_config_container->isVisibleTo(&d));

    // The selected mode is brought down to the most demanding allowed one.
    const struct {
        long long level;
        const char* selected;
    } rows[] = {{3, "Dễ;"}, {5, "Trung bình;"}, {1, "Bình thường;"}, {0, "Bình thường;"}};
    for (const auto& r : rows) {
        host.level = r.level;
        host.mode = "Khó";
        // The hub opens with the switch off so that ticking it is a real change; a box that is
        // already ticked would send no signal.
        host.level_on = false;
        auto& h = open();
        h.level_checkbox->setChecked(true);
        EXPECT_EQ(button_mode_checked(), r.selected) << r.level;
        EXPECT_EQ(h.reaction_head_chip->text(), TrainingManagerDialog::mode_meta(button_mode_checked().chopped(1)).title.data());
        h.level_checkbox->setChecked(false);
        EXPECT_EQ(button_mode_checked(), r.selected) << "switching off keeps the mode";
    }
    host.level = 0;
    host.level_on = true;
    for (const auto& [mode, button] : open().reaction_mode_buttons) EXPECT_FALSE(button->isEnabled());
}

// ---- the centre as drawn ----

// What a control looks like on the widget it lies on, read in a picture of that widget: its fill
// inside its edge, the ground in a ring just outside it, the strongest pixel of its words on their
// ground and how often its top edge changes colour (a dashed edge does, a solid one never). A
// mode card's words are read in its lower half, below its pictograph; a check box is its box, and
// its words lie beside it.
struct DrawnControl {
    QColor fill, ground;
    double words = 1.0;
    int edge_changes = 0;
};

// Takes the median of each channel by itself, so that a few pixels of text, edge or anti-aliasing
// do not move the result as a mean would. The three middles need not belong to one pixel. An area
// with no usable pixel gives black.
QColor median_colour(const QImage& picture, const QRect& area, const QRect& leave_out = QRect()) {
    std::vector<int> channels[3];
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // A ring around a control can reach past the edge of the picture; those pixels are
            // passed over, and so is the part left out, which is how a rectangle becomes a ring.
            if (!picture.rect().contains(x, y) || leave_out.contains(x, y)) continue;
            const QColor c = picture.pixelColor(x, y);
            channels[0].push_back(c.red());
            channels[1].push_back(c.green());
            channels[2].push_back(c.blue());
        }
    int median[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (channels[i].empty()) continue;
        // The middle value is all that is needed, so the channel is ordered just far enough to put
        // it in place. With an even count it is the upper of the two middle values.
        std::nth_element(channels[i].begin(), channels[i].begin() + channels[i].size() / 2, channels[i].end());
        median[i] = channels[i][channels[i].size() / 2];
    }
    return QColor(median[0], median[1], median[2]);
}

// Measures a control from a picture of its parent, because the ground around it is painted by the
// parent and a picture of the control alone would not have it.
DrawnControl drawn(QWidget* control) {
    constexpr int EDGE_PX = 3;  // the edge and its anti-aliased inner line
    constexpr int CHANGE = 12;  // summed channel difference of a dash from its gap, drawn half a pixel off
    QWidget* holder = control->parentWidget();
    // The geometry below is used directly as pixel coordinates of this picture, which holds where
    // one unit of the widget is one pixel.
    const QImage picture = holder->grab().toImage();
    QRect r = control->geometry();
    int corner_px = 16;  // past the rounded corners
    QRect words(r.left() + corner_px, r.center().y(), r.width() - 2 * corner_px, r.bottom() - EDGE_PX - r.center().y());
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
        // Both rectangles from the style are relative to the check box and are moved by its corner
        // in the parent. The words have to be moved before r is overwritten with the indicator on
        // the next line, or they would be shifted by the indicator's place too.
        words = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).translated(r.topLeft());
        r = indicator.translated(r.topLeft());
        corner_px = 5;
    }
    DrawnControl d;
    d.fill = median_colour(picture, r.adjusted(EDGE_PX, EDGE_PX, -EDGE_PX, -EDGE_PX));
    // A band three pixels wide: from four pixels outside the control inward, leaving out the
    // control and the one pixel next to it, where its edge may bleed.
    d.ground = median_colour(picture, r.adjusted(-4, -4, 4, 4), r.adjusted(-1, -1, 1, 1));
    const QColor words_ground = qobject_cast<QCheckBox*>(control) ? d.ground : d.fill;
    for (int y = words.top(); y <= words.bottom(); ++y)
        for (int x = words.left(); x <= words.right(); ++x)
            d.words = std::max(d.words, contrast_ratio(picture.pixelColor(x, y), words_ground));
    for (int x = r.left() + corner_px; x < r.right() - corner_px; ++x) {
        const QColor a = picture.pixelColor(x, r.top()), b = picture.pixelColor(x + 1, r.top());
        // Adds one for each neighbouring pair in the top row that differs by more than CHANGE over
        // the three channels together: 4 in each is 12 and does not count, 5 in each is 15 and
        // does.
        d.edge_changes += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > CHANGE;
    }
    return d;
}

// A mode the level locks and a challenge field that cannot be changed yet read as such in every
// theme: each stands less apart from the card it lies on than the chosen mode does, keeps its
// dashed edge and its words still read. At LV5 with level training on the hardest mode is locked
// and the challenge's fields and its ticked behaviour box, open to the level, wait for the challenge
// to be switched on.
TEST_F(TrainingHubTest, LockedAndDisabledChoicesStandBackFromTheChosenMode) {
    host.level = 5;
    host.level_on = true;
    for (const ThemeEntry& theme : THEMES) {
        SCOPED_TRACE(std::string(theme.name));
        host.shown_theme = &theme.colours;
        auto& d = open();
        d.level_checkbox->setChecked(true);
        // The hub has to be shown and its events handled before it is measured, since the layout
        // gives the controls their real places only then.
        d.show();
        QApplication::processEvents();
        QPushButton* chosen = nullptr;
        std::vector<QWidget*> locked;
        for (const auto& [mode, button] : d.reaction_mode_buttons) {
            if (button->isChecked()) chosen = button;
            if (!button->isEnabled()) locked.push_back(button);
        }
        ASSERT_NE(chosen, nullptr);
        ASSERT_EQ(locked.size(), 1u) << "only the hardest mode waits for LV6";
        // These make sure the controls measured below really are disabled and the box really is
        // ticked; otherwise the comparison would be about live controls and prove nothing.
        ASSERT_FALSE(d.max_dd_edit->isEnabled());
        ASSERT_FALSE(d.fund_package_combo->isEnabled());
        ASSERT_FALSE(d.behavior_tracking_checkbox->isEnabled());
        ASSERT_TRUE(d.behavior_tracking_checkbox->isChecked());
        locked.push_back(d.max_dd_edit);
        locked.push_back(d.fund_package_combo);
        locked.push_back(d.behavior_tracking_checkbox);
        const DrawnControl chosen_look = drawn(chosen);
        const double chosen_apart = contrast_ratio(chosen_look.fill, chosen_look.ground);
        for (QWidget* control : locked) {
            SCOPED_TRACE(control->metaObject()->className());
            const DrawnControl look = drawn(control);
            EXPECT_LT(contrast_ratio(look.fill, look.ground), chosen_apart)
                << look.fill.name().toStdString() << " on " << look.ground.name().toStdString() << "; the chosen mode "
                << chosen_look.fill.name().toStdString() << " on " << chosen_look.ground.name().toStdString();
            // Each dash has two ends, so four changes are at least two dashes. A solid edge gives
            // none.
            EXPECT_GE(look.edge_changes, 4) << "a dashed edge";
            EXPECT_GE(look.words, 4.5) << "on " << look.fill.name().toStdString();
        }
        // Closes this hub before the next theme's is built and shown.
        hub.reset();
    }
}

TEST_F(TrainingHubTest, FundSectionCasesAndTheHeader) {
    host.level = 5;
    struct Row {
        const char* name;
        std::pair<bool, QString> lock;
        bool active;
        bool box;
        bool banner;
        const char* chip;
        bool enabled;
        bool checked;
    };
    // A running challenge can still be switched off during a lock, so a ticked box stays enabled.
    // Once unticked, or when no challenge runs, the lock disables the box and clears its tick: the
    // third row starts ticked and ends unticked.
    const Row rows[] = {
        {"blocked, active, checked", {true, "Đang khóa (12 phút còn lại)"}, true, true, true, "🔒 ĐANG KHÓA", true, true},
        {"blocked, active, unchecked", {true, "x"}, true, false, true, "🔒 ĐANG KHÓA", false, false},
        {"blocked, not active", {true, "x"}, false, true, true, "🔒 ĐANG KHÓA", false, false},
        {"free, checked", {false, ""}, true, true, false, "🟣 ĐANG BẬT", true, true},
        {"free, unchecked", {false, ""}, false, false, false, "🟢 SẴN SÀNG", true, false},
    };
    for (const Row& r : rows) {
        host.lock = {false, QString()};
        // The hub is opened unlocked, with the flag standing for the tick the row wants. The lock
        // and the real flag are put in afterwards and the refresh called by hand, which is how a
        // row can have a ticked box with no challenge running.
        host.fund_flag = r.box;
        auto& d = open();
        host.fund_flag = r.active;
        host.lock = r.lock;
        d._refresh_availability();
        EXPECT_EQ(d.fund_lock_banner->isVisibleTo(&d), r.banner) << r.name;
        EXPECT_EQ(d.fund_state_chip->text(), r.chip) << r.name;
        EXPECT_EQ(d.fund_checkbox->isEnabled(), r.enabled) << r.name;
        EXPECT_EQ(d.fund_checkbox->isChecked(), r.checked) << r.name;
    }
    // A lock that ends while the hub is open shows at the next tick of the status timer.
    host.lock = {true, "x"};
    host.fund_flag = false;
    auto& d = open();
    EXPECT_EQ(d.fund_lock_banner->text(), "🔒 Luyện thi quỹ đang bị khóa: x\nBạn không thể kích hoạt Challenge cho "
                                          "đến khi thời gian khóa kết thúc.");
    EXPECT_FALSE(d.fund_checkbox->isEnabled());
    host.lock = {false, QString()};
    // Sends the timer's signal by name, so the test does not wait a second for it. The call
    // returns false if no such signal exists, hence the assertion.
    ASSERT_TRUE(QMetaObject::invokeMethod(d._status_timer, "timeout"));
    EXPECT_TRUE(d.fund_checkbox->isEnabled());
    EXPECT_EQ(d.fund_state_chip->text(), "🟢 SẴN SÀNG");
    EXPECT_TRUE(d.fund_status->text().startsWith("Bạn có thể cấu hình trước các tham số"));
    // The end of the lock frees the switch and not the fields, which stay disabled until the
    // challenge is ticked.
    EXPECT_FALSE(d.max_dd_edit->isEnabled());

    host.level_on = true;
    open();
    EXPECT_EQ(hub->header_overview->text(), "Level: Bật  •  Phản ứng: BÌNH THƯỜNG  •  Thi quỹ: Challenge sẵn sàng");
    set_ui_language("en");
    open();
    EXPECT_EQ(hub->header_overview->text(), "Level: On  •  Reaction: NORMAL  •  Funded Challenge: Challenge ready");
    EXPECT_EQ(hub->quick_status_chip->text(), "🟢 NORMAL");
    EXPECT_EQ(hub->windowTitle(), "Practice Center");
}

TEST_F(TrainingHubTest, SummariesAndFieldStates) {
    host.level = 5;
    host.mode = "Dễ";
    host.jump = true;
    auto& d = open();
    EXPECT_EQ(d.reaction_status->text(), "🟢 DỄ  •  30 phút  •  Random Jump bật\nReplay tự chạy · tốc độ tối thiểu x10 · "
                                         "vào lệnh tự do.");
    EXPECT_TRUE(d.level_info_banner->text().contains("Bạn đang tắt kiểm soát theo Level"));

    // The behaviour limits need both boxes: with the challenge ticked and the tracking unticked
    // the challenge's own fields open while the overtrade window stays closed.
    d.fund_checkbox->setChecked(true);
    d.behavior_tracking_checkbox->setChecked(false);
    EXPECT_TRUE(d.max_challenge_days_edit->isEnabled());
    EXPECT_TRUE(d.fund_package_combo->isEnabled());
    EXPECT_FALSE(d.overtrade_window_edit->isEnabled());
    d.behavior_tracking_checkbox->setChecked(true);
    EXPECT_TRUE(d.overtrade_window_edit->isEnabled());

    // The wiring: what each change runs.
    const auto runs = [] {
        return std::array<long long, 4>{TrainingManagerDialog::availability_runs, TrainingManagerDialog::reaction_status_runs,
                                        TrainingManagerDialog::level_summary_runs, TrainingManagerDialog::fund_fields_runs};
    };
    auto before = runs();
    d.random_jump_checkbox->toggle();
    // Leaves item 4 for item 1, so the signal is sent. Together with the toggle above that makes
    // two runs of the reaction summary, and the more costly availability check is not run at all.
    d.duration_combo->setCurrentIndex(1);
    auto after = runs();
    EXPECT_EQ(after[0] - before[0], 0);
    EXPECT_EQ(after[1] - before[1], 2);
    before = runs();
    d.max_dd_edit->setText("11");
    d.fund_package_combo->setCurrentIndex(3);
    // Typing a limit or picking another package refreshes nothing, since none of the four
    // summaries depends on them.
    EXPECT_EQ(runs(), before);
    d.behavior_tracking_checkbox->toggle();
    after = runs();
    EXPECT_EQ(after[3] - before[3], 1);
    EXPECT_EQ(after[0] - before[0], 0);
}

TEST_F(TrainingHubTest, ApplyRefusalsChangeNothing) {
    const struct {
        long long level;
        const char* mode;
        bool fund;
        const char* warning;
    } rows[] = {
        {1, "Dễ", false, "Chưa đủ điều kiện|Chế độ Dễ yêu cầu LV2."},
        {4, "Bình thường", true, "Chưa đủ điều kiện|Luyện thi quỹ yêu cầu LV5 khi chế độ luyện tập theo Level đang bật."},
    };
    for (const auto& r : rows) {
        prompts->warnings.clear();
        host.calls.log.clear();
        // The hub opens at LV6, where the mode and the challenge are both allowed, and the level
        // drops only just before the click. Opened at the low level it would have corrected the
        // choices itself; this way Apply has to ask the window for the present level again.
        host.level = 6;
        host.level_on = true;
        host.mode = r.mode;
        auto& d = open();
        d.fund_checkbox->setChecked(r.fund);
        host.level = r.level;
        d.apply_btn->click();
        EXPECT_EQ(prompts->warnings, QStringList{r.warning});
        EXPECT_TRUE(host.calls.log.isEmpty()) << host.calls.log.join(',').toStdString();
        EXPECT_FALSE(host.settings.has_option("Settings", "training_duration"));
        EXPECT_FALSE(host.settings.has_section(fc()));
        EXPECT_EQ(d.result(), 0);
    }

    // A timed lock, a strict start that refuses, a "No": nothing written either.
    prompts->warnings.clear();
    host.calls.log.clear();
    host.level_on = false;
    host.mode = "Bình thường";
    open().fund_checkbox->setChecked(true);
    // The lock falls after the box was ticked, and no tick of the status timer comes between.
    // Apply has to ask for it anew, and on refusing leaves the tick alone.
    host.lock = {true, "Đang khóa (3 phút còn lại)"};
    hub->apply_btn->click();
    EXPECT_EQ(prompts->warnings, QStringList{"Chưa đủ điều kiện|Luyện thi quỹ đang bị khóa: Đang khóa (3 phút còn lại)"});
    EXPECT_TRUE(hub->fund_checkbox->isChecked());

    host.lock = {false, QString()};
    host.strict_ok = false;
    host.level = 6;
    open().fund_checkbox->setChecked(true);
    hub->level_checkbox->setChecked(true);
    hub->apply_btn->click();
    // Unlike the lock, a refused strict start takes the tick back, so the next Apply goes on
    // without the challenge.
    EXPECT_FALSE(hub->fund_checkbox->isChecked());
    EXPECT_EQ(prompts->questions.size(), 0) << "the refusal comes before the level question";
    EXPECT_EQ(host.calls.log, QStringList{"can_start"});

    host.strict_ok = true;
    open().level_checkbox->setChecked(true);
    // Ticking the level switch where the window has it off is what makes Apply ask. The queue is
    // empty here, so the answer is No.
    hub->apply_btn->click();  // the level question, answered No
    EXPECT_EQ(prompts->questions, QStringList{"Xác nhận chế độ luyện tập theo Level"});
    EXPECT_FALSE(host.level_on);
    EXPECT_FALSE(host.settings.has_option("Settings", "training_duration"));
}

// A stored value its field does not take (a hand-edited file) stands in the field as stored, and
// Apply refuses it by the field's name before any question or write: nothing is applied.
TEST_F(TrainingHubTest, AStoredValueTheFieldRefusesIsRefusedByNameAtApply) {
    host.level = 6;
    host.settings.add_section(fc());
    host.settings.set(fc(), "min_trading_days", "7.5");
    host.settings.set(fc(), "risk_after_loss_percent", "5000");
    auto& d = open();
    EXPECT_EQ(d.min_trading_days_edit->text(), "7.5");
    // Two stored values are bad. They are told one at a time, each under its own card: the minimum
    // days first, then, once that field is corrected, the risk percentage.
    d.fund_checkbox->setChecked(true);
    d.apply_btn->click();
    // Told under the card's fields, the field framed; never in a box.
    EXPECT_TRUE(prompts->warnings.isEmpty());
    EXPECT_EQ(d.fund_refusal_line->text(), QString::fromUtf8("NGÀY TỐI THIỂU: \"7.5\" không phải là số nguyên. Ô này "
                                                             "chỉ nhận số nguyên, không có dấu \".\" hay \",\"."));
    EXPECT_EQ(d.fund_refusal_line->refused_field(), d.min_trading_days_edit);
    // Not even can_start is in the log, so the fields are read before the window is asked about
    // the strict start.
    EXPECT_TRUE(host.calls.log.isEmpty()) << host.calls.log.join(',').toStdString();
    EXPECT_FALSE(host.settings.has_option(fc(), "enabled"));
    EXPECT_EQ(d.result(), 0);

    d.min_trading_days_edit->setText("7");
    // Editing the refused field takes the refusal away at once, without another Apply.
    EXPECT_FALSE(d.fund_refusal_line->told());
    d.apply_btn->click();
    EXPECT_TRUE(prompts->warnings.isEmpty());
    EXPECT_EQ(d.behavior_refusal_line->text(), QString::fromUtf8("TĂNG RỦI RO: 5000 nằm ngoài khoảng 100 – 1000."));
    EXPECT_EQ(d.behavior_refusal_line->refused_field(), d.risk_after_loss_edit);
    EXPECT_TRUE(host.calls.log.isEmpty()) << host.calls.log.join(',').toStdString();
    EXPECT_EQ(d.result(), 0);
}

TEST_F(TrainingHubTest, ApplyWritesTheChoicesAndCloses) {
    // Pins the time for the whole test, so created_time can be compared to the microsecond: the
    // last field, 8, becomes .000008.
    const FixedClock fixed(DateTime::from_fields(2025, 3, 4, 5, 6, 7, 8));
    const ScopedClock pin(fixed);
    host.level = 6;
    host.mode = "Bình thường";
    auto& d = open();
    d.level_checkbox->setChecked(true);
    d.reaction_mode_buttons[3].second->setChecked(true);
    d.duration_combo->setCurrentIndex(5);
    d.fund_checkbox->setChecked(true);
    d.fund_package_combo->setCurrentIndex(1);
    d.min_trading_days_edit->setText("7");
    d.max_challenge_days_edit->setText("9");
    d.risk_after_loss_edit->setText("");
    // One answer is enough: switching the level on asks, while starting a challenge on an account
    // without orders does not.
    prompts->answers = {PromptAnswer::Yes};
    d.apply_btn->click();

    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The order matters to the window: the strict start is cleared before anything changes, the
    // level and its restrictions are in force before the mode is switched, and the save comes
    // after the challenge has written its section, or that section would miss the file. The button
    // is restyled last, once the save has succeeded.
    EXPECT_EQ(host.calls.log, (QStringList{"can_start", "level:1", "restrictions", "toggle:Khó", "fund:1:1", "save", "button"}))
        << host.calls.log.join(',').toStdString();
    EXPECT_EQ(host.settings.get("Settings", "training_duration"), "45 phút");
    EXPECT_EQ(host.settings.get("Settings", "random_jump_enabled"), "False");
    EXPECT_EQ(host.total_minutes, 45);
    EXPECT_EQ(host.settings.get(fc(), "enabled"), "True");
    EXPECT_EQ(host.settings.get(fc(), "package"), "10000 USD");
    EXPECT_EQ(host.settings.get(fc(), "min_trading_days"), "7");
    EXPECT_EQ(host.settings.get(fc(), "max_challenge_days"), "9");
    // The risk field was emptied above, so its default is what gets written.
    EXPECT_EQ(host.settings.get(fc(), "risk_after_loss_percent"), "150.0");
    EXPECT_EQ(host.settings.get(fc(), "behavior_tracking"), "True");
    EXPECT_EQ(host.settings.get(fc(), "created_time"), "2025-03-04T05:06:07.000008");
    // The fallback x separates the two cases: an empty result means the key was written with no
    // value, x would mean it was not written.
    EXPECT_EQ(host.settings.get(fc(), "daily_start_balance", "x"), "");
    EXPECT_EQ(host.strict_starts, std::vector<bool>{true});

    // Applied again unchanged: no question, no restart of the session, the same challenge.
    host.calls.log.clear();
    host.strict_starts.clear();
    // A marker in place of the time. A new session would overwrite it, so finding it again shows
    // that the challenge went on as the same one.
    host.settings.set(fc(), "created_time", "kept");
    open().apply_btn->click();
    EXPECT_EQ(host.calls.log, (QStringList{"fund:1:0", "save", "button"})) << host.calls.log.join(',').toStdString();
    EXPECT_EQ(host.settings.get(fc(), "created_time"), "kept");
    // The strict start is scheduled on this Apply too, but without a random point, so a running
    // challenge is not moved to another place.
    EXPECT_EQ(host.strict_starts, std::vector<bool>{false});

    // Switching off asks first; Yes keeps every key but `enabled`.
    host.calls.log.clear();
    open().fund_checkbox->setChecked(false);
    // After the No the hub stays open and the box unticked, so the second click on the same hub
    // asks the same question again.
    prompts->answers = {PromptAnswer::No};
    hub->apply_btn->click();
    EXPECT_EQ(host.settings.get(fc(), "enabled"), "True");
    EXPECT_TRUE(host.calls.log.isEmpty());
    prompts->answers = {PromptAnswer::Yes};
    hub->apply_btn->click();
    EXPECT_EQ(host.settings.get(fc(), "enabled"), "False");
    EXPECT_EQ(host.settings.get(fc(), "package"), "10000 USD");
    EXPECT_EQ(host.settings.get(fc(), "created_time"), "kept");
    EXPECT_TRUE(host.calls.log.contains("clear_strict"));
    EXPECT_FALSE(host.fund_flag);
}

// A challenge counts every order of the account as its own: with practice orders open it asks
// first, and only a close of every one of them starts it; going back, or a close that leaves
// one open, changes nothing.
TEST_F(TrainingHubTest, AChallengeStartsOnlyOnceThePracticeOrdersAreClosed) {
    host.level_on = false;
    // Three positions and one pending order, as the question then says. No answer is queued, which
    // here stands for going back.
    host.orders = {3, 1};
    open().fund_checkbox->setChecked(true);
    hub->apply_btn->click();
    ASSERT_EQ(prompts->choices.size(), 1);
    EXPECT_EQ(prompts->choices[0],
              QString::fromUtf8("Còn lệnh đang mở|Tài khoản luyện tập đang có 3 vị thế mở và 1 lệnh chờ.\n\nChallenge tính "
                                "mọi lệnh của tài khoản vào vốn và mức lỗ trong ngày của nó, nên chỉ bắt đầu khi tài khoản "
                                "không còn lệnh nào.\n\nĐóng các vị thế theo giá hiện tại, hủy các lệnh chờ rồi bắt đầu "
                                "Challenge?|Đóng lệnh và bắt đầu|Quay lại"));
    EXPECT_EQ(host.calls.log, QStringList{"can_start"}) << "going back closes nothing";
    EXPECT_FALSE(host.settings.has_section(fc()));
    EXPECT_EQ(hub->result(), 0);

    // A close that leaves an order open: told, nothing started.
    host.calls.log.clear();
    host.close_result = ActionResult::failure(QString::fromUtf8("Còn 1 vị thế chưa đóng được."));
    prompts->answers = {PromptAnswer::Yes};
    // The same hub is used for all three tries: going back and a failed close both leave it open
    // with the challenge still ticked.
    hub->apply_btn->click();
    EXPECT_EQ(host.calls.log, (QStringList{"can_start", "close_orders"}));
    EXPECT_EQ(prompts->warnings, QStringList{QString::fromUtf8("Chưa đủ điều kiện|Challenge chưa bắt đầu: còn lệnh chưa đóng được."
                                                               "\n\nCòn 1 vị thế chưa đóng được.")});
    EXPECT_FALSE(host.settings.has_section(fc()));

    // Closed: the challenge starts, a new session from a random point.
    host.calls.log.clear();
    host.close_result = ActionResult::success();
    // With pending orders alone the question speaks of cancelling and leaves out the positions,
    // both in the count and in what Yes will do.
    host.orders = {0, 2};
    // Cleared so that the size and the first entry checked below belong to this click.
    prompts->choices.clear();
    prompts->answers = {PromptAnswer::Yes};
    hub->apply_btn->click();
    ASSERT_EQ(prompts->choices.size(), 1);
    EXPECT_TRUE(prompts->choices[0].contains(QString::fromUtf8("đang có 2 lệnh chờ.\n")));
    EXPECT_TRUE(prompts->choices[0].contains(QString::fromUtf8("\n\nHủy các lệnh chờ rồi bắt đầu Challenge?|")));
    EXPECT_EQ(host.calls.log, (QStringList{"can_start", "close_orders", "fund:1:1", "save", "button"}))
        << host.calls.log.join(',').toStdString();
    EXPECT_EQ(host.settings.get(fc(), "enabled"), "True");
    EXPECT_EQ(host.strict_starts, std::vector<bool>{true});
    EXPECT_EQ(hub->result(), QDialog::Accepted);

    // A challenge already running is applied again without the question.
    host.calls.log.clear();
    // The open positions belong to a challenge that already runs, so there is nothing to close
    // before it goes on.
    host.orders = {2, 0};
    prompts->choices.clear();
    open().apply_btn->click();
    EXPECT_TRUE(prompts->choices.isEmpty());
    EXPECT_FALSE(host.calls.log.contains("close_orders"));
}

// The owner's own refusal (positions still open after all) is told, and nothing is applied.
TEST_F(TrainingHubTest, AStartTheOwnerRefusesIsToldAndNothingIsSaved) {
    host.level_on = false;
    // The account holds no orders as the hub counts them, so no question is asked and the refusal
    // comes from set_fund_challenge_state itself. Apply has to check that result and not rely on
    // its own look at the account.
    host.fund_refusal = QString::fromUtf8("Challenge chưa bắt đầu: tài khoản còn 1 vị thế đang mở.");
    open().fund_checkbox->setChecked(true);
    hub->apply_btn->click();
    EXPECT_EQ(prompts->warnings,
              QStringList{QString::fromUtf8("Chưa đủ điều kiện|Challenge chưa bắt đầu: tài khoản còn 1 vị thế đang mở.")});
    EXPECT_FALSE(host.calls.log.contains("save"));
    EXPECT_FALSE(host.fund_flag);
    EXPECT_FALSE(host.settings.has_option(fc(), "enabled"));
    EXPECT_EQ(hub->result(), 0);
}

// A running challenge switched off whose own orders cannot all go (no quote to close at): told
// by the reason, the challenge still on, nothing saved, the hub open.
TEST_F(TrainingHubTest, AStopThatLeavesAnOrderOfTheChallengeOpenIsToldAndChangesNothing) {
    host.level_on = false;
    host.settings.add_section(fc());
    host.settings.set(fc(), "enabled", "True");
    host.fund_flag = true;
    host.challenge_held = {1, 1};
    host.off_refusal = QString::fromUtf8("Chưa có giá hiện tại để đóng lệnh.");
    open().fund_checkbox->setChecked(false);
    // The Yes answers the question about switching off; the refusal comes after it, when the host
    // is told to stop the challenge.
    prompts->answers = {PromptAnswer::Yes};
    hub->apply_btn->click();
    EXPECT_EQ(prompts->questions, QStringList{QString::fromUtf8("Tắt luyện thi quỹ?")});
    // A sentence of the hub's own, a blank line, then the host's reason word for word.
    EXPECT_EQ(prompts->warnings, QStringList{QString::fromUtf8("Chưa đủ điều kiện|Challenge chưa tắt: còn lệnh chưa đóng "
                                                               "được.\n\nChưa có giá hiện tại để đóng lệnh.")});
    EXPECT_EQ(host.settings.get(fc(), "enabled"), "True");
    EXPECT_TRUE(host.fund_flag);
    EXPECT_FALSE(host.calls.log.contains("save")) << host.calls.log.join(',').toStdString();
    EXPECT_EQ(hub->result(), 0);
}

TEST_F(TrainingHubTest, ASaveThatFailsKeepsTheHubOpen) {
    host.save_fails = true;
    auto& d = open();
    // Nothing was changed, so no question or refusal stands between the click and the save that
    // throws.
    d.apply_btn->click();
    EXPECT_EQ(d.result(), 0);
    ASSERT_EQ(prompts->warnings.size(), 1);
    EXPECT_EQ(prompts->warnings[0], "Lỗi|Không thể lưu cài đặt luyện tập:\ndisk full");
    EXPECT_FALSE(host.calls.log.contains("button"));
}

TEST_F(TrainingHubTest, ButtonsOfTheCardsReachTheWindow) {
    auto& d = open();
    d.training_report_btn->click();
    d.fund_history_btn->click();
    EXPECT_EQ(host.calls.log, (QStringList{"reports", "history"}));
    EXPECT_EQ(d.result(), 0);
}

TEST_F(TrainingHubTest, TheOpenerReleasesTheHubAndRestylesTheButton) {
    // run_training_hub waits until the hub is closed, so the closing has to be queued first. The
    // zero timer fires once the hub's own event loop runs; without it the test would never end.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* hub = qobject_cast<TrainingManagerDialog*>(w)) hub->reject();
    });
    run_training_hub(host);
    // The button is restyled even after a cancelled hub, and that is the one call the window gets.
    EXPECT_EQ(host.calls.log, QStringList{"button"});
    // The hub is a child of the window, so one that was merely hidden would still be found here
    // and would pile up with each opening.
    EXPECT_TRUE(host.window.findChildren<TrainingManagerDialog*>().isEmpty());
}

}  // namespace
}  // namespace tessaro::test
