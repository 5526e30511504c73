#pragma once
// The validator of a typed price or percentage field: its value is a number from 0 to `top` with
// at most `decimals` places and a point as the decimal separator whatever the system locale says.
// It drops no key as it is typed: a text that is no such number (a decimal comma, a letter) stays
// as typed, and the field's reader refuses it by name or reads it as it says.

#include <QLocale>
#include <QValidator>

#include <cmath>
#include <optional>

namespace tessaro {

// A number written with a point as the decimal separator and nothing else: no group separator
// ("2,091" is no number: its comma may be a decimal comma), no exponent, finite.
inline std::optional<double> read_point_number(const QString& text) {
    const QString t = text.trimmed();
    if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return std::nullopt;
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(t, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

class PointValidator final : public QValidator {
public:
    PointValidator(double top, int decimals, QObject* parent) : QValidator(parent), _top(top), _decimals(decimals) {}
    State validate(QString& text, int&) const override {
        const QString t = text.trimmed();
        const std::optional<double> value = read_point_number(t);
        const qsizetype point = t.indexOf(QLatin1Char('.'));
        const bool places_fit = point < 0 || t.size() - point - 1 <= _decimals;
        // Intermediate, never Invalid: the key stays where the trader typed it.
        return value && *value >= 0.0 && *value <= _top && places_fit ? Acceptable : Intermediate;
    }

private:
    const double _top;
    const int _decimals;
};

inline QValidator* make_point_validator(double top, int decimals, QObject* parent) {
    return new PointValidator(top, decimals, parent);
}

}  // namespace tessaro
