// Shows the strategy builder in each language, currency, rule count and view, and its help,
// and saves each as a PNG: strategy_builder_demo <output folder>.
#include "../common/demo_shot.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "strategy/builder/strategy_builder_owner.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QPixmap>
#include <QComboBox>
#include <QFile>
#include <QPushButton>

#include <cstdio>
#include <memory>

namespace {

using namespace tessaro;

// Nested layouts settle one event round per level; the map's timer fires after 20 ms.
void settle() {
    // Keeps polling for 400 ms rather than stopping when the queue is empty, because a timer that
    // is not yet due has no event waiting.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Gives the builder a converter with a chosen display currency. Each call to converter() makes a
// new wrapper, but all of them share the one _app, so the currency is the same through every
// wrapper.
class DemoOwner : public NullStrategyBuilderOwner {
public:
    explicit DemoOwner(const QString& currency) : _app(std::make_shared<CurrencyConverter>()) {
        _app->display_currency = currency;
    }
    std::shared_ptr<BuilderConverter> converter() const override { return std::make_shared<SharedConverter>(_app); }

private:
    std::shared_ptr<CurrencyConverter> _app;
};

// The help window is grabbed instead of waiting for the user.
class GrabbingPrompts : public StrategyBuilderPrompts {
public:
    // Stands in for a modal run: it returns by itself, and Rejected tells the caller that nothing
    // was accepted.
    int exec(QDialog& dialog) override {
        dialog.show();
        settle();
        shot = dialog.grab();
        return QDialog::Rejected;
    }
    // Holds the last grabbed window, so the picture outlives the dialog; each further exec()
    // replaces it.
    QPixmap shot;
};

// Twelve rules in four groups, nine entries and three exits, which between them use AND, OR and
// NOT and compare with numbers, other indicators and candle patterns. main parses the text for its
// dialogs, and the import scene writes the same bytes to a file, so it must stay valid JSON. The
// "json" delimiter is needed because "(Hammer)" is followed by a quote, which would end a plain
// raw string.
const char* const DOZEN_RULES = R"json({
  "lot_size": 0.1, "max_positions": 3, "sl_usd": 15, "tp_usd": 30, "trailing_enabled": true,
  "trailing_distance": 8, "time_limit_enabled": true, "min_minutes": 30, "max_minutes": 90,
  "rules": [
    {"type": "entry", "group": "trend", "logic": "AND", "tf": "M15", "indicator": "EMA", "params": [12],
     "condition": "cross_up", "indicator2": "EMA", "params2": [26], "action": "buy", "note": "EMA cross"},
    {"type": "entry", "group": "trend", "logic": "AND", "tf": "M15", "indicator": "RSI", "params": [14],
     "condition": ">", "value": 50, "action": "", "note": "RSI filter"},
    {"type": "entry", "group": "trend", "logic": "OR", "tf": "H1", "indicator": "close", "condition": ">",
     "indicator2": "BOLLINGER_UPPER", "params2": [20], "action": "", "note": "breakout"},
    {"type": "exit", "group": "trend", "logic": "AND", "tf": "M15", "indicator": "EMA", "params": [12],
     "condition": "cross_down", "indicator2": "EMA", "params2": [26], "action": "", "note": "EMA cross down"},
    {"type": "entry", "group": "reversal", "logic": "AND", "tf": "H1", "indicator": "CandlePattern",
     "condition": "==", "pattern": "Bullish Pinbar (Hammer)", "action": "buy", "note": "pinbar"},
    {"type": "entry", "group": "reversal", "logic": "AND", "tf": "H1", "indicator": "RSI", "params": [14],
     "condition": "<", "value": 40, "action": "", "note": "oversold"},
    {"type": "entry", "group": "reversal", "logic": "NOT", "tf": "D1", "indicator": "RSI", "params": [14],
     "condition": ">", "value": 70, "action": "", "note": "not overbought"},
    {"type": "exit", "group": "reversal", "logic": "AND", "tf": "H1", "indicator": "CandlePattern",
     "condition": "==", "pattern": "Bearish Engulfing", "action": "", "note": "engulfing"},
    {"type": "entry", "group": "short", "logic": "AND", "tf": "M5", "indicator": "MACD", "params": [12, 26, 9],
     "condition": "cross_down", "indicator2": "Signal", "action": "sell", "note": "MACD down"},
    {"type": "entry", "group": "short", "logic": "AND", "tf": "H4", "indicator": "EMA", "params": [50],
     "condition": "<", "indicator2": "EMA", "params2": [200], "action": "", "note": "downtrend"},
    {"type": "entry", "group": "scalp", "logic": "AND", "tf": "M1", "indicator": "RANDOM", "action": "random"},
    {"type": "exit", "group": "scalp", "logic": "AND", "tf": "M1", "indicator": "Stochastic", "params": [14, 3],
     "condition": ">", "value": 80, "action": "", "note": "stoch high"}
  ]})json";

bool save(const QPixmap& pixmap, const QString& file) { return tessaro::demo::save_shot(pixmap, file); }


// ---- rules and configuration: the rule editor on each page, and the builder after an import ----
class PluginOwner : public NullStrategyBuilderOwner {
public:
    // Registers one made-up indicator whose four parameters each have a different type: int,
    // float, source and bool. The list is filled through a mutable pointer and then kept and
    // handed out as const.
    PluginOwner() {
        auto registry = std::make_shared<StrategyPluginRegistry>();
        StrategyPlugin plugin;
        plugin.id = QStringLiteral("USER_TREND");
        plugin.pane = QStringLiteral("overlay");
        // Id and output name together give the "USER_TREND.mid" entry that the rule editor scene
        // selects; renaming either one means changing that text too.
        plugin.outputs = {{QStringLiteral("mid"), QStringLiteral("line")}};
        plugin.params = std::make_shared<json::Document>(json::parse(R"([
            {"name": "length", "label": "Length", "type": "int", "default": 14},
            {"name": "mult", "label": "Mult", "type": "float", "default": 2.5},
            {"name": "source", "label": "Source", "type": "source", "default": "close"},
            {"name": "smooth", "label": "Smooth", "type": "bool", "default": true}])"));
        registry->push_back(plugin);
        _registry = registry;
    }
    std::shared_ptr<const StrategyPluginRegistry> external_indicators() const override { return _registry; }

private:
    std::shared_ptr<const StrategyPluginRegistry> _registry;
};

// Lets an import run unattended: the file choice returns at once with path, and messages go to
// standard output instead of opening a box.
class ImportPrompts : public StrategyBuilderPrompts {
public:
    void information(QWidget*, const QString& title, const QString& text) override {
        std::printf("%s: %s\n", qPrintable(title), qPrintable(text));
    }
    void critical(QWidget*, const QString& title, const QString& text) override {
        std::printf("%s: %s\n", qPrintable(title), qPrintable(text));
    }
    QString open_file_name(QWidget*, const QString&, const QString&) override { return path; }
    // Has to be filled in before import_json() is called, as it is the answer to the file
    // question.
    QString path;
};

// Takes 13 pictures per language: twelve of the rule editor (six modes, with built-in and with
// plugin indicators) and one of the builder after an import. Returns false if any picture or the
// import file could not be written.
bool shoot_rules_and_config(const QString& out) {
    bool ok = true;
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        // Declared before the builder that gets its address, so it is destroyed after it.
        PluginOwner owner;
        CustomStrategyDialog builder(&owner);
        for (bool plugin : {false, true}) {
            for (int mode = 0; mode < 6; ++mode) {
                // A new editor for each picture, so that no choice made for one mode carries over
                // to the next.
                RuleEditorDialog editor(builder);
                editor.mode_cb->setCurrentIndex(mode);
                if (plugin) {
                    // Done after the mode is set. On a list that cannot be edited,
                    // setCurrentText() changes nothing when the entry is missing, so the plugin
                    // has to be registered by then.
                    for (QComboBox* box : {editor.ind1A, editor.ind2A, editor.ind3})
                        box->setCurrentText(QStringLiteral("USER_TREND.mid"));
                    editor.ind1B->setCurrentText(QStringLiteral("BOLLINGER"));
                }
                // The replaced parameter inputs go as the modal loop would delete them.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                editor.show();
                settle();
                // The three texts are filled in by one arg() call, and the number takes the
                // remaining %4 in a second.
                ok = save(editor.grab(), QStringLiteral("%1/rule_editor_%2_%3_mode%4.png")
                                             .arg(out, QLatin1String(language),
                                                  plugin ? QStringLiteral("plugin") : QStringLiteral("builtin"))
                                             .arg(mode)) &&
                     ok;
            }
        }
        auto prompts = std::make_shared<ImportPrompts>();
        prompts->path = QStringLiteral("%1/imported.json").arg(out);
        QFile file(prompts->path);
        // If the open fails, the write is skipped and ok turns false, but the scene still goes on
        // to its picture.
        ok = file.open(QIODevice::WriteOnly) && file.write(DOZEN_RULES) > 0 && ok;
        // Flushes the text to disk before import_json() reads the same file.
        file.close();
        // Must come before import_json(), whose file question is then answered with the path
        // above.
        set_strategy_builder_prompts(prompts);
        builder.show();
        builder.rule_view_toggle->click();
        builder.import_json();
        settle();
        ok = save(builder.grab(), QStringLiteral("%1/builder_after_import_%2.png").arg(out, QLatin1String(language))) && ok;
        // Takes the import prompts out again, so they do not stay installed for the next
        // language's editors.
        set_strategy_builder_prompts(nullptr);
    }
    return ok;
}
// ---- end of rules and configuration ----

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // Kept here as well as installed, because the help picture is read back from its shot member.
    auto prompts = std::make_shared<GrabbingPrompts>();
    set_strategy_builder_prompts(prompts);
    // Parsed once and lent by address to every dialog with rules, so it has to live as long as the
    // loop.
    const json::Document rules = json::parse(DOZEN_RULES);
    bool ok = true;
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        // The default locale affects only QLocale objects created later, so it is set before this
        // round's dialogs are built.
        QLocale::setDefault(QLocale(QString::fromLatin1(QByteArray(language) == "en" ? "en_US" : "vi_VN")));
        for (const char* currency : {"USD", "VND"}) {
            DemoOwner owner(QString::fromLatin1(currency));
            for (bool with_rules : {false, true}) {
                for (bool table : {false, true}) {
                    // Two languages, two currencies, with or without rules, and two views make 16
                    // pictures. Each dialog is new, so the view toggled for one does not leak into
                    // the next; a null pointer starts it without rules.
                    CustomStrategyDialog dialog(&owner, with_rules ? &rules : nullptr);
                    dialog.show();
                    // The builder opens in the map view, and one click switches it to the table.
                    if (table) dialog.rule_view_toggle->click();
                    settle();
                    const QString name = QStringLiteral("%1/builder_%2_%3_%4_%5.png")
                                             .arg(out, QLatin1String(language), QLatin1String(currency),
                                                  with_rules ? QStringLiteral("rules") : QStringLiteral("empty"),
                                                  table ? QStringLiteral("table") : QStringLiteral("map"));
                    ok = save(dialog.grab(), name) && ok;
                }
            }
        }
        CustomStrategyDialog dialog;
        // Returns without a user because the installed prompts grab the help window; the next line
        // depends on the shot this leaves behind.
        dialog.show_help();
        ok = save(prompts->shot, QStringLiteral("%1/help_%2.png").arg(out, QLatin1String(language))) && ok;
    }
    // Removes the grabbing prompts before the rule and import scene, which installs its own.
    set_strategy_builder_prompts(nullptr);
    // The call stands left of &&, so the scene runs even when an earlier picture failed.
    ok = shoot_rules_and_config(out) && ok;  // rules and configuration
    return ok ? 0 : 1;
}
