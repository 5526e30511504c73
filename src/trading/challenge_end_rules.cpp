/*
 * Reads the limits that end a fund challenge from the settings and judges a run's figures against
 * them. read_fund_end_rules fetches four numbers through read_rule and gives a rule set just when
 * none of them is unreadable; decide_fund_end then works on that set and the figures alone,
 * without reading the settings. The caller keeps `told` between calls, since it is what stops a
 * bad value from being reported at every check.
 */
#include "trading/challenge_end_rules.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/text_forms.h"
#include "support/ui_text.h"
#include "trading/fund_challenge_section.h"

namespace tessaro {

namespace {

// The rule's number, `fallback` when the key is missing; absent (named once) when unreadable.
std::optional<double> read_rule(const ini::IniFile& config, const char* key, double fallback, std::set<QString>& told) {
    const QString section = QStringLiteral("FundChallenge");
    const QString name = QString::fromLatin1(key);
    QString text;
    try {
        const std::optional<QString> value = config.value(section, name);
        if (!value) return fallback;
        text = *value;
        double number = 0.0;
        if (parse_float_strict(text.toStdString(), number)) return number;
    } catch (const std::exception&) {
        log_caught_failure("challenge end rules (reading a setting)");
        // A value the settings object cannot read back (a lone "%") is as unreadable as "abc".
        for (const ini::IniFile::Section& s : config.all_sections())
            if (s.name == section)
                for (const ini::IniFile::Entry& e : s.entries)
                    if (e.key == name) text = e.value;
    }
    // The mark holds the value as well as the key: "consistency=abc" is reported once, and a later
    // "consistency=40%" is reported anew.
    const QString mark = name + QLatin1Char('=') + text;
    // One arg call fills both places, so a "%1" inside the stored text is printed as it stands.
    if (told.insert(mark).second)
        write_core_line(QStringLiteral("[FundChallenge] %1 = \"%2\" is no number; the challenge end check waits")
                            .arg(name, text));
    return std::nullopt;
}

}  // namespace

std::optional<FundEndRules> read_fund_end_rules(const ini::IniFile& config, std::set<QString>& told) {
    const FundEndRules defaults;
    // All four are read before the check below, so several bad keys are reported in the same pass.
    const auto target = read_rule(config, "profit_target", defaults.profit_target, told);
    const auto consistency = read_rule(config, "consistency", defaults.consistency_limit, told);
    const auto min_days = read_rule(config, "min_trading_days", double(defaults.min_trading_days), told);
    const auto max_days = read_rule(config, "max_challenge_days", double(defaults.max_challenge_days), told);
    if (!target || !consistency || !min_days || !max_days) return std::nullopt;
    FundEndRules rules;
    rules.profit_target = *target;
    rules.consistency_limit = *consistency;
    const FundDayLimits days = fund_day_limits(*min_days, *max_days);
    rules.min_trading_days = days.min_trading_days;
    rules.max_challenge_days = days.max_challenge_days;
    return rules;
}

FundEndDecision decide_fund_end(const FundEndRules& rules, long long trading_days, double profit_pct,
                                double consistency_pct) {
    // With the defaults 10, 40, 4 and 30, a run at day 30 with 10.0% profit and 40.0% consistency
    // passes, because this test runs before the deadline is looked at.
    if (trading_days >= rules.min_trading_days && profit_pct >= rules.profit_target &&
        consistency_pct <= rules.consistency_limit)
        return {FundEndVerdict::Passed, QString()};
    // The deadline day itself already fails: with a maximum of 30, day 29 goes on and day 30 does
    // not.
    if (trading_days < rules.max_challenge_days) return {};
    const QString deadline = QString::number(rules.max_challenge_days);
    QString reason;
    if (profit_pct < rules.profit_target) {
        reason = ui_choice(QStringLiteral("Đã giao dịch %1 ngày nhưng chưa đạt Profit Target").arg(deadline),
                           QStringLiteral("%1 trading days completed without reaching the Profit Target").arg(deadline));
    } else if (consistency_pct > rules.consistency_limit) {
        const QString used = fixed_point_text(consistency_pct, 1);
        const QString limit = ini::decimal_text(rules.consistency_limit);
        reason = ui_choice(
            QStringLiteral("Hết thời hạn Challenge nhưng Consistency chưa đạt (%1% > %2%)").arg(used, limit),
            QStringLiteral("Challenge deadline reached before Consistency was met (%1% > %2%)").arg(used, limit));
    } else {
        // As long as the maximum is not below the minimum, this is reached when a figure compares
        // false both ways, as NaN does.
        reason = ui_choice(QStringLiteral("Hết thời hạn Challenge nhưng chưa hoàn thành đủ điều kiện"),
                           QStringLiteral("Challenge deadline reached before all completion conditions were met"));
    }
    return {FundEndVerdict::Failed, reason};
}

}  // namespace tessaro
