// The report button: the master report for the current note filters, written into the report
// folder and opened in the browser.

#include "app/main_window.h"
#include "data/data_processor.h"
#include "persistence/file_write.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "reports/master_report.h"
#include "reports/report_file.h"
#include "support/clock.h"
#include "support/folders.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"
#include "widgets/checkable_combo_box.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace tessaro {

namespace {

inline constexpr const char* REPORT_FOLDER = "BaoCao";

std::optional<QStringList> checked_notes(const CheckableComboBox* combo) {
    if (!combo) return std::nullopt;
    QStringList notes;
    for (const QVariant& item : combo->get_selected_items()) notes.push_back(item.toString());
    return notes;
}

// The program folder's BaoCao; an installed program's folder is read-only, so then the working
// folder's.
QString report_folder(const QString& app_dir, const QString& working_dir) {
    QString first_error;
    for (const QString& base : {app_dir, working_dir}) {
        if (base.isEmpty()) continue;
        const QString folder = QDir(base).absoluteFilePath(QLatin1String(REPORT_FOLDER));
        QString error;
        if (desktop::make_folder(folder, &error) && desktop::folder_is_writable(folder)) return folder;
        if (first_error.isEmpty()) first_error = error.isEmpty() ? folder : error;
    }
    throw Error(QString::fromUtf8("Không tạo được thư mục báo cáo: ") + first_error);
}

}  // namespace

QString VavororeZiz::analyze_metrics() {
    if (!converter) converter = std::make_shared<CurrencyConverter>(config);
    MasterReportInput input;
    input.trade_history = trading_system ? &trading_system->trade_history() : nullptr;
    input.funding_history = trading_system ? &trading_system->funding_history() : nullptr;  // report content
    input.selected_open = checked_notes(open_note_combo);
    input.selected_close = checked_notes(close_note_combo);
    input.metrics = [this](const NoteFilters& filters) {
        if (!trading_system) throw Error(QString::fromUtf8("Chưa có hệ thống giao dịch"));
        return trading_system->get_performance_metrics(filters);
    };
    input.converter = converter.get();
    input.chart_library = report_chart_library;
    input.now = program_clock().now();
    input.extra_fragments = report_extra_fragments;
    return tessaro::analyze_metrics(input);
}

void VavororeZiz::show_trade_diagnosis() {
    if (current_metrics.form == PerformanceMetrics::Form::Empty) {
        _history_message(this, QStringLiteral("information"), ui_text("Chưa có dữ liệu"),
                         ui_text("Hãy đóng ít nhất một lệnh trong nhóm đang lọc để xem chẩn đoán."));
        return;
    }
    QString path;
    try {
        QString text = analyze_metrics();
        const QString folder = report_folder(report_app_dir ? report_app_dir() : get_app_dir(), user_working_dir);
        const std::optional<QString> current_file = data_processor ? data_processor->current_file : std::nullopt;
        path = QDir(folder).absoluteFilePath(report_file_name(current_file, program_clock().now()));
#ifdef Q_OS_WIN
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
#endif
        replace_file_atomically(path, text.toUtf8());
        last_report_path = QFileInfo(path).absoluteFilePath();
    } catch (const std::exception& error) {
        _history_message(this, QStringLiteral("warning"), ui_text("Không tạo được báo cáo"),
                         ui_text(QString::fromStdString(error.what())));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(*last_report_path);
    const bool opened = open_report_url ? open_report_url(url) : QDesktopServices::openUrl(url);
    if (!opened)
        _history_message(this, QStringLiteral("information"), ui_text("Báo cáo đã lưu"),
                         ui_text(QString::fromUtf8("Bạn có thể mở báo cáo tại:\n") + ui_data(*last_report_path)));
}

}  // namespace tessaro
