#pragma once
// How the window names one stored value it refused, in the trader's notices.

#include "support/refused_value.h"

#include <QString>

namespace tessaro {

// "mục <where> không phải là số hữu hạn (<value>)" and the like, through ui_text.
QString refused_value_item(const RefusedValue& value);

}  // namespace tessaro
