// The order dialog on a fixed quote, shown in each theme and language and saved as PNG files.

#include "app/main_window/main_window_p.h"
#include "chart/chart_widget.h"
#include "chart/pending_entry_line.h"
#include "orders/order_dialog.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

#include <cmath>
#include <cstdio>

using namespace tessaro;

namespace {

// Renders the order dialog on one fixed quote and saves PNG files for each language, theme, limits
// setting and side, then does the same for a chart that carries the pending entry line. One
// TradingDesk, given its balance and quote once at the start, is shared by pointer with the
// dialogs and charts, so it has to outlive them. The dialogs are filled in by setting their
// widgets directly and are grabbed twice, before and after an oversized lot. The host answers
// place_order with a failure and drops the text passed to warn. Saved paths go to stdout as they
// are written.
class DemoHost final : public NullOrderDialogHost {
public:
    ActionResult place_order(const OrderRequest&) override { return ActionResult::failure(); }
    void warn(QWidget*, const QString&, const QString&) override {}
};

// ---- pending entry line: a chart with the dialog's line, hovered and with a drag under way ----
frame::FramePtr demo_bars(int n) {
    std::vector<int64_t> times;
    std::vector<double> open, close, high, low, volume;
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    for (int i = 0; i < n; ++i) {
        // One bar a minute, in microseconds. The cast makes the product 64-bit: from i = 36 on it
        // would no longer fit a 32-bit int.
        times.push_back(start.micros() + int64_t(i) * 60'000'000LL);
        // The sine keeps opens between 2339 and 2351, inside the 2330 to 2360 price window that
        // render_pending_lines sets.
        const double o = 2345 + std::sin(i * 0.07) * 6;
        // Cycles through a falling, a flat and a rising bar: i = 3 gives -0.8, i = 4 gives 0 and i
        // = 5 gives +0.8.
        const double c = o + ((i % 3) - 1) * 0.8;
        open.push_back(o);
        close.push_back(c);
        high.push_back(std::max(o, c) + 0.6);
        low.push_back(std::min(o, c) - 0.6);
        volume.push_back(10 + i % 7);
    }
    // Takes the vector by value, so the bid columns stay unshifted while the ask columns are made
    // from copies. The 0.3 passed below equals the spread of the quote in main, 2345.42 - 2345.12.
    const auto plus = [](std::vector<double> v, double d) {
        for (double& x : v) x += d;
        return v;
    };
    return frame::Frame::make({
        frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
        frame::Column::from_float64("open", open),
        frame::Column::from_float64("high", high),
        frame::Column::from_float64("low", low),
        frame::Column::from_float64("close", close),
        frame::Column::from_float64("ask_open", plus(open, 0.3)),
        frame::Column::from_float64("ask_high", plus(high, 0.3)),
        frame::Column::from_float64("ask_low", plus(low, 0.3)),
        frame::Column::from_float64("ask_close", plus(close, 0.3)),
        frame::Column::from_float64("volume", volume),
    });
}

// Makes a fresh chart and line for each side and saves two pictures of it: the line hovered, then
// a drag in progress. Mouse handling is reached by calling the line's own methods with a hand-made
// event, so no real pointer is involved.
void render_pending_lines(QApplication& app, TradingDesk& desk, const QString& out) {
    for (const char* side : {"buy", "sell"}) {
        const bool buy = QString::fromLatin1(side) == "buy";
        ChartWidget chart(demo_bars(300), DateTime::from_fields(2024, 3, 4), "M1", &desk);
        chart.resize(1000, 600);
        chart.show();
        app.processEvents();
        plot::ViewBox* box = chart.candle_plot()->getViewBox();
        // The window has to hold the prices used below: the entries near 2345 and the dragged
        // levels from 2335.25 to 2355.25.
        box->setRange(plot::Range{100, 200}, plot::Range{2330, 2360}, 0.0);
        app.processEvents();
        // A buy enters at the ask and a sell at the bid, the same two numbers main gives to
        // set_quote.
        const double entry = buy ? 2345.42 : 2345.12;
        PendingEntryLine line(&chart, entry, QString::fromLatin1(side));
        chart.candle_plot()->addItem(&line);
        line.setZValue(100);
        line.update_view();
        // Hovered at candle 240: the tags of both sides.
        line.label_group->setPos(140, entry);
        line.label_group->show();
        line._update_tag_pixel_offset();
        // Pending layout and paint events are handled before the grab, so the picture shows the
        // tags in their new state.
        app.processEvents();
        const QString hovered = QStringLiteral("%1/pending_line_%2_hover.png").arg(out, QString::fromLatin1(side));
        chart.grab().save(hovered);
        std::printf("%s\n", qPrintable(hovered));
        line.label_group->hide();
        // A stop-loss dragged out and released, then a take-profit being dragged.
        QGraphicsSceneMouseEvent ev(QEvent::GraphicsSceneMouseMove);
        ev.setButtons(Qt::LeftButton);
        // Turns a price into the scene position a mouse event would carry. It uses the box's
        // current range, so the range must be set first. The x of 150 is the middle of the visible
        // 100 to 200, and the one event is reused for both drags.
        const auto at = [&](double price) { ev.setScenePos(box->mapViewToScene(QPointF(150, price))); };
        // The stop lies on the losing side of the entry: 6.92 below it for a buy, 7.38 above it
        // for a sell.
        at(buy ? 2338.5 : 2352.5);
        line._update_temp_line(&ev);
        line._finalize_sl_tp(&ev);
        // The target lies on the winning side: 9.83 above the entry for a buy, 9.87 below it for a
        // sell. No finalize call follows, so the grab catches this drag unfinished.
        at(buy ? 2355.25 : 2335.25);
        line._update_temp_line(&ev);
        app.processEvents();
        const QString dragged = QStringLiteral("%1/pending_line_%2_drag.png").arg(out, QString::fromLatin1(side));
        chart.grab().save(dragged);
        std::printf("%s\n", qPrintable(dragged));
        // Taken off while chart and line both still exist. The line is a stack object declared
        // after the chart, so it is destroyed first when the pass ends.
        line.remove();
    }
}
// ---- end of pending entry line ----

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/order_dialog_demo");
    QDir().mkpath(out);
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, nullptr);
    const TradingSystem& engine = desk.engine();
    desk.restore_balance({.account_balance = 10000});
    desk.set_quote(2345.12, 2345.42);
    DemoHost host;
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        for (const ThemeEntry& theme : THEMES) {
            app.setStyleSheet(detail::base_stylesheet(theme.colours));
            for (const bool limits : {false, true}) {
                for (const char* side : {"buy", "sell"}) {
                    OrderDialogSetup setup;
                    setup.order_type = QString::fromLatin1(side);
                    setup.desk = &desk;
                    setup.ts = &engine;
                    setup.converter = std::make_shared<CurrencyConverter>();
                    setup.price = QString::fromLatin1(side) == "buy" ? 2345.42 : 2345.12;
                    setup.total_equity_usd = 10000;
                    setup.contract_size = 100;
                    setup.avail_margin = 9500;
                    setup.is_training_mode = limits;
                    // Without limits the setup keeps its default for this field, so the two passes
                    // differ in training mode and limits together.
                    if (limits) setup.limits = order_level_limits(1.0, 50.0, 1.5, 10000);
                    // The setup is moved into the dialog, which is why it is built anew for each
                    // picture.
                    OrderDialog dialog(host, std::move(setup));
                    dialog.show();
                    dialog.risk_percent_input->setText(QStringLiteral("1"));
                    dialog.rr_input->setText(QStringLiteral("2"));
                    dialog.emotion_combo->setCurrentIndex(2);
                    dialog.preset_combo->setCurrentIndex(9);
                    app.processEvents();
                    // For example, language vi, a theme named Mint Minimal, side buy and limits on
                    // give vi_Mint_Minimal_buy_limits.png. All parts go into one arg call, so a
                    // percent sign in the folder name is not taken for a placeholder.
                    const QString name = QStringLiteral("%1/%2_%3_%4%5.png")
                                             .arg(out, QString::fromLatin1(language), QString::fromUtf8(theme.name.data(), qsizetype(theme.name.size())).replace(' ', '_'),
                                                  QString::fromLatin1(side), limits ? QStringLiteral("_limits") : QString());
                    dialog.grab().save(name);
                    std::printf("%s\n", qPrintable(name));
                    // A lot over the margin limit, with the first levels' marks of a refused OK.
                    const QSize before = dialog.size();
                    // The journal field's top edge is measured here and again in the last printf,
                    // so the output shows whether the oversized lot moved the fields or resized
                    // the dialog.
                    const int group_top = dialog.note_edit->mapTo(&dialog, QPoint(0, 0)).y();
                    dialog.lot_input->setText(QStringLiteral("50"));
                    dialog.refresh_dialog_quote();
                    // Only the limits pass empties the levels, the emotion and the note and then
                    // presses on to validation. An order that got through would still end in the
                    // host's failure result.
                    if (limits) {
                        dialog.sl_input->clear();
                        dialog.tp_input->clear();
                        dialog.emotion_combo->setCurrentIndex(0);
                        dialog.note_edit->clear();
                        dialog.validate_and_place_order();
                    }
                    app.processEvents();
                    // replace changes the string it is called on, so it works on a copy and name
                    // keeps its value.
                    const QString over = QString(name).replace(QStringLiteral(".png"), QStringLiteral("_over.png"));
                    dialog.grab().save(over);
                    std::printf("%s (size %dx%d -> %dx%d, journal at %d -> %d)\n", qPrintable(over), before.width(),
                                before.height(), dialog.width(), dialog.height(), group_top,
                                dialog.note_edit->mapTo(&dialog, QPoint(0, 0)).y());
                }
            }
        }
    }
    // Runs after the loops, so the charts appear under the last theme's stylesheet and in English,
    // the last language set.
    render_pending_lines(app, desk, out);
    return 0;
}
