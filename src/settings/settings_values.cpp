/*
 * Stores the dialog's values in insertion order and turns stored or typed text into rates, day
 * counts and minutes. Readers of the container go through one lookup that yields an invalid
 * QVariant for an absent key, and they replace that with the caller's fallback. The rate and day
 * parsers share one strict decimal reader that returns nothing for text it rejects; each parser
 * then applies its own range and its own answer to failure.
 */
#include "settings/settings_values.h"

#include "platform/base/number_format.h"
#include "platform/ini/text_forms.h"
#include "trading/constants.h"

#include <QRegularExpression>

#include <cmath>

namespace tessaro {

namespace {

constexpr long long DEFAULT_TRAINING_MINUTES = 30;

// A decimal number as a rate or a day count may be typed: no "inf", "nan" or hexadecimal forms.
const QRegularExpression& plain_decimal() {
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    return pattern;
}

// The pattern decides which forms are allowed before the parser sees the text: " 12.5 " passes as
// 12.5, while "1e", "0x10" and "nan" give nothing.
std::optional<double> read_plain_decimal(const QString& raw) {
    const QString text = raw.trimmed();
    if (!plain_decimal().match(text).hasMatch()) return std::nullopt;
    double value = 0.0;
    if (!parse_float_strict(text.toStdString(), value)) return std::nullopt;
    return value;
}

}  // namespace

void SettingsValues::set(const QString& key, const QVariant& value) { _entries.insert_or_assign(key, value); }

bool SettingsValues::contains(const QString& key) const { return _entries.contains(key); }

QVariant SettingsValues::value(const QString& key) const {
    const QVariant* found = _entries.find(key);
    return found ? *found : QVariant();
}

QString SettingsValues::text(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    return v.isValid() ? stored_text(v) : fallback;
}

bool SettingsValues::flag(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    // Other types are compared by their text: "TRUE" is true, while "1" or an empty text is false
    // and does not bring in the fallback.
    return v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

QStringList SettingsValues::keys() const {
    QStringList out;
    for (const auto& entry : _entries) out << entry.first;
    return out;
}

// QVariantMap sorts by key, so the insertion order is lost here.
QVariantMap SettingsValues::to_variant_map() const {
    QVariantMap out;
    for (const auto& entry : _entries) out.insert(entry.first, entry.second);
    return out;
}

QString SettingsValues::stored_text(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return ini::bool_text(value.toBool());
    return value.toString();
}

std::optional<double> parse_stored_rate(const QString& text) {
    QString dotted = text;
    // "26350,5" becomes 26350.5, but "1,234.5" becomes "1.234.5" and is rejected for its two
    // points.
    dotted.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> rate = read_plain_decimal(dotted);
    if (!rate || !std::isfinite(*rate) || *rate <= 0.0) return std::nullopt;
    return rate;
}

double default_rate_for(const QString& code) {
    for (const CurrencyRate& entry : DEFAULT_RATES)
        if (code == QLatin1String(entry.code.data(), qsizetype(entry.code.size()))) return entry.units_per_usd;
    return 1.0;
}

long long parse_day_count(const QString& text, long long fallback) {
    if (text.trimmed().isEmpty()) return fallback;
    const std::optional<double> days = read_plain_decimal(text);
    // The bound keeps the cast below within the range of long long; "-2.9" gives -2.
    if (!days || !std::isfinite(*days) || std::fabs(*days) > 1e15) return fallback;
    return static_cast<long long>(std::trunc(*days));
}

long long duration_minutes(const QString& label) {
    if (label == QStringLiteral("Không giới hạn")) return 0;
    const QStringList words = label.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty()) return DEFAULT_TRAINING_MINUTES;
    long long minutes = 0;
    if (!parse_int_strict(words.front().toStdString(), minutes)) return DEFAULT_TRAINING_MINUTES;
    return minutes;
}

}  // namespace tessaro
