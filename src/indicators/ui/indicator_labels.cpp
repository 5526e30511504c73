// The on-chart labels of the indicators: building one, and the column of price-plot labels.

#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "indicators/ui/indicator_manager_p.h"
#include "platform/icons/icon_font.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"

#include <QFrame>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro::indicators {

namespace {

// Z values start here and grow with indicator_id_counter, so a later label lies above an earlier
// one where they overlap.
constexpr int LABEL_Z_BASE = 10000;
// Panel labels run in a row from the left: the third one, at place 2, sits at x = 10 + 150 * 2 =
// 310, and y stays 2.
constexpr double PANEL_LABEL_X = 10, PANEL_LABEL_STEP = 150, PANEL_LABEL_Y = 2;
// Price-plot labels run in a column: the third one sits at y = 32 + 22 * 2 = 76, and x stays 14.
constexpr double OVERLAY_LABEL_X = 14, OVERLAY_LABEL_Y = 32, OVERLAY_LABEL_STEP = 22;
constexpr int DOT_SIZE = 10, BUTTON_SIZE = 16;
constexpr const char* LABEL_ICON_COLOUR = "#999999";
const QString SETTINGS_ICON = QStringLiteral("mdi.cog-outline");
const QString REMOVE_ICON = QStringLiteral("mdi.trash-can-outline");

// The grey of the labels' gear and bin, in its nearest shade that reads on the chart's ground.
QIcon label_icon(const QString& icon, const QColor& ground) {
    return icons::icon(icon, readable_icon_on(ground, QColor(QString::fromLatin1(LABEL_ICON_COLOUR))));
}

// A colour that is absent or invalid gives a grey dot. name() without a format leaves out alpha,
// so a translucent line still gets a solid dot. The radius is half of DOT_SIZE, which makes the
// square frame a circle.
QString dot_sheet(const std::optional<QColor>& colour) {
    const QString fill = colour && colour->isValid() ? colour->name() : QStringLiteral("#808080");
    return QStringLiteral("background-color: %1; border: none; border-radius: 5px;").arg(fill);
}

QPushButton* label_button(const QString& icon, const QString& hover, const QColor& ground) {
    auto* button = new QPushButton;
    button->setIcon(label_icon(icon, ground));
    button->setFixedSize(BUTTON_SIZE, BUTTON_SIZE);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0px; } "
                                         "QPushButton:hover { color: %1; }")
                              .arg(hover));
    return button;
}

}  // namespace

// Builds the label and hands it back without storing it in a record. The count of neighbours below
// therefore sees only labels that records in items already hold.
IndicatorLabel* IndicatorManager::_create_label(const QString& text, const std::optional<QColor>& color,
                                                QGraphicsItem* parent_item, bool is_panel,
                                                const QString& indicator_id) {
    auto* dot = new QFrame;
    dot->setFixedSize(DOT_SIZE, DOT_SIZE);
    dot->setStyleSheet(dot_sheet(color));
    auto* label = new QLabel(ui_text(text));
    label->setStyleSheet(QStringLiteral("font-size: 11px; background: transparent; padding: 0px;"));
    // The icons are tinted for the ground as it is now; apply_chart_theme tints them again when
    // the ground changes.
    const QColor ground = chart->ground_colour();
    QPushButton* settings = label_button(SETTINGS_ICON, QStringLiteral("#2196F3"), ground);
    QPushButton* remove = label_button(REMOVE_ICON, QStringLiteral("#ef5350"), ground);

    auto* container = new QWidget;
    container->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(dot);
    layout->addWidget(label);
    layout->addWidget(settings);
    layout->addWidget(remove);

    auto* proxy = new IndicatorLabel;
    proxy->setWidget(container);
    proxy->setZValue(LABEL_Z_BASE + indicator_id_counter);
    ++indicator_id_counter;

    // The handlers hold the id and not the record, so each click looks the indicator up afresh.
    // They also hold this manager without a receiver object, so the connections last as long as
    // the buttons do.
    QObject::connect(settings, &QPushButton::clicked, [this, indicator_id] { edit_indicator(indicator_id); });
    QObject::connect(remove, &QPushButton::clicked,
                     [this, indicator_id] { remove_indicator(indicator_id, std::nullopt); });

    if (is_panel && parent_item) {
        // The labels its panel holds right now: a label never lands on one still shown there.
        int offset = 0;
        // With two labels on the panel the offset is 2, so the new one goes to x = 310. This
        // relies on _restack_panel_labels closing the gaps after a removal; otherwise the count
        // could point at a place still taken.
        for (const ItemPtr& record : items)
            if (record->label_item && record->panel && record->panel->getViewBox() == parent_item) ++offset;
        proxy->setParentItem(parent_item);
        proxy->setPos(PANEL_LABEL_X + PANEL_LABEL_STEP * offset, PANEL_LABEL_Y);
        panel_label_offsets[parent_item] = offset + 1;
    } else if (chart->candle_plot() && chart->candle_plot()->scene()) {
        // No position is set on this path: _update_overlay_label_positions gives the label its
        // row. Without a candle plot or its scene the label is returned belonging to no scene.
        chart->candle_plot()->scene()->addItem(proxy);
    }
    // Plain pointers into the container's widgets, kept so that apply_chart_theme can recolour the
    // dot and the icons without building the label again.
    proxy->_label_widget = label;
    proxy->_color_dot = dot;
    proxy->settings_button = settings;
    proxy->remove_button = remove;
    return proxy;
}

void IndicatorManager::_update_overlay_label_positions() {
    if (!chart->candle_plot() || !chart->candle_plot()->scene()) return;
    int i = 0;
    for (const ItemPtr& record : items) {
        if (!record->label_item) continue;
        // A plug-in without a panel of its own draws on the price plot, so its label shares the
        // column with the overlays.
        const bool on_price_plot = record->kind == "overlay" || (record->kind == "external" && !record->panel);
        if (!on_price_plot) continue;
        record->label_item->setPos(OVERLAY_LABEL_X, OVERLAY_LABEL_Y + OVERLAY_LABEL_STEP * i);
        // Counts only the labels placed, so records skipped above leave no empty row.
        ++i;
    }
}

void IndicatorManager::apply_chart_theme() {
    const QColor ground = chart->ground_colour();
    // Fetched once for the whole pass. When there is none, lines and labels still take the new
    // colours, but nothing is redrawn.
    const std::optional<RedrawWindow> window = _redraw_window();
    for (const ItemPtr& record : items) {
        IndicatorLabel* label = record->label_item;
        if (label) {
            if (label->settings_button) label->settings_button->setIcon(label_icon(SETTINGS_ICON, ground));
            if (label->remove_button) label->remove_button->setIcon(label_icon(REMOVE_ICON, ground));
        }
        if (record->kind != "external") {
            _repaint_lines(*record);
            if (label && label->_color_dot)
                label->_color_dot->setStyleSheet(
                    dot_sheet(_drawn(*record, detail::label_colour(*record).value_or(QColor("red")))));
            // The level lines, the histogram, the cloud and the profile are made again in theirs.
            if (window) {
                // Caught per record, so one indicator that fails is reported and the others still
                // get the new theme.
                try {
                    _redraw_built_in(*record, *window);
                } catch (const std::exception& error) {
                    _report_failure(*record, QString::fromUtf8(error.what()));
                }
            }
        }
        // Runs after the redraw because that may have replaced the level lines; the words must be
        // coloured on the lines now in the record. Plug-in records take part here too.
        for (plot::InfiniteLine* line : record->ref_lines.value_or(std::vector<plot::InfiniteLine*>{}))
            if (plot::LineLabel* words = line->label())
                words->setColor(indicators::detail::level_words_colour(line->pen().color(), ground));
    }
}

// Renumbers each panel's labels from 0 in the order of items, so a panel that lost its first label
// has the second move from x = 160 to x = 10.
void IndicatorManager::_restack_panel_labels() {
    std::map<const QGraphicsItem*, int> places;
    for (const ItemPtr& record : items) {
        if (!record->label_item || !record->panel) continue;
        const QGraphicsItem* box = record->label_item->parentItem();
        if (!box) continue;
        // A box not seen before starts at 0, and the increment leaves the next free place for the
        // following label.
        const int place = places[box]++;
        record->label_item->setPos(PANEL_LABEL_X + PANEL_LABEL_STEP * place, PANEL_LABEL_Y);
    }
}

}  // namespace tessaro::indicators
