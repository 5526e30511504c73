#pragma once
// Whether a QVariant holds a number of one of Qt's numeric types (a text that reads as a number
// does not count).

#include <QMetaType>
#include <QVariant>

namespace tessaro {

inline bool variant_is_number(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

}  // namespace tessaro
