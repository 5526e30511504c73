/*
 * Works in two stages, so that a failure to compute the metrics does not stop the export: that one
 * is logged and replaced by default metrics, while a std::exception in the later stage ends in a
 * failed result. The message box is called for missing data and for errors; success is told only
 * by the returned result.
 */
#include "app/history/history_export.h"

#include "persistence/file_write.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "reports/history_csv.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"

namespace tessaro {

ActionResult export_history(const TradingSystem& engine, const QString& path, const QString& export_type,
                            const ExportMessageBox& message_box) {
    PerformanceMetrics metrics;
    try {
        metrics = engine.get_performance_metrics();
    } catch (...) {
        log_caught_failure("export_history (performance metrics)");
        metrics = PerformanceMetrics{};
    }
    try {
        // Checked before the records are built, so an unknown type leaves the file at path
        // untouched.
        const auto type = history_export_type(export_type);
        if (!type) throw Error(QString::fromUtf8("Kiểu xuất không hợp lệ: ") + export_type);
        // Declared beside the reference that may bind to it, so it lives as long as the input that
        // uses the converter.
        const CurrencyConverter fallback;
        const CurrencyConverter& converter = engine.converter ? *engine.converter : fallback;
        const HistoryCsvInput input{engine.trade_history(), engine.symbol(), converter, metrics, ui_is_english()};
        const auto records = history_csv_records(input, *type);
        if (!records) {
            message_box(QStringLiteral("information"), ui_text("Thông báo"), ui_text("Không có dữ liệu để xuất"));
            return {false, QString::fromUtf8("Không có dữ liệu")};
        }
        replace_file_atomically(path, history_csv_bytes(*records));
        return {true, QString::fromUtf8("Đã xuất thành công → ") + path};
    } catch (const std::exception& error) {
        log_caught_failure("export_history");
        const QString text = QString::fromStdString(error.what());
        message_box(QStringLiteral("critical"), ui_text("Lỗi xuất file"), ui_text(QString::fromUtf8("Đã xảy ra lỗi:\n") + text));
        return {false, text};
    }
}

}  // namespace tessaro
