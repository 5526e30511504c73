/*
 * Fills the dialog's rule table, has the logic map rebuilt from it and reads the resulting widgets
 * back. Rows go in through add_row(); a rebuild then comes from refresh_rule_minimap(), from the
 * view toggle, from a click on a card or from the timer that cell edits start. map_groups() walks
 * the map's layout into MapGroup values, and cards_of() and chip_text() pick out what a test
 * compares. A rebuild replaces the widgets and deletes the old ones later, so groups have to be
 * read again after it. Tests that care when a rebuild happens compare _rule_map_refreshes before
 * and after.
 */
#include "builder_fakes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <initializer_list>
#include <optional>

namespace tessaro {
namespace {

using test::BuilderTest;
using MapTest = BuilderTest;

using Cell = std::optional<const char*>;  // none: the cell has no item

// Appends one row; cells past the list have no item.
void add_row(CustomStrategyDialog& dialog, std::initializer_list<Cell> cells) {
    // Writes straight into the table and does not rebuild the map; a test that reads the map
    // afterwards must cause or await a rebuild.
    QTableWidget* table = dialog.rules_table;
    const int row = table->rowCount();
    table->insertRow(row);
    int column = 0;
    // The column advances for an absent cell too, so later cells keep their place: {"entry", "A",
    // none, "M1"} leaves column 2 without an item and puts M1 in column 3. An empty string is
    // different: it makes an item with empty text.
    for (const Cell& cell : cells) {
        // setItem() passes ownership of the new item to the table.
        if (cell) table->setItem(row, column, new QTableWidgetItem(QString::fromUtf8(*cell)));
        ++column;
    }
}

// One group as the map shows it. The widget pointers are borrowed from the current map body and
// are good only until a rebuild has that body deleted; the two strings are copies.
struct MapGroup {
    QString badge;
    QString caption;
    QList<QWidget*> flow;  // cards, connectors, result arrow, output card
    QLabel* note = nullptr;  // beside the output card of a group of several actions
};

// Reads the groups from top to bottom. The walk relies on the shape of a group frame: layout item
// 0 is the header layout with badge and caption, item 1 is the widget whose layout holds the flow.
// If the map's structure changes, these indexes must change with it.
std::vector<MapGroup> map_groups(CustomStrategyDialog& dialog) {
    std::vector<MapGroup> groups;
    QVBoxLayout* layout = dialog.rule_map_layout;
    for (int i = 0; i < layout->count(); ++i) {
        auto* frame = qobject_cast<QFrame*>(layout->itemAt(i)->widget());
        // QLabel derives from QFrame, so the label of the empty state passes the first cast and
        // needs the second test. A stretch has no widget and is dropped by the null check.
        if (!frame || qobject_cast<QLabel*>(frame)) continue;
        MapGroup group;
        QLayout* header = frame->layout()->itemAt(0)->layout();
        group.badge = qobject_cast<QLabel*>(header->itemAt(0)->widget())->text();
        group.caption = qobject_cast<QLabel*>(header->itemAt(1)->widget())->text();
        QLayout* flow = frame->layout()->itemAt(1)->widget()->layout();
        for (int j = 0; j < flow->count(); ++j) {
            QWidget* w = flow->itemAt(j)->widget();
            // Spacer items have no widget.
            if (!w) continue;
            if (w->objectName() == QLatin1String("groupActionNote")) {
                // Exactly one item may follow the note. With card, arrow, output card, note and a
                // closing item, the note has j = 3 and count() is 5.
                EXPECT_EQ(j, flow->count() - 2) << "the note stands after the output card";
                group.note = qobject_cast<QLabel*>(w);
            } else {
                // With the note kept out, the flow of a group ends in its arrow and its output
                // card whether or not there is a note; tests index from the end on that basis.
                group.flow << w;
            }
        }
        groups.push_back(group);
    }
    return groups;
}

// Takes a connector only; for a card or an arrow findChild() would return null.
QString chip_text(QWidget* connector) { return connector->findChild<QLabel*>(QStringLiteral("logicChip"))->text(); }

// Cards are the push buttons of the flow, in rule order. The index in this list equals the table
// row only while all rows belong to one group.
QList<QPushButton*> cards_of(const MapGroup& group) {
    QList<QPushButton*> cards;
    for (QWidget* w : group.flow)
        if (auto* card = qobject_cast<QPushButton*>(w)) cards << card;
    return cards;
}

TEST_F(MapTest, StartsOnTheMapAndSwitchesToTheTable) {
    CustomStrategyDialog dialog;
    EXPECT_EQ(dialog.rule_view_stack->currentWidget(), dialog.rule_map_page);
    EXPECT_FALSE(dialog.rule_view_toggle->isChecked());
    EXPECT_EQ(dialog.rule_view_toggle->text(), QString::fromUtf8("☷ Bảng chi tiết"));
    EXPECT_GE(dialog.rule_view_stack->minimumHeight(), 220);

    dialog.rule_view_toggle->click();
    EXPECT_EQ(dialog.rule_view_stack->currentWidget(), dialog.rules_table);
    EXPECT_EQ(dialog.rule_view_toggle->text(), QString::fromUtf8("🧩 Logic Map"));
    add_row(dialog, {"entry", "default", "AND", "H1", "RANDOM"});
    // Read after the row is added, and no event loop runs before the check below, so a pending
    // timer cannot supply the rebuild; leaving the table has to do it directly.
    const int before = dialog._rule_map_refreshes;
    dialog.rule_view_toggle->click();
    EXPECT_EQ(dialog.rule_view_stack->currentWidget(), dialog.rule_map_page);
    // Rebuilt at once, with the row edited in the table.
    EXPECT_EQ(dialog._rule_map_refreshes, before + 1);
    ASSERT_EQ(map_groups(dialog).size(), 1u);
}

TEST_F(MapTest, TableColumnsAndEditing) {
    CustomStrategyDialog dialog;
    dialog.show();
    QHeaderView* header = dialog.rules_table->horizontalHeader();
    // Indexed by column. The fixed columns are 2, 3 and 9, whose widths are checked below.
    const QHeaderView::ResizeMode modes[] = {
        QHeaderView::ResizeToContents, QHeaderView::ResizeToContents, QHeaderView::Fixed,   QHeaderView::Fixed,
        QHeaderView::Stretch,          QHeaderView::ResizeToContents, QHeaderView::ResizeToContents,
        QHeaderView::Stretch,          QHeaderView::ResizeToContents, QHeaderView::Fixed,   QHeaderView::Stretch,
        QHeaderView::Stretch};
    for (int c = 0; c < 12; ++c) EXPECT_EQ(header->sectionResizeMode(c), modes[c]) << c;
    // The dialog starts on the map, so the table has to be brought to the front and laid out
    // before its section sizes mean anything.
    dialog.rule_view_toggle->click();
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(2), 60);
    EXPECT_EQ(header->sectionSize(3), 60);
    EXPECT_EQ(header->sectionSize(9), 90);
    // Columns 4 and 10 both stretch, so they share the free width equally.
    EXPECT_EQ(header->sectionSize(4), header->sectionSize(10));
    EXPECT_EQ(dialog.rules_table->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Action"));
    EXPECT_FALSE(dialog.rules_table->verticalHeader()->isVisible());
    EXPECT_EQ(dialog.rules_table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(dialog.rules_table->editTriggers(),
              QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
}

// In the table view a double click on a cell opens its editor in place, and the edit reaches the
// map once the table is left for it.
TEST_F(MapTest, ADoubleClickOnACellOfTheTableEditsIt) {
    CustomStrategyDialog dialog;
    add_row(dialog, {"entry", "default", "AND", "M1", "RSI", "14", "<", "30", "", "buy"});
    dialog.refresh_rule_minimap();
    dialog.show();
    dialog.activateWindow();
    // Activation is asynchronous on a window system, and focusWidget() below finds the editor only
    // in an active window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
    QTest::mouseClick(dialog.rule_view_toggle, Qt::LeftButton);
    ASSERT_EQ(dialog.rule_view_stack->currentWidget(), dialog.rules_table);
    QTableWidget* table = dialog.rules_table;
    // visualRect() answers in viewport coordinates, which is why the mouse events go to the
    // viewport and not to the table.
    const QPoint group_cell = table->visualRect(table->model()->index(0, 1)).center();
    // As the window system delivers a double click: the second press comes before the double
    // click itself (a lone double-click event is a press to an item view, which only selects).
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, group_cell);
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, group_cell);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, group_cell);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, Qt::NoModifier, group_cell);
    // An opened editor takes the focus. The check that it lies inside the viewport keeps any other
    // line edit of the dialog from passing for it.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor) && table->viewport()->isAncestorOf(editor))
        << "the double click opened no editor";
    // Selects the old text so that the typing replaces "default" instead of adding to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("trend"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the edit from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table->item(0, 1)->text() == QLatin1String("trend"); }));
    // Going back to the map rebuilds it during the click, so the groups can be read without
    // waiting.
    QTest::mouseClick(dialog.rule_view_toggle, Qt::LeftButton);
    const auto groups = map_groups(dialog);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].caption, QString::fromUtf8("Nhóm: trend"));
}

// A timeframe without an item reads as M1, while one of blanks is trimmed to nothing. An empty
// indicator shows as "?", so "" with 14 gives "?(14)". An empty right side shows "?" by itself but
// only "(14)" when it has a parameter, and an empty operator becomes an arrow. "RANDOM" drops the
// second line; "random" keeps it, as the comparison is case-sensitive.
TEST_F(MapTest, CardTextFromTheRuleCells) {
    const struct {
        // An initializer_list does not own its elements. The arrays behind these live as long as
        // cases because they are written in place in its initialiser.
        std::initializer_list<Cell> cells;
        const char* expected;
    } cases[] = {
        {{"entry", "default", "AND", "H1", "RANDOM"}, "H1 · RANDOM"},
        {{"entry", "default", "AND", std::nullopt, "RANDOM"}, "M1 · RANDOM"},
        {{"entry", "default", "AND", "  ", "RANDOM"}, " · RANDOM"},
        {{"entry", "default", "AND", " M5 ", "CandlePattern", "", "==", ""}, "M5 · Candle Pattern"},
        {{"entry", "default", "AND", "H4", "CandlePattern", "", "==", "Doji"}, "H4 · Doji"},
        {{"entry", "default", "AND", "M1", "random", "", ">", "1"}, "M1 · random\n>  1"},
        {{"entry", "default", "AND", "M1", "RSI", "14", "<", "30.0"}, "M1 · RSI(14)\n<  30.0"},
        {{"entry", "default", "AND", "M1", "", "14", "<", "", "14"}, "M1 · ?(14)\n<  (14)"},
        {{"entry", "default", "AND", "M1", "EMA", "12", "cross_up", "EMA", "26"}, "M1 · EMA(12)\ncross_up  EMA(26)"},
        {{"entry", "default", "AND", "M1", "close", "", "", ""}, "M1 · close\n→  ?"},
    };
    for (const auto& c : cases) {
        // A new dialog for each case, so the row under test is always row 0.
        CustomStrategyDialog dialog;
        add_row(dialog, c.cells);
        // The summary is taken directly from the table cells; no rebuild is needed first.
        EXPECT_EQ(dialog._rule_summary_text(0), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST_F(MapTest, ConnectorAndOutputColours) {
    CustomStrategyDialog dialog;
    // The logic word is upper-cased, "or" becoming OR, and an empty one counts as AND. An unknown
    // word such as XOR keeps its text and gets neutral colours.
    const struct {
        const char* logic;
        const char* chip;
        const char* fg;
        const char* bg;
    } connectors[] = {{"or", "OR", "#fbbf24", "#3b2b0c"},   {"", "AND", "#7dd3fc", "#153149"},
                      {"NOT", "NOT", "#f472b6", "#3d1730"}, {"XOR", "XOR", "#9fb3c8", "#17222c"}};
    for (const auto& c : connectors) {
        // The connector is placed in no layout here, so the unique_ptr deletes it at the end of
        // the turn.
        std::unique_ptr<QFrame> connector(dialog._make_logic_connector(QString::fromLatin1(c.logic)));
        EXPECT_EQ(connector->height(), 44);
        EXPECT_EQ(connector->maximumWidth(), 78);
        auto* chip = qobject_cast<QLabel*>(connector->layout()->itemAt(1)->widget());
        EXPECT_EQ(chip->text(), QString::fromLatin1(c.chip));
        // Compares the whole style sheet, spaces included; one argument fills both places of %2,
        // so text and border share a colour.
        EXPECT_EQ(chip->styleSheet(), QStringLiteral("background:%1; color:%2; border:1px solid %2; border-radius:6px; "
                                                     "padding:1px 5px; font-size:6.8pt; font-weight:900;")
                                          .arg(QLatin1String(c.bg), QLatin1String(c.fg)));
    }
    // An exit shows the closing caption whatever its action, hence "buy" gives ĐÓNG. Any other
    // type goes by the action regardless of case, and an action that is neither buy nor sell, or
    // is empty, gives BUY/SELL.
    const struct {
        const char* type;
        const char* action;
        const char* text;
        const char* colour;
    } outputs[] = {{"entry", "sell", "SELL", "#ef4444"},    {"entry", "Buy", "BUY", "#22c55e"},
                   {"entry", "", "BUY/SELL", "#a78bfa"},    {"entry", "random", "BUY/SELL", "#a78bfa"},
                   {"exit", "buy", "ĐÓNG", "#fb7185"},      {"other", "hold", "BUY/SELL", "#a78bfa"}};
    for (const auto& o : outputs) {
        std::unique_ptr<QLabel> card(dialog._make_output_card(QString::fromLatin1(o.type), QString::fromLatin1(o.action)));
        EXPECT_EQ(card->text(), QString::fromUtf8(o.text));
        EXPECT_TRUE(card->styleSheet().startsWith(QStringLiteral("background:#0c1a25; color:%1; border:1px solid %1;")
                                                      .arg(QLatin1String(o.colour))))
            << o.type << " " << o.action;
        EXPECT_EQ(card->size(), QSize(82, 46));
    }
}

TEST_F(MapTest, EmptyTableShowsOnlyTheEmptyState) {
    CustomStrategyDialog dialog;
    // The label and the stretch below it. No refresh is called, so the dialog must have built its
    // map while it was constructed.
    ASSERT_EQ(dialog.rule_map_layout->count(), 2);
    auto* empty = qobject_cast<QLabel*>(dialog.rule_map_layout->itemAt(0)->widget());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QString::fromUtf8("Chưa có rule. Bấm ‘Thêm Rule’ để tạo điều kiện đầu tiên."));
    EXPECT_NE(dialog.rule_map_layout->itemAt(1)->spacerItem(), nullptr);
}

TEST_F(MapTest, GroupsByTypeAndNameInFirstRowOrder) {
    // Types are compared without case but names with it: rows 0, 2 and 6 form the first group,
    // while "A" and "a" stay apart. The output is the first buy or sell in row order, so the empty
    // action of row 0 is passed over and row 2 gives SELL before row 6 says buy. Row 5, with type
    // and name cleared, forms a group of its own under the default caption instead of joining row
    // 1.
    CustomStrategyDialog dialog;
    add_row(dialog, {"entry", "default", "NOT", "M1", "RSI", "14", "<", "30", "", ""});
    add_row(dialog, {"exit", "default", "AND", "M1", "RSI", "14", ">", "70", "", "buy"});
    add_row(dialog, {"Entry", "default", "or", "M1", "EMA", "", ">", "EMA", "", "sell"});
    add_row(dialog, {"ENTRY", "A", std::nullopt, "M1", "RANDOM", "", "", "", "", "buy"});
    add_row(dialog, {"entry", "a", "AND", "M1", "RANDOM"});
    add_row(dialog, {"", "", "AND", "M1", "RANDOM"});
    add_row(dialog, {"entry", "default", std::nullopt, "M1", "RANDOM", "", "", "", "", "buy"});
    dialog.refresh_rule_minimap();
    const auto groups = map_groups(dialog);
    ASSERT_EQ(groups.size(), 5u);
    // A first rule gets a chip only for NOT; that is why three cards carry three chips in the
    // first group and single AND rules have none. The absent logic cell of row 6 reads as AND.
    const struct {
        const char* badge;
        const char* caption;
        int cards;
        QStringList chips;
        const char* output;
    } expected[] = {
        {"ENTRY", "Nhóm: default", 3, {"NOT", "OR", "AND"}, "SELL"},  // the first rule's NOT stands before it
        {"EXIT", "Nhóm: default", 1, {}, "ĐÓNG"},
        {"ENTRY", "Nhóm: A", 1, {}, "BUY"},
        {"ENTRY", "Nhóm: a", 1, {}, "BUY/SELL"},
        {"EXIT", "Nhóm: default", 1, {}, "BUY/SELL"},  // a cleared type: exit accent, entry-style output
    };
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const MapGroup& group = groups[g];
        EXPECT_EQ(group.badge, QString::fromUtf8(expected[g].badge)) << g;
        EXPECT_EQ(group.caption, QString::fromUtf8(expected[g].caption)) << g;
        EXPECT_EQ(cards_of(group).size(), expected[g].cards) << g;
        QStringList chips;
        // Connectors are the plain frames. Cards are not QFrames, and the arrow and the output
        // card are labels, which the second cast leaves out.
        for (QWidget* w : group.flow)
            if (qobject_cast<QFrame*>(w) && !qobject_cast<QLabel*>(w)) chips << chip_text(w);
        EXPECT_EQ(chips, expected[g].chips) << g;
        EXPECT_EQ(qobject_cast<QLabel*>(group.flow.last())->text(), QString::fromUtf8(expected[g].output)) << g;
        // The first group names both sell and buy and so has a note, yet the arrow is still second
        // to last, because map_groups() stores the note apart.
        EXPECT_EQ(qobject_cast<QLabel*>(group.flow[group.flow.size() - 2])->text(), QString::fromUtf8("⇒"));
    }
    // Accents: entry and exit.
    EXPECT_TRUE(cards_of(groups[0])[0]->styleSheet().contains(QStringLiteral("border:1px solid #2dd4bf")));
    EXPECT_TRUE(cards_of(groups[1])[0]->styleSheet().contains(QStringLiteral("border:1px solid #fb7185")));
}

// A group is one condition that enters on its first buy or sell: a group whose rules name several
// actions says beside its output card which one it takes; a group of one action, or an exit
// group, says nothing.
TEST_F(MapTest, AGroupOfSeveralActionsSaysWhichOneItTakes) {
    // Actions are listed once each, upper-cased, in row order: sell, buy, SELL gives "2 (SELL,
    // BUY)". RANDOM and HOLD count as actions but are not entered on, so random then buy takes
    // BUY, and random with hold falls back to BUY/SELL. An empty action is not counted, which
    // leaves buy, buy, "" without a note.
    const struct {
        const char* language;
        std::vector<std::pair<const char*, const char*>> rows;  // type, action
        std::optional<const char*> note;
    } cases[] = {
        {"vi", {{"entry", "buy"}, {"entry", "sell"}}, "⚠ 2 hành động (BUY, SELL):\nnhóm chỉ vào lệnh BUY"},
        {"vi", {{"entry", "sell"}, {"entry", "buy"}, {"entry", "SELL"}}, "⚠ 2 hành động (SELL, BUY):\nnhóm chỉ vào lệnh SELL"},
        {"vi", {{"entry", "random"}, {"entry", "buy"}}, "⚠ 2 hành động (RANDOM, BUY):\nnhóm chỉ vào lệnh BUY"},
        {"vi", {{"entry", "random"}, {"entry", "hold"}}, "⚠ 2 hành động (RANDOM, HOLD):\nnhóm chỉ vào lệnh BUY/SELL"},
        {"en", {{"entry", "buy"}, {"entry", "sell"}}, "⚠ 2 actions (BUY, SELL):\nthe group enters BUY only"},
        {"vi", {{"entry", "buy"}, {"entry", "buy"}, {"entry", ""}}, std::nullopt},
        {"vi", {{"exit", "buy"}, {"exit", "sell"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Set before the dialog is made, since its texts are created in the language then in
        // force.
        use_language(c.language, "en_US");
        CustomStrategyDialog dialog;
        for (const auto& [type, action] : c.rows)
            add_row(dialog, {type, "default", "AND", "M1", "RSI", "14", "<", "30", "", action});
        dialog.refresh_rule_minimap();
        const auto groups = map_groups(dialog);
        ASSERT_EQ(groups.size(), 1u);
        // An ASSERT leaves the test on a mismatch, so the note read below cannot be null.
        ASSERT_EQ(groups[0].note != nullptr, c.note.has_value()) << c.rows.size();
        if (!c.note) continue;
        EXPECT_EQ(groups[0].note->text(), QString::fromUtf8(*c.note));
        EXPECT_FALSE(groups[0].note->toolTip().isEmpty());
    }
}

TEST_F(MapTest, EnglishCaptionsAndLabels) {
    // Has to come before the constructor: the toggle, title and checkbox are checked without any
    // refresh.
    use_language("en", "en_US");
    CustomStrategyDialog dialog;
    EXPECT_EQ(dialog.rule_view_toggle->text(), QStringLiteral("☷ Detailed table"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Advanced Custom Strategy Settings"));
    EXPECT_EQ(dialog.trailing_sl_checkbox->text(), QStringLiteral("Optional: Trailing Stop Loss"));
    // The row has no action cell; the type exit alone is enough for CLOSE.
    add_row(dialog, {"exit", "trend", "AND", "M1", "RANDOM"});
    dialog.refresh_rule_minimap();
    const auto groups = map_groups(dialog);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].caption, QStringLiteral("Group: trend"));
    EXPECT_EQ(qobject_cast<QLabel*>(groups[0].flow.last())->text(), QStringLiteral("CLOSE"));
}

TEST_F(MapTest, CellEditsCoalesceIntoOneRebuild) {
    CustomStrategyDialog dialog;
    add_row(dialog, {"entry", "default", "AND", "M1", "RANDOM"});
    QTimer* timer = dialog._rule_minimap_timer;
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->parent(), &dialog);
    // Adding the row may already have started the timer, but no events have run since, so this
    // count is from before any timed rebuild.
    const int before = dialog._rule_map_refreshes;
    // Three edits without an event round between them: the count must stay put, and the one
    // rebuild that follows shows the last value, D1.
    for (const char* tf : {"M5", "H1", "D1"}) dialog.rules_table->item(0, 3)->setText(QString::fromLatin1(tf));
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 20);
    EXPECT_EQ(dialog._rule_map_refreshes, before);
    // Waiting runs the event loop. A single-shot timer turns inactive just before its slot runs,
    // but the condition is tested between event rounds, so the rebuild is complete once it holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 5000));
    EXPECT_EQ(dialog._rule_map_refreshes, before + 1);
    EXPECT_EQ(cards_of(map_groups(dialog)[0])[0]->text(), QStringLiteral("D1 · RANDOM"));
}

TEST_F(MapTest, EachRebuildShowsTheTopLeftCorner) {
    CustomStrategyDialog dialog;
    // Forty cards in one group make the map too wide, and the twelve exit groups below make it too
    // tall, so both scroll bars get a range.
    for (int i = 0; i < 40; ++i) add_row(dialog, {"entry", "default", "AND", "M1", "RANDOM"});
    // The temporary byte array lives until the end of the statement, long enough for add_row() to
    // copy its text.
    for (int i = 0; i < 12; ++i) add_row(dialog, {"exit", QByteArray::number(i).constData(), "AND", "M1", "RANDOM"});
    // Past the rebuild the cell edits asked for; the new cards show on the next event round.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog._rule_minimap_timer->isActive(); }, 5000));
    dialog.show();
    QApplication::processEvents();
    QScrollBar* h = dialog.rule_map_scroll->horizontalScrollBar();
    QScrollBar* v = dialog.rule_map_scroll->verticalScrollBar();
    // Without a range the bars would stand at 0 anyway and the checks at the end would prove
    // nothing.
    ASSERT_GT(h->maximum(), 0);
    ASSERT_GT(v->maximum(), 0);
    h->setValue(h->maximum());
    v->setValue(v->maximum());
    dialog.refresh_rule_minimap();
    QApplication::processEvents();
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 0);
    // From the card up to the flow widget, then to the group frame: even forty cards stay in one
    // row of limited height.
    EXPECT_LE(map_groups(dialog)[0].flow.first()->parentWidget()->parentWidget()->height(), 92);
}

TEST_F(MapTest, ClickingACardSelectsItsRuleAndRebuildsLater) {
    CustomStrategyDialog dialog;
    for (int i = 0; i < 3; ++i) add_row(dialog, {"entry", "default", "AND", "M1", "RANDOM"});
    dialog.refresh_rule_minimap();
    // A white border marks the selected card. The text that follows it is part of the match, so a
    // white border elsewhere in the style sheet does not count.
    for (QPushButton* card : cards_of(map_groups(dialog)[0]))
        EXPECT_FALSE(card->styleSheet().contains(QStringLiteral("border:1px solid #ffffff; border-radius")));
    QPointer<QPushButton> clicked = cards_of(map_groups(dialog)[0])[1];
    // A QPointer turns null when its object is deleted, which lets the test see when the deletion
    // takes place.
    QPointer<QWidget> old_body = dialog.rule_map_body;
    const int before = dialog._rule_map_refreshes;
    // The card is the sender of the signal that causes the rebuild. Deleting it there and then
    // would destroy an object whose click() is still running.
    clicked->click();
    // Rebuilt while the click was delivered; the clicked card goes with the old body, later.
    EXPECT_EQ(dialog._rule_map_refreshes, before + 1);
    EXPECT_NE(dialog.rule_map_body, old_body.data());
    EXPECT_FALSE(clicked.isNull());
    // Carries out the queued deletions at once and leaves other posted events in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull());
    EXPECT_TRUE(old_body.isNull());
    EXPECT_EQ(dialog._selected_rule_map_row, 1);
    const QModelIndexList selected = dialog.rules_table->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 1);
    // Read anew, as the cards fetched before the click are gone by now.
    const auto cards = cards_of(map_groups(dialog)[0]);
    for (int i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i]->styleSheet().contains(QStringLiteral("border:1px solid #ffffff; border-radius")), i == 1) << i;

    // The two rows just outside the range 0 to 2, -1 and 3: they cause no rebuild and leave the
    // mark on row 1.
    for (int row : {-1, dialog.rules_table->rowCount()}) {
        const int count = dialog._rule_map_refreshes;
        dialog._select_rule_from_map(row);
        EXPECT_EQ(dialog._rule_map_refreshes, count);
        EXPECT_EQ(dialog._selected_rule_map_row, 1);
    }
}

// The marked card follows its rule through a removal: up by the rows removed above it, and no
// card is marked once its rule is gone.
TEST_F(MapTest, MarkedRuleFollowsItsRowThroughARemoval) {
    CustomStrategyDialog dialog;
    // The cards all read alike, so the note in column 10 tells which rule is marked.
    for (const char* note : {"r0", "r1", "r2", "r3"})
        add_row(dialog, {"entry", "default", "AND", "M1", "RANDOM", "", "", "", "", "buy", note});
    dialog.refresh_rule_minimap();
    // Uses the card index as a table row, which holds here because all four rules share one group.
    const auto marked_notes = [&dialog] {
        QStringList notes;
        const auto cards = cards_of(map_groups(dialog)[0]);
        for (int i = 0; i < cards.size(); ++i)
            if (cards[i]->styleSheet().contains(QStringLiteral("border:1px solid #ffffff; border-radius")))
                notes << dialog.rules_table->item(i, 10)->text();
        return notes;
    };
    dialog._select_rule_from_map(2);
    // Choosing a card also selects its table row; cleared so that only row 0 is removed next.
    dialog.rules_table->clearSelection();
    dialog.rules_table->selectRow(0);
    // One row goes from above the mark, so 2 becomes 1 and the mark stays on r2. The map is read
    // straight afterwards, so remove_rule() has to rebuild it itself.
    dialog.remove_rule();
    EXPECT_EQ(dialog._selected_rule_map_row, 1);
    EXPECT_EQ(marked_notes(), QStringList{QStringLiteral("r2")});
    dialog.rules_table->clearSelection();
    // The rows are now r1, r2, r3, so row 1 is the marked rule itself and the mark falls back to
    // -1.
    dialog.rules_table->selectRow(1);
    dialog.remove_rule();
    EXPECT_EQ(dialog._selected_rule_map_row, -1);
    EXPECT_TRUE(marked_notes().isEmpty());
}

TEST_F(MapTest, ClearingALayoutDefersTheDeletion) {
    QWidget host;
    auto* outer = new QVBoxLayout(&host);
    auto* inner = new QHBoxLayout;
    QPointer<QLabel> a = new QLabel;
    QPointer<QLabel> b = new QLabel;
    outer->addWidget(a);
    inner->addWidget(b);
    // Attaching the inner layout makes b a child of host, as a already is.
    outer->addLayout(inner);
    outer->addStretch();
    // Must go down into nested layouts, since b is held only by the inner one, and must drop the
    // stretch too for the count to reach 0.
    CustomStrategyDialog::_clear_layout_widgets(outer);
    EXPECT_EQ(outer->count(), 0);
    EXPECT_FALSE(a.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // host is still alive and would delete its children only at the end of the test, so null
    // pointers here come from the clearing.
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
}

}  // namespace
}  // namespace tessaro
