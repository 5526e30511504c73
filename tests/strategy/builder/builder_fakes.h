#pragma once
// Fakes for the strategy builder's tests: prompts that record what was shown and answer the
// file choosers, owners with and without a converter, and a converter whose parts fail or are
// missing on demand.

#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/strategy_builder_owner.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"

#include <QDialog>
#include <QLocale>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tessaro::test {

struct ShownBox {
    QString kind;  // "information", "warning" or "critical"
    QString title;
    QString text;
};

class FakePrompts : public StrategyBuilderPrompts {
public:
    void information(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("information"), title, text});
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("warning"), title, text});
    }
    void critical(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("critical"), title, text});
    }
    BuilderChoice choice(QWidget*, const QString& title, const QString& text, const QString& first,
                         const QString& second) override {
        questions.push_back({title, text, first, second});
        return answer;
    }
    QString open_file_name(QWidget*, const QString&, const QString&) override { return open_path; }
    QString save_file_name(QWidget*, const QString&, const QString&) override { return save_path; }
    int exec(QDialog& dialog) override {
        if (on_exec) on_exec(dialog);
        return dialog.result();
    }

    struct Question {
        QString title, text, first, second;
    };
    std::vector<ShownBox> boxes;
    std::vector<Question> questions;
    BuilderChoice answer = BuilderChoice::First;
    QString open_path;
    QString save_path;
    // Runs inside the modal call: the dialog being shown (the help window, the rule editor).
    std::function<void(QDialog&)> on_exec;
};

// A row's twelve cells joined by "|"; "<none>" for a cell without an item.
inline QString row_key(const CustomStrategyDialog& dialog, int row) {
    QStringList cells;
    for (int c = 0; c < dialog.rules_table->columnCount(); ++c) {
        const QTableWidgetItem* item = dialog.rules_table->item(row, c);
        cells << (item ? item->text() : QStringLiteral("<none>"));
    }
    return cells.join(QLatin1Char('|'));
}

class FakeOwner : public NullStrategyBuilderOwner {
public:
    std::shared_ptr<BuilderConverter> converter() const override { return shared; }
    std::shared_ptr<const StrategyPluginRegistry> external_indicators() const override { return registry; }
    std::shared_ptr<BuilderConverter> shared;
    std::shared_ptr<const StrategyPluginRegistry> registry;
};

// A loaded plug-in: `outputs` as "name:type" pairs, `params` a JSON array of specifications.
inline StrategyPlugin make_plugin(const char* id, const char* pane, std::initializer_list<const char*> outputs,
                                  const char* params = "[]") {
    StrategyPlugin plugin;
    plugin.id = QString::fromLatin1(id);
    plugin.pane = QString::fromLatin1(pane);
    for (const char* output : outputs) {
        const QStringList parts = QString::fromLatin1(output).split(QLatin1Char(':'));
        plugin.outputs.push_back({parts[0], parts[1]});
    }
    plugin.params = std::make_shared<json::Document>(json::parse(params));
    return plugin;
}

// A converter with fixed rates whose optional parts and failures are switched per test.
class ScriptedConverter : public BuilderConverter {
public:
    QString display_currency() const override { return currency; }
    QString symbol() const override { return currency; }
    double rate_for(const QString& c) const override {
        const double* r = table.find(c.isEmpty() ? currency : c);
        return r ? *r : 1.0;
    }
    double to_display(std::optional<double> usd, const QString& c) const override {
        if (fail_to_display) throw std::runtime_error("to_display failed");
        return usd.value_or(0.0) * rate_for(c);
    }
    double from_display(std::optional<double> amount, const QString& c) const override {
        return amount.value_or(0.0) / rate_for(c);
    }
    QString format(std::optional<double> usd, const QString& c) const override {
        if (fail_format) throw std::runtime_error("format failed");
        return QStringLiteral("%1 %2").arg(to_display(usd, c)).arg(c);
    }
    const OrderedMap<QString, double>* rates() const override { return &table; }
    bool offers_decimals_for() const override { return with_decimals; }
    int decimals_for(const QString&) const override { return decimals; }
    bool offers_parse_display_to_usd() const override { return with_parse; }

    QString currency = QStringLiteral("USD");
    OrderedMap<QString, double> table{{QStringLiteral("USD"), 1.0}};
    bool with_decimals = false;
    int decimals = 2;
    bool with_parse = false;
    bool fail_format = false;
    bool fail_to_display = false;
};

// Installs fake prompts, the interface language and Qt's default locale for one test.
class BuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_strategy_builder_prompts(prompts);
        use_language("vi", "en_US");
    }
    void TearDown() override {
        set_strategy_builder_prompts(nullptr);
        set_ui_language(QStringLiteral("vi"));
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    }
    static void use_language(const char* language, const char* locale) {
        set_ui_language(QString::fromLatin1(language));
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
    }
    // An owner whose converter is the application's, shown in `currency`.
    static std::shared_ptr<CurrencyConverter> app_converter(FakeOwner& owner, const char* currency) {
        auto app = std::make_shared<CurrencyConverter>();
        app->display_currency = QString::fromLatin1(currency);
        owner.shared = std::make_shared<SharedConverter>(app);
        return app;
    }

    std::shared_ptr<FakePrompts> prompts = std::make_shared<FakePrompts>();
};

}  // namespace tessaro::test
