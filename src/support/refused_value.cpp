#include "support/refused_value.h"

#include "support/ui_text.h"

namespace tessaro {

QString refused_value_item(const RefusedValue& value) {
    switch (value.why) {
        case RefusedValue::Why::not_finite:
            return ui_text(QString::fromUtf8("mục %1 không phải là số hữu hạn (%2)").arg(ui_data(value.where), ui_data(value.value)));
        case RefusedValue::Why::out_of_range:
            return ui_text(QString::fromUtf8("mục %1 nằm ngoài khoảng hợp lệ (%2)").arg(ui_data(value.where), ui_data(value.value)));
        case RefusedValue::Why::unreadable:
            return ui_text(QString::fromUtf8("mục %1 không đọc được").arg(ui_data(value.where)));
        case RefusedValue::Why::unreadable_time:
            return ui_text(QString::fromUtf8("mục %1 có thời gian không đọc được").arg(ui_data(value.where)));
        case RefusedValue::Why::not_a_save_mark:
            return ui_text(QString::fromUtf8("mục %1 không phải là một mốc lưu hợp lệ (%2)").arg(ui_data(value.where), ui_data(value.value)));
        case RefusedValue::Why::absent:
            return ui_text(QString::fromUtf8("mục %1 không có trong tệp").arg(ui_data(value.where)));
    }
    return value.where;
}

}  // namespace tessaro
