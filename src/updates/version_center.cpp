/*
 * Fills a table with releases, shows the notes of the selected one and passes the chosen release
 * to the install callback. The table items carry the data: column 0 holds the whole release and
 * column 3 the full cleaned notes, both under Qt::UserRole, and the slots read them back from the
 * current row. Row heights depend on how the notes wrap, so they are fitted again, through the
 * event loop, whenever a column changes width. Status texts and the install decision compare
 * against the same key of the running version.
 */
#include "updates/version_center.h"

#include "support/ui_text.h"
#include "updates/update_prompts.h"
#include "widgets/dialog_buttons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

// Widths of the first three columns; the notes column takes what is left.
constexpr int COLUMN_WIDTHS_PX[] = {110, 150, 115};

// The number of UTF-16 units that hold the first `count` code points.
int units_for_code_points(const QString& text, int count) {
    int units = 0;
    // A surrogate pair advances by two units and counts as one point, so a cut never splits it.
    // With one emoji between "a" and "b", a count of 2 gives 1 + 2 = 3 units. A high surrogate at
    // the very end counts as one unit.
    for (int points = 0; units < text.size() && points < count; ++points)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return units;
}

}  // namespace

QString clean_release_notes(const QString& notes) {
    // Needs white space after the marks: "## Fixes" becomes "Fixes", while "#12 fixed" stays as it
    // is. The multiline option lets ^ match at every line.
    static const QRegularExpression heading(QStringLiteral("^[ \\t]*#{1,6}[ \\t]+"), QRegularExpression::MultilineOption);
    static const QRegularExpression blank_runs(QStringLiteral("\\n{3,}"));
    QString text = notes;
    // Line endings come first, because the blank-run pattern below knows only "\n". CR LF goes
    // before the lone CR, or each pair would turn into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text = text.trimmed();
    text.remove(heading);
    text.replace(blank_runs, QStringLiteral("\n\n"));
    // Trimmed again because removing a mark can bare new white space: "## ", two line breaks and
    // "Text" would otherwise start with an empty line.
    return text.trimmed();
}

QString release_notes_preview(const QString& cleaned) {
    const int units = units_for_code_points(cleaned, NOTES_PREVIEW_CODE_POINTS);
    QString preview = cleaned.left(units);
    while (!preview.isEmpty() && preview.back().isSpace()) preview.chop(1);
    // Compares the cut with the full length, not the chopped preview, so the ellipsis appears only
    // when text was really left out.
    if (units < cleaned.size()) preview += QChar(0x2026);
    return preview;
}

int fitted_note_row_height(int content_height) {
    // Padding is added before the limits apply: a height of 40 gives 48 and is raised to 76, 100
    // gives 108, and 200 gives 208 and is lowered to 146.
    return std::max(NOTE_ROW_MIN_PX, std::min(content_height + NOTE_ROW_PADDING_PX, NOTE_ROW_MAX_PX));
}

QString release_status_text(const std::optional<AppVersionKey>& key, const std::optional<AppVersionKey>& current) {
    // Two empty optionals also compare equal. If only one key is present, both tests fail and the
    // status is the older one.
    if (key == current) return ui_choice("Đang dùng", "Current");
    if (key && current && *key > *current) return ui_choice("Mới hơn", "Newer");
    return ui_choice("Bản cũ", "Older");
}

QString release_date_text(const QString& published_at) {
    const int t = published_at.indexOf(QLatin1Char('T'));
    // Text without a "T" is returned whole.
    return t < 0 ? published_at : published_at.left(t);
}

// The prompts are kept by reference and must outlive the dialog.
VersionCenterDialog::VersionCenterDialog(const std::vector<AppRelease>& releases, UpdatePrompts& prompts, Install install,
                                         QWidget* parent)
    : QDialog(parent), _prompts(prompts), _install(std::move(install)), current_key(_app_version_key(TESSARO_APP_VERSION)) {
    setWindowTitle(ui_choice("Phiên bản & cập nhật Tessaro", "Tessaro versions & updates"));
    resize(980, 610);
    setMinimumSize(790, 465);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(9);
    auto* title = new QLabel(ui_choice("Phiên bản đang dùng: ", "Current version: ") + QString::fromLatin1(TESSARO_APP_VERSION), this);
    title->setStyleSheet(QStringLiteral("font-size:15pt;font-weight:800;"));
    layout->addWidget(title);
    auto* note = new QLabel(ui_choice("Bạn có thể cài bản mới hoặc cài lại một phiên bản cũ nếu cần quay lui.",
                                      "Install the newest release or reinstall an older version if you need to roll back."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(note);

    table = new QTableWidget(this);
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({ui_choice("Phiên bản", "Version"), ui_choice("Ngày phát hành", "Published"),
                                      ui_choice("Trạng thái", "Status"), ui_choice("Ghi chú", "Notes")});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    table->setTextElideMode(Qt::ElideNone);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setMinimumSectionSize(85);
    table->setRowCount(static_cast<int>(releases.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const AppRelease& release = releases[static_cast<size_t>(row)];
        const QString cleaned = clean_release_notes(release.notes);
        auto* version = new QTableWidgetItem(release.version);
        // The item keeps its own copy of the release, so the caller's list is not needed once the
        // constructor is done.
        version->setData(Qt::UserRole, QVariant::fromValue(release));
        auto* notes = new QTableWidgetItem(release_notes_preview(cleaned));
        // The cell text may be cut, so the details box reads the full notes from here.
        notes->setData(Qt::UserRole, cleaned);
        notes->setToolTip(cleaned);
        notes->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        table->setItem(row, 0, version);
        table->setItem(row, 1, new QTableWidgetItem(release_date_text(release.published_at)));
        table->setItem(row, 2, new QTableWidgetItem(release_status_text(release.key, current_key)));
        table->setItem(row, 3, notes);
    }
    QHeaderView* header = table->horizontalHeader();
    for (int column = 0; column < 3; ++column) header->setSectionResizeMode(column, QHeaderView::Fixed);
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    for (int column = 0; column < 3; ++column) table->setColumnWidth(column, COLUMN_WIDTHS_PX[column]);
    // A new width changes the wrapping and so the heights. The zero timer postpones the fit until
    // control is back in the event loop, and using the dialog as context drops the call if it is
    // destroyed first.
    connect(header, &QHeaderView::sectionResized, this, [this] { QTimer::singleShot(0, this, &VersionCenterDialog::_fit_note_rows); });
    layout->addWidget(table, 1);

    auto* detail_label = new QLabel(ui_choice("Nội dung cập nhật", "Release details"), this);
    detail_label->setStyleSheet(QStringLiteral("font-weight:700;"));
    layout->addWidget(detail_label);
    detail_box = new QTextEdit(this);
    detail_box->setReadOnly(true);
    detail_box->setAcceptRichText(false);
    detail_box->setLineWrapMode(QTextEdit::WidgetWidth);
    detail_box->setMinimumHeight(98);
    detail_box->setMaximumHeight(165);
    layout->addWidget(detail_box);

    connect(table, &QTableWidget::itemSelectionChanged, this, &VersionCenterDialog::_show_selected_notes);
    if (table->rowCount() > 0) table->selectRow(0);
    // Called directly as well, since an empty table selects nothing and the box would stay blank
    // instead of saying that there are no notes.
    _show_selected_notes();
    QTimer::singleShot(0, this, &VersionCenterDialog::_fit_note_rows);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    install_btn = new QPushButton(ui_choice("Cài phiên bản đã chọn", "Install selected version"), this);
    close_btn = new QPushButton(ui_choice("Đóng", "Close"), this);
    mark_dialog_button(install_btn, DialogButtonRole::Confirm);
    mark_dialog_button(close_btn, DialogButtonRole::Other);
    buttons->addWidget(install_btn);
    buttons->addWidget(close_btn);
    layout->addLayout(buttons);
    connect(install_btn, &QPushButton::clicked, this, &VersionCenterDialog::_install_selected);
    connect(close_btn, &QPushButton::clicked, this, &QDialog::reject);
    connect(table, &QTableWidget::cellDoubleClicked, this, [this] { _install_selected(); });
}

void VersionCenterDialog::_fit_note_rows() {
    // Must run before the loop: it restores the natural heights. Without it each call would add
    // the padding to an already fitted height, 108 becoming 116.
    table->resizeRowsToContents();
    for (int row = 0; row < table->rowCount(); ++row) table->setRowHeight(row, fitted_note_row_height(table->rowHeight(row)));
}

void VersionCenterDialog::_show_selected_notes() {
    const int row = table->currentRow();
    // No current row gives -1, which ends in the text for missing notes.
    const QTableWidgetItem* item = row >= 0 ? table->item(row, 3) : nullptr;
    const QString notes = item ? item->data(Qt::UserRole).toString() : QString();
    detail_box->setPlainText(notes.isEmpty() ? ui_choice("Không có ghi chú.", "No release notes.") : notes);
    detail_box->verticalScrollBar()->setValue(0);
}

void VersionCenterDialog::_install_selected() {
    const int row = table->currentRow();
    if (row < 0) return;
    const QTableWidgetItem* item = table->item(row, 0);
    if (!item) return;
    const QVariant data = item->data(Qt::UserRole);
    // With any other type, value() would return a default-made release, and the code below would
    // go on with that.
    if (data.metaType() != QMetaType::fromType<AppRelease>()) return;
    const AppRelease release = data.value<AppRelease>();
    // The dialog stays open here, so another row can be chosen.
    if (release.key == current_key) {
        _prompts.information(this, ui_choice("Thông báo", "Information"),
                             ui_choice("Đây chính là phiên bản đang sử dụng.", "This is the currently installed version."));
        return;
    }
    // A record without a key counts as older too, as its status says.
    const bool older = !release.key || (current_key && *release.key < *current_key);
    // The question is asked only for an older release, and a refusal also leaves the dialog open.
    if (older && !_prompts.install_older(this, release.version)) return;
    // Closes the dialog before the callback runs, so the install does not start underneath it. The
    // local copy of the release stays valid throughout the call.
    accept();
    // Calling an empty std::function would throw, so a dialog without a callback just closes.
    if (_install) _install(release);
}

}  // namespace tessaro
