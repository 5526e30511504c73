/*
 * Puts a fixed set of pending orders on a chart at shares of a price range, and turns the chart's
 * order menu or one of its order dialogs into a picture. For the picture, the chart is first
 * handed two runners, one for a menu and one for a dialog. The show call that follows reaches one
 * of them, which displays the popup, grabs it and dismisses it without a choice. Both runners
 * report through the same success flag, read once the show call returns.
 */
#include "pending_demo.h"

#include "chart/chart_widget.h"
#include "chart/crosshair_p.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>

#include <iostream>

namespace tessaro {

void show_pending_lines(ChartWidget& chart, double lo, double hi) {
    const double span = hi - lo;
    // With `lo` 100 and `hi` 200, a share of 0.3 gives "130.00".
    const auto at = [&](double share) { return QString::number(lo + span * share, 'f', 2); };
    for (const auto& [type, share] : {std::pair{"buy_limit", 0.3}, std::pair{"sell_limit", 0.75},
                                      std::pair{"buy_stop", 0.85}, std::pair{"sell_stop", 0.15}})
        chart.add_pending_order(QString::fromLatin1(type), at(share), "0.10", "", "", false, "0.0", nullptr);
    chart.add_stop_limit_order("buy_stop_limit", at(0.92), at(0.95), "0.05", "", "", false, "0.0", nullptr);
    chart.add_stop_limit_order("sell_stop_limit", at(0.08), at(0.05), "0.05", "", "", false, "0.0", nullptr);
    chart.add_oco_order("buy_limit", at(0.4), "sell_stop", at(0.22), "0.20", "", "", false, "0.0", nullptr);
}

bool pending_popup_shot(ChartWidget& chart, const QString& what, const QString& path) {
    // The close below dereferences the replay index, so one must exist; an index already set is
    // kept.
    if (!chart.backtest_idx()) chart.set_replay_bar(chart.bars()->height() - 1);
    const double close = detail::bar_value(*chart.bars(), "close", *chart.backtest_idx()).value_or(0.0);
    bool ok = false;
    const auto grab = [&](QWidget& shown) {
        shown.adjustSize();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        ok = shown.grab().save(path);
    };
    chart.set_order_menu_runner([&](QMenu& menu) -> QAction* {
        menu.popup(chart.mapToGlobal(chart.rect().center()));
        grab(menu);
        menu.close();
        return nullptr;
    });
    chart.set_order_dialog_runner([&](QDialog& dialog) {
        dialog.show();
        std::cout << "title: " << dialog.windowTitle().toStdString() << "\n";
        grab(dialog);
        dialog.reject();
    });
    // A `what` that matches no branch opens nothing, so the flag stays false and the result is a
    // failure.
    if (what == QLatin1String("menu-below"))
        chart.show_order_menu(0, close - 5);
    else if (what == QLatin1String("menu-above"))
        chart.show_order_menu(0, close + 5);
    else if (what == QLatin1String("limit"))
        chart.show_order_dialog("buy_limit", close - 5.123456);
    else if (what == QLatin1String("stop-limit"))
        chart.show_stop_limit_dialog("buy_stop_limit", close + 5.123456);
    else if (what == QLatin1String("oco"))
        chart.show_oco_dialog(close - 5.123456);
    std::cout << (ok ? "wrote " : "could not write ") << path.toStdString() << "\n";
    return ok;
}

}  // namespace tessaro
