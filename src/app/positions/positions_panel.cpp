#include "app/positions/positions_panel.h"

#include "app/positions/positions_action_delegate.h"
#include "app/positions/positions_column_fit.h"
#include "app/positions/positions_panel_services.h"
#include "chart/sl_tp_lines.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/empty_state_table_widget.h"
#include "widgets/readable_colour.h"
#include "widgets/table_rows.h"

#include <QAction>
#include <QBrush>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>

namespace tessaro {

namespace {

// The table's columns in their order: the key the saved visibility and the code name a column by,
// the header before the first refresh, the header a refresh writes, the column menu's English name
// (each passed through ui_text) and the least width a column keeps (0: its header and cells).
struct PositionsColumn {
    const char* key;
    const char* layout_label;
    const char* refresh_label;
    const char* menu_name;
    int min_width_px;
};
constexpr int NOTE_WIDTH_PX = 150;
constexpr int ACTION_WIDTH_PX = 120;
constexpr PositionsColumn COLUMNS[] = {
    {"type", "Type", "Type", "Type", 0},
    {"price", "Giá", "Giá", "Price", 0},
    {"time", "Time", "Time", "Time", 0},
    {"lot_size", "Lot Size", "Lot Size", "Lot Size", 0},
    {"sl", "Dừng lỗ", "Dừng lỗ", "SL", 0},
    {"tp", "Chốt lời", "Chốt lời", "TP", 0},
    {"spread", "Phí chênh lệch", "Spread", "Spread Cost", 0},
    {"profit", "Lợi Nhuận", "P/L", "Net Profit", 0},
    {"status", "Status", "Status", "Status", 0},
    {"oco_id", "OCO ID", "OCO ID", "OCO ID", 0},
    {"note", "Note", "Note", "Note", NOTE_WIDTH_PX},
    {"action", "Action", "Action", "Action", ACTION_WIDTH_PX},
};
constexpr int COLUMN_COUNT = int(std::size(COLUMNS));

constexpr int column_of(std::string_view key) {
    for (int i = 0; i < COLUMN_COUNT; ++i)
        if (key == COLUMNS[i].key) return i;
    return -1;
}
constexpr int COL_TYPE = column_of("type");
constexpr int COL_PRICE = column_of("price");
constexpr int COL_TIME = column_of("time");
constexpr int COL_LOTS = column_of("lot_size");
constexpr int COL_SL = column_of("sl");
constexpr int COL_TP = column_of("tp");
constexpr int COL_SPREAD = column_of("spread");
constexpr int COL_PROFIT = column_of("profit");
constexpr int COL_STATUS = column_of("status");
constexpr int COL_OCO = column_of("oco_id");
constexpr int COL_NOTE = column_of("note");
constexpr int COL_ACTION = column_of("action");
static_assert(COL_ACTION == COLUMN_COUNT - 1, "the Action column comes last");
// A position's P/L reads in cents, as the Total does.
constexpr int POSITION_PROFIT_DECIMALS = 2;

QStringList column_labels(const char* PositionsColumn::*label) {
    QStringList labels;
    for (const PositionsColumn& column : COLUMNS) labels << QString::fromUtf8(column.*label);
    return labels;
}

const QStringList& header_labels() {
    static const QStringList labels = column_labels(&PositionsColumn::refresh_label);
    return labels;
}

// Money's red and green where they read on the table's ground, else their nearest readable shades
// (#FF4444 and #44AA44 are 2 to 3:1 on the light themes' white).
struct MoneyColours {
    QColor red;
    QColor green;
};
const MoneyColours& money_colours(const QTableWidget& table) {
    static std::optional<QRgb> ground;
    static MoneyColours colours;
    const QColor base = table.palette().color(QPalette::Base);
    if (ground != base.rgb()) {
        ground = base.rgb();
        colours = {readable_on(base, QColor(0xFF, 0x44, 0x44), READABLE_TEXT),
                   readable_on(base, QColor(0x44, 0xAA, 0x44), READABLE_TEXT)};
    }
    return colours;
}

// What an Action cell's buttons act on: the trade id of a position, the record identity of a
// pending order (the row kind and the Trailing SL colour are the delegate's).
constexpr int ACTION_TRADE_ID_ROLE = Qt::UserRole + 42;
constexpr int ACTION_IDENTITY_ROLE = Qt::UserRole + 43;

QString trailing_colour(const PositionRecord& pos) {
    // Darker shades of the green #4CAF50 and the blue #3498db, on which the white label reads.
    return pos.trailing_sl_enabled.value_or(false) ? QStringLiteral("#2E7D32") : QStringLiteral("#2471A3");
}

QTableWidgetItem* centred_item(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The texts of amounts within one rebuild: stops, lots and spread costs repeat from row to row.
class AmountTexts {
public:
    explicit AmountTexts(std::function<QString(double)> make) : _make(std::move(make)) {}
    const QString& operator()(double value) {
        const quint64 key = std::bit_cast<quint64>(value);
        auto found = _texts.constFind(key);
        if (found == _texts.cend()) found = _texts.insert(key, _make(value));
        return *found;
    }

private:
    std::function<QString(double)> _make;
    QHash<quint64, QString> _texts;
};

void put_digits(char16_t* at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) at[i] = char16_t(u'0' + value % 10);
}

// The placeholder the table shows before its first refresh: the Total row with its profit at 0.
void put_placeholder_row(QTableWidget* table) {
    table->setColumnCount(COLUMN_COUNT);
    table->setHorizontalHeaderLabels(ui_text_list(column_labels(&PositionsColumn::layout_label)));
    table->setRowCount(1);
    table->setItem(0, 0, new QTableWidgetItem(ui_text("Tổng lãi/lỗ")));
    table->setItem(0, COL_PROFIT, new QTableWidgetItem(QStringLiteral("0.00")));
    table->setItem(0, COL_NOTE, new QTableWidgetItem(QString()));
    QFont total_font(QStringLiteral("Arial"), 8);
    total_font.setBold(true);
    // Dark text on the light grey, whatever the theme's own text colour: in a dark theme the
    // theme's light text would not show on it.
    for (int column : {0, COL_PROFIT, COL_NOTE}) {
        table->item(0, column)->setFont(total_font);
        table->item(0, column)->setBackground(QColor(200, 200, 200));
        table->item(0, column)->setForeground(QColor(30, 30, 30));
    }
}

}  // namespace

int table_price_decimals(const TradingSystem& ts) {
    return ts.config() ? detail::hover_price_decimals(ts.config()->tick_size) : 2;
}

PositionsPanel::PositionsPanel(TradingDesk& desk, PositionsPanelServices& services, QWidget* parent)
    : QObject(parent), _desk(desk), _engine(desk.engine()), _services(services) {
    _table = new EmptyStateTableWidget(parent, 1);
    put_placeholder_row(_table);
    read_only_stretched(_table, TABLE_ROW_PX);
    // Twelve columns sharing the width equally cut the open time and the longer headers: each
    // column is as wide as its header and cells at least, and the table scrolls where the
    // window is too narrow for them all.
    _positions_columns = new PositionsColumnFit(
        _table, COL_ACTION, std::max(COLUMNS[COL_ACTION].min_width_px, PositionsActionDelegate::widest_row_px()));
    for (int i = 0; i < COL_ACTION; ++i)
        if (COLUMNS[i].min_width_px > 0) _positions_columns->set_minimum(i, COLUMNS[i].min_width_px);
    init_positions_table_context_menu();
    // The rows hold their Action buttons with room around them.
    set_row_height(_table, std::max(COMPACT_TABLE_ROW_PX, PositionsActionDelegate::row_px()));
    _table->setMinimumHeight(0);
    _listen_to_desk();
}

QTableWidget* PositionsPanel::table() const { return _table; }
QMenu* PositionsPanel::columns_menu() const { return _columns_menu; }

void PositionsPanel::_listen_to_desk() {
    // An order returns before the table shows it.
    connect(&_desk, &TradingDesk::order_booked, this, [this](const BookedOrder&) {
        if (_services.skip_ui_update()) return;
        _last_unrealized.reset();
        QTimer::singleShot(0, this, [this] { update_positions_table(); });
    });
    connect(&_desk, &TradingDesk::trader_changed, this, [this](const PositionChange& change) {
        if (_services.skip_ui_update()) return;
        if (change.kind == PositionChange::Kind::Closed) forget_valuation();
        _refresh_guarded();
    });
    // A valuation kept from a failed refresh holds only for the positions and terms it was made on.
    connect(&_desk, &TradingDesk::positions_changed, this, [this](const PositionChange&) {
        if (_last_unrealized) forget_valuation();
    });
    connect(&_desk, &TradingDesk::terms_changed, this, [this] { forget_valuation(); });
    connect(&_desk, &TradingDesk::pending_orders_changed, this, [this] { update_positions_table(); });
    // A quote put back outside the replay's step (the replay moved by a jump or a re-cut, a
    // restore): each row is valued at it, as the account bar is, once the one who put it back has
    // finished.
    connect(&_desk, &TradingDesk::account_restored, this, [this] {
        if (_restored_scheduled) return;
        _restored_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            _restored_scheduled = false;
            if (!_services.skip_ui_update()) _refresh_guarded();
        });
    });
    connect(&_desk, &TradingDesk::step_checked, this, [this](bool new_candle) {
        if (_pace.due(new_candle)) _refresh_guarded();
    });
}

void PositionsPanel::_refresh_guarded() {
    // A table that cannot refresh keeps its rows and says why; the change stands.
    try {
        update_positions_table();
    } catch (...) {
        _pace.report(std::current_exception());
    }
}

void PositionsPanel::forget_valuation() {
    _last_unrealized.reset();
    _last_bid_ask = {};
}

QString PositionsPanel::safe_cell_value(const std::optional<double>& value, int decimals) {
    return value ? fixed_point_text(*value, decimals) : QString();
}

QString PositionsPanel::safe_cell_value(const std::optional<DateTime>& value) {
    if (!value) return {};
    // "%Y-%m-%d %H:%M:%S" written digit by digit: a rebuild writes one for every row.
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civil_from_days(value->days_since_epoch(), year, month, day);
    char16_t text[] = u"0000-00-00 00:00:00";
    put_digits(text, year, 4);
    put_digits(text + 5, int(month), 2);
    put_digits(text + 8, int(day), 2);
    put_digits(text + 11, value->hour(), 2);
    put_digits(text + 14, value->minute(), 2);
    put_digits(text + 17, value->second(), 2);
    return QString::fromUtf16(text, std::size(text) - 1);
}

QString PositionsPanel::safe_cell_value(const std::optional<QString>& value) { return value.value_or(QString()); }

QString PositionsPanel::format_money(double value_usd, int decimals) const {
    const CurrencyConverter* converter = _services.converter();
    if (!converter) return fixed_point_text(value_usd, 2);
    try {
        std::optional<int> override_;
        if (converter->decimals_for() > 0 && decimals > 2) override_ = decimals;
        return converter->format(value_usd, {}, false, false, override_);
    } catch (const std::exception&) {
        log_caught_failure("PositionsPanel::format_money");
        return converter->format(0.0);
    }
}

void PositionsPanel::_install_positions_actions() {
    if (_positions_actions || !_table) return;
    _positions_actions = new PositionsActionDelegate(_table);
    _table->setItemDelegateForColumn(COL_ACTION, _positions_actions);
    connect(_positions_actions, &PositionsActionDelegate::clicked, this,
            [this](int row, PositionsButton button) { _on_positions_button(row, button); });
}

void PositionsPanel::_on_positions_button(int row, PositionsButton button) {
    const QTableWidgetItem* cell = _table ? _table->item(row, COL_ACTION) : nullptr;
    if (!cell) return;
    // A button acts on what its row showed: the position by its trade id, found again where it is.
    const int index = row - 1;
    const QVariant id = cell->data(ACTION_TRADE_ID_ROLE);
    const std::optional<QString> trade_id = id.isValid() ? std::optional(id.toString()) : std::nullopt;
    switch (button) {
        case PositionsButton::Close: _services.close_position(index, trade_id); break;
        case PositionsButton::TrailingSl: {
            std::optional<int> now = index;
            if (trade_id) {
                now.reset();
                for (size_t i = 0; i < _engine.positions().size(); ++i)
                    if (_engine.positions()[i].trade_id == trade_id) now = int(i);
            }
            if (now) _services.show_trailing_sl_dialog(*now);
            break;
        }
        case PositionsButton::Cancel: _services.cancel_pending_order(cell->data(ACTION_IDENTITY_ROLE).toULongLong()); break;
        case PositionsButton::CloseAll: _services.close_all_positions(); break;
    }
}

// ---- the table ----

void PositionsPanel::update_positions_table() {
    const auto announce = qScopeGuard([this] { emit positions_table_updated(); });
    if (_services.skip_ui_update()) return;
    QTableWidget* table = _table;
    if (!table) return;
    _install_positions_actions();

    table->setUpdatesEnabled(false);
    const bool was_blocked = table->blockSignals(true);
    const auto restore = qScopeGuard([table, was_blocked] {
        table->blockSignals(was_blocked);
        table->setUpdatesEnabled(true);
    });
    try {
        const std::vector<PositionRecord>& positions = _engine.positions();
        const std::vector<PendingOrder>& pending = _services.pending_orders();

        // The profits are valued once per refresh while the replay has ticks and a time; the
        // valuation is kept only until the refresh that made it completes, so a refresh that
        // failed after valuing leaves it to the next one at the same quotes and positions, which
        // shows it rather than zeros where nothing can be valued.
        std::vector<UnrealizedRow> profits;
        const std::pair<std::optional<double>, std::optional<double>> quotes{_engine.latest_bid(), _engine.latest_ask()};
        const bool revalue =
            !_last_unrealized || quotes != _last_bid_ask || _last_unrealized->size() != positions.size();
        if (revalue && _services.can_value()) {
            profits = _desk.calculate_unrealized_profit();
            ++_counters.valuations;
            _last_unrealized = profits;
            _last_bid_ask = quotes;
        } else if (_last_unrealized) {
            profits = *_last_unrealized;
        }
        if (profits.empty()) profits.assign(positions.size(), UnrealizedRow{std::nullopt, std::nullopt, 0.0, 0.0, {}});

        double total_lots = 0.0;
        double total_spread_cost = 0.0;
        double total_net_profit = 0.0;
        for (const PositionRecord& pos : positions) {
            total_lots += pos.lot_size.value_or(0.0);
            total_spread_cost += pos.spread_cost.value_or(0.0);
        }
        for (size_t k = 0; k < positions.size() && k < profits.size(); ++k)
            total_net_profit += profits[k].net_profit.value_or(0.0);

        table->setColumnCount(COLUMN_COUNT);
        table->setHorizontalHeaderLabels(ui_text_list(header_labels()));

        // The rows must show the orders they act on: a changed identity rebuilds as a changed
        // count does, so no row keeps one order's values under another's buttons.
        std::vector<RowKey> keys;
        keys.reserve(positions.size() + pending.size());
        for (const PositionRecord& pos : positions) keys.push_back({false, pos.trade_id, 0});
        for (const PendingOrder& order : pending) keys.push_back({true, std::nullopt, order.identity});
        const int total_rows = int(keys.size()) + 1;
        if (table->rowCount() != total_rows || keys != _row_keys) {
            // Held only once the rows are whole: a rebuild that fails leaves rows without cells,
            // which the next refresh must build again rather than rewrite in place.
            _row_keys.clear();
            _rebuild_positions_rows(profits, total_lots, total_spread_cost, total_net_profit);
            _row_keys = std::move(keys);
        } else {
            _update_positions_in_place(profits, total_spread_cost, total_net_profit);
        }
        if (revalue) _last_unrealized.reset();
    } catch (...) {
        // A refresh that fails keeps the cells it wrote; the next one starts afresh.
        _pace.report(std::current_exception());
    }
}

// The cells of one rebuild. A data row's cell takes its new text in the item already there, whose
// alignment, flags and colour role are those of its column; a new cell is a copy of its column's
// prototype, so that its data need not grow one role at a time.
class detail::PositionsRowCells {
public:
    PositionsRowCells(QTableWidget& table, PositionsColumnFit* fit, long long& items_created)
        : _table(table), _fit(fit), _items_created(items_created) {
        const MoneyColours& money = money_colours(table);
        red = QBrush(money.red);
        green = QBrush(money.green);
        _in_red->setForeground(red);
        _in_green->setForeground(green);
    }

    QTableWidgetItem* put(int row, int column, QTableWidgetItem* item) {
        ++_items_created;
        _table.setItem(row, column, item);
        return item;
    }
    void text(int row, int column, const QString& text) { copy(row, column, *_plain, text); }
    void in_red(int row, int column, const QString& text) { copy(row, column, *_in_red, text); }
    void in_money_colour(int row, int column, double amount, const QString& text) {
        copy(row, column, amount < 0 ? *_in_red : *_in_green, text);
    }
    // The row's buttons are painted by the Action column's delegate from this item: the item of a
    // row of the same kind takes the new values, any other is made anew.
    void action(int row, PositionsActionRow kind, int role, const QVariant& value, const QString& trailing = {}) {
        QTableWidgetItem* item = _table.item(row, COL_ACTION);
        const bool same_kind = item &&
                               PositionsActionDelegate::row_of(_table.model()->index(row, COL_ACTION)) == kind &&
                               item->data(role).isValid() == value.isValid();
        if (!same_kind) item = put(row, COL_ACTION, centred_item(QString()));
        PositionsActionDelegate::set_row(*item, kind, trailing);
        if (value.isValid()) item->setData(role, value);
    }

    QBrush red;
    QBrush green;

private:
    void copy(int row, int column, const QTableWidgetItem& prototype, const QString& text) {
        if (_fit) _fit->add_text(column, text);
        if (QTableWidgetItem* item = _table.item(row, column)) {
            item->setText(text);
            if (&prototype != _plain.get()) item->setForeground(prototype.foreground());
            return;
        }
        QTableWidgetItem* item = prototype.clone();
        item->setText(text);
        put(row, column, item);
    }

    QTableWidget& _table;
    PositionsColumnFit* _fit;
    long long& _items_created;
    const std::unique_ptr<QTableWidgetItem> _plain{centred_item(QString())};
    const std::unique_ptr<QTableWidgetItem> _in_red{_plain->clone()};
    const std::unique_ptr<QTableWidgetItem> _in_green{_plain->clone()};
};

// The texts one rebuild writes again and again, each made once.
struct detail::RowTexts {
    AmountTexts price;
    AmountTexts lot;
    AmountTexts money;
    QString stop(const std::optional<double>& v) { return v ? price(*v) : QString(); }
};

void PositionsPanel::_rebuild_positions_rows(const std::vector<UnrealizedRow>& profits, double total_lots,
                                             double total_spread_cost, double total_net_profit) {
    QTableWidget* table = _table;
    QAbstractItemModel* model = table->model();
    const int total_rows = int(_engine.positions().size() + _services.pending_orders().size()) + 1;
    ++_counters.rebuilds;
    table->setRowCount(total_rows);
    // Each item is made whole before it goes into the table, and the model tells its views of the
    // new cells once at the end instead of once per cell.
    {
        const QSignalBlocker quiet(model);
        for (int j = 0; j < COLUMN_COUNT; ++j) delete table->takeItem(0, j);
        if (_positions_columns) _positions_columns->forget_cells();
        detail::PositionsRowCells cells(*table, _positions_columns, _counters.items_created);
        const int decimals = table_price_decimals(_engine);
        detail::RowTexts texts{AmountTexts([decimals](double v) { return safe_cell_value(std::optional<double>(v), decimals); }),
                       AmountTexts([this](double v) { return _services.format_lot_size(v); }),
                       AmountTexts([this](double v) { return format_money(v); })};
        _fill_position_rows(cells, texts, profits);
        _fill_pending_rows(cells, texts);
        if (!_engine.positions().empty()) _style_total_row(cells, total_lots, total_spread_cost, total_net_profit);
    }
    model->dataChanged(model->index(0, 0), model->index(total_rows - 1, COLUMN_COUNT - 1));
    if (_positions_columns) _positions_columns->fit();
}

void PositionsPanel::_fill_position_rows(detail::PositionsRowCells& cells, detail::RowTexts& texts,
                                         const std::vector<UnrealizedRow>& profits) {
    const QString open_status = QStringLiteral("Open");
    const std::vector<PositionRecord>& positions = _engine.positions();
    for (size_t i = 0; i < positions.size(); ++i) {
        const PositionRecord& pos = positions[i];
        const int row = int(i) + 1;
        const double net_profit = i < profits.size() ? profits[i].net_profit.value_or(0.0) : 0.0;
        cells.text(row, COL_TYPE, pending::type_name(pos.type.value_or(QString())));
        cells.text(row, COL_PRICE, texts.price(pos.open_price.value_or(0.0)));
        cells.text(row, COL_TIME, safe_cell_value(TimeUtils::normalize_time(pos.open_time)));
        cells.text(row, COL_LOTS, texts.lot(pos.lot_size.value_or(0.0)));
        cells.text(row, COL_SL, texts.stop(pos.stop_loss));
        cells.text(row, COL_TP, texts.stop(pos.take_profit));
        cells.in_red(row, COL_SPREAD, texts.money(-pos.spread_cost.value_or(0.0)));
        cells.in_money_colour(row, COL_PROFIT, net_profit, format_money(net_profit, POSITION_PROFIT_DECIMALS));
        cells.text(row, COL_STATUS, open_status);
        cells.text(row, COL_OCO, QString());  // positions carry no group id
        cells.text(row, COL_NOTE, ui_system_note(pos.note.value_or(QString())));
        cells.action(row, PositionsActionRow::Position, ACTION_TRADE_ID_ROLE,
                     pos.trade_id ? QVariant(*pos.trade_id) : QVariant(), trailing_colour(pos));
    }
}

void PositionsPanel::_fill_pending_rows(detail::PositionsRowCells& cells, detail::RowTexts& texts) {
    const QString pending_status = QStringLiteral("Pending");
    const std::vector<PendingOrder>& pending = _services.pending_orders();
    const size_t first = _engine.positions().size() + 1;
    for (size_t q = 0; q < pending.size(); ++q) {
        const PendingOrder& order = pending[q];
        const int row = int(first + q);
        const std::optional<double> price = order.price ? order.price.value() : order.stop_price.value();
        cells.text(row, COL_TYPE, pending::type_name(order.type.value_or(QString())));
        cells.text(row, COL_PRICE, texts.price(price.value_or(0.0)));
        cells.text(row, COL_TIME, safe_cell_value(TimeUtils::normalize_time(order.time.value())));
        cells.text(row, COL_LOTS, texts.lot(order.lot_size.value_or(0.0)));
        cells.text(row, COL_SL, texts.stop(order.stop_loss.value()));
        cells.text(row, COL_TP, texts.stop(order.take_profit.value()));
        cells.in_red(row, COL_SPREAD, texts.money(0.0));  // pending orders carry no spread
        cells.in_money_colour(row, COL_PROFIT, 0.0, safe_cell_value(std::optional<double>(0.0)));
        cells.text(row, COL_STATUS, pending_status);
        cells.text(row, COL_OCO, order.oco_id.value_or(QString()));
        cells.text(row, COL_NOTE, ui_system_note(order.note.value_or(QString())));
        cells.action(row, PositionsActionRow::Pending, ACTION_IDENTITY_ROLE, qulonglong(order.identity));
    }
}

void PositionsPanel::_style_total_row(detail::PositionsRowCells& cells, double total_lots, double total_spread_cost,
                                      double total_net_profit) {
    QStringList total_display(COLUMN_COUNT);
    total_display[COL_TYPE] = QStringLiteral("Total");
    total_display[COL_LOTS] = _services.format_lot_size(total_lots);
    total_display[COL_SPREAD] = format_money(-total_spread_cost);
    total_display[COL_PROFIT] = format_money(total_net_profit, 2);
    for (int j = 0; j < COLUMN_COUNT; ++j) {
        QTableWidgetItem* item = centred_item(total_display[j]);
        item->setBackground(Qt::transparent);
        if (j == COL_TYPE || j == COL_LOTS || j == COL_SPREAD || j == COL_PROFIT) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        if (j == COL_SPREAD) item->setForeground(cells.red);
        if (j == COL_PROFIT) item->setForeground(total_net_profit < 0 ? cells.red : cells.green);
        if (j == COL_ACTION) PositionsActionDelegate::set_row(*item, PositionsActionRow::Total);
        cells.put(0, j, item);
    }
}

void PositionsPanel::_update_positions_in_place(const std::vector<UnrealizedRow>& profits, double total_spread_cost,
                                                double total_net_profit) {
    QTableWidget* table = _table;
    const MoneyColours& money = money_colours(*table);
    const std::vector<PositionRecord>& positions = _engine.positions();
    const int decimals = table_price_decimals(_engine);
    // A cell is written only when its untranslated text differs from what it shows.
    bool wrote = false;
    const auto write = [&](int row, int column, const QString& text) {
        QTableWidgetItem* item = table->item(row, column);
        if (!item || item->text() == text) return false;
        const QString shown = ui_text(text);
        item->setText(shown);
        if (row > 0 && _positions_columns) _positions_columns->add_text(column, shown);
        ++_counters.texts_written;
        wrote = true;
        return true;
    };

    for (size_t k = 0; k < positions.size() && k < profits.size(); ++k) {
        const PositionRecord& pos = positions[k];
        const int row = int(k) + 1;
        const double net_profit = profits[k].net_profit.value_or(0.0);
        write(row, COL_SPREAD, format_money(-pos.spread_cost.value_or(0.0)));
        if (write(row, COL_PROFIT, format_money(net_profit, POSITION_PROFIT_DECIMALS)))
            table->item(row, COL_PROFIT)->setForeground(net_profit < 0 ? money.red : money.green);
        write(row, COL_SL, safe_cell_value(pos.stop_loss, decimals));
        write(row, COL_TP, safe_cell_value(pos.take_profit, decimals));
        write(row, COL_NOTE, safe_cell_value(pos.note));
    }
    // A pending record changes after it is listed only when its pair's keys are added, once both
    // legs stand in the list: the rows are the same, their group id is new.
    const std::vector<PendingOrder>& pending = _services.pending_orders();
    for (size_t q = 0; q < pending.size(); ++q)
        write(int(positions.size() + 1 + q), COL_OCO, pending[q].oco_id.value_or(QString()));
    for (size_t k = 0; k < positions.size(); ++k) {
        if (QTableWidgetItem* action = table->item(int(k) + 1, COL_ACTION))
            PositionsActionDelegate::set_trailing_colour(*action, trailing_colour(positions[k]));
    }
    if (!positions.empty()) {
        write(0, COL_SPREAD, format_money(-total_spread_cost));
        if (write(0, COL_PROFIT, format_money(total_net_profit, 2)))
            table->item(0, COL_PROFIT)->setForeground(total_net_profit < 0 ? money.red : money.green);
    } else {
        for (int j = 0; j < COLUMN_COUNT; ++j) {
            if (QTableWidgetItem* item = table->takeItem(0, j)) {
                delete item;
                wrote = true;
            }
        }
    }
    if (wrote && _positions_columns) _positions_columns->fit();
}


// ---- the column menu ----

void PositionsPanel::init_positions_table_context_menu() {
    if (!_table) return;
    QHeaderView* header = _table->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { show_columns_context_menu(pos); });
    _table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { _services.show_sl_tp_context_menu(pos); });

    _column_names.clear();
    for (const PositionsColumn& column : COLUMNS) _column_names << QString::fromUtf8(column.menu_name);
    delete _columns_menu;
    _columns_menu = new QMenu(_table);
    _column_checkboxes.clear();
    for (int i = 0; i < int(_column_names.size()); ++i) {
        if (i == COL_ACTION) continue;
        add_column_box(_columns_menu, _table, i, ui_text(_column_names[i]), _column_checkboxes);
    }
    _columns_menu->addSeparator();
    QAction* save = _columns_menu->addAction(ui_text("Lưu cấu hình cột"));
    connect(save, &QAction::triggered, this, [this] { apply_column_visibility(); });
}

void PositionsPanel::show_columns_context_menu(const QPoint& pos) {
    if (!_table || !_columns_menu) return;
    popup_column_menu(_columns_menu, _table, _column_checkboxes, pos);
}

void PositionsPanel::apply_column_visibility() {
    if (!_table) return;
    store_column_boxes(_table, _column_checkboxes, _services.settings(), "positions_columns_visible");
    _services.save_settings();
    const QString title = ui_text("Đã lưu");
    const QString text = ui_text("Cấu hình hiển thị cột đã được lưu!");
    if (columns_saved_box)
        columns_saved_box(title, text);
    else
        QMessageBox::information(_table->window(), title, text);
}

}  // namespace tessaro
