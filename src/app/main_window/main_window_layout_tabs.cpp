// The bottom of the trading panel: the tab widget with the positions table, the two history
// tables and the statistics page (note filters, summary cards, table and diagnosis button).

#include "app/main_window/main_window_layout_p.h"
#include "app/positions/positions_action_delegate.h"
#include "app/positions/positions_column_fit.h"
#include "app/statistics/stats_room.h"
#include "support/ui_text.h"
#include "widgets/checkable_combo_box.h"
#include "widgets/empty_state_table_widget.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

namespace {

inline constexpr int POSITIONS_COLUMNS = 12;
inline constexpr int POSITIONS_PROFIT_COLUMN = 7;
inline constexpr int POSITIONS_NOTE_COLUMN = 10;
inline constexpr int POSITIONS_ACTION_COLUMN = 11;
inline constexpr int POSITIONS_NOTE_WIDTH_PX = 150;
inline constexpr int POSITIONS_ACTION_WIDTH_PX = 120;
inline constexpr int TABLE_ROW_PX = 20;
inline constexpr int COMPACT_TABLE_ROW_PX = 18;

// Qt raises a default row height to the header's minimum, which follows the font; the rows keep
// their fixed height whatever the font.
void set_row_height(QTableWidget* table, int row_px) {
    table->verticalHeader()->setMinimumSectionSize(std::min(row_px, table->verticalHeader()->minimumSectionSize()));
    table->verticalHeader()->setDefaultSectionSize(row_px);
}

void read_only_stretched(QTableWidget* table, int row_px) {
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    set_row_height(table, row_px);
}

// The statistics table is as tall as its rows, header and frame, so that every row is drawn whole
// and the page around it scrolls instead of the table squeezing its rows into the room left below
// the chart; each row of the grid is as tall as its longest text needs at the columns' width (the
// rows spanning the table keep the heights their blocks gave them). It follows every change of
// its rows and of their sizes, once the change is over; the timer goes with the table, so nothing
// is fitted while the table is taken down.
void fit_height_to_rows(QTableWidget* table) {
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto fit = [table] {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->columnSpan(row, 0) == 1) table->resizeRowToContents(row);
        const QHeaderView* header = table->horizontalHeader();
        const int header_px = header->isHidden() ? 0 : std::max(header->height(), header->sizeHint().height());
        table->setFixedHeight(2 * table->frameWidth() + header_px + table->verticalHeader()->length());
    };
    auto* timer = new QTimer(table);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, table, fit);
    const auto later = [guard = QPointer<QTimer>(timer)] {
        if (guard) guard->start();
    };
    QObject::connect(table->model(), &QAbstractItemModel::rowsInserted, timer, later);
    QObject::connect(table->model(), &QAbstractItemModel::rowsRemoved, timer, later);
    QObject::connect(table->verticalHeader(), &QHeaderView::sectionResized, timer, later);
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, timer, later);
    QObject::connect(table->horizontalHeader(), &QHeaderView::geometriesChanged, timer, later);
    fit();
}

CheckableComboBox* note_filter(QWidget* parent, QHBoxLayout* row, const char* caption, const std::array<const char*, 4>& entries) {
    auto* label = new QLabel(ui_text(caption), parent);
    label->setFixedWidth(90);
    auto* combo = new CheckableComboBox(parent);
    combo->setMinimumWidth(180);
    combo->view()->setSelectionMode(QAbstractItemView::NoSelection);
    for (const char* entry : entries) combo->addItem(QString::fromLatin1(entry));
    row->addWidget(label);
    row->addWidget(combo);
    return combo;
}

}  // namespace

void VavororeZiz::build_tabs(QVBoxLayout* trading_layout) {
    // 1-3. The tab widget; the reaction overlay follows the centre zone while the strip scrolls.
    tab_widget = new QTabWidget(trading_panel);
    tab_widget->setFont(font_);
    trading_layout->addWidget(tab_widget);
    connect(trade_control_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { _position_reaction_status_overlay(); });
    QTimer::singleShot(0, this, [this] { _position_reaction_status_overlay(); });

    // 4-6. Open positions with their total row.
    positions_table = new EmptyStateTableWidget(tab_widget, 1);
    positions_table->setColumnCount(POSITIONS_COLUMNS);
    positions_table->setHorizontalHeaderLabels(ui_text_list(QStringList{"Type", "Giá", "Time", "Lot Size", "Dừng lỗ", "Chốt lời", "Phí chênh lệch", "Lợi Nhuận", "Status", "OCO ID",
         "Note", "Action"}));
    positions_table->setRowCount(1);
    positions_table->setItem(0, 0, new QTableWidgetItem(ui_text("Tổng lãi/lỗ")));
    positions_table->setItem(0, POSITIONS_PROFIT_COLUMN, new QTableWidgetItem(QStringLiteral("0.00")));
    positions_table->setItem(0, POSITIONS_NOTE_COLUMN, new QTableWidgetItem(QString()));
    QFont total_font(QStringLiteral("Arial"), 8);
    total_font.setBold(true);
    for (int column : {0, POSITIONS_PROFIT_COLUMN, POSITIONS_NOTE_COLUMN}) positions_table->item(0, column)->setFont(total_font);
    // Dark text on the light grey, whatever the theme's own text colour: in a dark theme the
    // theme's light text would not show on it.
    for (int column : {0, POSITIONS_PROFIT_COLUMN, POSITIONS_NOTE_COLUMN}) {
        positions_table->item(0, column)->setBackground(QColor(200, 200, 200));
        positions_table->item(0, column)->setForeground(QColor(30, 30, 30));
    }
    read_only_stretched(positions_table, TABLE_ROW_PX);
    // Twelve columns sharing the width equally cut the open time and the longer headers: each
    // column is as wide as its header and cells at least, and the table scrolls where the
    // window is too narrow for them all.
    _positions_columns = new PositionsColumnFit(positions_table, POSITIONS_ACTION_COLUMN,
                                                std::max(POSITIONS_ACTION_WIDTH_PX, PositionsActionDelegate::widest_row_px()));
    _positions_columns->set_minimum(POSITIONS_NOTE_COLUMN, POSITIONS_NOTE_WIDTH_PX);
    init_positions_table_context_menu();
    tab_widget->addTab(positions_table, ui_text("Vị thế mở"));

    // 7-11. The two history tables; update_history_table gives them their columns.
    history_table = new EmptyStateTableWidget(tab_widget);
    read_only_stretched(history_table, TABLE_ROW_PX);
    fund_history_table = new EmptyStateTableWidget(tab_widget);
    read_only_stretched(fund_history_table, TABLE_ROW_PX);
    init_history_table_context_menu();
    load_history_column_config();
    update_history_table();
    tab_widget->addTab(history_table, ui_text("Lịch sử giao dịch"));
    tab_widget->addTab(fund_history_table, ui_text("Lịch sử thi Quỹ"));
    setup_history_table_context_menu();

    // 12-13. Statistics, then the tab wiring once every tab exists.
    tab_widget->addTab(build_stats_page(), ui_text("Thống kê"));
    connect(tab_widget, &QTabWidget::currentChanged, this, [this](int index) { handle_tab_change(index); });

    // 14. Final sizes.
    tab_widget->setMinimumHeight(30);
    // The positions' rows hold their Action buttons with room around them.
    set_row_height(positions_table, std::max(COMPACT_TABLE_ROW_PX, PositionsActionDelegate::row_px()));
    set_row_height(history_table, COMPACT_TABLE_ROW_PX);
    for (QTableWidget* table : {positions_table, history_table, stats_table}) table->setMinimumHeight(0);
    fit_height_to_rows(stats_table);
    // Opening the statistics shows its cards and first metric rows, also on a laptop's screen.
    new StatisticsRoom(main_splitter, trading_panel, tab_widget, stats_widget,
                       stats_widget->findChild<QScrollArea*>(QStringLiteral("statsPageScroll")), stats_table);
}

QWidget* VavororeZiz::build_stats_page() {
    // The page scrolls as a whole: the room below the chart holds only a few rows, and a table
    // squeezed into it cut its rows and the cards above it.
    stats_widget = new QWidget(tab_widget);
    auto* outer = new QVBoxLayout(stats_widget);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(stats_widget);
    scroll->setObjectName(QStringLiteral("statsPageScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(5, 5, 5, 5);
    page->setSpacing(6);

    filter_widget = new QWidget(content);
    auto* filter_row = new QHBoxLayout(filter_widget);
    filter_row->setSpacing(8);
    filter_row->setContentsMargins(0, 0, 0, 5);
    open_note_combo = note_filter(filter_widget, filter_row, "Open Note:", {"All", "blank", "In Progress", "Pending"});
    close_note_combo = note_filter(filter_widget, filter_row, "Close Note:", {"All", "blank", "Completed", "Cancelled"});
    // After each combo's own item handler, so its own tick logic runs before the cross-filter.
    connect(qobject_cast<QStandardItemModel*>(open_note_combo->model()), &QStandardItemModel::itemChanged, this,
            [this] { sync_close_note_filter(); });
    connect(qobject_cast<QStandardItemModel*>(close_note_combo->model()), &QStandardItemModel::itemChanged, this,
            [this] { sync_open_note_filter(); });
    update_filter_btn = new QPushButton(ui_text("Cập nhật thống kê"), filter_widget);
    update_filter_btn->setFixedWidth(160);
    connect(update_filter_btn, &QPushButton::clicked, this, [this] { on_update_stats_with_filter(); });
    filter_row->addWidget(update_filter_btn);
    filter_row->addStretch();
    page->addWidget(filter_widget);

    stats_cards_row = new QHBoxLayout();
    stats_cards_row->setSpacing(7);
    stats_cards.clear();
    struct CardSpec {
        const char* key;
        const char* symbol;
        const char* caption;
    };
    static constexpr std::array<CardSpec, 6> CARDS{{{"capital", "▣", "VỐN GỐC"},
                                                     {"equity", "◈", "SỐ DƯ"},
                                                     {"profit", "↗", "LÃI / LỖ"},
                                                     {"drawdown", "↘", "MAX DD"},
                                                     {"winrate", "◎", "TỶ LỆ THẮNG"},
                                                     {"pf", "◆", "PROFIT FACTOR"}}};
    QFont value_font(QStringLiteral("Segoe UI"), 13);
    value_font.setBold(true);
    for (const CardSpec& spec : CARDS) {
        auto* frame = new QFrame(content);
        frame->setObjectName(QStringLiteral("statsSummaryCard"));
        auto* card_layout = new QVBoxLayout(frame);
        card_layout->setContentsMargins(11, 7, 11, 7);
        card_layout->setSpacing(2);
        auto* caption = new QLabel(ui_text(QString::fromUtf8(spec.symbol) + QStringLiteral("  ") + QString::fromUtf8(spec.caption)), frame);
        caption->setObjectName(QStringLiteral("statsCardCaption"));
        auto* value = new QLabel(ui_text("—"), frame);
        value->setObjectName(QStringLiteral("statsCardValue"));
        value->setFont(value_font);
        auto* hint = new QLabel(ui_text("Chưa có dữ liệu"), frame);
        hint->setObjectName(QStringLiteral("statsCardHint"));
        card_layout->addWidget(caption);
        card_layout->addWidget(value);
        card_layout->addWidget(hint);
        stats_cards.emplace_back(QString::fromLatin1(spec.key), StatsCard{frame, value, hint});
        stats_cards_row->addWidget(frame, 1);
    }
    page->addLayout(stats_cards_row);

    stats_table = new QTableWidget(content);
    stats_table->setFont(font_);
    stats_table->setColumnCount(2);
    stats_table->setHorizontalHeaderLabels(ui_text_list(QStringList{"Chỉ số", "Giá trị"}));
    read_only_stretched(stats_table, TABLE_ROW_PX);
    page->addWidget(stats_table);

    auto* diagnosis_btn = new QPushButton(ui_text("Xem chẩn đoán từ dữ liệu giao dịch"), content);
    diagnosis_btn->setFont(font_);
    diagnosis_btn->setFixedHeight(28);
    connect(diagnosis_btn, &QPushButton::clicked, this, [this] { show_trade_diagnosis(); });
    page->addWidget(diagnosis_btn);
    page->addStretch();
    scroll->setWidget(content);
    return stats_widget;
}

}  // namespace tessaro
