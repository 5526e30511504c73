/*
 * Builds the dialog that lists the plug-ins of the last scan and lets the user rescan, switch one
 * file off or on, open the folder, and read or copy the author guide. refresh_table() draws the
 * table from the registry's diagnostics, and the first cell of a plug-in's row carries the key
 * that toggle_selected() reads back. A toggle saves the set of disabled keys first and then
 * rescans through the host, whose callback redraws the table. The guide is read through
 * _read_indicator_guide(), which reports a failure to the user itself. The folder opener and the
 * modal runner are process-wide hooks, so replacing one affects every instance of the dialog.
 */
#include "indicators/plugins/ui/plugin_manager_dialog.h"

#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/plugin_registry.h"
#include "platform/base/core_log.h"
#include "support/folders.h"
#include "support/ui_text.h"
#include "widgets/dialog_buttons.h"
#include "widgets/empty_state_table_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace tessaro::indicators {

namespace {

// Returned by reference, so that set_folder_opener() can assign over the default. The static is
// built on first use, which spares callers any concern about initialisation order.
FolderOpener& folder_opener() {
    static FolderOpener instance = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    return instance;
}

// Starts as an empty function, and run() takes that as "no hook set".
ManagerDialogRunner& dialog_runner() {
    static ManagerDialogRunner instance;
    return instance;
}

// All modal windows of this dialog go through here. `dialog` lives on the caller's stack, so a
// runner must be finished with it by the time it returns.
void run(const QString& kind, QDialog* dialog) {
    if (const ManagerDialogRunner& runner = dialog_runner())
        runner(kind, dialog);
    else
        dialog->exec();
}

// The guide file as "utf-8-sig" text: the mark dropped, every line break one line feed.
struct GuideRead {
    // Exactly one of the two matters: with a text the fault is empty, and without one `fault` says
    // why.
    std::optional<QString> text;
    QString fault;
};

GuideRead read_guide(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, file.errorString()};
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an I/O error, so the error state has to be asked
    // for separately or a cut-off guide would pass as whole.
    if (file.error() != QFileDevice::NoError) return {std::nullopt, file.errorString()};
    // Stateless makes an incomplete sequence at the very end an error too; a stateful decoder
    // would hold those bytes back for a next call that does not come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object and the conversion happens on assignment to a QString. With
    // `auto` here, the hasError() test below would run before anything had been decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return {std::nullopt, QStringLiteral("'utf-8' codec can't decode the file")};
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // The pair must go first: replacing the single '\r' first would turn "\r\n" into two line
    // feeds and double the line spacing.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A file of nothing but white space counts as a failure, so callers that get a text can rely
    // on it having content.
    if (text.trimmed().isEmpty()) return {std::nullopt, ui_choice("File hướng dẫn trống.", "The guide file is empty.")};
    return {text, {}};
}

// Builds the prompt that precedes the guide on the clipboard. The pieces are joined with blank
// lines and the last one is the heading for the document, so the guide's text has to follow
// directly.
QString request_text() {
    const char* vi[] = {
        "Hãy viết một chỉ báo Python cho Tessaro theo đúng tài liệu API dưới đây. Trả về mã .py hoàn chỉnh, dùng "
        "Polars DataFrame và trả series đúng data.height; không dùng dữ liệu tương lai. Nếu yêu cầu còn thiếu, hãy hỏi lại.",
        "MÔ TẢ CHỈ BÁO TÔI MUỐN: [Điền tên, công thức, tham số, cách hiển thị và tín hiệu mong muốn]",
        "TÀI LIỆU API:"};
    const char* en[] = {
        "Write a Python indicator for Tessaro following the API document below. Return complete .py code, use a "
        "Polars DataFrame and return series of data.height length; do not use future data. Ask if requirements are "
        "incomplete.",
        "MY INDICATOR REQUIREMENTS: [Enter the name, formula, parameters, display and signals]", "API DOCUMENT:"};
    QString out;
    // The two arrays run in parallel: a piece added to one language needs its partner at the same
    // index, and the loop bound raised.
    for (int i = 0; i < 3; ++i) out += ui_choice(vi[i], en[i]) + QStringLiteral("\n\n");
    return out;
}

}  // namespace

// The opener must be callable, because open_folder() calls it without testing it. An empty runner,
// by contrast, brings back plain exec().
void set_folder_opener(FolderOpener opener) { folder_opener() = std::move(opener); }
void set_manager_dialog_runner(ManagerDialogRunner runner) { dialog_runner() = std::move(runner); }

// Lays out the window from top to bottom, wires the buttons and draws the table from the last
// scan; opening the dialog starts no scan. `host` may be null, and is not owned.
ExternalIndicatorManagerDialog::ExternalIndicatorManagerDialog(PluginManagerHost* host, QWidget* parent)
    : QDialog(parent), app(host) {
    setWindowTitle(ui_text(QString::fromUtf8("Quản lý chỉ báo tự thêm")));
    resize(930, 450);
    auto* layout = new QVBoxLayout(this);
    auto* info = new QLabel(ui_choice("Plugin API V2 · App nhận mọi file .py hợp lệ.",
                                      "Plugin API V2 · All valid .py plugins are discovered."),
                            this);
    info->setWordWrap(true);
    layout->addWidget(info);
    auto* guide = new QLabel(ui_choice("Muốn tự tạo chỉ báo? Mở hướng dẫn hoặc Copy cho AI, rồi gửi kèm mô tả chỉ báo "
                                       "bạn muốn thiết kế.",
                                       "Want to create an indicator? Open the guide or Copy for AI, then add a "
                                       "description of your indicator."),
                             this);
    guide->setWordWrap(true);
    layout->addWidget(guide);
    // Without the interpreter the plug-in system is off: say why, above the (empty) table.
    if (const QString off = plugin_system_status(); !off.isEmpty()) {
        auto* reason = new QLabel(ui_text(off), this);
        reason->setWordWrap(true);
        reason->setStyleSheet(QStringLiteral("color: #D32F2F;"));
        layout->addWidget(reason);
    }
    auto* guide_row = new QHBoxLayout;
    guide_btn = new QPushButton(ui_choice("Mở hướng dẫn", "Open guide"), this);
    copy_guide_btn = new QPushButton(ui_choice("Copy cho AI", "Copy for AI"), this);
    for (QPushButton* b : {guide_btn, copy_guide_btn}) {
        mark_dialog_button(b, DialogButtonRole::Other);
        guide_row->addWidget(b);
    }
    guide_row->addStretch();
    layout->addLayout(guide_row);

    // No plug-in found: the table says so and where a plug-in goes, rather than standing blank.
    auto* rows = new EmptyStateTableWidget(this);
    // The columns must exist before the header labels are set, since labels beyond the column
    // count are dropped. The count of seven must match the labels here and the cells in
    // refresh_table().
    rows->setColumnCount(7);
    rows->set_empty_text(QString::fromUtf8(
        "Chưa có chỉ báo tự thêm nào. Lưu file .py vào thư mục indicators rồi bấm “↻ Quét / Reload”."));
    // The member has the plain table type; set_empty_text() is reached through the local pointer
    // while the derived type is still known.
    table = rows;
    table->setHorizontalHeaderLabels({ui_text(QString::fromUtf8("Trạng thái")), QStringLiteral("ID"),
                                      ui_text(QString::fromUtf8("Tên")), QStringLiteral("Version"), QStringLiteral("API"),
                                      ui_text(QString::fromUtf8("Nguồn")), ui_choice("Ghi chú", "Note")});
    // Whole single rows are selected, which lets toggle_selected() work from the current row
    // whichever cell was clicked.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);

    auto* buttons = new QHBoxLayout;
    reload_btn = new QPushButton(ui_text(QString::fromUtf8("↻ Quét / Reload")), this);
    toggle_btn = new QPushButton(ui_choice("Cho phép / Vô hiệu hóa file", "Enable / Disable file"), this);
    folder_btn = new QPushButton(ui_text(QString::fromUtf8("Mở thư mục indicators")), this);
    auto* close_btn = new QPushButton(ui_text(QString::fromUtf8("Đóng")), this);
    for (QPushButton* b : {reload_btn, toggle_btn, folder_btn, close_btn}) mark_dialog_button(b, DialogButtonRole::Other);
    buttons->addWidget(reload_btn);
    buttons->addWidget(toggle_btn);
    buttons->addWidget(folder_btn);
    buttons->addStretch();
    buttons->addWidget(close_btn);
    layout->addLayout(buttons);

    connect(guide_btn, &QPushButton::clicked, this, [this] { open_indicator_guide(); });
    // Called without an argument, so this button reads the guide from disk on each click, while
    // the viewer's copy button passes the text it shows.
    connect(copy_guide_btn, &QPushButton::clicked, this, [this] { copy_indicator_guide(); });
    connect(reload_btn, &QPushButton::clicked, this, [this] { reload_plugins(); });
    connect(toggle_btn, &QPushButton::clicked, this, [this] { toggle_selected(); });
    connect(folder_btn, &QPushButton::clicked, this, [this] { open_folder(); });
    connect(close_btn, &QPushButton::clicked, this, &QDialog::accept);
    // Last, because it needs the table and its columns in place.
    refresh_table();
}

// Flips the selected plug-in in the stored set of disabled keys. The set is read anew from storage
// instead of being derived from the table, so keys that have no row keep their state.
void ExternalIndicatorManagerDialog::toggle_selected() {
    const int row = table->currentRow();
    if (row < 0) return;
    const QTableWidgetItem* item = table->item(row, 0);
    const QString key = item ? item->data(Qt::UserRole).toString() : QString();
    // The waiting row of _show_scanning() has no key in its first cell, so a click during a scan
    // ends here and changes nothing.
    if (key.isEmpty()) return;
    QSet<QString> disabled = load_external_disabled_plugins();
    if (disabled.contains(key))
        disabled.remove(key);
    else
        disabled.insert(key);
    if (save_external_disabled_plugins(disabled.values())) {
        // The new state reaches the row through a rescan, not by editing the cell: the registry's
        // records are the one source of what the table shows.
        reload_plugins();
        return;
    }
    // Not stored (the save said why): the table is drawn again from what the last scan loaded,
    // so the row shows the state on disk rather than the switch that did not happen.
    refresh_table();
}

// Starts a rescan and returns, perhaps before the list is there. The order matters: the waiting
// row must be shown before the host is called, because the host may run the callback at once and
// its redraw would otherwise be overwritten.
void ExternalIndicatorManagerDialog::reload_plugins() {
    // With no host there is nobody to rescan, so the existing records are drawn and the button is
    // left enabled.
    if (!app) {
        refresh_table();
        return;
    }
    _show_scanning();
    // The list arrives later (or at once): whenever it does, the table is drawn from it and the
    // button comes back, unless the dialog has been closed meanwhile.
    QPointer<ExternalIndicatorManagerDialog> self(this);
    const auto arrived = [self] {
        if (!self) return;
        self->reload_btn->setEnabled(true);
        self->refresh_table();
    };
    try {
        app->reload_external_indicators(false, arrived);
    } catch (const std::exception&) {
        log_caught_failure("the plug-in manager's reload");
        // A reload that throws may not have called back, and without this call the button would
        // stay off and the waiting row would remain. Running the callback twice does no more than
        // draw the table again.
        arrived();
    }
}

// Replaces the table's content with one waiting row, and keeps a second scan from being started
// with the button. The callback in reload_plugins() undoes both.
void ExternalIndicatorManagerDialog::_show_scanning() {
    reload_btn->setEnabled(false);
    table->clearContents();
    table->setRowCount(1);
    // The message spreads over all columns. The span outlives the row's content, which is why
    // refresh_table() has to clear it.
    table->setSpan(0, 0, 1, table->columnCount());
    table->setItem(0, 0, new QTableWidgetItem(ui_text(QString::fromUtf8("Đang quét..."))));
}

// Opens the plug-in folder, or shows its path when the system cannot open it, so the user can
// still go there by hand. If the folder cannot be provided, the failure goes to the log and no box
// appears.
void ExternalIndicatorManagerDialog::open_folder() {
    QString folder;
    try {
        folder = get_indicators_dir();
    } catch (const std::exception&) {
        log_caught_failure("making the indicators folder to open it");
        return;
    }
    const QString path = QDir::toNativeSeparators(QDir(folder).absolutePath());
    if (!folder_opener()(path)) _show_box(QStringLiteral("information"), ui_text(QString::fromUtf8("Thông báo")), ui_data(path));
}

// Redraws the table in full from the registry's latest records, without scanning. Everything is
// rebuilt, so it can be called repeatedly and from any state, the waiting row included.
void ExternalIndicatorManagerDialog::refresh_table() {
    const auto records = external_indicator_diagnostics();
    // These pointers lead into the list behind `records`, so that local must stay in scope until
    // the loop below has ended.
    std::vector<const PluginDiagnostic*> rows;
    for (const PluginDiagnostic& r : *records) {
        // Duplicates set aside by the scan get no row.
        if (r.error.startsWith(QString::fromUtf8("Đã có bản ưu tiên")) || r.error.startsWith(QString::fromUtf8("Đã có indicator cùng ID")))
            continue;
        rows.push_back(&r);
    }
    // Without a host the map is empty, and each loaded plug-in shows as available.
    const std::map<QString, int> usage = app ? app->get_custom_indicator_usage_counts() : std::map<QString, int>{};
    table->clearSpans();  // the waiting row's
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const PluginDiagnostic& record = *rows[size_t(r)];
        // A record without a status is shown as an error, as is one whose status is neither
        // "loaded" nor "disabled".
        const QString raw_status = record.status.isEmpty() ? QStringLiteral("error") : record.status;
        // Upper case matches the keys of the usage map. A record with no id gets an empty code, so
        // its row still appears and its entry and note tell the user which file it is.
        const QString code = record.id ? record.id->toUpper().trimmed() : QString();
        QString note = record.error;
        QString status;
        if (raw_status == QLatin1String("loaded")) {
            note.clear();
            const auto it = usage.find(code);
            // An id missing from the map is drawn on no chart. A count of 2 gives "● In use · 2
            // chart", and a count of 0 gives "○ Available".
            const int count = it == usage.end() ? 0 : it->second;
            status = count > 0 ? ui_choice(QString::fromUtf8("● Đang dùng · %1 chart").arg(count),
                                           QStringLiteral("● In use · %1 chart").arg(count))
                               : ui_choice("○ Sẵn sàng", "○ Available");
        } else if (raw_status == QLatin1String("disabled")) {
            status = ui_choice("○ Vô hiệu hóa", "○ Disabled");
        } else {
            status = ui_choice("⚠ Lỗi", "⚠ Error");
        }
        const QString cells[] = {status,
                                 code,
                                 record.name.value_or(QString()),
                                 record.version.value_or(QString()),
                                 record.api_version ? QString::number(*record.api_version) : QString(),
                                 record.entry,
                                 ui_text(note)};
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The entry is the key of the disabled set, kept as data so that toggling does not
            // depend on the displayed, translated text.
            if (c == 0) item->setData(Qt::UserRole, record.entry);
            table->setItem(r, c, item);
        }
    }
    table->resizeRowsToContents();
}

// A caller that gets no text should simply stop, because the box has already been shown by then.
std::optional<QString> ExternalIndicatorManagerDialog::_read_indicator_guide() {
    const QString path = QDir::toNativeSeparators(QDir(get_app_dir()).filePath(QString::fromLatin1(PLUGIN_GUIDE_FILE)));
    const GuideRead read = read_guide(path);
    if (read.text) return read.text;
    const QString intro = ui_choice(QString::fromUtf8("Không đọc được hướng dẫn. Hãy đặt file %1 cạnh file chương trình.")
                                        .arg(QString::fromLatin1(PLUGIN_GUIDE_FILE)),
                                    QStringLiteral("Cannot read the guide. Place %1 beside the program's file.")
                                        .arg(QString::fromLatin1(PLUGIN_GUIDE_FILE)));
    _show_box(QStringLiteral("warning"), ui_choice("Hướng dẫn chỉ báo", "Indicator guide"),
              intro + QStringLiteral("\n\n") + path + QStringLiteral("\n") + read.fault);
    return std::nullopt;
}

// Shows the guide in a modal viewer. The viewer is a local object that owns its widgets, so they
// all go when run() returns.
void ExternalIndicatorManagerDialog::open_indicator_guide() {
    const std::optional<QString> text = _read_indicator_guide();
    if (!text) return;
    QDialog viewer(this);
    viewer.setWindowTitle(ui_choice("Hướng dẫn viết chỉ báo Python", "Python indicator guide"));
    viewer.resize(850, 650);
    auto* layout = new QVBoxLayout(&viewer);
    auto* note = new QLabel(ui_choice("Copy tài liệu này cho AI cùng mô tả của bạn. Lưu mã AI tạo thành file .py trong "
                                      "thư mục chỉ báo, rồi bấm Quét / Reload.",
                                      "Copy this document for AI with your requirements. Save the generated code as a "
                                      ".py file in the indicators folder, then click Scan / Reload."),
                            &viewer);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* browser = new QTextBrowser(&viewer);
    browser->setMarkdown(*text);
    layout->addWidget(browser, 1);
    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton(ui_choice("Copy cho AI", "Copy for AI"), &viewer);
    auto* close = new QPushButton(ui_choice("Đóng", "Close"), &viewer);
    mark_dialog_button(copy, DialogButtonRole::Other);
    mark_dialog_button(close, DialogButtonRole::Other);
    row->addWidget(copy);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    // Held by value in the click handler: the copy then matches what the viewer displays, even if
    // the file changes while it is open.
    const QString shown = *text;
    connect(copy, &QPushButton::clicked, &viewer, [this, shown] { copy_indicator_guide(shown); });
    connect(close, &QPushButton::clicked, &viewer, &QDialog::accept);
    run(QStringLiteral("viewer"), &viewer);
}

// Puts the request and the guide on the clipboard and confirms it. If the guide cannot be read,
// the clipboard keeps its content.
void ExternalIndicatorManagerDialog::copy_indicator_guide(const std::optional<QString>& text) {
    const std::optional<QString> guide = text ? text : _read_indicator_guide();
    if (!guide) return;
    QApplication::clipboard()->setText(request_text() + *guide);
    _show_box(QStringLiteral("information"), ui_choice("Đã sao chép", "Copied"),
              ui_choice("Đã copy toàn bộ hướng dẫn và lời nhắc cho AI. Dán vào AI, thay phần mô tả chỉ báo bằng yêu cầu "
                        "của bạn rồi gửi.",
                        "The full guide and AI prompt have been copied. Paste into AI, replace the indicator "
                        "requirements with your own, then send."));
}

void ExternalIndicatorManagerDialog::_show_box(const QString& kind, const QString& title, const QString& text) {
    // Any kind other than "warning" gets the information icon; the same string tells a replaced
    // runner which box it is answering.
    QMessageBox box(kind == QLatin1String("warning") ? QMessageBox::Warning : QMessageBox::Information, title, text,
                    QMessageBox::Ok, this);
    // The text may hold paths and system messages, which Qt would otherwise inspect for markup and
    // might render as rich text.
    box.setTextFormat(Qt::PlainText);
    run(kind, &box);
}

}  // namespace tessaro::indicators
