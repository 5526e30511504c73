// The rules area: the rules table, the switch to the logic map, and the map itself, rebuilt
// from the table on every change (one frame per rule type and group, cards chained by their
// logic connectors to the group's outcome).
#include "strategy/builder/custom_strategy_dialog.h"

#include "strategy/builder/rule_columns.h"
#include "strategy/strategy_config.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"
#include "widgets/text_cell_delegate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

constexpr int RULE_STACK_MIN_HEIGHT = 220;
constexpr int MAP_MARGIN = 8;
constexpr int MAP_SPACING = 6;
constexpr int MINIMAP_DELAY_MS = 20;
// Of the 92 pixels, 12 go to the frame's top and bottom margins, 4 to the spacing and 48 to a rule
// card, which leaves at most 28 for the header row. A higher card needs a larger value here.
constexpr int GROUP_FRAME_MAX_HEIGHT = 92;
constexpr const char* ENTRY_ACCENT = "#2dd4bf";
constexpr const char* EXIT_ACCENT = "#fb7185";

// `fg` colours the chip's text and border and the arrows beside it; `bg` fills the chip alone.
struct LogicColours {
    const char* logic;
    const char* fg;
    const char* bg;
};
constexpr LogicColours LOGIC_PALETTE[] = {
    {"AND", "#7dd3fc", "#153149"},
    {"OR", "#fbbf24", "#3b2b0c"},
    {"NOT", "#f472b6", "#3d1730"},
};
constexpr LogicColours NEUTRAL_LOGIC{"", "#9fb3c8", "#17222c"};

// The match is exact and case-sensitive, so callers pass the word in upper case. An unknown word
// such as "XOR" gets the neutral colours. The returned reference points to constant data and stays
// valid.
const LogicColours& logic_colours(const QString& logic) {
    for (const LogicColours& entry : LOGIC_PALETTE)
        if (logic == QLatin1String(entry.logic)) return entry;
    return NEUTRAL_LOGIC;
}

// The map lies on the theme's panel, the colour of its fields; its groups and cards keep faces of
// their own, on which their texts read.
QColor map_panel(const QWidget& dialog) { return dialog.palette().color(QPalette::Base); }

QLabel* logic_arrow(const QString& fg) {
    auto* arrow = new QLabel(ui_text("→"));
    arrow->setAlignment(Qt::AlignCenter);
    arrow->setStyleSheet(QStringLiteral("color:%1; font-size:11pt; font-weight:900;").arg(fg));
    return arrow;
}

}  // namespace

// Creates the toggle, the table and the map page, and puts both views on one stack. The signals
// are connected last, when the widgets their handlers touch exist. The map's body is left empty
// here; refresh_rule_minimap() is what draws it.
void CustomStrategyDialog::_build_rules_area(QVBoxLayout* main_layout) {
    auto* header_layout = new QHBoxLayout;
    auto* title = new QLabel(ui_text("🧩 Logic Map · Danh sách Rules"));
    title->setStyleSheet(QStringLiteral("font-size: 11pt; font-weight: bold; color: %1; margin-top:8px; margin-left: 5px;")
                             .arg(readable_on_window(*this, "#4da3ff")));
    header_layout->addWidget(title);
    header_layout->addStretch();
    rule_view_toggle = new QPushButton(ui_text("☷ Bảng chi tiết"));
    rule_view_toggle->setCheckable(true);
    rule_view_toggle->setToolTip(ui_text("Chuyển giữa Logic Map và bảng dữ liệu rule cũ"));
    // Its edge reads on the dialog's ground too, which in some themes is as dark as its fill.
    rule_view_toggle->setStyleSheet(
        QStringLiteral("QPushButton { background:#13202b; color:#9fb3c8; border:1px solid %1; "
                       "border-radius:7px; padding:5px 10px; font-weight:700; } "
                       "QPushButton:checked { background:#17324a; color:#66b7ff; border-color:#2f79b8; } "
                       "QPushButton:hover { background:#1a2c3a; }")
            .arg(readable_on_all({palette().color(QPalette::Window), QColor("#13202b")}, QColor("#2b3b49"), READABLE_EDGE)
                     .name()));
    header_layout->addWidget(rule_view_toggle);
    main_layout->addLayout(header_layout);

    rules_table = new QTableWidget(0, RULE_COLUMNS);
    // Labels go to columns by position, so their order has to follow the RULE_COL_ indices by
    // which cells are read: Type is column 0 and Preview column 11.
    rules_table->setHorizontalHeaderLabels(ui_text_list(QStringList{
        QStringLiteral("Type"), QStringLiteral("Group"), QStringLiteral("Logic"), QStringLiteral("TF"),
        QStringLiteral("Info 1"), QStringLiteral("Per 1"), QStringLiteral("Condition"), QStringLiteral("Info 2"),
        QStringLiteral("Per 2"), QStringLiteral("Action"), QStringLiteral("Note"), QStringLiteral("Preview"),
    }));
    const std::map<int, int> fixed_columns{{RULE_COL_LOGIC, 60}, {RULE_COL_TF, 60}, {RULE_COL_ACTION, 90}};
    // By the label order above these are Info 1, Info 2, Note and Preview, the columns with the
    // longer texts; they share the width the others leave.
    const std::vector<int> stretch_columns{4, 7, 10, 11};
    QHeaderView* header = rules_table->horizontalHeader();
    for (const auto& [column, width] : fixed_columns) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        header->resizeSection(column, width);
    }
    for (int column : stretch_columns) header->setSectionResizeMode(column, QHeaderView::Stretch);
    // Columns in neither list fit their contents. A column belongs in one list at most, since the
    // stretch pass runs after the fixed one and would override its mode.
    for (int column = 0; column < RULE_COLUMNS; ++column)
        if (!fixed_columns.count(column) &&
            std::find(stretch_columns.begin(), stretch_columns.end(), column) == stretch_columns.end())
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    rules_table->verticalHeader()->hide();
    rules_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    rules_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    // A view does not take ownership of its delegate, so the table is made its parent and deletes
    // it.
    auto* cells = new TextCellDelegate(rules_table);
    cells->set_on_edit([this](const QModelIndex& index) { _on_cell_edit_begins(index); });
    // The edit is committed before its editor closes; a change after that is no edit of the trader's.
    connect(cells, &QAbstractItemDelegate::closeEditor, this, [this] { _edited_cell = QPersistentModelIndex(); });
    rules_table->setItemDelegate(cells);

    rule_view_stack = new QStackedWidget;
    rule_view_stack->setMinimumHeight(RULE_STACK_MIN_HEIGHT);
    rule_map_page = new QWidget;
    auto* rule_map_page_layout = new QVBoxLayout(rule_map_page);
    rule_map_page_layout->setContentsMargins(0, 0, 0, 0);
    rule_map_page_layout->setSpacing(6);
    rule_map_scroll = new QScrollArea;
    // Lets the body grow to the viewport's width and height, which gives the stretches at the end
    // of the rows and of the map their room. Scroll bars appear once the contents need more than
    // that.
    rule_map_scroll->setWidgetResizable(true);
    rule_map_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rule_map_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QColor panel = map_panel(*this);
    rule_map_scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background:%1; border:1px solid %2; border-radius:8px; } "
                       "QScrollArea > QWidget > QWidget { background:%1; }")
            .arg(panel.name(),
                 readable_on_all({palette().color(QPalette::Window), panel}, QColor("#243340"), READABLE_EDGE).name()));
    rule_map_body = new QWidget;
    rule_map_layout = new QVBoxLayout(rule_map_body);
    rule_map_layout->setContentsMargins(MAP_MARGIN, MAP_MARGIN, MAP_MARGIN, MAP_MARGIN);
    rule_map_layout->setSpacing(MAP_SPACING);
    rule_map_scroll->setWidget(rule_map_body);
    rule_map_page_layout->addWidget(rule_map_scroll);
    // The page order is fixed: _toggle_rule_view() selects the map as index 0 and the table as
    // index 1.
    rule_view_stack->addWidget(rule_map_page);
    rule_view_stack->addWidget(rules_table);
    rule_view_stack->setCurrentIndex(0);
    main_layout->addWidget(rule_view_stack);

    connect(rule_view_toggle, &QPushButton::toggled, this, [this](bool checked) { _toggle_rule_view(checked); });
    // Both handlers run on every cell change, in the order of connection. This one only restarts a
    // timer, so the map is rebuilt later from the event loop and not in the middle of a change to
    // the table.
    connect(rules_table, &QTableWidget::itemChanged, this, [this] { _schedule_rule_minimap_refresh(); });
    connect(rules_table, &QTableWidget::itemChanged, this, &CustomStrategyDialog::_on_rule_cell_changed);
}

// `checked` means that the table is showing. The button's text names the view that the next click
// leads to. Going back to the map rebuilds it at once, so it does not depend on a refresh that may
// still be waiting.
void CustomStrategyDialog::_toggle_rule_view(bool checked) {
    rule_view_stack->setCurrentIndex(checked ? 1 : 0);
    rule_view_toggle->setText(checked ? ui_text("🧩 Logic Map") : ui_text("☷ Bảng chi tiết"));
    if (!checked) refresh_rule_minimap();
}

// The default stands in only for a cell without an item. A cell that exists but is blank gives an
// empty text: a missing TF reads as "M1", a blank one as "". Callers that want a substitute for
// blank text test for it themselves.
QString CustomStrategyDialog::_rule_text(int row, int col, const QString& default_) const {
    const QTableWidgetItem* item = rules_table->item(row, col);
    return item ? item->text().trimmed() : default_;
}

// Makes the card's text from the row's cells. H1, EMA, 12, cross_up, EMA, 26 gives "H1 · EMA(12)"
// on the first line and "cross_up  EMA(26)" on the second. The random rule and the candle pattern
// return early on one line, as they have no two sides to compare.
QString CustomStrategyDialog::_rule_summary_text(int row) const {
    const QString tf = _rule_text(row, RULE_COL_TF, QStringLiteral("M1"));
    const QString info1 = _rule_text(row, RULE_COL_INFO1);
    const QString per1 = _rule_text(row, RULE_COL_PER1);
    const QString condition = _rule_text(row, RULE_COL_CONDITION);
    const QString info2 = _rule_text(row, RULE_COL_INFO2);
    const QString per2 = _rule_text(row, RULE_COL_PER2);
    const QString dot = QStringLiteral(" · ");
    if (info1 == QLatin1String("RANDOM")) return tf + QStringLiteral(" · RANDOM");
    if (info1 == QLatin1String("CandlePattern"))
        return tf + dot + (info2.isEmpty() ? QStringLiteral("Candle Pattern") : info2);
    QString left = info1.isEmpty() ? QStringLiteral("?") : info1;
    if (!per1.isEmpty()) left += QLatin1Char('(') + per1 + QLatin1Char(')');
    QString right = info2;
    if (!per2.isEmpty()) right += QLatin1Char('(') + per2 + QLatin1Char(')');
    // Tested after the period has been added, so "?" appears only when the right side has neither
    // a name nor a period. On the left the "?" is put in first, so a period without a name reads
    // "?(14)".
    if (right.isEmpty()) right = QStringLiteral("?");
    return tf + dot + left + QLatin1Char('\n') + (condition.isEmpty() ? QStringLiteral("→") : condition) +
           QStringLiteral("  ") + right;
}

namespace {

// The frame of a logic chip: `leading_arrow` for a connector between two cards; a negation in
// front of a group's first card has nothing to come from.
QFrame* logic_frame(const QString& word, bool leading_arrow) {
    const LogicColours& colours = logic_colours(word);
    const QString fg = QLatin1String(colours.fg);
    auto* box = new QFrame;
    // Lower than a rule card's 48 pixels, so a connector does not make the row any higher.
    box->setFixedHeight(44);
    box->setMaximumWidth(78);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    auto* chip = new QLabel(ui_text(word));
    chip->setObjectName(QStringLiteral("logicChip"));
    chip->setAlignment(Qt::AlignCenter);
    chip->setStyleSheet(QStringLiteral("background:%1; color:%2; border:1px solid %2; border-radius:6px; "
                                       "padding:1px 5px; font-size:6.8pt; font-weight:900;")
                            .arg(QLatin1String(colours.bg), fg));
    if (leading_arrow) layout->addWidget(logic_arrow(fg));
    layout->addWidget(chip);
    layout->addWidget(logic_arrow(fg));
    return box;
}

// Beside the output card of an entry group whose rules name more than one action: the group is
// one condition and enters on one side only, the first buy or sell (a random side without one),
// so the rules of the other actions place nothing of their own.
QLabel* group_action_note(const QStringList& actions) {
    // Upper case is for display only; group_side() gets the actions as they were collected, in
    // lower case and table order.
    QStringList shown;
    for (const QString& action : actions) shown << action.toUpper();
    const std::optional<QString> side = group_side(actions);
    // The last two texts go in through a single arg() call, so a "%3" typed into an action cell
    // stays literal and is not filled in as a placeholder.
    auto* note = new QLabel(ui_text(QString::fromUtf8("⚠ %1 hành động (%2):\nnhóm chỉ vào lệnh %3")
                                        .arg(actions.size())
                                        .arg(shown.join(QStringLiteral(", ")),
                                             side ? side->toUpper() : QStringLiteral("BUY/SELL"))));
    note->setObjectName(QStringLiteral("groupActionNote"));
    note->setToolTip(ui_text("Các rule trong một nhóm được nối thành một điều kiện, và nhóm vào lệnh theo hành "
                             "động buy/sell đầu tiên. Đặt rule có hành động khác vào nhóm riêng (cột Group) để nó "
                             "tự vào lệnh."));
    note->setStyleSheet(QStringLiteral("color:#fbbf24; font-size:7.5pt; font-weight:700; padding:0 4px;"));
    return note;
}

}  // namespace

// An empty logic cell counts as AND. The word is raised to upper case before the palette lookup,
// which matches exactly, so "or" still gets the OR colours.
QFrame* CustomStrategyDialog::_make_logic_connector(const QString& logic) const {
    return logic_frame((logic.isEmpty() ? QStringLiteral("AND") : logic).toUpper(), true);
}

// The click handler keeps the row number the card was made with. After rows are inserted, removed
// or moved the cards point to the wrong rules until the map is rebuilt. A type other than "entry"
// gets the exit accent.
QPushButton* CustomStrategyDialog::_make_rule_card(int row, const QString& rule_type) {
    const QString accent = QLatin1String(rule_type == QLatin1String("entry") ? ENTRY_ACCENT : EXIT_ACCENT);
    const QString border = _selected_rule_map_row == row ? QStringLiteral("#ffffff") : accent;
    auto* card = new QPushButton(ui_text(_rule_summary_text(row)));
    card->setFixedSize(118, 48);
    card->setCursor(Qt::PointingHandCursor);
    card->setToolTip(ui_text("Bấm để chọn rule này · dùng Xóa/Sao chép như bảng cũ"));
    card->setStyleSheet(QStringLiteral("QPushButton { background:#10202d; color:#e4eef6; border:1px solid %1; "
                                       "border-radius:8px; padding:4px 7px; text-align:left; font-size:7.7pt; "
                                       "font-weight:700; } "
                                       "QPushButton:hover { background:#152b3b; border:1px solid #ffffff; }")
                            .arg(border));
    connect(card, &QPushButton::clicked, this, [this, row] { _select_rule_from_map(row); });
    return card;
}

// An exit group shows the closing word whatever its action is. Otherwise "sell" gives a red SELL
// and "buy" a green BUY, while an empty action is read as random and, like any other word, gives
// BUY/SELL in violet.
QLabel* CustomStrategyDialog::_make_output_card(const QString& rule_type, const QString& action) const {
    QString text;
    QString colour;
    if (rule_type == QLatin1String("exit")) {
        text = QStringLiteral("ĐÓNG");
        colour = QLatin1String(EXIT_ACCENT);
    } else {
        const QString word = (action.isEmpty() ? QStringLiteral("random") : action).toUpper();
        const bool buy = word == QLatin1String("BUY");
        const bool sell = word == QLatin1String("SELL");
        text = buy || sell ? word : QStringLiteral("BUY/SELL");
        colour = buy ? QStringLiteral("#22c55e") : sell ? QStringLiteral("#ef4444") : QStringLiteral("#a78bfa");
    }
    auto* card = new QLabel(ui_text(text));
    card->setAlignment(Qt::AlignCenter);
    card->setFixedSize(82, 46);
    card->setStyleSheet(QStringLiteral("background:#0c1a25; color:%1; border:1px solid %1; border-radius:8px; "
                                       "padding:4px 6px; font-size:8pt; font-weight:900;")
                            .arg(colour));
    return card;
}

// Two rows belong to one group when these pairs are equal. The type ignores case and the group
// name does not: " Entry " with a blank group gives entry/default, while "Trend" and "trend" stay
// two groups.
std::pair<QString, QString> CustomStrategyDialog::_group_key(const QString& type, const QString& group) {
    const QString name = group.trimmed();
    return {type.trimmed().toLower(), name.isEmpty() ? QStringLiteral("default") : name};
}

// A row without a Type item counts as an entry rule.
std::pair<QString, QString> CustomStrategyDialog::_row_group_key(int row) const {
    return _group_key(_rule_text(row, RULE_COL_TYPE, QStringLiteral("entry")), _rule_text(row, RULE_COL_GROUP));
}

// Collects the group's distinct actions in lower case, in the order they first appear: buy, blank,
// Buy, sell gives buy, sell. The key must have the form _group_key() produces, with its type
// trimmed and in lower case, or no row matches it.
QStringList CustomStrategyDialog::_group_actions(const std::pair<QString, QString>& key) const {
    QStringList actions;
    for (int row = 0; row < rules_table->rowCount(); ++row) {
        if (_row_group_key(row) != key) continue;
        const QString action = _rule_text(row, RULE_COL_ACTION).toLower();
        if (!action.isEmpty() && !actions.contains(action)) actions << action;
    }
    return actions;
}

// Finds a group name under which a rule with this action meets no other action. If the group
// "sell" already holds a buy, "sell 2" is tried next, then "sell 3". A group that does not exist,
// or whose rows name no action, passes too, because its list is empty. The table is finite, so the
// search ends. Type and action have to come in lower case, as the comparison is exact.
QString CustomStrategyDialog::_free_group_name(const QString& type, const QString& action) const {
    QString name = action;
    for (int n = 2;; ++n) {
        const QStringList held = _group_actions({type, name});
        if (std::all_of(held.begin(), held.end(), [&](const QString& a) { return a == action; })) return name;
        name = action + QLatin1Char(' ') + QString::number(n);
    }
}

void CustomStrategyDialog::_select_rule_from_map(int row) {
    // A card may carry a row number from before the table shrank; such a click does nothing.
    if (row < 0 || row >= rules_table->rowCount()) return;
    rules_table->clearSelection();
    rules_table->selectRow(row);
    rules_table->setCurrentCell(row, 0);
    // Set before the rebuild, which reads it to draw this rule's card with the white border.
    _selected_rule_map_row = row;
    // The rebuild discards the clicked card while its click is still being delivered: the old
    // body is only scheduled for deletion, so the card lives until the delivery returns.
    refresh_rule_minimap();
}

// Swaps in an empty body and points `rule_map_body` and `rule_map_layout` at it, so whatever is
// added to the layout afterwards lands in the new one. Pointers to cards or frames of the earlier
// body must not be kept across this call.
void CustomStrategyDialog::_reset_rule_map_body() {
    auto* new_body = new QWidget;
    auto* new_layout = new QVBoxLayout(new_body);
    new_layout->setContentsMargins(MAP_MARGIN, MAP_MARGIN, MAP_MARGIN, MAP_MARGIN);
    new_layout->setSpacing(MAP_SPACING);
    rule_map_body = new_body;
    rule_map_layout = new_layout;
    // takeWidget() hands the old body over undeleted. Without it, setWidget() would delete that
    // body on the spot, together with a card whose click may still be running.
    if (QWidget* old = rule_map_scroll->takeWidget()) old->deleteLater();
    rule_map_scroll->setWidget(new_body);
    // The scroll bars belong to the area and outlast the body, so each rebuild, also one started
    // by a click on a card, returns the view to the top left.
    rule_map_scroll->horizontalScrollBar()->setValue(0);
    rule_map_scroll->verticalScrollBar()->setValue(0);
}

// Empties a layout, going down into nested ones. A widget is only scheduled for deletion, since
// deleting its layout item would leave the widget alive. A nested layout is its own item, so it is
// emptied first and then freed by the same delete.
void CustomStrategyDialog::_clear_layout_widgets(QLayout* layout) {
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) widget->deleteLater();
        else if (QLayout* nested = item->layout()) _clear_layout_widgets(nested);
        delete item;
    }
}

// The timer is made on first use and belongs to the dialog, so it cannot fire after the dialog is
// gone.
void CustomStrategyDialog::_schedule_rule_minimap_refresh() {
    if (!_rule_minimap_timer) {
        _rule_minimap_timer = new QTimer(this);
        _rule_minimap_timer->setSingleShot(true);
        connect(_rule_minimap_timer, &QTimer::timeout, this, [this] { refresh_rule_minimap(); });
    }
    // Starting a running timer begins its wait again, so a burst of changes ends in one rebuild:
    // cells changed at 0, 5 and 10 ms give a single refresh at about 30 ms.
    _rule_minimap_timer->start(MINIMAP_DELAY_MS);
}

// Rebuilds the whole map from the table, which alone holds the rules; nothing of the former map is
// reused. A call made before the scroll area exists returns without effect. The order matters: the
// body is replaced first, then the groups are collected, then one frame is added for each.
void CustomStrategyDialog::refresh_rule_minimap() {
    if (!rule_map_scroll) return;
    ++_rule_map_refreshes;
    _reset_rule_map_body();
    const int rows = rules_table->rowCount();
    if (rows == 0) {
        auto* empty = new QLabel(ui_text("Chưa có rule. Bấm ‘Thêm Rule’ để tạo điều kiện đầu tiên."));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color:%1; padding:48px 12px; font-size:10pt;")
                                 .arg(readable_on(map_panel(*this), QColor("#6f8799"), READABLE_TEXT).name()));
        rule_map_layout->addWidget(empty);
        rule_map_layout->addStretch(1);
        return;
    }

    // Groups in the order their first rows appear; rows of a group keep table order.
    std::vector<std::pair<std::pair<QString, QString>, std::vector<int>>> grouped;
    for (int row = 0; row < rows; ++row) {
        const std::pair<QString, QString> key = _row_group_key(row);
        // A linear search in a vector keeps the groups in order of appearance, where a std::map
        // would sort them by key. Rows entry/a, exit/a, entry/a give entry/a with rows 0 and 2,
        // then exit/a with row 1.
        auto it = std::find_if(grouped.begin(), grouped.end(), [&](const auto& g) { return g.first == key; });
        if (it == grouped.end()) grouped.push_back({key, {row}});
        else it->second.push_back(row);
    }

    for (const auto& [key, group_rows] : grouped) {
        const auto& [type, group] = key;
        const bool entry = type == QLatin1String("entry");
        const QString accent = QLatin1String(entry ? ENTRY_ACCENT : EXIT_ACCENT);

        auto* group_frame = new QFrame;
        group_frame->setMaximumHeight(GROUP_FRAME_MAX_HEIGHT);
        // The QFrame selector also reaches the labels inside, since QLabel derives from QFrame. A
        // label takes this background and border unless its own style sheet sets them.
        group_frame->setStyleSheet(
            QStringLiteral("QFrame{background:#0d1822; border:1px solid #243340; border-radius:9px;}"));
        auto* frame_layout = new QVBoxLayout(group_frame);
        frame_layout->setContentsMargins(8, 6, 8, 6);
        frame_layout->setSpacing(4);

        auto* header_row = new QHBoxLayout;
        auto* badge = new QLabel(ui_text(entry ? "ENTRY" : "EXIT"));
        badge->setStyleSheet(QStringLiteral("background:#101f2b; color:%1; border:1px solid %1; border-radius:6px; "
                                            "padding:1px 6px; font-size:7pt; font-weight:900;")
                                 .arg(accent));
        auto* group_lbl = new QLabel(ui_choice(QStringLiteral("Nhóm: ") + group, QStringLiteral("Group: ") + group));
        group_lbl->setStyleSheet(QStringLiteral("color:#9fb3c8; font-size:8pt; font-weight:800;"));
        auto* hint = new QLabel(ui_text("Logic chạy từ trái → phải"));
        // Small words on the group's dark card: its grey in the nearest shade that reads there.
        hint->setStyleSheet(QStringLiteral("color:%1; font-size:7.2pt;")
                                .arg(readable_on(QColor(QStringLiteral("#0d1822")), QColor(QStringLiteral("#5f788c")), READABLE_TEXT).name()));
        header_row->addWidget(badge);
        header_row->addWidget(group_lbl);
        header_row->addStretch(1);
        header_row->addWidget(hint);
        frame_layout->addLayout(header_row);

        auto* flow_widget = new QWidget;
        auto* flow = new QHBoxLayout(flow_widget);
        flow->setContentsMargins(0, 0, 0, 0);
        flow->setSpacing(2);
        QString group_action;
        // A rule's logic joins it to the rule before it, so its connector is drawn in front of its
        // card. Rows with the logic AND, OR make card, OR, card, then the outcome; the AND of the
        // first row is not drawn.
        for (std::size_t idx = 0; idx < group_rows.size(); ++idx) {
            const int row = group_rows[idx];
            const QString logic = _rule_text(row, RULE_COL_LOGIC, QStringLiteral("AND"));
            if (idx > 0)
                flow->addWidget(_make_logic_connector(logic));
            else if (logic == QLatin1String("NOT"))
                // The first rule joins nothing, but its NOT still negates it when the group runs.
                flow->addWidget(logic_frame(QStringLiteral("NOT"), false));
            flow->addWidget(_make_rule_card(row, type));
            const QString action = _rule_text(row, RULE_COL_ACTION);
            // The first action that is not blank, in table order, is the one passed to the output
            // card.
            if (!action.isEmpty() && group_action.isEmpty()) group_action = action;
        }
        auto* result_arrow = new QLabel(ui_text("⇒"));
        result_arrow->setAlignment(Qt::AlignCenter);
        result_arrow->setStyleSheet(QStringLiteral("color:%1; font-size:15pt; font-weight:900; padding:0 2px;").arg(accent));
        flow->addWidget(result_arrow);
        flow->addWidget(_make_output_card(type, group_action));
        // Exit groups get no note about differing actions, as their output card does not depend on
        // the action.
        if (entry) {
            const QStringList actions = _group_actions(key);
            if (actions.size() > 1) flow->addWidget(group_action_note(actions));
        }
        // Takes up the spare width, so the cards stay packed at the left.
        flow->addStretch(1);
        frame_layout->addWidget(flow_widget);
        // The frame becomes a child of the current body and is deleted with it at the next
        // rebuild.
        rule_map_layout->addWidget(group_frame);
    }
    // Keeps the frames together at the top when the map is shorter than its view.
    rule_map_layout->addStretch(1);
}

}  // namespace tessaro
