// The order dialog on a fixed quote, shown in each theme and language and saved as PNG files.

#include "app/main_window/main_window_p.h"
#include "orders/order_dialog.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

#include <cstdio>

using namespace tessaro;

namespace {

class DemoHost final : public OrderDialogHost {
public:
    ActionResult place_order(const OrderRequest&) override { return ActionResult::failure(); }
    void warn(QWidget*, const QString&, const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/order_dialog_demo");
    QDir().mkpath(out);
    TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, nullptr);
    engine.account_balance = 10000;
    engine.latest_bid = 2345.12;
    engine.latest_ask = 2345.42;
    DemoHost host;
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        for (const ThemeEntry& theme : THEMES) {
            app.setStyleSheet(detail::base_stylesheet(theme.colours));
            for (const bool limits : {false, true}) {
                for (const char* side : {"buy", "sell"}) {
                    OrderDialogSetup setup;
                    setup.order_type = QString::fromLatin1(side);
                    setup.ts = &engine;
                    setup.converter = std::make_shared<CurrencyConverter>();
                    setup.price = QString::fromLatin1(side) == "buy" ? 2345.42 : 2345.12;
                    setup.total_equity_usd = 10000;
                    setup.contract_size = 100;
                    setup.avail_margin = 9500;
                    setup.is_training_mode = limits;
                    if (limits) setup.limits = order_level_limits(1.0, 50.0, 1.5, 10000);
                    OrderDialog dialog(host, std::move(setup));
                    dialog.show();
                    dialog.risk_percent_input->setText(QStringLiteral("1"));
                    dialog.rr_input->setText(QStringLiteral("2"));
                    dialog.emotion_combo->setCurrentIndex(2);
                    dialog.preset_combo->setCurrentIndex(9);
                    app.processEvents();
                    const QString name = QStringLiteral("%1/%2_%3_%4%5.png")
                                             .arg(out, QString::fromLatin1(language), QString::fromUtf8(theme.name.data(), qsizetype(theme.name.size())).replace(' ', '_'),
                                                  QString::fromLatin1(side), limits ? QStringLiteral("_limits") : QString());
                    dialog.grab().save(name);
                    std::printf("%s\n", qPrintable(name));
                }
            }
        }
    }
    return 0;
}
