// The on-chart labels of the indicators: building one, and the column of price-plot labels.

#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "platform/icons/icon_font.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
#include "support/ui_text.h"

#include <QFrame>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tessaro::indicators {

namespace {

constexpr int LABEL_Z_BASE = 10000;
constexpr double PANEL_LABEL_X = 10, PANEL_LABEL_STEP = 150, PANEL_LABEL_Y = 2;
constexpr double OVERLAY_LABEL_X = 14, OVERLAY_LABEL_Y = 32, OVERLAY_LABEL_STEP = 22;
constexpr int DOT_SIZE = 10, BUTTON_SIZE = 16;

QPushButton* label_button(const QString& icon, const QString& hover) {
    auto* button = new QPushButton;
    button->setIcon(icons::icon(icon, QColor(QStringLiteral("#999999"))));
    button->setFixedSize(BUTTON_SIZE, BUTTON_SIZE);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0px; } "
                                         "QPushButton:hover { color: %1; }")
                              .arg(hover));
    return button;
}

}  // namespace

IndicatorLabel* IndicatorManager::_create_label(const QString& text, const std::optional<QColor>& color,
                                                QGraphicsItem* parent_item, bool is_panel,
                                                const QString& indicator_id) {
    auto* dot = new QFrame;
    dot->setFixedSize(DOT_SIZE, DOT_SIZE);
    const QString dot_colour = color && color->isValid() ? color->name() : QStringLiteral("#808080");
    dot->setStyleSheet(QStringLiteral("background-color: %1; border: none; border-radius: 5px;").arg(dot_colour));
    auto* label = new QLabel(ui_text(text));
    label->setStyleSheet(QStringLiteral("font-size: 11px; background: transparent; padding: 0px;"));
    QPushButton* settings = label_button(QStringLiteral("mdi.cog-outline"), QStringLiteral("#2196F3"));
    QPushButton* remove = label_button(QStringLiteral("mdi.trash-can-outline"), QStringLiteral("#ef5350"));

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

    QObject::connect(settings, &QPushButton::clicked, [this, indicator_id] { edit_indicator(indicator_id); });
    QObject::connect(remove, &QPushButton::clicked,
                     [this, indicator_id] { remove_indicator(indicator_id, std::nullopt); });

    if (is_panel && parent_item) {
        // The labels its panel holds right now: a label never lands on one still shown there.
        int offset = 0;
        for (const ItemPtr& record : items)
            if (record->label_item && record->panel && record->panel->getViewBox() == parent_item) ++offset;
        proxy->setParentItem(parent_item);
        proxy->setPos(PANEL_LABEL_X + PANEL_LABEL_STEP * offset, PANEL_LABEL_Y);
        panel_label_offsets[parent_item] = offset + 1;
    } else if (chart->candle_plot() && chart->candle_plot()->scene()) {
        chart->candle_plot()->scene()->addItem(proxy);
    }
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
        const bool on_price_plot = record->kind == "overlay" || (record->kind == "external" && !record->panel);
        if (!on_price_plot) continue;
        record->label_item->setPos(OVERLAY_LABEL_X, OVERLAY_LABEL_Y + OVERLAY_LABEL_STEP * i);
        ++i;
    }
}

void IndicatorManager::_restack_panel_labels() {
    std::map<const QGraphicsItem*, int> places;
    for (const ItemPtr& record : items) {
        if (!record->label_item || !record->panel) continue;
        const QGraphicsItem* box = record->label_item->parentItem();
        if (!box) continue;
        const int place = places[box]++;
        record->label_item->setPos(PANEL_LABEL_X + PANEL_LABEL_STEP * place, PANEL_LABEL_Y);
    }
}

}  // namespace tessaro::indicators
