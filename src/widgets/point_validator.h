#pragma once
// The validator of a typed number field (a lot, a price, an amount): 0 to `top`, at most
// `decimals` places, a point as the decimal separator whatever the system locale says, and no
// comma at all (the C locale would take it as a group separator).

#include <QDoubleValidator>
#include <QLocale>

namespace tessaro {

inline QDoubleValidator* make_point_validator(double top, int decimals, QObject* parent) {
    auto* validator = new QDoubleValidator(0.0, top, decimals, parent);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(c);
    validator->setNotation(QDoubleValidator::StandardNotation);
    return validator;
}

}  // namespace tessaro
