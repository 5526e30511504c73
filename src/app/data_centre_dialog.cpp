// The data centre window: the local tab, the server tab with its range row, the poll and the
// hand-over of a download to the host.

#include "app/data_centre_dialog.h"

#include "datasets/dataset_variant.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"
#include "widgets/dialog_buttons.h"
#include "widgets/empty_state_table_widget.h"
#include "widgets/interface_locale.h"
#include "widgets/readable_colour.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Twice a second the poll compares signatures; the table is refilled only when they differ.
constexpr int POLL_INTERVAL_MS = 500;
constexpr int DIALOG_WIDTH = 900;
constexpr int DIALOG_HEIGHT = 560;
constexpr int DATE_EDIT_WIDTH = 120;
// The background goes on all four cells of a row with newer server data, the foreground on its
// symbol and status cells only.
const char* const NEW_DATA_BACKGROUND = "#163a34";
const char* const NEW_DATA_FOREGROUND = "#5eead4";
const char* const SYNC_FILL = "#00796B";
// A wished colour rather than the final one: each use passes it through a readability helper
// together with the ground it stands on.
const char* const MUTED_TEXT = "#78909C";
// What an empty table says, and why the download button is off when nothing is listed.
const char* const LOCAL_EMPTY = "Chưa có file Parquet nào trong thư mục dữ liệu (file mẫu DataDemo không nằm ở đây).";
// Shown for an empty table once the catalogue status is neither "loading" nor "idle"; until then
// SERVER_LOADING stands there.
const char* const SERVER_EMPTY = "Chưa có mã dữ liệu nào: chưa có danh sách từ Server và máy chưa tải dữ liệu Server nào.";
const char* const SERVER_LOADING = "Đang tải danh sách từ Server…";
const char* const SYNC_NOTHING_LISTED = "Chưa có mã dữ liệu nào để tải. Bấm “↻ Làm mới từ Server” khi có mạng để lấy danh sách.";
const char* const SYNC_LOADING = "Đang lấy danh sách dữ liệu mới nhất từ Server. Vui lòng chờ trong giây lát.";

class DesktopFolderOpener final : public FolderOpener {
public:
    // A false answer from the desktop goes back to _open_folder, which reports it as no program
    // being able to open the folder.
    bool open_folder(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

// One overload serves the server's bounds, the other the local coverage. A missing end becomes
// "?", so a range known only from its start reads like "01/02/2024 → ?".
QString day_text(const OptDatasetTime& t) {
    return t ? QString::fromStdString(t->wall.strftime("%d/%m/%Y")) : QStringLiteral("?");
}
QString day_text(const std::optional<DateTime>& t) {
    return t ? QString::fromStdString(t->strftime("%d/%m/%Y")) : QStringLiteral("?");
}

// Both tables have exactly four columns, so `headers` needs four entries. They are passed
// untranslated and translated here. The first three columns fit their contents and the last takes
// the remaining width.
EmptyStateTableWidget* make_table(QWidget* parent, const QStringList& headers, const char* empty_text) {
    auto* table = new EmptyStateTableWidget(parent);
    table->setColumnCount(4);
    table->set_empty_text(QString::fromUtf8(empty_text));
    QStringList shown;
    for (const QString& header : headers) shown << ui_text(header);
    table->setHorizontalHeaderLabels(shown);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 3; ++c) table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    return table;
}

// An absent symbol and a value that is not a map both give an empty map, so the caller has one
// case to handle.
QVariantMap entry_of(const QVariantMap& catalog, const QString& symbol) {
    const QVariant value = catalog.value(symbol);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

}  // namespace

std::shared_ptr<FolderOpener> desktop_folder_opener() { return std::make_shared<DesktopFolderOpener>(); }

// The base class is initialised before the members, so dialog_parent() is asked before the host is
// moved into _host. Without a host the dialog has no parent and talks to the null host.
DataCentreDialog::DataCentreDialog(std::shared_ptr<DataCentreHost> host, std::shared_ptr<FolderOpener> opener)
    : QDialog(host ? host->dialog_parent() : nullptr),
      _host(host ? std::move(host) : std::make_shared<NullDataCentreHost>()),
      _opener(std::move(opener)) {
    setWindowTitle(ui_text("Trung tâm Dữ liệu"));
    setModal(true);
    resize(DIALOG_WIDTH, DIALOG_HEIGHT);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 14);
    root->setSpacing(10);
    auto* title = new QLabel(ui_text("Tessaro Data Center"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    root->addWidget(title);
    auto* subtitle = new QLabel(ui_text("Dùng song song dữ liệu trên máy và dữ liệu từ Server. Dữ liệu Server được "
                                        "tải về máy trước khi sử dụng."),
                                this);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(readable_on_window(*this, MUTED_TEXT)));
    root->addWidget(subtitle);
    tabs = new QTabWidget(this);
    root->addWidget(tabs, 1);
    // Both builders add their page to `tabs` and create the buttons and the server table that the
    // connections below use, so they run after the one and before the other.
    build_local_tab();
    build_server_tab();
    auto* close_row = new QHBoxLayout;
    close_row->addStretch(1);
    btn_close = new QPushButton(ui_text("Đóng"), this);
    mark_dialog_button(btn_close, DialogButtonRole::Other);
    close_row->addWidget(btn_close);
    root->addLayout(close_row);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);

    connect(btn_add_local, &QPushButton::clicked, this, [this] { add_local(); });
    connect(btn_open_local, &QPushButton::clicked, this, [this] { _open_folder(_host->data_folder()); });
    connect(btn_refresh_local, &QPushButton::clicked, this, [this] { refresh_local_table(); });
    connect(btn_refresh_server, &QPushButton::clicked, this, [this] { refresh_server_online(); });
    connect(btn_sync_server, &QPushButton::clicked, this, [this] { sync_selected_server(); });
    connect(btn_open_server, &QPushButton::clicked, this, [this] { _open_folder(_host->dataset_folder()); });
    connect(btn_full_range, &QPushButton::clicked, this, [this] { set_full_range(); });
    connect(server_table, &QTableWidget::itemSelectionChanged, this, [this] { on_server_selection_changed(); });
    // A double click does not pass through the download button, so it arrives even while that
    // button is off; sync_selected_server therefore makes its own checks.
    connect(server_table, &QTableWidget::itemDoubleClicked, this, [this] { sync_selected_server(); });

    // The poll lives and dies with the window; a closed window polls no more.
    poll_timer = new QTimer(this);
    poll_timer->setInterval(POLL_INTERVAL_MS);
    connect(poll_timer, &QTimer::timeout, this, [this] { poll_server_state(); });
    connect(this, &QDialog::finished, poll_timer, &QTimer::stop);
}

void DataCentreDialog::build_local_tab() {
    // Created without a parent; addTab hands the page to the tab widget, which then owns it and
    // everything in it.
    auto* local_tab = new QWidget;
    auto* local_layout = new QVBoxLayout(local_tab);
    local_table = make_table(local_tab,
                             {QStringLiteral("Tên dữ liệu"), QStringLiteral("Định dạng"), QStringLiteral("Kích thước"),
                              QStringLiteral("Đường dẫn")},
                             LOCAL_EMPTY);
    local_layout->addWidget(local_table, 1);
    auto* buttons = new QHBoxLayout;
    btn_add_local = new QPushButton(ui_text("+ Thêm file từ máy"), local_tab);
    btn_open_local = new QPushButton(ui_text("Mở thư mục dữ liệu"), local_tab);
    btn_refresh_local = new QPushButton(ui_text("Làm mới"), local_tab);
    for (QPushButton* b : {btn_add_local, btn_open_local, btn_refresh_local}) {
        mark_dialog_button(b, DialogButtonRole::Other);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    local_layout->addLayout(buttons);
    tabs->addTab(local_tab, ui_text("Dữ liệu trên máy"));
}

// Builds the page without filling it. range_box has no "symbol" property yet, which
// refresh_server_table reads as no range having been set so far.
void DataCentreDialog::build_server_tab() {
    auto* server_tab = new QWidget;
    auto* layout = new QVBoxLayout(server_tab);
    server_status = new QLabel(server_tab);
    server_status->setWordWrap(true);
    // Keeps the status text literal: characters that look like markup are shown as they are.
    server_status->setTextFormat(Qt::PlainText);
    layout->addWidget(server_status);
    server_table = make_table(server_tab,
                              {QStringLiteral("Mã"), QStringLiteral("Dữ liệu trên Server"),
                               QStringLiteral("Đã tải trên máy"), QStringLiteral("Trạng thái")},
                              SERVER_EMPTY);
    // The range row and the download work on one symbol, the one in the current row, so no more
    // than one row can be selected.
    server_table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(server_table, 1);
    range_box = new QFrame(server_tab);
    auto* range_layout = new QHBoxLayout(range_box);
    range_layout->setContentsMargins(0, 4, 0, 4);
    range_start = new QDateEdit(range_box);
    range_end = new QDateEdit(range_box);
    for (QDateEdit* edit : {range_start, range_end}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edit->setFixedWidth(DATE_EDIT_WIDTH);
        use_interface_locale(edit);
    }
    btn_full_range = new QPushButton(ui_text("Toàn bộ"), range_box);
    auto* note = new QLabel(ui_text("Server lưu theo tháng; chọn ngày nào trong tháng sẽ tải tháng đó."), range_box);
    note->setStyleSheet(QStringLiteral("color:%1;").arg(readable_on_window(*this, MUTED_TEXT)));
    range_layout->addWidget(new QLabel(ui_text("Tải từ:"), range_box));
    range_layout->addWidget(range_start);
    range_layout->addWidget(new QLabel(ui_text("Đến:"), range_box));
    range_layout->addWidget(range_end);
    range_layout->addWidget(btn_full_range);
    range_layout->addWidget(note);
    range_layout->addStretch(1);
    layout->addWidget(range_box);
    auto* buttons = new QHBoxLayout;
    btn_refresh_server = new QPushButton(ui_text("↻ Làm mới từ Server"), server_tab);
    btn_sync_server = new QPushButton(ui_text("Tải / Cập nhật khoảng đã chọn"), server_tab);
    // Off, it stands back towards the tab's ground with muted words: a teal button that takes no
    // click would read as one that does nothing.
    const QColor ground = server_tab->palette().color(QPalette::Window);
    // The fill for the disabled state is worked out against the tab's ground first, because the
    // muted text is then made readable on that fill and not on the ground.
    const QString off_fill = locked_fill_on({ground}, QColor(QString::fromLatin1(SYNC_FILL)));
    const QString off_text = readable_on(QColor(off_fill), QColor(QString::fromLatin1(MUTED_TEXT)), READABLE_TEXT).name();
    btn_sync_server->setStyleSheet(
        QStringLiteral("QPushButton { font-weight: 700; background:%1; color:white; padding:0px 12px; border-radius:6px; }"
                       "QPushButton:disabled { background:%2; color:%3; }")
            .arg(QString::fromLatin1(SYNC_FILL), off_fill, off_text));
    btn_open_server = new QPushButton(ui_text("Mở thư mục Tessaro Data"), server_tab);
    for (QPushButton* b : {btn_refresh_server, btn_sync_server, btn_open_server}) {
        mark_dialog_button(b, DialogButtonRole::Other);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    tabs->addTab(server_tab, ui_text("Tessaro Data · Server"));
}

// Both tables are filled from what the host already holds before the catalogue is asked for, so
// the window does not open blank while waiting. Dropping the last signature makes the first poll,
// 500 ms later, refill the server table even if nothing has changed.
void DataCentreDialog::open_sequence() {
    refresh_local_table();
    refresh_server_table();
    _host->refresh_catalogue();
    _last_signature.reset();
    poll_timer->start();
}

// ---- local tab ----

void DataCentreDialog::refresh_local_table() {
    const std::vector<LocalDataFile> files = local_data_files(_host->data_folder());
    // Rows beyond the new count are dropped with their items; setItem below replaces, and deletes,
    // the items of the rows that stay.
    local_table->setRowCount(int(files.size()));
    for (int r = 0; r < int(files.size()); ++r) {
        const LocalDataFile& f = files[size_t(r)];
        const QString cells[] = {f.name, f.format, format_data_size(f.size_bytes), f.path};
        for (int c = 0; c < 4; ++c) local_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

// The checks run in order and stop at the first failure, so one popup names one cause. A file in
// the folder's place is caught first. mkpath succeeds for a folder that already exists and creates
// a missing one, so a data folder not made yet can still be opened. A null opener counts as having
// no program for it.
void DataCentreDialog::_open_folder(const QString& path) {
    QString error;
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        error = QStringLiteral("Không phải thư mục: ") + path;
    else if (!QDir().mkpath(path))
        error = QStringLiteral("Không tạo được thư mục: ") + path;
    else if (!_opener || !_opener->open_folder(path))
        error = QStringLiteral("Không có chương trình mở thư mục: ") + path;
    if (!error.isEmpty()) _host->show_popup(ui_text(QStringLiteral("Không mở được thư mục: ") + error));
}

// A failed import is logged and ends here, so the exception does not travel on into Qt's signal
// delivery. The table is read again in either case and shows what is really in the folder.
void DataCentreDialog::add_local() {
    try {
        _host->add_local_file();
    } catch (...) {
        log_caught_failure("DataCentreDialog::add_local (importing a file)");
    }
    refresh_local_table();
}

// ---- server tab ----

void DataCentreDialog::_set_range_for_symbol(const QString& symbol, bool force_full) {
    // Only the remote catalogue is asked. A symbol that refresh_server_table added from the local
    // entries is not in it and comes back as an empty map.
    const QVariantMap entry = entry_of(_host->remote_catalogue(), symbol);
    const json::Document meta = variant_to_json(entry);
    const auto [start, end] = server_bounds(&meta);
    // Both ends are needed to limit the date fields. Without them the row is switched off, while
    // the dates and the remembered symbol stay as they were.
    if (!start || !end) {
        range_start->setEnabled(false);
        range_end->setEnabled(false);
        btn_full_range->setEnabled(false);
        return;
    }
    const QDate min_q = start->wall.date();
    const QDate max_q = end->wall.date();
    range_start->setEnabled(true);
    range_end->setEnabled(true);
    btn_full_range->setEnabled(true);
    // Setting the limits moves a date that falls outside them to the nearest limit and leaves the
    // others alone. With 15/02/2022 chosen and the upper limit growing from 31/03/2024 to
    // 30/04/2024, the choice stays.
    range_start->setDateRange(min_q, max_q);
    range_end->setDateRange(min_q, max_q);
    const QString current = range_box->property("symbol").toString();
    // The full range is filled in for a symbol new to the row or on request. A refill for the same
    // symbol leaves the user's dates, so the poll does not undo a choice.
    if (force_full || current != symbol) {
        range_start->setDate(min_q);
        range_end->setDate(max_q);
    }
    // Written after the comparison above, as the memory of whose dates the row holds.
    range_box->setProperty("symbol", symbol);
}

bool DataCentreDialog::_server_has_newer_data(const QString& symbol, const QVariantMap& meta) {
    const json::Document value = variant_to_json(meta);
    return server_has_newer_data(_host->descriptor_path(symbol), &value, _digests);
}

// Lists the remote catalogue together with the datasets known only on this machine, one row per
// symbol, then selects the former symbol again and brings the range row in line with it.
void DataCentreDialog::refresh_server_table() {
    const QString manifest_status = _host->manifest_status();
    const QString status = manifest_status.isEmpty() ? QStringLiteral("idle") : manifest_status;
    // Works on a copy, so the local entries added below do not reach the host's catalogue. The map
    // is sorted by key, which puts the rows in symbol order.
    QVariantMap catalog = _host->remote_catalogue();
    // A symbol in both lists keeps its remote entry. The mark set on the others later rules out a
    // comparison with the server and selects their status text.
    for (const auto& [symbol, entry] : _host->local_dataset_entries()) {
        if (catalog.contains(symbol)) continue;
        QVariantMap meta = entry;
        meta.insert(QStringLiteral("_offline_local_only"), true);
        catalog.insert(symbol, meta);
    }
    server_status->setText(ui_text(server_status_text(status)));
    const bool loading = status == QLatin1String("loading");
    // Local-only entries count as listed too, so the button can be on without any remote entry.
    show_sync_state(loading, !catalog.isEmpty());
    // Until a list has come, the empty table says it is on its way rather than that nothing is there.
    server_table->set_empty_text(QString::fromUtf8(loading || status == QLatin1String("idle") ? SERVER_LOADING : SERVER_EMPTY));

    // The selection is remembered by symbol because rows shift. With EURUSD and XAUUSD listed,
    // XAUUSD is row 1; once GBPUSD joins them it is row 2. It is read before the items are
    // replaced.
    std::optional<QString> remembered;
    const int current = server_table->currentRow();
    if (current >= 0)
        if (QTableWidgetItem* item = server_table->item(current, 0)) remembered = item->data(Qt::UserRole).toString();

    server_table->setRowCount(int(catalog.size()));
    // Row 0 is the choice when nothing was selected or the former symbol is no longer listed.
    int target_row = 0;
    int r = 0;
    for (auto it = catalog.cbegin(); it != catalog.cend(); ++it, ++r) {
        const QString& symbol = it.key();
        const QVariantMap meta = it.value().toMap();
        const QString descriptor = _host->descriptor_path(symbol);
        const json::Document meta_json = variant_to_json(meta);
        const auto [server_start, server_end] = server_bounds(&meta_json);
        const auto [local_start, local_end] = _host->local_coverage(symbol, meta);
        const QString server_text = day_text(server_start) + QStringLiteral(" → ") + day_text(server_end);
        // "Not downloaded" needs both ends to be missing; with one end known the range is shown
        // with "?" for the other.
        const QString local_text = !local_start && !local_end
                                       ? QStringLiteral("Chưa tải")
                                       : day_text(local_start) + QStringLiteral(" → ") + day_text(local_end);
        const bool used = _host->is_used(symbol);
        const bool exists = !descriptor.isEmpty() && QFileInfo::exists(descriptor);
        const bool local_only = meta.value(QStringLiteral("_offline_local_only")).toBool();
        // The comparison comes last, so it runs only for a symbol whose descriptor file exists
        // here and which the remote catalogue lists.
        const bool has_new_data = exists && !local_only && _server_has_newer_data(symbol, meta);
        QString row_status;
        // The first match wins: newer data outranks being in use, and an existing descriptor
        // outranks the local-only mark. A symbol in use without a descriptor file gets no in-use
        // text and falls through to the last two cases.
        if (has_new_data && used)
            row_status = ui_choice("● CÓ DỮ LIỆU MỚI · Đang dùng", "● NEW DATA AVAILABLE · In use");
        else if (has_new_data)
            row_status = ui_choice("● CÓ DỮ LIỆU MỚI", "● NEW DATA AVAILABLE");
        else if (exists && used)
            row_status = QStringLiteral("✓ Đã sử dụng");
        else if (exists)
            row_status = QStringLiteral("✓ Đã tải");
        else if (local_only)
            row_status = QStringLiteral("✓ Có trên máy");
        else
            row_status = QStringLiteral("Chưa tải");
        const QString cells[] = {symbol, server_text, local_text, row_status};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The first cell carries the bare symbol; selected_symbol and the remembered selection
            // read it from there, so it must be set on column 0.
            if (c == 0) item->setData(Qt::UserRole, symbol);
            if (has_new_data) {
                item->setBackground(QColor(QString::fromLatin1(NEW_DATA_BACKGROUND)));
                if (c == 0 || c == 3) {
                    item->setForeground(QColor(QString::fromLatin1(NEW_DATA_FOREGROUND)));
                    QFont font = item->font();
                    font.setBold(true);
                    item->setFont(font);
                }
                item->setToolTip(ui_choice(
                    "Server có dữ liệu mới hơn bản trên máy. Chọn dòng này rồi bấm Tải / Cập nhật khoảng đã chọn.",
                    "The server has newer data than the local copy. Select this row and click Download / Update "
                    "Selected Range."));
            }
            server_table->setItem(r, c, item);
        }
        if (remembered && *remembered == symbol) target_row = r;
    }
    if (server_table->rowCount() > 0) {
        // Selecting may already run on_server_selection_changed and set the range. When the row
        // was selected before, no such signal comes, so the range is also set directly below; a
        // second pass for the same symbol keeps the dates.
        server_table->selectRow(target_row);
        if (QTableWidgetItem* item = server_table->item(target_row, 0)) {
            // An invalid property means that no symbol has filled the range row yet, so its first
            // one gets the full range.
            const bool force_full = !range_box->property("symbol").isValid();
            _set_range_for_symbol(item->data(Qt::UserRole).toString(), force_full);
        }
    }
}

// The tooltip gives the reason the button is off, and loading goes before an empty list. When the
// button is on, the tooltip is emptied so that an earlier reason does not linger.
void DataCentreDialog::show_sync_state(bool loading, bool listed) {
    btn_sync_server->setEnabled(!loading && listed);
    const char* why = loading ? SYNC_LOADING : !listed ? SYNC_NOTHING_LISTED : nullptr;
    btn_sync_server->setToolTip(why ? ui_text(QString::fromUtf8(why)) : QString());
}

// Only the status line changes at once. The table is left alone here; the poll refills it when the
// catalogue's signature differs.
void DataCentreDialog::refresh_server_online() {
    server_status->setText(ui_text("Đang tải danh sách từ Server…"));
    _host->refresh_catalogue();
}

// None without a current row or without an item in its first cell. Callers also test for an empty
// symbol before using the answer.
std::optional<QString> DataCentreDialog::selected_symbol() const {
    const int row = server_table->currentRow();
    if (row < 0) return std::nullopt;
    QTableWidgetItem* item = server_table->item(row, 0);
    if (!item) return std::nullopt;
    return item->data(Qt::UserRole).toString();
}

void DataCentreDialog::sync_selected_server() {
    // Asked afresh from the host, since the button's state dates from the last refill and can lag
    // behind by a poll interval.
    if (_host->manifest_status() == QLatin1String("loading")) {
        _host->show_popup(ui_text("Đang lấy danh sách dữ liệu mới nhất từ Server. Vui lòng chờ trong giây lát."));
        return;
    }
    const std::optional<QString> symbol = selected_symbol();
    if (!symbol || symbol->isEmpty()) {
        _host->show_popup(ui_text("Hãy chọn một mã dữ liệu trước."));
        return;
    }
    // Equal dates pass, since a single day is a valid range.
    if (range_start->date() > range_end->date()) {
        _host->show_popup(ui_text("Khoảng thời gian không hợp lệ."));
        return;
    }
    const DateTime start = DateTime::from_qdate(range_start->date());
    // The end date counts in full: 86399 seconds are added, so 31/03/2024 becomes 31/03/2024
    // 23:59:59. The same day in both fields spans 00:00:00 to 23:59:59.
    const DateTime end = DateTime::from_qdate(range_end->date()).add_micros(int64_t(86399) * 1000000);
    // The dialog closes first, which also stops the poll through finished. Symbol and dates are
    // already held in locals, so the hand-over no longer reads the widgets.
    accept();
    _host->start_symbol_sync_later(*symbol, start, end);
}

// Passes false, so coming back to the symbol the range row already holds keeps its dates, while
// another symbol gets its full range.
void DataCentreDialog::on_server_selection_changed() {
    const std::optional<QString> symbol = selected_symbol();
    if (symbol && !symbol->isEmpty()) _set_range_for_symbol(*symbol, false);
}

// Passes true, which replaces the chosen dates even though the symbol is the same.
void DataCentreDialog::set_full_range() {
    const std::optional<QString> symbol = selected_symbol();
    if (symbol && !symbol->isEmpty()) _set_range_for_symbol(*symbol, true);
}

// Covers the status and, for each remote symbol, its updated_at and coverage_end. A change in any
// other field, in the local files or in which symbol is in use does not alter it and so causes no
// refill by the poll. The map's key order makes equal catalogues give equal lists.
CatalogueSignature DataCentreDialog::catalogue_signature() const {
    CatalogueSignature signature;
    signature.status = _host->manifest_status();
    const QVariantMap catalog = _host->remote_catalogue();
    for (auto it = catalog.cbegin(); it != catalog.cend(); ++it) {
        const QVariantMap entry = it.value().toMap();
        signature.symbols << it.key();
        signature.stamps.emplace_back(it.key(), entry.value(QStringLiteral("updated_at")).toString(),
                                      entry.value(QStringLiteral("coverage_end")).toString());
    }
    return signature;
}

void DataCentreDialog::poll_server_state() {
    CatalogueSignature signature = catalogue_signature();
    if (_last_signature && *_last_signature == signature) return;
    // Stored before the refill, so a refill that throws is not tried again on every tick.
    _last_signature = std::move(signature);
    // Counts refills begun by the poll, including those that fail; the direct call in
    // open_sequence is not counted.
    ++_refills;
    try {
        refresh_server_table();
    } catch (...) {
        // A refill that fails waits for the next change of the catalogue.
        log_caught_failure("DataCentreDialog::poll_server_state (refilling the server table)");
    }
}

}  // namespace tessaro
