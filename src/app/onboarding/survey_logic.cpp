/*
 * Turns the survey's letters and money amounts into a trader profile, risk responses and funding
 * recommendations. get_risk_responses builds a map that calculate_recommendations then reads and
 * updates in place, so the first must run before the second for the amounts and factors to count.
 * funding_preview follows the same funding steps from plain amounts and returns display text only.
 * The remaining functions read and group typed amounts and write the finished result as JSON.
 */
#include "app/onboarding/survey_logic.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "support/json.h"
#include "support/ui_text.h"
#include "trading/constants.h"
#include "trading/currency_converter.h"

#include <QRegularExpression>

#include <cmath>

namespace tessaro {

namespace {

// An unanswered question reads as an empty string, which equals no letter, so callers fall through
// to their default branch.
QString answer(const SurveyAnswers& answers, const char* key) {
    const QString* value = answers.find(QString::fromLatin1(key));
    return value ? *value : QString();
}

// A numeric entry of a record as a double; missing, zero, empty or unreadable gives `fallback`.
double number_or(const ProfileResponses& map, const char* key, double fallback) {
    const ProfileValue* value = map.find(QString::fromLatin1(key));
    // Zero counts as absent here: a stored risk_factor of 0 comes back as the caller's 0.03.
    if (!value || !profile_value_truthy(*value)) return fallback;
    try {
        const double number = profile_value_float(*value);
        // An infinite or NaN number gives the fallback without a log entry; only a failed
        // conversion is logged.
        return std::isfinite(number) ? number : fallback;
    } catch (const std::exception&) {
        log_caught_failure("survey (reading a number)");
        return fallback;
    }
}

void put_value(json::Value& object, const QString& key, const ProfileValue& value, json::Allocator& alloc) {
    json::Value item;
    if (const bool* b = std::get_if<bool>(&value)) item.SetBool(*b);
    else if (const long long* i = std::get_if<long long>(&value)) item.SetInt64(*i);
    else if (const double* d = std::get_if<double>(&value)) item.SetDouble(*d);
    else if (const QString* s = std::get_if<QString>(&value)) item = json::make_string(*s, alloc);
    // AddMember does not look for an existing member of the same name; the names stay unique
    // because they come from a map's keys.
    object.AddMember(json::make_string(key, alloc), item, alloc);
}

json::Value map_object(const ProfileResponses& map, json::Allocator& alloc) {
    json::Value object(rapidjson::kObjectType);
    for (const auto& [key, value] : map) put_value(object, key, value, alloc);
    return object;
}

}  // namespace

// Lists the names in the order to_json writes them: the answers first, then the two fixed maps. A
// member added there needs its name here too.
QStringList UserSurveyResult::keys() const {
    QStringList out;
    for (const auto& entry : answers) out << entry.first;
    out << QStringLiteral("risk_responses") << QStringLiteral("recommendations");
    return out;
}

std::string UserSurveyResult::to_json() const {
    json::Document doc;
    doc.SetObject();
    // The nested objects and strings are built with the document's own allocator, so they must not
    // be used after the document is gone.
    auto& alloc = doc.GetAllocator();
    for (const auto& [key, letter] : answers)
        doc.AddMember(json::make_string(key, alloc), json::make_string(letter, alloc), alloc);
    doc.AddMember("risk_responses", map_object(risk_responses, alloc), alloc);
    doc.AddMember("recommendations", map_object(recommendations, alloc), alloc);
    return json::write(doc, json::spaced_one_line(false));
}

// The first matching rule wins, and the FOUNDATION rules come before PRO. Answers B, D, A, B, C
// for Q1 to Q5 pass both FOUNDATION tests and give PRO; the same answers with A for Q1 give
// FOUNDATION.
QString calculate_profile(const SurveyAnswers& answers) {
    const QString q1 = answer(answers, "Q1"), q2 = answer(answers, "Q2"), q3 = answer(answers, "Q3"),
                  q4 = answer(answers, "Q4"), q5 = answer(answers, "Q5");
    const auto one_of = [](const QString& value, std::initializer_list<const char*> letters) {
        for (const char* letter : letters)
            if (value == QLatin1String(letter)) return true;
        return false;
    };
    if (q1 == QLatin1String("A")) return QStringLiteral("FOUNDATION");
    if (q1 == QLatin1String("B") && q2 == QLatin1String("A") && one_of(q3, {"C", "D"}))
        return QStringLiteral("FOUNDATION");
    // All four conditions must hold, so one missing answer among Q2 to Q5, or an A for Q5, leaves
    // DISCIPLINED.
    if (q2 == QLatin1String("D") && q3 == QLatin1String("A") && one_of(q4, {"A", "B"}) && one_of(q5, {"B", "C", "D"}))
        return QStringLiteral("PRO");
    return QStringLiteral("DISCIPLINED");
}

// C has no line of its own: it shares the neutral 1.0 with an empty or unknown letter.
double map_exp_factor(const QString& letter) {
    if (letter == QLatin1String("A")) return 0.5;
    if (letter == QLatin1String("B")) return 0.75;
    if (letter == QLatin1String("D")) return 1.25;
    return 1.0;
}

double _parse_vnd_text(const QString& text) {
    QString cleaned = text;
    // Dots and commas are both taken as grouping marks and removed wherever they stand, so
    // "1.500.000" and "1,500,000" both read as 1500000. No decimal part can be entered.
    cleaned.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty()) return 0.0;
    // One decimal number: sign, digits and an exponent; "inf", "nan" and hex forms are no amount.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d+([eE][+-]?\d+)?$)"));
    if (!number.match(cleaned).hasMatch()) return 0.0;
    bool ok = false;
    const double value = cleaned.toDouble(&ok);
    // An amount too large for a double reads as infinite and has no whole part: it counts as 0.
    if (!ok || !std::isfinite(value)) return 0.0;
    // A negative amount is well formed but counts as nothing: "-500" gives 0.
    return std::max(0.0, value);
}

QString group_vnd_digits(double value) {
    if (!std::isfinite(value) || value <= 0.0) return QStringLiteral("0");
    // The exact decimal digits of the whole part, without a cast that would overflow above 2^63.
    const QString digits = fixed_point_text(std::floor(value), 0);
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A dot goes before a digit when the digits still to come, itself included, are a multiple
        // of three. For 1234567 that is at i = 1 (six left) and i = 4 (three left), giving
        // 1.234.567. The i > 0 test keeps 123 from starting with a dot.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char('.');
        out += digits.at(i);
    }
    return out;
}

// The level is compared by its exact Vietnamese label, so a translated or reworded label silently
// gets the middle value 0.03.
double survey_risk_factor(const QString& risk_level) {
    if (risk_level == QStringLiteral("Thấp")) return 0.01;
    if (risk_level == QStringLiteral("Cao")) return 0.05;
    return 0.03;
}

// The share of the deposit limit that calculate_recommendations takes as its base. It depends on
// the same labels as survey_risk_factor, so the two must change together.
double survey_risk_adjust_share(const QString& risk_level) {
    if (risk_level == QStringLiteral("Thấp")) return 0.1;
    if (risk_level == QStringLiteral("Cao")) return 0.3;
    return 0.2;
}

ProfileResponses get_risk_responses(const SurveyAnswers& answers, double income_usd, double assets_usd,
                                    double real_usd, const QString& risk_level) {
    const QString* q1 = answers.find(QStringLiteral("Q1"));
    ProfileResponses out;
    out.insert_or_assign(QStringLiteral("income_usd"), income_usd);
    out.insert_or_assign(QStringLiteral("assets_usd"), assets_usd);
    out.insert_or_assign(QStringLiteral("real_usd"), real_usd);
    out.insert_or_assign(QStringLiteral("income"), income_usd);
    out.insert_or_assign(QStringLiteral("assets"), assets_usd);
    out.insert_or_assign(QStringLiteral("risk_level"), risk_level);
    out.insert_or_assign(QStringLiteral("risk_factor"), survey_risk_factor(risk_level));
    // A missing Q1 counts as C here and gives 1.0, while calculate_profile sees it as an empty
    // answer.
    out.insert_or_assign(QStringLiteral("exp_factor"), map_exp_factor(q1 ? *q1 : QStringLiteral("C")));
    out.insert_or_assign(QStringLiteral("profile"), calculate_profile(answers));
    out.insert_or_assign(QStringLiteral("funding_policy_version"), static_cast<long long>(FUNDING_POLICY_VERSION));
    return out;
}

// `responses` is both input and output: all inputs are read before the first write, and the
// caller's map then also carries the funding figures.
ProfileResponses calculate_recommendations(const SurveyAnswers& answers, ProfileResponses& responses) {
    const double income = number_or(responses, "income_usd", 0.0);
    const double assets = number_or(responses, "assets_usd", 0.0);
    const double real = number_or(responses, "real_usd", 0.0);
    const double risk_factor = number_or(responses, "risk_factor", 0.03);
    const double exp_factor = number_or(responses, "exp_factor", 1.0);
    const ProfileValue* level_value = responses.find(QStringLiteral("risk_level"));
    const QString risk_level = level_value ? profile_value_text(*level_value) : QStringLiteral("Trung bình");
    // Worked out again from the answers and written back below, so a profile already in the map
    // has no influence.
    const QString profile = calculate_profile(answers);

    const auto [reference, source] = _funding_reference_for_profile(profile, income, assets, real);
    const long long level = _funding_preview_level(profile);
    const double limit = _funding_deposit_limit(profile, level, reference);
    const double reduction = _funding_level_reduction(profile, level);
    const double multiplier = _funding_level_multiplier(profile, level);
    // Half the product of both factors, kept as a fraction: 0.03 * 1.25 / 2 is 0.01875, which is
    // stored below as 1.875 percent.
    const double loss_fraction = risk_factor * exp_factor / 2.0;
    // A limit of 1000 at the middle share of 0.2 gives 200, unless the minimum reference is
    // higher.
    const double base = std::max(FUNDING_MIN_REFERENCE_USD, limit * survey_risk_adjust_share(risk_level));

    // Stores the number as it was read, so a missing or unreadable income_usd leaves 0 under this
    // key.
    responses.insert_or_assign(QStringLiteral("income"), income);
    responses.insert_or_assign(QStringLiteral("assets"), assets);
    responses.insert_or_assign(QStringLiteral("profile"), profile);
    responses.insert_or_assign(QStringLiteral("funding_reference"), reference);
    responses.insert_or_assign(QStringLiteral("funding_source"), source);
    responses.insert_or_assign(QStringLiteral("preview_level"), level);
    responses.insert_or_assign(QStringLiteral("level_reduction"), reduction);
    responses.insert_or_assign(QStringLiteral("level_multiplier"), multiplier);
    responses.insert_or_assign(QStringLiteral("funding_policy_version"), static_cast<long long>(FUNDING_POLICY_VERSION));

    ProfileResponses out;
    out.insert_or_assign(QStringLiteral("funding_reference"), reference);
    out.insert_or_assign(QStringLiteral("funding_source"), source);
    out.insert_or_assign(QStringLiteral("deposit_limit_per_transaction"), limit);
    out.insert_or_assign(QStringLiteral("preview_level"), level);
    out.insert_or_assign(QStringLiteral("level_reduction"), reduction);
    out.insert_or_assign(QStringLiteral("level_multiplier"), multiplier);
    // This is the whole reference, not the limit for one transaction stored above.
    out.insert_or_assign(QStringLiteral("recommended_max_fund"), reference);
    out.insert_or_assign(QStringLiteral("recommended_loss_per_order"), loss_fraction * 100.0);
    out.insert_or_assign(QStringLiteral("max_fund_after_call_base"), base);
    return out;
}

// Takes the reference, level and limit from the same functions as calculate_recommendations, so
// the same profile and amounts show the same limit. Nothing is stored.
FundingPreview funding_preview(const QString& profile, double income_usd, double assets_usd, double real_usd,
                               const CurrencyConverter& converter) {
    const auto [reference, source] = _funding_reference_for_profile(profile, income_usd, assets_usd, real_usd);
    const long long level = _funding_preview_level(profile);
    const double limit = _funding_deposit_limit(profile, level, reference);
    const auto A = [&converter](double usd) { return converter.format(usd); };
    // The parts are put into the line already in the interface language, so that the line's own
    // English pattern carries them over.
    const QString adjustment = ui_text(_funding_level_adjustment_text(profile, level));
    const QString level_text = QString::number(level);

    QString detail;
    if (profile == QLatin1String("PRO")) {
        detail = QStringLiteral("Mốc tham chiếu: ") + A(reference) + QStringLiteral(" · PRO không giảm hạn mức theo Level.");
    } else if (profile == QLatin1String("FOUNDATION")) {
        QString source_text = QStringLiteral("dữ liệu đã nhập");
        if (source == QLatin1String("default")) source_text = QStringLiteral("mốc mặc định");
        else if (source == QLatin1String("income")) source_text = QStringLiteral("thu nhập");
        else if (source == QLatin1String("assets")) source_text = QStringLiteral("tài sản/tiết kiệm");
        else if (source == QLatin1String("income+assets")) source_text = QStringLiteral("thu nhập và tài sản/tiết kiệm");
        // The limit as the level's multiplier alone would give it; comparing it with the real
        // limit shows whether a minimum raised it.
        const double raw_limit = reference * _funding_level_multiplier(profile, level);
        QString floor_note;
        // The small margin keeps a mere rounding difference from adding the note. A reference of
        // 200 with a multiplier of 0.3 gives 60, so a limit of 100 does add it.
        if (limit > raw_limit + 0.000000001)
            floor_note = ui_text(QStringLiteral(" · Hạn mức tối thiểu cho FOUNDATION: ") + A(100.0) + QStringLiteral("/chu kỳ."));
        detail = QStringLiteral("Mốc full (LV3) từ ") + ui_text(source_text) + QStringLiteral(": ") + A(reference) +
                 QStringLiteral(" · LV") + level_text + QStringLiteral(": ") + adjustment + QStringLiteral(".") + floor_note;
    } else {
        // DISCIPLINED and any unrecognised profile name end here.
        detail = QStringLiteral("Mốc tham chiếu: ") + A(reference) + QStringLiteral(" · LV") + level_text +
                 QStringLiteral(": ") + adjustment + QStringLiteral(".");
    }
    return {ui_text(A(limit)), ui_text(detail)};
}

}  // namespace tessaro
