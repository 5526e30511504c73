// Editing open positions from the positions table: the header's column menu and its stored
// choice, the SL/TP editor's projection, refusals and commit by trade id, and the trailing-stop
// dialog's distance, engine calls and refusals.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"

#include "app/history/history_panel.h"
#include "app/positions/sl_tp_dialog.h"
#include "app/positions/trailing_dialog.h"
#include "chart/chart_fixtures.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_text.h"
#include "trading/currency_converter.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QValidator>
#include <QWidgetAction>

#include <functional>
#include <mutex>
#include <thread>

namespace tessaro::test {
namespace {

// What a dialog's refusal line tells now; nothing when it tells nothing.
std::vector<QString> refusal_in(QDialog& d) {
    // The first RefusalLine in the dialog is the one read. The answer is a list, not a string, so
    // that "nothing told" compares as an empty list and cannot be mistaken for an empty message.
    const auto* line = d.findChild<RefusalLine*>();
    return line && line->told() ? std::vector<QString>{line->text()} : std::vector<QString>{};
}

// ---- the SL/TP editor on its own ----

SlTpDialogInput worked_example(bool take_profit, const char* side = "buy") {
    // The figures are round so that results can be checked by hand: 0.1 lot of 100 units is 10
    // units, 1 % of 500 $ is 5 $, and 5 $ over 10 units moves the price by 0.5. The converter is
    // left at its defaults, and the projections below are in dollars.
    SlTpDialogInput in;
    in.take_profit = take_profit;
    in.lots = 0.1;
    in.contract_size = 100.0;
    in.entry_price = 50.0;
    in.order_type = side;
    in.total_equity_usd = 500.0;
    in.converter = std::make_shared<CurrencyConverter>();
    return in;
}

// A stop loss goes on the losing side of the entry and a take profit on the winning side, so a
// sell mirrors a buy. For the 5 % row, 25 $ over 10 units is 2.5, which puts a buy's stop at 50 -
// 2.5 = 47.5; the projection then works back from that price to the same percentage and amount.
TEST(SlTpDialog, PresetsPutTheLevelOnItsSideAndProjectTheResult) {
    const struct {
        bool take_profit;
        const char* side;
        double preset;
        const char* price;
        const char* projection;
        const char* colour;  // the red or green in its shade that reads on the dialog's ground
    } rows[] = {
        {false, "buy", 1.0, "49.50000", "Dự kiến: -1.00% (-5.00 $)", "#be2a2a"},
        {false, "buy", 0.5, "49.75000", "Dự kiến: -0.50% (-2.50 $)", "#be2a2a"},
        {false, "buy", 2.0, "49.00000", "Dự kiến: -2.00% (-10.00 $)", "#be2a2a"},
        {false, "buy", 5.0, "47.50000", "Dự kiến: -5.00% (-25.00 $)", "#be2a2a"},
        {true, "buy", 1.0, "50.50000", "Dự kiến: 1.00% (+5.00 $)", "#29712d"},
        {false, "sell", 1.0, "50.50000", "Dự kiến: -1.00% (-5.00 $)", "#be2a2a"},
        {true, "sell", 1.0, "49.50000", "Dự kiến: 1.00% (+5.00 $)", "#29712d"},
    };
    // A new dialog for each row, so no price or percentage is carried over from the row before.
    for (const auto& row : rows) {
        SlTpDialog dialog(worked_example(row.take_profit, row.side));
        // Called directly rather than through a button, which lets the table use 1.0 and 2.0
        // without knowing which button holds them. This path also writes the percentage back with
        // two decimals.
        dialog.update_price_from_pct(row.preset);
        EXPECT_EQ(dialog.price_input->text(), row.price) << row.side << row.preset;
        EXPECT_EQ(dialog.pct_input->text(), QString::number(row.preset, 'f', 2));
        EXPECT_EQ(dialog.calc_label->text(), QString::fromUtf8(row.projection));
        EXPECT_EQ(dialog.calc_label->styleSheet(), QString("color: ") + row.colour + "; font-weight: bold;");
    }

    // The buttons carry the same values; 1 in the field gives the price, and the field keeps
    // what it was given (a preset's percentage is written back, a typed one is the trader's).
    SlTpDialog dialog(worked_example(false));
    // Asserted, not expected, because the next lines index the list: button 0 is 0.5 % and button
    // 3 is 5.0 %.
    ASSERT_EQ(dialog.preset_buttons.size(), 4u);
    EXPECT_EQ(dialog.preset_buttons[3]->text(), "5.0%");
    dialog.preset_buttons[0]->click();
    EXPECT_EQ(dialog.price_input->text(), "49.75000");
    EXPECT_EQ(dialog.pct_input->text(), "0.50");
    // The price has to follow the field's text alone, with no button or Enter. setText emits
    // textChanged but not textEdited. The text must stay "1", because rewriting it as "1.00" would
    // change the field under the trader's cursor.
    dialog.pct_input->setText("1");
    EXPECT_EQ(dialog.price_input->text(), "49.50000");
    EXPECT_EQ(dialog.pct_input->text(), "1");
    // A text the field will refuse moves no price.
    dialog.pct_input->setText("1.000");
    // If the point were read as a thousands mark, the text would mean 1000 %, that is 5000 $ or a
    // move of 500 in price, so the unchanged 49.50000 rules that reading out.
    EXPECT_EQ(dialog.price_input->text(), "49.50000");
    EXPECT_EQ(dialog.windowTitle(), "Thiết lập STOP_LOSS");
    EXPECT_EQ(dialog.info_label->text(), "<b>BUY</b> 0.1 Lot | Entry: 50.00000");
    // A lot summed from steps carries no binary noise into the header.
    SlTpDialogInput summed = worked_example(false);
    // In binary floating point this sum is 0.15000000000000002, which would show in the header if
    // the lot were printed at full precision.
    summed.lots = 0.05 + 0.05 + 0.05;
    EXPECT_EQ(SlTpDialog(summed).info_label->text(), "<b>BUY</b> 0.15 Lot | Entry: 50.00000");

    // Clearing the price announces the removal and clears the percentage.
    dialog.price_input->clear();
    // The dialog still held 49.50000 before the clear. An empty price is a valid answer meaning
    // "no level", so the label announces a removal instead of a projection, and the percentage
    // goes too because it no longer describes a price.
    EXPECT_EQ(dialog.calc_label->text(), QString::fromUtf8("Trạng thái: Sẽ xóa SL/TP"));
    EXPECT_TRUE(dialog.pct_input->text().isEmpty());
}

// A level that is absent and a level of 0.0 must look the same on opening: an empty field, the
// placeholder and the removal status. Showing "0" instead would offer the trader a price that the
// commit refuses.
TEST(SlTpDialog, UnsetOrZeroLevelOpensEmptyAndWithoutUnitsPercentagesDoNothing) {
    for (const std::optional<double> level : {std::optional<double>(), std::optional<double>(0.0)}) {
        SlTpDialogInput in = worked_example(false);
        in.current_val = level;
        SlTpDialog dialog(in);
        EXPECT_TRUE(dialog.price_input->text().isEmpty());
        EXPECT_EQ(dialog.price_input->placeholderText(), QString::fromUtf8("Để trống = Không đặt"));
        EXPECT_EQ(dialog.calc_label->text(), QString::fromUtf8("Trạng thái: Sẽ xóa SL/TP"));
        EXPECT_TRUE(dialog.calc_label->styleSheet().contains("font-style: italic; color: gray;"));
    }
    SlTpDialogInput small = worked_example(true);
    // A very small level is opened in its short exponent form; fixed five-decimal text is what the
    // percentage path writes, not what a stored level goes through.
    small.current_val = 1e-05;
    EXPECT_EQ(SlTpDialog(small).price_input->text(), "1e-05");

    // With a contract size of 0 the position has 0.1 * 0 = 0 units, so a money amount cannot be
    // turned into a price move. The percentage call has to leave the price alone rather than
    // divide by zero, and the projection reads zero.
    SlTpDialogInput flat = worked_example(false);
    flat.contract_size = 0.0;
    flat.current_val = 49.0;
    SlTpDialog dialog(flat);
    dialog.update_price_from_pct(1.0);
    // The stored level keeps its own text, "49.0"; a price computed from the percentage would have
    // come out with five decimals.
    EXPECT_EQ(dialog.price_input->text(), "49.0");
    EXPECT_EQ(dialog.calc_label->text(), QString::fromUtf8("Dự kiến: 0.00% (0.00 $)"));

    // The point is the only separator, whatever the system locale; a comma is kept as typed, for
    // the commit to refuse by name.
    QString comma = "49,5";
    // validate takes the text and the cursor position by reference, so both need to be variables.
    // A line edit drops a key that makes the text Invalid but keeps one that leaves it
    // Intermediate, and that is what lets the comma stay in view.
    int at = 0;
    EXPECT_EQ(dialog.price_input->validator()->validate(comma, at), QValidator::Intermediate);
}

// ---- the trailing dialog on its own ----

TEST(TrailingDialog, PercentagesSetTheDistanceWithinItsRange) {
    // Equity of 5000 $ makes 1 % equal to 50 $, so the 2 % preset gives 100 $ and 2.5 % gives 125
    // $. No position is described, and the title then shows index 0 with the box unchecked.
    TrailingDialogInput in;
    in.total_equity_usd = 5000.0;
    in.converter = std::make_shared<CurrencyConverter>();
    TrailingSlDialog dialog(in);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Thiết lập Trailing SL - Vị thế 0"));
    EXPECT_FALSE(dialog.trailing_checkbox->isChecked());
    // The distance a dialog opens with when the input names none. Later cases rely on it, both as
    // the value that a refused preset leaves standing and as the one converted to another
    // currency.
    EXPECT_EQ(dialog.trailing_distance_input->text(), "10.00 $");
    dialog.preset_buttons[1]->click();
    EXPECT_EQ(dialog.pct_manual_input->text(), "2.0");
    EXPECT_DOUBLE_EQ(dialog.trailing_distance_input->value(), 100.0);
    EXPECT_EQ(dialog.info_label->text(), QString::fromUtf8("Tương ứng rủi ro: 2.00% vốn (~100.00 $)"));
    dialog.pct_manual_input->setText("2,5");  // a percentage's comma is its decimal mark
    EXPECT_DOUBLE_EQ(dialog.trailing_distance_input->value(), 125.0);
    // Back to 100 $ first, so that the clear on the next line is checked against a distance set
    // just before it.
    dialog.pct_manual_input->setText("2");
    dialog.pct_manual_input->clear();  // no number: the distance stays
    EXPECT_DOUBLE_EQ(dialog.trailing_distance_input->value(), 100.0);

    // A preset asking for more than the distance field holds (5 % of 10^12 $) is refused by the
    // percent field's name, with the largest percentage it holds; the distance stays.
    const struct {
        // With a base of 0 or -50 a percentage yields no positive distance, so the field ends at
        // 0.00 without a refusal. With 10^12 the 5 % preset asks for 5 * 10^10 $; the limit
        // quoted, 0.09 %, is 9 * 10^8 $. The 10 $ that stays is so small a share that the label
        // rounds it to 0.00 %.
        double base;
        const char* preset_result;
        const char* info_pct;
        const char* refusal;
    } bases[] = {{0.0, "0.00 $", "0.00", nullptr},
                 {-50.0, "0.00 $", "0.00", nullptr},
                 {1e12, "10.00 $", "0.00", "Theo % vốn: 5.0 nằm ngoài khoảng 0 – 0.09.\nÔ được để trống như trước."}};
    for (const auto& row : bases) {
        TrailingDialogInput edge = in;
        // The copy shares the converter with the first input and differs in its equity alone.
        edge.total_equity_usd = row.base;
        TrailingSlDialog d(edge);
        // Collected in a list, so a message sent twice for one click would fail the comparison as
        // well as a wrong one.
        QStringList told;
        QObject::connect(&d, &TrailingSlDialog::refused, [&told](const QString& message) { told << message; });
        d.preset_buttons[3]->click();
        EXPECT_EQ(d.trailing_distance_input->text(), row.preset_result) << row.base;
        EXPECT_TRUE(d.info_label->text().startsWith(QString::fromUtf8("Tương ứng rủi ro: ") + row.info_pct + "%"))
            << d.info_label->text().toStdString();
        // A null refusal stands for an empty list: the non-positive bases must stay silent, not
        // merely avoid the range message.
        EXPECT_EQ(told, row.refusal ? QStringList{QString::fromUtf8(row.refusal)} : QStringList{}) << row.base;
    }
}

// ---- in the main window ----

class EditingWindow : public VavororeZiz {
public:
    AnsweredOnboardingBoxes _onboarding_boxes{*this};
    explicit EditingWindow(WindowOptions options) : VavororeZiz(std::move(options)) {
        // Each refresh of the positions table leaves one entry in `calls`, which lets the tests
        // count how often an action redrew the table.
        QObject::connect(positions_view(), &PositionsPanel::positions_table_updated, this, [this] {
            calls.push_back("table");
            // Another thread must be able to take the lock: the commit has let it go.
            std::thread probe([this] {
                // The try has to come from a thread that cannot already own the lock. On the
                // owning thread, try_lock is undefined for a plain mutex and succeeds for a
                // recursive one, so it could not show whether the commit still held it.
                lock_free_at_refresh = engine()->positions_lock.try_lock();
                if (lock_free_at_refresh) engine()->positions_lock.unlock();
            });
            // Joining inside the slot makes the result belong to this very refresh and lets the
            // test read the flag without a race. Destroying a thread that is still joinable would
            // end the program.
            probe.join();
        });
    }
    std::vector<QString> calls;
    // Overwritten at each refresh, so it tells about the latest one.
    bool lock_free_at_refresh = false;
};

// Each test builds its window with make(), puts positions in through add() and replaces the dialog
// runner, so that no modal dialog waits for a user. The runner's lambda acts as the trader, and as
// the market while the dialog is open.
class PositionEditingTest : public ChartWindowTest {
protected:
    void TearDown() override {
        // The window is destroyed before the base fixture takes down what it set up.
        win.reset();
        ChartWindowTest::TearDown();
    }
    EditingWindow& make() {
        // The new window is built before the assignment destroys the previous one, so both exist
        // for a moment. References from an earlier make() dangle afterwards, while `statuses` and
        // `saved` belong to the fixture and keep their entries.
        win = std::make_unique<EditingWindow>(options());
        EditingWindow& w = *win;
        // The two prices are Bid 2001.0 and Ask 2001.5; the commit tests place their levels on and
        // around them.
        add_master_chart(w, 2001.0, 2001.5);
        QObject::connect(&w, &VavororeZiz::status_update, [this](const QString& text) { statuses.push_back(text); });
        // Takes the place of the box that confirms a saved column choice and records it as
        // "title|text".
        w.positions_view()->columns_saved_box = [this](const QString& title, const QString& text) { saved.push_back(title + "|" + text); };
        return w;
    }
    // `finish` completes the record before it is put in.
    static const PositionRecord& add(EditingWindow& w, const QString& trade_id, const char* type = "buy",
                                     const std::function<void(PositionRecord&)>& finish = {}) {
        PositionRecord p;
        p.trade_id = trade_id;
        // The engine's own symbol, so the position belongs to the instrument whose chart was added
        // in make().
        p.asset = w.engine()->symbol();
        p.type = QString(type);
        p.open_price = 2000.0;
        p.lot_size = 0.01;
        p.status = QStringLiteral("open");
        p.open_time = at(2024, 3, 4);
        if (finish) finish(p);
        engine_of(*w.trading_desk()).restore_position(p);
        // The reference points into the engine's list, so adding or removing a position later can
        // leave it dangling. Tests that change the list read positions() again.
        return w.engine()->positions().back();
    }
    // Right-clicks a cell of the table; the runner answers for the dialog, if one opens.
    void right_click(EditingWindow& w, int row, int column) {
        // The table is rebuilt first because a position just added has no cells yet. This refresh
        // is also the one entry in `calls` that tests have to count for the click itself.
        w.positions_view()->update_positions_table();
        QTableWidget* t = w.positions_view()->table();
        // Wide enough for the clicked cells to lie inside the viewport, since the rectangle of an
        // item is given in viewport coordinates and the menu handler finds its cell from that
        // point.
        t->resize(1400, 400);
        QTableWidgetItem* item = t->item(row, column);
        // A failed assertion here leaves this helper but not the calling test, which goes on with
        // no dialog opened.
        ASSERT_NE(item, nullptr);
        w.show_sl_tp_context_menu(t->visualItemRect(item).center());
    }
    std::vector<QString> popups() { return popup_texts(*win); }

    std::unique_ptr<EditingWindow> win;
    std::vector<QString> statuses;
    std::vector<QString> saved;
};

TEST_F(PositionEditingTest, ColumnMenuOffersElevenBoxesAndSavesOnlyFromItsEntry) {
    EditingWindow& w = make();
    QMenu* menu = w.positions_view()->columns_menu();
    ASSERT_NE(menu, nullptr);
    QStringList labels;
    for (const auto& [column, box] : w.positions_view()->column_checkboxes()) labels.push_back(box->text());
    EXPECT_EQ(labels, QStringList({"Type", "Price", "Time", "Lot Size", "SL", "TP", "Spread Cost", "Net Profit",
                                   "Status", "OCO ID", "Note"}));
    const QList<QAction*> actions = menu->actions();
    // Eleven boxes, a separator and the save entry make 13, which fixes the indices 11 and 12 used
    // below.
    ASSERT_EQ(actions.size(), 13);
    EXPECT_TRUE(actions[11]->isSeparator());
    EXPECT_EQ(actions[12]->text(), QString::fromUtf8("Lưu cấu hình cột"));

    // Unchecked but not saved: the next popup shows the table as it is.
    w.positions_view()->column_checkboxes()[1].second->setChecked(false);
    // Showing the popup sets the boxes from the table's real columns, so a tick changed and
    // abandoned does not linger. The call returns while the menu is up, hence the hide that
    // follows.
    w.positions_view()->show_columns_context_menu(QPoint(5, 5));
    menu->hide();
    EXPECT_TRUE(w.positions_view()->column_checkboxes()[1].second->isChecked());
    EXPECT_FALSE(w.positions_view()->table()->isColumnHidden(1));
    EXPECT_FALSE(w.settings()->value("UI", "positions_columns_visible").has_value());
    EXPECT_TRUE(saved.empty());

    // Unchecked again because the popup has just ticked the box back on.
    w.positions_view()->column_checkboxes()[1].second->setChecked(false);
    w.positions_view()->column_checkboxes()[2].second->setChecked(false);
    actions[12]->trigger();
    EXPECT_TRUE(w.positions_view()->table()->isColumnHidden(1));
    EXPECT_TRUE(w.positions_view()->table()->isColumnHidden(2));
    // Twelve values for eleven boxes: the entry that has no box is stored as True. Positions 1 and
    // 2 are the Price and Time boxes cleared above.
    const QString stored = "True,False,False,True,True,True,True,True,True,True,True,True";
    EXPECT_EQ(w.settings()->value("UI", "positions_columns_visible").value_or(""), stored);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], QString::fromUtf8("Đã lưu|Cấu hình hiển thị cột đã được lưu!"));

    // The history menu's later save keeps our key in the file.
    w.history_view()->message_box = [](QWidget*, const QString&, const QString&, const QString&) {};
    w.history_view()->apply_history_column_visibility();
    // Read from the disk rather than through the window's settings, because a history save that
    // rewrote the file without the positions key could go unnoticed in memory.
    const ini::IniFile file = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini()).document;
    EXPECT_EQ(file.value("UI", "positions_columns_visible").value_or(""), stored);
    EXPECT_TRUE(file.value("UI", "history_columns_visible").has_value());
}

TEST_F(PositionEditingTest, StoredChoiceShowsInTheFirstPopup) {
    // Written before make(), so the window starts with the stored choice. The False values stand
    // at indices 4 and 10, counted from 0, which are the columns expected unchecked.
    write_settings("[UI]\npositions_columns_visible = True,True,True,True,False,True,True,True,True,True,False,True\n");
    EditingWindow& w = make();
    w.positions_view()->show_columns_context_menu(QPoint(5, 5));
    w.positions_view()->columns_menu()->hide();
    std::vector<int> unchecked;
    for (const auto& [column, box] : w.positions_view()->column_checkboxes())
        if (!box->isChecked()) unchecked.push_back(column);
    EXPECT_EQ(unchecked, (std::vector<int>{4, 10}));
}

TEST_F(PositionEditingTest, EditorOpensOnlyOnTheLevelCellsOfOpenPositions) {
    EditingWindow& w = make();
    add(w, "a");
    PendingOrder order;
    order.type = QStringLiteral("buy_limit");
    order.price = 1990.0;
    order.lot_size = 0.01;
    order.time = at(2024, 3, 4, 0, 5);
    // The order is put in the chart's list, not among the engine's positions, and is shown in the
    // table below the position.
    w.chart_list().front()->list_pending_order(order);
    QStringList opened;
    w.set_dialog(&WindowDialogs::position_dialog_runner, [&opened](QDialog& d) {
        opened.push_back(d.windowTitle());
        return int(QDialog::Rejected);
    });
    const struct {
        // Position i stands in row i + 1, so row 1 is the position, row 2 the pending order and
        // row 0 no position. Columns 4 and 5 hold SL and TP; the other cells must open nothing.
        int row;
        int column;
        const char* title;
    } cells[] = {{1, 4, "Thiết lập STOP_LOSS"}, {1, 5, "Thiết lập TAKE_PROFIT"}, {0, 4, nullptr},
                 {1, 3, nullptr},               {2, 4, nullptr},                 {1, 7, nullptr}};
    for (const auto& cell : cells) {
        opened.clear();
        right_click(w, cell.row, cell.column);
        EXPECT_EQ(opened, cell.title ? QStringList{QString::fromUtf8(cell.title)} : QStringList{})
            << cell.row << "," << cell.column;
    }
    opened.clear();
    w.show_sl_tp_context_menu(QPoint(1390, 390));  // empty space
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(PositionEditingTest, CommitRefusesLevelsTheExitCheckWouldTakeAtOnce) {
    // The exit check compares with the price a position would close at: Bid for a buy, Ask for a
    // sell. A level equal to that price is refused as well, so for a buy 2001 fails both as a stop
    // and as a target. An empty text is accepted and removes the level, whereas 0 is refused.
    const struct {
        const char* side;
        int column;
        const char* typed;
        std::optional<double> stored;  // absent: refused, the level stays 1234.0
        const char* message;
    } rows[] = {
        {"buy", 4, "1990.5", 1990.5, nullptr},
        {"buy", 4, "", std::nullopt, nullptr},
        {"buy", 4, "0", {}, "Giá SL/TP phải là số dương."},
        {"buy", 4, "2001", {}, "Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại."},
        {"buy", 5, "2001", {}, "Chốt lời của lệnh BUY phải cao hơn giá Bid hiện tại."},
        {"buy", 5, "2010.123", 2010.12, nullptr},
        {"sell", 4, "2001.5", {}, "Dừng lỗ của lệnh SELL phải cao hơn giá Ask hiện tại."},
        {"sell", 4, "2010", 2010.0, nullptr},
        {"sell", 5, "2001.5", {}, "Chốt lời của lệnh SELL phải thấp hơn giá Ask hiện tại."},
        {"sell", 5, "-3", {}, "Giá SL/TP phải là số dương."},
        {"buy", 4, "1990,5", {}, "Dừng lỗ: \"1990,5\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân."},
        {"buy", 4, ".", {}, "Dừng lỗ: \".\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân."},
        {"buy", 5, "1,5e3", {}, "Chốt lời: \"1,5e3\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân."},
    };
    for (const auto& row : rows) {
        EditingWindow& w = make();
        // Both levels start at 1234.0, which tells three outcomes apart: written, cleared and
        // untouched. It also shows that editing one level leaves the other as it was.
        add(w, "a", row.side, [](PositionRecord& p) {
            p.stop_loss = 1234.0;
            p.take_profit = 1234.0;
        });
        // Two price decimals make the commit round, so 2010.123 is stored as 2010.12.
        engine_of(*w.trading_desk()).set_price_decimals(2);
        // The refusal is told in the dialog, which stays open.
        std::vector<QString> told;
        w.set_dialog(&WindowDialogs::position_dialog_runner, [&row, &told](QDialog& d) {
            // The cast holds because the rows use columns 4 and 5, which open this dialog. setText
            // puts in even text that the validator would keep a user from typing.
            static_cast<SlTpDialog&>(d).price_input->setText(row.typed);
            // accept() makes the checks. When it refuses, the dialog does not close and result()
            // keeps its initial value, Rejected, which the runner hands back as the answer.
            d.accept();
            told = refusal_in(d);
            return d.result();
        });
        right_click(w, 1, row.column);
        const PositionRecord& after = w.engine()->positions()[0];
        const std::optional<double> level = row.column == 4 ? after.stop_loss : after.take_profit;
        const bool refused = row.message != nullptr;
        EXPECT_EQ(level, refused ? std::optional<double>(1234.0) : row.stored) << row.side << " " << row.typed;
        EXPECT_EQ(row.column == 4 ? after.take_profit : after.stop_loss, 1234.0);
        EXPECT_EQ(told, refused ? std::vector<QString>{QString::fromUtf8(row.message)} : std::vector<QString>{})
            << row.typed;
        EXPECT_TRUE(popups().empty());
        // One refresh from the click; the commit adds one, after the lock was let go.
        EXPECT_EQ(w.calls.size(), refused ? 1u : 2u) << row.typed;
        // On a refusal the latest refresh is the one from the click, before any commit, so its
        // lock state would say nothing.
        if (!refused) {
            EXPECT_TRUE(w.lock_free_at_refresh);
        }
    }
}

// Every key typed into the editors' fields stays where it was typed (a comma was dropped, so the
// digits joined: "2091,50" became the price 209150): a price written with a decimal comma is
// refused by the field's name and nothing is written, and a percentage reads either mark.
TEST_F(PositionEditingTest, KeysTypedIntoTheEditorsStayAndACommaPriceIsRefusedByName) {
    const struct {
        int column;
        const char* message;
    } rows[] = {
        {4, "Dừng lỗ: \"2091,50\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân."},
        {5, "Chốt lời: \"2091,50\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.column);
        EditingWindow& w = make();
        add(w, "a", "buy", [](PositionRecord& p) {
            p.stop_loss = 1234.0;
            p.take_profit = 1234.0;
        });
        QString shown;
        std::vector<QString> told;
        w.set_dialog(&WindowDialogs::position_dialog_runner, [&shown, &told](QDialog& d) {
            QLineEdit* price = static_cast<SlTpDialog&>(d).price_input;
            price->setFocus();
            // The field opens with the stored level, so it is selected for the first key to
            // replace it. Key events pass through the validator one character at a time, which
            // setText does not do.
            price->selectAll();
            QTest::keyClicks(price, QStringLiteral("2091,50"));
            shown = price->text();
            d.accept();
            told = refusal_in(d);
            return d.result();
        });
        right_click(w, 1, row.column);
        EXPECT_EQ(shown, QStringLiteral("2091,50"));
        const PositionRecord& after = w.engine()->positions()[0];
        EXPECT_EQ(after.stop_loss, 1234.0);
        EXPECT_EQ(after.take_profit, 1234.0);
        EXPECT_EQ(told, std::vector<QString>{QString::fromUtf8(row.message)});
    }

    EditingWindow& w = make();
    add(w, "t");
    QString typed;
    double distance = 0.0;
    double expected = 0.0;
    w.set_dialog(&WindowDialogs::position_dialog_runner, [&](QDialog& d) {
        auto& dialog = static_cast<TrailingSlDialog&>(d);
        dialog.pct_manual_input->setFocus();
        // No selection is needed: the percentage field opens empty, and the text read back is
        // exactly the keys sent.
        QTest::keyClicks(dialog.pct_manual_input, QStringLiteral("1,5"));
        typed = dialog.pct_manual_input->text();
        distance = dialog.trailing_distance_input->value();
        // Taken from the equity the window handed to the dialog, so the test does not depend on
        // the account's starting balance.
        expected = 1.5 / 100.0 * dialog.input.total_equity_usd;
        return int(QDialog::Rejected);
    });
    w.show_trailing_sl_dialog(0);
    EXPECT_EQ(typed, QStringLiteral("1,5"));
    // Without this, an equity of 0 would make the comparison below hold as 0 against 0.
    EXPECT_GT(expected, 0.0);
    // Half a cent, because the distance field rounds to two decimals.
    EXPECT_NEAR(distance, expected, 0.005);
}

TEST_F(PositionEditingTest, EditorWritesThePositionItWasOpenedForWhileTheListMoves) {
    // The dialog is opened by row but must write by trade id, as the list can shift while it
    // waits. Writing by the remembered index would miss B in the first half and change the wrong
    // position in the second.
    EditingWindow& w = make();
    add(w, "A");
    add(w, "B");
    // Opened on B (row 2); A closes during the modal wait, so B moves to index 0.
    w.set_dialog(&WindowDialogs::position_dialog_runner, [&w](QDialog& d) {
        test::drop_position(engine_of(*w.trading_desk()), 0);
        // 1995 lies below the Bid of 2001, so the commit can accept it as a buy's stop.
        static_cast<SlTpDialog&>(d).price_input->setText("1995");
        d.accept();
        return d.result();
    });
    right_click(w, 2, 4);
    ASSERT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_EQ(w.engine()->positions()[0].stop_loss, 1995.0);

    // Opened on C, which closes meanwhile: the trader is told and B, now at C's place, is left
    // as it is.
    add(w, "C");
    {
        // After the add the list is B, C. Swapping puts C at index 0, which is row 1, so that
        // removing C moves B into exactly the place the dialog was opened on.
        std::vector<PositionRecord> list = w.engine()->positions();
        std::swap(list[0], list[1]);  // C, B
        engine_of(*w.trading_desk()).replace_positions(std::move(list));
    }
    w.set_dialog(&WindowDialogs::position_dialog_runner, [&w](QDialog& d) {
        test::drop_position(engine_of(*w.trading_desk()), 0);
        // A valid level that differs from B's 1995, so a write to the wrong position would show.
        static_cast<SlTpDialog&>(d).price_input->setText("1990");
        d.accept();
        return d.result();
    });
    right_click(w, 1, 4);
    // Here the message comes from the window, not from the dialog's refusal line, because there is
    // no position left to correct a price for.
    EXPECT_EQ(popups(), std::vector<QString>{QString::fromUtf8("Vị thế này đã được đóng.")});
    EXPECT_EQ(w.engine()->positions()[0].trade_id, "B");
    EXPECT_EQ(w.engine()->positions()[0].stop_loss, 1995.0);
}

TEST_F(PositionEditingTest, DialogsSlowARunningReplayAndSetItBack) {
    // A running replay drops from speed 10 to 3 while a dialog is open; one that is not running is
    // left at 10. If the replay stops meanwhile, the two dialogs differ: the SL/TP editor still
    // puts 10 back, while the trailing dialog leaves 3.
    const struct {
        bool running;
        bool stops_meanwhile;
        bool trailing;
        int during;
        int after;
    } rows[] = {
        {true, false, false, 3, 10}, {true, true, false, 3, 10}, {false, false, false, 10, 10},
        {true, false, true, 3, 10},  {true, true, true, 3, 3},   {false, false, true, 10, 10},
    };
    for (const auto& row : rows) {
        // Both answers are tried because the speed has to come back after a cancel as well as
        // after an accept.
        for (const int answer : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
            EditingWindow& w = make();
            add(w, "a");
            ChartWidget* chart = w.chart_list().front();
            chart->set_speed(10);
            chart->mark_backtest_running(row.running);
            // No real speed, so a dialog that never opened fails the check instead of passing by
            // chance.
            int seen = -1;
            w.set_dialog(&WindowDialogs::position_dialog_runner, [&](QDialog&) {
                seen = chart->speed();
                if (row.stops_meanwhile) chart->mark_backtest_running(false);
                return answer;
            });
            if (row.trailing)
                w.show_trailing_sl_dialog(0);
            else
                right_click(w, 1, 4);
            EXPECT_EQ(seen, row.during) << row.running << row.stops_meanwhile << row.trailing;
            EXPECT_EQ(chart->speed(), row.after) << row.running << row.stops_meanwhile << row.trailing;
            // Marked as stopped before the next make() replaces this window.
            chart->mark_backtest_running(false);
        }
    }
}

TEST_F(PositionEditingTest, TrailingAcceptHandsTheChangeToTheEngineForTheSamePosition) {
    // At 25000 dong to the dollar, the default distance of 10 $ is shown as 250000. The engine
    // keeps dollars, so the accepted value must be converted back to 10.0.
    write_settings("[Settings]\ndisplay_currency = VND\nusd_to_vnd = 25000\n");
    EditingWindow& w = make();
    add(w, "A");
    add(w, "B");
    QString title;
    double shown = 0.0;
    w.set_dialog(&WindowDialogs::position_dialog_runner, [&](QDialog& d) {
        auto& dialog = static_cast<TrailingSlDialog&>(d);
        title = dialog.windowTitle();
        shown = dialog.trailing_distance_input->value();
        dialog.trailing_checkbox->setChecked(true);
        // B moves from index 1 to index 0 while the dialog opened for index 1 is still up, so the
        // change has to find it by trade id.
        test::drop_position(engine_of(*w.trading_desk()), 0);  // A closes
        return int(QDialog::Accepted);
    });
    w.show_trailing_sl_dialog(1);
    EXPECT_EQ(title, QString::fromUtf8("Thiết lập Trailing SL - Vị thế 1"));
    EXPECT_DOUBLE_EQ(shown, 250000.0);
    const PositionRecord& b = w.engine()->positions()[0];
    EXPECT_EQ(b.trade_id, "B");
    EXPECT_TRUE(b.trailing_sl_enabled.value_or(false));
    EXPECT_DOUBLE_EQ(b.trailing_distance.value_or(0.0), 10.0);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(statuses[0].startsWith(QString::fromUtf8("Đã bật Trailing SL")));
    EXPECT_TRUE(w.calls.empty());  // the table follows on the next pass of the event loop
    flush();
    EXPECT_FALSE(w.calls.empty());
    EXPECT_TRUE(popups().empty());
}

// Switching the trailing stop on or off redraws both kinds of stop line at once, so a paused chart
// never shows the stop the position no longer has beside the one it has.
TEST_F(PositionEditingTest, TrailingSwitchRedrawsTheStopLinesAtOnce) {
    EditingWindow& w = make();
    add(w, "A", "buy", [](PositionRecord& p) { p.stop_loss = 1995.0; });
    ChartWidget* chart = w.chart_list().front();
    // Both kinds of line are drawn first, to have a known start: one fixed stop line and no
    // trailing line.
    chart->update_sl_tp_lines();
    chart->update_trailing_sl_lines_only();
    // Lines are looked up by the position's index in the list and the kind of level.
    const SlTpLineKey sl_key{0, QStringLiteral("sl")};
    ASSERT_NE(chart->sl_tp_lines().find(sl_key), nullptr);
    ASSERT_TRUE(chart->trailing_sl_lines().empty());

    // The order matters: the second pass switches off what the first switched on, in the same
    // window.
    for (const bool on : {true, false}) {
        w.set_dialog(&WindowDialogs::position_dialog_runner, [on](QDialog& d) {
            static_cast<TrailingSlDialog&>(d).trailing_checkbox->setChecked(on);
            return int(QDialog::Accepted);
        });
        w.show_trailing_sl_dialog(0);
        ASSERT_EQ(w.engine()->positions()[0].trailing_sl_enabled.value_or(false), on);
        const QPointer<detail::SlowSLTPLine>* sl_line = chart->sl_tp_lines().find(sl_key);
        // Two things can be missing, the entry in the map or the line behind its guarded pointer,
        // and either counts as no line.
        EXPECT_EQ(sl_line != nullptr && *sl_line, !on) << on;
        // Off, the line stands on the level the position keeps: the last trailing stop.
        if (!on && sl_line && *sl_line) {
            EXPECT_NEAR((*sl_line)->value(), *w.engine()->positions()[0].stop_loss, 1e-6);
        }
        EXPECT_EQ(chart->trailing_sl_lines().size(), on ? 1u : 0u) << on;
    }
}

TEST_F(PositionEditingTest, TrailingLeavesARunningStopAloneAndTellsRefusals) {
    EditingWindow& w = make();
    add(w, "A");
    ASSERT_TRUE(engine_of(*w.trading_desk()).enable_trailing_sl(0, 10.0).ok);
    // Closer to the market than the distance of 10, so a stop placed afresh at that distance from
    // the price would not land here and the test would see it.
    test::edit_position(engine_of(*w.trading_desk()), 0, [](PositionRecord& p) { p.stop_loss = 2000.5; });  // trailed into profit since
    // Accepts without touching a field, so there is no change to hand to the engine: the stop
    // stays and no status is sent.
    w.set_dialog(&WindowDialogs::position_dialog_runner, [](QDialog&) { return int(QDialog::Accepted); });
    w.show_trailing_sl_dialog(0);
    EXPECT_EQ(w.engine()->positions()[0].stop_loss, 2000.5);
    EXPECT_TRUE(statuses.empty());

    // Out of range: no window at all.
    bool opened = false;
    w.set_dialog(&WindowDialogs::position_dialog_runner, [&opened](QDialog&) {
        opened = true;
        return int(QDialog::Accepted);
    });
    // The list holds one position, so 1 is just past its end and -1 lies before its start.
    w.show_trailing_sl_dialog(1);
    w.show_trailing_sl_dialog(-1);
    EXPECT_FALSE(opened);

    const struct {
        // The position changes while the dialog is open, so the refusal arises after the accept:
        // in one case it is gone, in the other the engine has no open price to work from. A null
        // message means that just a part of the text is compared.
        const char* name;
        std::function<void(EditingWindow&)> during;
        const char* message;
    } refusals[] = {
        {"closed", [](EditingWindow& ew) { engine_of(*ew.trading_desk()).replace_positions({}); }, "Vị thế này đã được đóng."},
        {"no open price", [](EditingWindow& ew) {
             test::edit_position(engine_of(*ew.trading_desk()), 0, [](PositionRecord& p) { p.open_price.reset(); });
         }, nullptr},
    };
    for (const auto& row : refusals) {
        EditingWindow& rw = make();
        add(rw, "A");
        // The fixture keeps statuses across windows, unlike the popups, which are read from the
        // current window.
        statuses.clear();
        rw.set_dialog(&WindowDialogs::position_dialog_runner, [&](QDialog& d) {
            static_cast<TrailingSlDialog&>(d).trailing_checkbox->setChecked(true);
            row.during(rw);
            return int(QDialog::Accepted);
        });
        rw.show_trailing_sl_dialog(0);
        const std::vector<QString> shown = popups();
        ASSERT_EQ(shown.size(), 1u) << row.name;
        ASSERT_EQ(statuses.size(), 1u) << row.name;
        // The trader gets the same text twice, in the popup and in the status line.
        EXPECT_EQ(statuses[0], shown[0]);
        if (row.message) {
            EXPECT_EQ(shown[0], QString::fromUtf8(row.message));
        } else {
            EXPECT_TRUE(shown[0].contains("open_price")) << shown[0].toStdString();
        }
    }
}

TEST_F(PositionEditingTest, EnglishTextsComeFromTheCatalogue) {
    // Set before the dialogs are built, since their titles and labels are checked right after
    // construction.
    set_ui_language("en");
    SlTpDialog sl(worked_example(false));
    EXPECT_EQ(sl.windowTitle(), "Configure STOP_LOSS");
    EXPECT_EQ(sl.calc_label->text(), "Status: the SL/TP will be removed");
    sl.update_price_from_pct(1.0);
    EXPECT_EQ(sl.calc_label->text(), "Expected: -1.00% (-5.00 $)");
    // The label follows the text as it is edited, so an unreadable price is already reported
    // there, before any commit, and no amount is projected.
    sl.price_input->setText("49,5");
    EXPECT_EQ(sl.calc_label->text(), QString::fromUtf8("Expected: — (not a valid price)"));
    TrailingDialogInput in;
    in.total_equity_usd = 1000.0;
    TrailingSlDialog trailing(in);
    EXPECT_EQ(trailing.ok_btn->text(), "APPLY CHANGES");
    // The default distance of 10 on an equity of 1000 is 1 %. This input has no converter, and the
    // amount stands without a currency sign.
    EXPECT_EQ(trailing.info_label->text(), "Equivalent risk: 1.00% of capital (~10.00)");
}

}  // namespace
}  // namespace tessaro::test
