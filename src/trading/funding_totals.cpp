#include "trading/funding_totals.h"

#include "platform/base/number_format.h"
#include "trading/records.h"

namespace tessaro {

std::vector<RefusedValue> refused_funding_totals(const ini::IniFile& settings) {
    std::vector<RefusedValue> refused;
    const QString funding = QStringLiteral("Funding");
    for (const char* key : {"total_deposited", "total_withdrawn", "total_profit"}) {
        const QString name = QString::fromLatin1(key);
        if (!settings.has_option(funding, name)) continue;
        // A text that is no number is the engine's own read's to report (its default stands in).
        const QString text = settings.get(funding, name);
        double figure = 0.0;
        if (!parse_float_strict(text.trimmed().toStdString(), figure)) continue;
        if (const std::optional<RefusedValue::Why> why = refused_account_figure(key, figure))
            refused.push_back({QStringLiteral("[Funding] ") + name, *why, refused_value_text(text)});
    }
    return refused;
}

}  // namespace tessaro
