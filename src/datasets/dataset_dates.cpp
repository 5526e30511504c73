/*
 * Turns loosely typed JSON dates into comparable times and decides whether a manifest item falls
 * in a requested period. JSON values become text first, then go to the ISO reader and, if that
 * declines, to the tolerant one. Item bounds come from explicit date keys, with gaps filled from a
 * month, and the range test compares those bounds. Parsing logs its failures and gives none, while
 * comparing and month building let theirs reach the caller.
 */
#include "datasets/dataset_dates.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"

#include <QRegularExpression>

namespace tessaro {

int compare_dataset_times(const DatasetTime& a, const DatasetTime& b) {
    if (a.utc_offset_seconds.has_value() != b.utc_offset_seconds.has_value())
        throw Error(QStringLiteral("can't compare offset-naive and offset-aware datetimes"));
    const DateTime x = a.to_naive_utc();
    const DateTime y = b.to_naive_utc();
    return x < y ? -1 : (y < x ? 1 : 0);
}

QString dataset_iso_text(const DatasetTime& t) {
    QString text = t.wall.to_qstring('T');
    if (t.utc_offset_seconds) {
        const int offset = *t.utc_offset_seconds;
        const int magnitude = offset < 0 ? -offset : offset;
        // The sign is taken off before dividing, so -19800 seconds gives 5 and 330 % 60 = 30,
        // written "-05:30"; leftover seconds of an offset are dropped.
        text += QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 3600, (magnitude / 60) % 60);
    }
    return text;
}

bool json_is_set(const json::Value* value) {
    if (!value || value->IsNull()) return false;
    if (value->IsBool()) return value->GetBool();
    if (value->IsNumber()) return value->GetDouble() != 0.0;
    if (value->IsString()) return value->GetStringLength() > 0;
    if (value->IsArray()) return !value->Empty();
    return value->MemberCount() > 0;
}

QString json_text_of(const json::Value& value) {
    if (value.IsString()) return json::to_qstring(value);
    if (value.IsNull()) return QStringLiteral("None");
    if (value.IsBool()) return value.GetBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Integers are tried before the general number branch because a double loses digits above
    // 2^53; 17 significant digits are enough to read a double back unchanged.
    if (value.IsInt64()) return QString::number(value.GetInt64());
    if (value.IsUint64()) return QString::number(value.GetUint64());
    if (value.IsNumber()) return QString::number(value.GetDouble(), 'g', 17);
    return QString::fromStdString(json::write(value, json::spaced_one_line(false)));
}

OptDatasetTime _tessaro_parse_date_value(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    try {
        if (auto iso = try_parse_iso8601(text)) return iso;
        return parse_datetime_tolerant(text);
    } catch (...) {
        log_caught_failure("reading a dataset date");
        return std::nullopt;
    }
}

OptDatasetTime _tessaro_parse_date_value(const json::Value* value) {
    if (!value || value->IsNull()) return std::nullopt;
    try {
        return _tessaro_parse_date_value(json_text_of(*value));
    } catch (...) {
        log_caught_failure("reading a dataset date value");
        return std::nullopt;
    }
}

OptDatasetTime _tessaro_parse_date_value(const DateTime& value) { return naive_dataset_time(value); }

OptDatasetTime _tessaro_parse_date_value(const QDate& value) {
    if (!value.isValid()) return std::nullopt;
    try {
        return naive_dataset_time(DateTime::from_qdate(value));
    } catch (...) {
        log_caught_failure("reading a dataset calendar date");
        return std::nullopt;
    }
}

namespace {

// The first set key decides: if its value cannot be read the result is none, and later keys are
// not tried.
OptDatasetTime first_set_date(const json::Value& item, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const json::Value* value = json::find(item, key);
        if (json_is_set(value)) return _tessaro_parse_date_value(value);
    }
    return std::nullopt;
}

QString set_text(const json::Value& item, const char* key) {
    const json::Value* value = json::find(item, key);
    return json_is_set(value) ? json_text_of(*value) : QString();
}

}  // namespace

DatasetBounds _tessaro_file_bounds(const json::Value& item) {
    if (!item.IsObject()) return {std::nullopt, std::nullopt};
    OptDatasetTime start = first_set_date(item, {"coverage_start", "start", "from"});
    OptDatasetTime end = first_set_date(item, {"coverage_end", "end", "to"});
    QString period = set_text(item, "period").trimmed();
    if (period.isEmpty()) {
        // "X_2024_03.bin" gives "2024-03"; the trailing non-digit or end keeps "_2024_031" from
        // being read as March.
        static const QRegularExpression in_name(QStringLiteral("_(\\d{4})_(\\d{2})(?:\\D|$)"));
        const QRegularExpressionMatch found = in_name.match(set_text(item, "file"));
        if (found.hasMatch()) period = found.captured(1) + QLatin1Char('-') + found.captured(2);
    }
    static const QRegularExpression month_form(QStringLiteral("\\A(\\d{4})[-_](\\d{2})\\z"));
    const QRegularExpressionMatch month = month_form.match(period);
    if (!month.hasMatch()) return {start, end};
    const int year = month.captured(1).toInt();
    const int number = month.captured(2).toInt();
    // Explicit bounds win, so a month such as 13 raises an error only where a bound is missing.
    if (!start) start = naive_dataset_time(DateTime::from_fields(year, number, 1));
    if (!end) {
        // Stepping back one microsecond from the next month's first day needs no table of month
        // lengths: 2024-12 ends at 2025-01-01 less 1 µs, which is 2024-12-31T23:59:59.999999.
        const DateTime next = number == 12 ? DateTime::from_fields(year + 1, 1, 1) : DateTime::from_fields(year, number + 1, 1);
        end = naive_dataset_time(next.add_micros(-1));
    }
    return {start, end};
}

bool _tessaro_file_in_range(const json::Value& item, const OptDatasetTime& start_dt, const OptDatasetTime& end_dt) {
    // Returning before the bounds are read spares a fully open request the errors a bad month
    // would raise.
    if (!start_dt && !end_dt) return true;
    auto [first, last] = _tessaro_file_bounds(item);
    // An item without dates cannot be ruled out, so it counts as in range; one with a single bound
    // is treated as that one instant.
    if (!first && !last) return true;
    if (!first) first = last;
    if (!last) last = first;
    if (start_dt && compare_dataset_times(*last, *start_dt) < 0) return false;
    if (end_dt && compare_dataset_times(*first, *end_dt) > 0) return false;
    return true;
}

}  // namespace tessaro
