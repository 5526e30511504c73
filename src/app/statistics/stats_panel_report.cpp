// The report button of the statistics page: the master report for the ticked notes, written into
// the report folder, opened in the browser and its path told in a line of the page.

#include "app/statistics/stats_panel.h"

#include "app/statistics/stats_panel_services.h"
#include "persistence/file_write.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "reports/master_report.h"
#include "reports/report_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "widgets/checkable_combo_box.h"
#include "widgets/message_box.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QUrl>

namespace tessaro {

namespace {

inline constexpr const char* REPORT_FOLDER = "BaoCao";

QStringList checked_notes(const CheckableComboBox& combo) {
    QStringList notes;
    for (const QVariant& item : combo.get_selected_items()) notes.push_back(item.toString());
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

QString StatsPanel::analyze_metrics() {
    MasterReportInput input;
    input.trade_history = &_engine.trade_history();
    input.funding_history = &_engine.funding_history();  // report content
    input.selected_open = checked_notes(*_open_note_combo);
    input.selected_close = checked_notes(*_close_note_combo);
    input.metrics = [this](const NoteFilters& filters) { return _engine.get_performance_metrics(filters); };
    input.converter = &_services.converter();
    input.chart_library = report_chart_library;
    input.now = program_clock().now();
    input.extra_fragments = report_extra_fragments;
    return tessaro::analyze_metrics(input);
}

void StatsPanel::show_trade_diagnosis() {
    if (_current_metrics.form == PerformanceMetrics::Form::Empty) {
        _message(QStringLiteral("information"), ui_text("Chưa có dữ liệu"),
                 ui_text("Hãy đóng ít nhất một lệnh trong nhóm đang lọc để xem chẩn đoán."));
        return;
    }
    QString path;
    try {
        QString text = analyze_metrics();
        const QString folder = report_folder(_services.program_folder(), _services.working_folder());
        path = QDir(folder).absoluteFilePath(report_file_name(_services.current_file(), program_clock().now()));
#ifdef Q_OS_WIN
        text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
#endif
        // Each report has a new name: the temporaries of interrupted ones go with this write.
        AtomicWriteOptions options;
        options.sibling_targets = is_report_file_name;
        replace_file_atomically(path, text.toUtf8(), options);
        _last_report_path = QFileInfo(path).absoluteFilePath();
    } catch (const std::exception& error) {
        log_caught_failure("StatsPanel::show_trade_diagnosis");
        _message(QStringLiteral("warning"), ui_text("Không tạo được báo cáo"), ui_text(QString::fromStdString(error.what())));
        return;
    }
    // The path is told whatever the opener answers: it answers that it opened the report when it
    // has only handed it on, on a desktop where no browser then comes up. A line of the page, not
    // a box: nothing waits for the trader.
    _report_line->setText(ui_text(QString::fromUtf8("Báo cáo đã lưu tại: ") + ui_data(*_last_report_path)));
    _report_line->show();
    // The page takes the line's room now (the layouts' pending requests run, as a window's
    // adjustSize runs them), so that the line is scrolled into view where it stands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    _page_scroll->ensureWidgetVisible(_report_line, 0, 0);
    const QUrl url = QUrl::fromLocalFile(*_last_report_path);
    if (!(open_report_url ? open_report_url(url) : QDesktopServices::openUrl(url)))
        write_core_line(QStringLiteral("the report was not opened in a browser: ") + *_last_report_path);
}

void StatsPanel::_message(const QString& kind, const QString& title, const QString& text) {
    // Owned by the main window, as every box of the page.
    QWidget* parent = window();
    if (message_box) {
        message_box(parent, kind, title, text);
        return;
    }
    // The texts quote the report's file name.
    show_plain_message_box(parent, kind == QLatin1String("warning") ? QMessageBox::Warning : QMessageBox::Information,
                           title, text);
}

}  // namespace tessaro
