#pragma once
// The one reading of dataset dates: a date value of any kind as a date-time or none, the bounds
// of one manifest file item (its coverage keys, else its month), and the overlap of an item with
// a requested range whose ends may be open. Stateless; safe on any thread.

#include "support/datetime.h"
#include "support/datetime_parser.h"
#include "support/json.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

namespace tessaro {

// A dataset date: the fields as written, and the UTC offset when the text named one. Dates that
// the program builds itself carry none.
using DatasetTime = ParsedDateTime;
using OptDatasetTime = std::optional<DatasetTime>;
using DatasetBounds = std::pair<OptDatasetTime, OptDatasetTime>;

inline DatasetTime naive_dataset_time(DateTime t) { return DatasetTime{t, std::nullopt}; }

// -1, 0 or 1. Fails with tessaro::Error when one carries an offset and the other does not.
int compare_dataset_times(const DatasetTime& a, const DatasetTime& b);

// "YYYY-MM-DDTHH:MM:SS[.ffffff][+HH:MM]".
QString dataset_iso_text(const DatasetTime& t);

// Present and not null, false, zero, an empty text, an empty list or an empty object.
bool json_is_set(const json::Value* value);
// The plain text form of a JSON value ("None" for null, "True"/"False", numbers in decimal,
// lists and objects as one-line JSON).
QString json_text_of(const json::Value& value);

// Never fails: whatever cannot be read gives none.
OptDatasetTime _tessaro_parse_date_value(const json::Value* value);
OptDatasetTime _tessaro_parse_date_value(const QString& text);
OptDatasetTime _tessaro_parse_date_value(const DateTime& value);
OptDatasetTime _tessaro_parse_date_value(const QDate& value);

// Any value is accepted; a bound built from a month that makes no valid date fails with
// tessaro::Error.
DatasetBounds _tessaro_file_bounds(const json::Value& item);

// Both ends are inclusive; an end that is none is open. Fails as _tessaro_file_bounds, and when
// dates with and without an offset meet.
bool _tessaro_file_in_range(const json::Value& item, const OptDatasetTime& start_dt, const OptDatasetTime& end_dt);

}  // namespace tessaro
