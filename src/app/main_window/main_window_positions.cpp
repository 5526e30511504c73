// The positions panel: the table of open positions and pending orders with its Total row, the
// row buttons (close one, close all, cancel a pending order) and the Auto switch.

#include "app/main_window.h"
#include "app/history/history_panel.h"
#include "app/main_window/main_window_p.h"
#include "app/positions/close_confirm_dialog.h"
#include "app/positions/positions_action_delegate.h"
#include "app/positions/positions_column_fit.h"
#include "chart/chart_widget.h"
#include "chart/sl_tp_lines.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "trading/currency_converter.h"
#include "trading/journal_tags.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"

#include <QDialog>
#include <QHash>
#include <QPalette>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <bit>
#include <exception>
#include <functional>
#include <optional>

namespace tessaro {

namespace {

constexpr int COLUMN_COUNT = 12;
constexpr int COL_TYPE = 0;
constexpr int COL_LOTS = 3;
constexpr int COL_SL = 4;
constexpr int COL_TP = 5;
constexpr int COL_SPREAD = 6;
constexpr int COL_PROFIT = 7;
constexpr int COL_NOTE = 10;
constexpr int COL_ACTION = 11;
constexpr int POSITION_PROFIT_DECIMALS = 4;
constexpr int AUTO_TRADING_MIN_LEVEL = 6;
constexpr double CLOSE_ALL_SOUND_VOLUME = 0.9;
constexpr double CLOSE_ONE_SOUND_VOLUME = 0.7;
constexpr int CLOSE_DIALOG_SPEED = 2;

const QStringList& header_labels() {
    static const QStringList labels{QStringLiteral("Type"),   QString::fromUtf8("Giá"),
                                    QStringLiteral("Time"),   QStringLiteral("Lot Size"),
                                    QString::fromUtf8("Dừng lỗ"), QString::fromUtf8("Chốt lời"),
                                    QStringLiteral("Spread"), QStringLiteral("P/L"),
                                    QStringLiteral("Status"), QStringLiteral("OCO ID"),
                                    QStringLiteral("Note"),   QStringLiteral("Action")};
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
    return pos.trailing_sl_enabled.value_or(false) ? QStringLiteral("#4CAF50") : QStringLiteral("#3498db");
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

// The T+2 refusal comes after the engine's own "Cảnh báo T+2" box.
bool engine_told(const QString& message) {
    static const QString tplus2 = QString::fromUtf8("Không thể bán – Chưa đủ T+2!");
    return engine_told_trader(ActionResult::failure(message)) || message.startsWith(tplus2);
}

// A batch's failures are joined by "; ": the panel is silent only when the engine told each one.
bool engine_told_all(const ActionResult& result) {
    if (result.message.isNull()) return true;
    const QStringList parts = result.message.split(QStringLiteral("; "));
    return std::all_of(parts.begin(), parts.end(), [](const QString& part) { return engine_told(part); });
}

// Prices read in the symbol's own steps (0.01 gives 2 decimals, 0.00001 gives 5); two without a
// symbol configuration.
int table_price_decimals(const TradingSystem& ts) {
    return ts.config ? detail::hover_price_decimals(ts.config->tick_size) : 2;
}

// The one-click switch skips the close dialog; a value that does not read leaves it off.
bool one_click_closes(const ini::IniFile* config) {
    try {
        return config && config->getboolean(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), false);
    } catch (const std::exception&) {
        log_caught_failure("one-click close setting");
        return false;
    }
}

// Restores a lowered replay speed when the close is over, whatever happened in it.
struct SpeedRestore {
    SpeedRestore(ChartWidget* chart_, std::optional<int> speed_) : chart(chart_), speed(speed_) {}
    SpeedRestore(const SpeedRestore&) = delete;
    SpeedRestore& operator=(const SpeedRestore&) = delete;
    ChartWidget* chart = nullptr;
    std::optional<int> speed;
    ~SpeedRestore() {
        if (speed && chart && chart->is_backtest_running) chart->apply_speed(*speed);
    }
};

}  // namespace

std::optional<int> detail::position_index_by_trade_id(const TradingSystem& ts, const std::optional<QString>& trade_id) {
    if (!trade_id) return std::nullopt;
    for (size_t i = 0; i < ts.positions().size(); ++i)
        if (ts.positions()[i].trade_id == trade_id) return int(i);
    return std::nullopt;
}

std::optional<int> detail::slow_replay(ChartWidget* chart, int speed) {
    if (!chart || !chart->is_backtest_running) return std::nullopt;
    const int former = chart->speed;
    chart->apply_speed(speed);
    return former;
}


QString VavororeZiz::safe_cell_value(const std::optional<double>& value, int decimals) {
    return value ? fixed_point_text(*value, decimals) : QString();
}

QString VavororeZiz::safe_cell_value(const std::optional<DateTime>& value) {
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

QString VavororeZiz::safe_cell_value(const std::optional<QString>& value) { return value.value_or(QString()); }

QString VavororeZiz::format_money(double value_usd, int decimals) const {
    if (!converter) return fixed_point_text(value_usd, 2);
    try {
        std::optional<int> override_;
        if (converter->decimals_for() > 0 && decimals > 2) override_ = decimals;
        return converter->format(value_usd, {}, false, false, override_);
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::format_money");
        return converter->format(0.0);
    }
}

std::unique_ptr<CloseOrderDialog> VavororeZiz::_make_close_dialog(int pos_idx, bool is_all) {
    if (close_dialog_factory) return close_dialog_factory(pos_idx, is_all);
    ChartWidget* master = charts.empty() ? nullptr : charts.front();
    return std::make_unique<CloseConfirmDialog>(pos_idx, trading_system, master, this, is_all, &chart_host());
}

CloseOrderDialogFactory VavororeZiz::_chart_close_dialog_factory() {
    return [](int pos_idx, TradingSystem* ts, ChartWidget* chart, QWidget* parent) -> std::unique_ptr<CloseOrderDialog> {
        return std::make_unique<CloseConfirmDialog>(pos_idx, ts, chart, parent, false, chart ? chart->backtest_app : nullptr);
    };
}

// ---- the table ----

void VavororeZiz::refresh_all_tables_and_stats() {
    try {
        update_positions_table();
        update_equity_label();
    } catch (...) {
        log_caught_failure("VavororeZiz::refresh_all_tables_and_stats");
    }
}

void VavororeZiz::_install_positions_actions() {
    if (_positions_actions || !positions_table) return;
    _positions_actions = new PositionsActionDelegate(positions_table);
    positions_table->setItemDelegateForColumn(COL_ACTION, _positions_actions);
    connect(_positions_actions, &PositionsActionDelegate::clicked, this,
            [this](int row, PositionsButton button) { _on_positions_button(row, button); });
}

void VavororeZiz::_on_positions_button(int row, PositionsButton button) {
    const QTableWidgetItem* cell = positions_table ? positions_table->item(row, COL_ACTION) : nullptr;
    if (!cell) return;
    // A button acts on what its row showed: the position by its trade id, found again where it is.
    const int index = row - 1;
    const QVariant id = cell->data(ACTION_TRADE_ID_ROLE);
    const std::optional<QString> trade_id = id.isValid() ? std::optional(id.toString()) : std::nullopt;
    switch (button) {
        case PositionsButton::Close: _close_position_by_id(index, trade_id); break;
        case PositionsButton::TrailingSl: {
            const std::optional<int> now =
                trade_id && trading_system ? detail::position_index_by_trade_id(*trading_system, trade_id) : index;
            if (now) show_trailing_sl_dialog(*now);
            break;
        }
        case PositionsButton::Cancel: _cancel_pending_by_identity(cell->data(ACTION_IDENTITY_ROLE).toULongLong()); break;
        case PositionsButton::CloseAll: close_all_positions(); break;
    }
}

void VavororeZiz::update_positions_table() {
    if (skip_ui_update) return;
    _sync_trading_quotes_from_master_chart();
    QTableWidget* table = positions_table;
    if (!table || !trading_system) return;
    _install_positions_actions();

    table->setUpdatesEnabled(false);
    table->blockSignals(true);
    try {
        const std::vector<PositionRecord>& positions = trading_system->positions();
        ChartWidget* master = charts.empty() ? nullptr : charts.front();

        // The profits are valued once per refresh while the replay has ticks and a time.
        std::vector<UnrealizedRow> profits;
        frame::FramePtr ticks = data_processor ? data_processor->filtered_data : nullptr;
        if ((!ticks || ticks->height() == 0) && master) ticks = master->bars();
        const bool can_value = ticks && master && master->current_time;
        if (can_value) {
            profits = trading_system->calculate_unrealized_profit();
            ++positions_counters.valuations;
            last_unrealized = profits;
            last_bid_ask = {trading_system->latest_bid(), trading_system->latest_ask()};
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
        std::vector<PositionsRowKey> keys;
        keys.reserve(positions.size() + (master ? master->pending_orders.size() : 0));
        for (const PositionRecord& pos : positions) keys.push_back({false, pos.trade_id, 0});
        if (master)
            for (const PendingOrder& order : master->pending_orders) keys.push_back({true, std::nullopt, order.identity});
        const int total_rows = int(keys.size()) + 1;
        if (table->rowCount() != total_rows || keys != _positions_row_keys) {
            _positions_row_keys = keys;
            _rebuild_positions_rows(profits, total_lots, total_spread_cost, total_net_profit);
        } else {
            _update_positions_in_place(profits, total_spread_cost, total_net_profit);
        }
        if (can_value) last_unrealized.reset();
    } catch (const std::exception&) {
        // A refresh that fails keeps the cells it wrote; the next one starts afresh.
        log_caught_failure("VavororeZiz::update_positions_table");
    }
    table->blockSignals(false);
    table->setUpdatesEnabled(true);
}

void VavororeZiz::_rebuild_positions_rows(const std::vector<UnrealizedRow>& profits, double total_lots,
                                          double total_spread_cost, double total_net_profit) {
    QTableWidget* table = positions_table;
    QAbstractItemModel* model = table->model();
    const MoneyColours& money = money_colours(*table);
    const QBrush red(money.red);
    const QBrush green(money.green);
    const std::vector<PositionRecord>& positions = trading_system->positions();
    ChartWidget* master = charts.empty() ? nullptr : charts.front();
    const std::vector<PendingOrder> no_orders;
    const std::vector<PendingOrder>& pending = master ? master->pending_orders : no_orders;
    const int decimals = table_price_decimals(*trading_system);
    const int total_rows = int(positions.size() + pending.size()) + 1;
    ++positions_counters.rebuilds;

    table->setRowCount(total_rows);
    // Each item is made whole before it goes into the table, and the model tells its views of the
    // new cells once at the end instead of once per cell.
    {
        const QSignalBlocker quiet(model);
        for (int j = 0; j < COLUMN_COUNT; ++j) delete table->takeItem(0, j);
        if (_positions_columns) _positions_columns->forget_cells();

        const auto put = [&](int row, int column, QTableWidgetItem* item) {
            ++positions_counters.items_created;
            table->setItem(row, column, item);
            return item;
        };
        // A data row's cell takes its new text in the item already there, whose alignment, flags
        // and colour role are those of its column; a new cell is a copy of its column's prototype,
        // so that its data need not grow one role at a time.
        const std::unique_ptr<QTableWidgetItem> plain(centred_item(QString()));
        const std::unique_ptr<QTableWidgetItem> in_red(plain->clone());
        in_red->setForeground(red);
        const std::unique_ptr<QTableWidgetItem> in_green(plain->clone());
        in_green->setForeground(green);
        const auto copy = [&](int row, int column, const QTableWidgetItem& prototype, const QString& text) {
            if (_positions_columns) _positions_columns->add_text(column, text);
            if (QTableWidgetItem* item = table->item(row, column)) {
                item->setText(text);
                if (&prototype != plain.get()) item->setForeground(prototype.foreground());
                return;
            }
            QTableWidgetItem* item = prototype.clone();
            item->setText(text);
            put(row, column, item);
        };
        const auto text_cell = [&](int row, int column, const QString& text) { copy(row, column, *plain, text); };
        // The row's buttons are painted by the Action column's delegate from this item: the item of
        // a row of the same kind takes the new values, any other is made anew.
        const auto action_cell = [&](int row, PositionsActionRow kind, int role, const QVariant& value,
                                     const QString& trailing = {}) {
            QTableWidgetItem* item = table->item(row, COL_ACTION);
            const bool same_kind = item && PositionsActionDelegate::row_of(model->index(row, COL_ACTION)) == kind &&
                                   item->data(role).isValid() == value.isValid();
            if (!same_kind) item = put(row, COL_ACTION, centred_item(QString()));
            PositionsActionDelegate::set_row(*item, kind, trailing);
            if (value.isValid()) item->setData(role, value);
        };
        AmountTexts price_text([decimals](double v) { return safe_cell_value(std::optional<double>(v), decimals); });
        AmountTexts lot_text([this](double v) { return format_lot_size(v); });
        AmountTexts money_text([this](double v) { return format_money(v); });
        const auto stop_text = [&](const std::optional<double>& v) { return v ? price_text(*v) : QString(); };
        const QString open_status = QStringLiteral("Open");
        const QString pending_status = QStringLiteral("Pending");

        for (size_t i = 0; i < positions.size(); ++i) {
            const PositionRecord& pos = positions[i];
            const int row = int(i) + 1;
            const double net_profit = i < profits.size() ? profits[i].net_profit.value_or(0.0) : 0.0;
            text_cell(row, 0, pos.type.value_or(QString()));
            text_cell(row, 1, price_text(pos.open_price.value_or(0.0)));
            text_cell(row, 2, safe_cell_value(TimeUtils::normalize_time(pos.open_time)));
            text_cell(row, COL_LOTS, lot_text(pos.lot_size.value_or(0.0)));
            text_cell(row, COL_SL, stop_text(pos.stop_loss));
            text_cell(row, COL_TP, stop_text(pos.take_profit));
            copy(row, COL_SPREAD, *in_red, money_text(-pos.spread_cost.value_or(0.0)));
            copy(row, COL_PROFIT, net_profit < 0 ? *in_red : *in_green, format_money(net_profit, POSITION_PROFIT_DECIMALS));
            text_cell(row, 8, open_status);
            text_cell(row, 9, QString());  // positions carry no group id
            text_cell(row, COL_NOTE, ui_system_note(pos.note.value_or(QString())));
            action_cell(row, PositionsActionRow::Position, ACTION_TRADE_ID_ROLE,
                        pos.trade_id ? QVariant(*pos.trade_id) : QVariant(), trailing_colour(pos));
        }
        for (size_t q = 0; q < pending.size(); ++q) {
            const PendingOrder& order = pending[q];
            const int row = int(positions.size() + q) + 1;
            const std::optional<double> price = order.price ? order.price.value() : order.stop_price.value();
            text_cell(row, 0, order.type.value_or(QString()));
            text_cell(row, 1, price_text(price.value_or(0.0)));
            text_cell(row, 2, safe_cell_value(TimeUtils::normalize_time(order.time.value())));
            text_cell(row, COL_LOTS, lot_text(order.lot_size.value_or(0.0)));
            text_cell(row, COL_SL, stop_text(order.stop_loss.value()));
            text_cell(row, COL_TP, stop_text(order.take_profit.value()));
            copy(row, COL_SPREAD, *in_red, money_text(0.0));  // pending orders carry no spread
            copy(row, COL_PROFIT, *in_green, safe_cell_value(std::optional<double>(0.0)));
            text_cell(row, 8, pending_status);
            text_cell(row, 9, order.oco_id.value_or(QString()));
            text_cell(row, COL_NOTE, ui_system_note(order.note.value_or(QString())));
            action_cell(row, PositionsActionRow::Pending, ACTION_IDENTITY_ROLE, qulonglong(order.identity));
        }

        if (!positions.empty()) {
            const QStringList total_display{QStringLiteral("Total"),
                                            QString(),
                                            QString(),
                                            format_lot_size(total_lots),
                                            QString(),
                                            QString(),
                                            format_money(-total_spread_cost),
                                            format_money(total_net_profit, 2),
                                            QString(),
                                            QString(),
                                            QString(),
                                            QString()};
            for (int j = 0; j < COLUMN_COUNT; ++j) {
                QTableWidgetItem* item = centred_item(total_display[j]);
                item->setBackground(Qt::transparent);
                if (j == COL_TYPE || j == COL_LOTS || j == COL_SPREAD || j == COL_PROFIT) {
                    QFont font = item->font();
                    font.setBold(true);
                    item->setFont(font);
                }
                if (j == COL_SPREAD) item->setForeground(red);
                if (j == COL_PROFIT) item->setForeground(total_net_profit < 0 ? red : green);
                if (j == COL_ACTION) PositionsActionDelegate::set_row(*item, PositionsActionRow::Total);
                put(0, j, item);
            }
        }
    }
    model->dataChanged(model->index(0, 0), model->index(total_rows - 1, COLUMN_COUNT - 1));
    if (_positions_columns) _positions_columns->fit();
}

void VavororeZiz::_update_positions_in_place(const std::vector<UnrealizedRow>& profits, double total_spread_cost,
                                             double total_net_profit) {
    QTableWidget* table = positions_table;
    const MoneyColours& money = money_colours(*table);
    const std::vector<PositionRecord>& positions = trading_system->positions();
    const int decimals = table_price_decimals(*trading_system);
    // A cell is written only when its untranslated text differs from what it shows.
    bool wrote = false;
    const auto write = [&](int row, int column, const QString& text) {
        QTableWidgetItem* item = table->item(row, column);
        if (!item || item->text() == text) return false;
        const QString shown = ui_text(text);
        item->setText(shown);
        if (row > 0 && _positions_columns) _positions_columns->add_text(column, shown);
        ++positions_counters.texts_written;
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

// ---- closing and cancelling ----

bool VavororeZiz::_manual_close_locked() {
    if (!level_based_training) return false;
    const long long level = user_progress.level.value_or(1);
    QString reason;
    if (user_profile == QLatin1StringView("FOUNDATION") && level <= 2)
        reason = QString::fromUtf8("Nút tạm khóa. Hãy tập trung quan sát lệnh chạm SL/TP (FOUNDATION lv1-2).");
    else if (user_profile == QLatin1StringView("DISCIPLINED") && level == 1)
        reason = QString::fromUtf8("Nút tạm khóa. Hãy tập trung quan sát lệnh chạm SL/TP (DISCIPLINED lv1).");
    if (reason.isEmpty()) return false;
    show_popup(ui_text(reason), ui_text("Chức năng bị khóa"));
    return true;
}

void VavororeZiz::_tell_close_refusal(const ActionResult& result) {
    if (result.ok || engine_told_all(result)) return;
    show_popup(ui_text(result.message));
}

void VavororeZiz::_close_position_by_id(int index, const std::optional<QString>& trade_id) {
    if (trade_id && trading_system) {
        const std::optional<int> now = detail::position_index_by_trade_id(*trading_system, trade_id);
        if (!now) {
            show_popup(ui_text("Vị thế này đã được đóng."));
            return;
        }
        index = *now;
    }
    close_position_at_index(index);
}

void VavororeZiz::close_position_at_index(int index) {
    if (charts.empty() || !charts.front()) return;
    ChartWidget* master = charts.front();
    if (_manual_close_locked()) return;
    const bool one_click = one_click_closes(config);

    // The chart refuses without a replay bar or quotes; the trader gets the reason, not a blank.
    const auto chart_close = [this, master](long long idx, const QString& note) {
        if (trading_system && (idx < 0 || size_t(idx) >= trading_system->positions().size()))
            return ActionResult::failure(QString::fromUtf8("Chỉ số vị thế không tồn tại"));
        if (!master->backtest_idx || !master->current_time)
            return ActionResult::failure(QString::fromUtf8("Chưa có nến hiện tại để đóng lệnh."));
        if (trading_system && (!trading_system->latest_bid() || !trading_system->latest_ask() ||
                               *trading_system->latest_bid() <= 0 || *trading_system->latest_ask() <= 0))
            return ActionResult::failure(QString::fromUtf8("Chưa có giá hiện tại để đóng lệnh."));
        return master->close_position(idx, note);
    };
    // A refusal or an error of the close is told once; a success plays the close sound.
    const auto close_now = [&](long long idx, const QString& note) {
        ActionResult result;
        try {
            result = chart_close(idx, note);
        } catch (const std::exception& e) {
            log_caught_failure("VavororeZiz::close_position_at_index");
            result = ActionResult::failure(QString::fromUtf8(e.what()));
        }
        if (!result.ok) {
            _tell_close_refusal(result);
            return false;
        }
        if (sound) sound->play(QStringLiteral("close_order.wav"), CLOSE_ONE_SOUND_VOLUME);
        return true;
    };

    if (one_click) {
        if (!close_now(index, QString::fromUtf8("Đóng lệnh nhanh"))) return;
        update_positions_table();
        update_equity_label();
        master->update_plot();
        return;
    }

    // The replay runs on behind the modal dialog and may move the list: the confirmation acts on
    // the position that this index names now, found again by its trade id.
    const std::optional<QString> trade_id =
        trading_system && index >= 0 && size_t(index) < trading_system->positions().size()
            ? trading_system->positions()[size_t(index)].trade_id
            : std::nullopt;
    const SpeedRestore restore{master, detail::slow_replay(master, CLOSE_DIALOG_SPEED)};
    QString note;
    {
        std::unique_ptr<CloseOrderDialog> dialog = _make_close_dialog(index, false);
        if (!dialog || dialog->exec() != QDialog::Accepted) return;
        note = dialog->get_data();
    }  // the dialog goes at once, and its refresh timer with it
    long long idx = index;
    if (trade_id) {
        const std::optional<int> now = detail::position_index_by_trade_id(*trading_system, trade_id);
        if (!now) {
            show_popup(ui_text("Vị thế này đã được đóng."));
            return;
        }
        idx = *now;
    }
    if (!close_now(idx, note)) return;
    last_unrealized.reset();
    last_bid_ask = {};
    update_positions_table();
    update_equity_label();
    history_panel->update_history_table();
}

void VavororeZiz::close_all_positions() {
    if (charts.empty() || !charts.front() || !trading_system) return;
    ChartWidget* master = charts.front();
    std::optional<SpeedRestore> restore;
    try {
        if (_manual_close_locked()) return;
        const bool one_click = one_click_closes(config);
        QString note = QString::fromUtf8("Đóng lệnh nhanh (thủ công)");
        if (!one_click) {
            restore.emplace(master, detail::slow_replay(master, CLOSE_DIALOG_SPEED));
            std::unique_ptr<CloseOrderDialog> dialog = _make_close_dialog(-1, true);
            if (!dialog || dialog->exec() != QDialog::Accepted) return;
            note = dialog->get_data();
        }
        // The price and the time of the moment the trader confirms, at the real bid and ask.
        _sync_trading_quotes_from_master_chart();
        const std::optional<double> bid = trading_system->latest_bid();
        const std::optional<double> ask = trading_system->latest_ask();
        const std::optional<DateTime> close_time = TimeUtils::normalize_time(master->current_time);
        ActionResult result;
        if (!trading_system->positions().empty() && (!bid || !ask || *bid <= 0 || *ask <= 0))
            result = ActionResult::failure(QString::fromUtf8("Chưa có giá hiện tại để đóng lệnh."));
        else
            result = desk->close_all_positions(bid.value_or(0.0), ask.value_or(0.0), close_time, note);
        if (!result.ok) {
            _tell_close_refusal(result);
            return;
        }
        if (sound) sound->play(QStringLiteral("close_all.wav"), CLOSE_ALL_SOUND_VOLUME);
        master->update_plot();
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::close_all_positions");
        restore.reset();
        show_popup(ui_text("Lỗi khi đóng toàn bộ vị thế: ") + QString::fromUtf8(e.what()));
    }
}

void VavororeZiz::_cancel_pending_by_identity(uint64_t identity) {
    if (charts.empty() || !charts.front()) return;
    const std::vector<PendingOrder>& orders = charts.front()->pending_orders;
    const auto found = std::find_if(orders.begin(), orders.end(),
                                    [identity](const PendingOrder& o) { return o.identity == identity; });
    if (found == orders.end()) return;  // filled or cancelled meanwhile
    cancel_pending_order(int(found - orders.begin()));
}

void VavororeZiz::cancel_pending_order(int idx) {
    if (charts.empty() || !charts.front()) return;
    ChartWidget* master = charts.front();
    if (idx < 0 || size_t(idx) >= master->pending_orders.size()) return;
    try {
        // The chart's cancel tells the desk, and the table follows.
        master->cancel_pending_order(idx);
        emit master->status_update(ui_text("Đã hủy lệnh chờ."));
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::cancel_pending_order");
        const QString message = ui_text("Lỗi khi hủy lệnh chờ: ") + QString::fromUtf8(e.what());
        emit master->status_update(message);
        show_popup(message);
    }
}

// ---- the Auto switch ----

void VavororeZiz::toggle_auto_trading(bool checked) {
    if (charts.empty()) {
        _reset_auto_trade_button();
        return;
    }
    if (checked && level_based_training && user_progress.level.value_or(1) < AUTO_TRADING_MIN_LEVEL) {
        show_markup_popup(ui_choice("Tính năng Auto Trading yêu cầu <b>Level 6</b> trở lên.",
                             "Auto Trading requires <b>Level 6</b> or above."),
                   ui_text("Kỷ Luật Hệ Thống"), QStringLiteral("lock"));
        _reset_auto_trade_button();
        return;
    }
    // The fund challenge's checks stay on whatever Auto does: only outside the challenge does
    // Auto exempt its trades from the level bookkeeping.
    _suppress_violation_check = checked && !fund_challenge_enabled;
    is_auto_trading_active = checked;
    ChartWidget* target = active_chart ? active_chart.data() : charts.front();
    if (target) target->apply_auto_trading_state(checked);
    if (btn_auto_trade) btn_auto_trade->setText(ui_text(checked ? "Pause" : "Auto"));
    update_ui_update_policy();
}

void VavororeZiz::_reset_auto_trade_button() {
    if (!btn_auto_trade) return;
    const QSignalBlocker blocker(btn_auto_trade);
    btn_auto_trade->setChecked(false);
    btn_auto_trade->setText(ui_text("Auto"));
}

}  // namespace tessaro
