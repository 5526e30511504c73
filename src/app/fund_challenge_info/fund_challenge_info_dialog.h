#pragma once
// The fund-challenge info dialog: in its full form the rules, key figures, equity history,
// consistency, win rate and discipline of the running challenge; in its history-only form the
// table of past challenge results. Built once from the records of the moment it is opened and
// never refreshed; it writes nothing.

#include "support/themes.h"
#include "trading/fund_challenge.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class QFrame;

namespace tessaro {

namespace ini {
class IniFile;
}  // namespace ini
class CurrencyConverter;
class EquityChartWidget;

// What the dialog reads of the window that opens it, which answers every member.
class FundChallengeInfoHost {
public:
    virtual ~FundChallengeInfoHost() = default;
    // The window's theme record; null when it has none.
    virtual const Theme* theme() const = 0;
    // The shared display-currency converter; null when the window has none.
    virtual const CurrencyConverter* converter() const = 0;
    // The engine's equity series; absent without an engine. May throw.
    virtual std::optional<std::vector<EquityHistoryPoint>> equity_chart_history() = 0;
};

// A dialog without a window: no theme, converter or engine.
class NullFundChallengeInfoHost : public FundChallengeInfoHost {
public:
    const Theme* theme() const override { return nullptr; }
    const CurrencyConverter* converter() const override { return nullptr; }
    std::optional<std::vector<EquityHistoryPoint>> equity_chart_history() override { return std::nullopt; }
};

// The colour tokens of the dialog, from its theme.
struct FundInfoTokens {
    QString bg, surface, card, card_alt, text, muted, border, grid, accent;
    QString green = QStringLiteral("#10B981");
    QString red = QStringLiteral("#EF4444");
    QString amber = QStringLiteral("#F59E0B");
    QString cyan = QStringLiteral("#14B8A6");
};

// The inputs of one opening; absent records count as empty ones.
struct FundChallengeInfoInputs {
    std::optional<FundChallengeMetrics> metrics;
    std::optional<FundChallengeStatus> current_status;
    ini::IniFile* config = nullptr;  // not owned; may be null
    bool history_only = false;
};

// One row of the results table, in column order: start, end, result, days, profit, win rate,
// reason, as shown.
using FundHistoryRow = std::array<QString, 7>;

// The rule percentages the current tab works with.
struct FundRulePercentages {
    double profit_target_pct = 10.0;
    double max_dd_pct = 10.0;
    double daily_loss_pct = 5.0;
};

class FundChallengeInfoDialog final : public QDialog {
    Q_OBJECT
public:
    // `host` is read only while the dialog is built; null is a window without theme, converter
    // or engine. Fails (tessaro::Error or std::exception) when a section cannot be built.
    FundChallengeInfoDialog(QWidget* parent, FundChallengeInfoHost* host, FundChallengeInfoInputs inputs);
    ~FundChallengeInfoDialog() override;

    // ---- frame ----
    // Tokens and darkness of a theme record shown under `theme_name`.
    struct ThemeTokens {
        bool dark = true;
        FundInfoTokens c;
    };
    static ThemeTokens _build_theme_tokens(const QString& theme_name, const Theme& theme);
    QString _dialog_stylesheet() const;
    // The money text of a USD amount in the display currency; "0" when it cannot be made.
    QString _fmt_money(std::optional<double> value_usd, bool signed_ = false) const;
    QString _fmt_money(const QString& value_usd, bool signed_ = false) const;
    // A (size+4)² label with the glyph, or a "•" in `color` when the glyph cannot be drawn.
    QLabel* _icon_label(const QString& icon_name, const QString& color, int size = 18) const;
    QString _progress_style(const QString& color, int height = 8) const;

    // ---- sections ----
    void _build_header(QVBoxLayout* main_layout);
    void _build_top_info_boxes(QVBoxLayout* main_layout);
    void _build_current_tab(QVBoxLayout* layout);
    void _build_rule_overview(QVBoxLayout* layout, double initial, double current_equity, double daily_start,
                              double profit_target_pct, double max_dd_pct, double daily_loss_pct);
    void _build_consistency_section(QVBoxLayout* layout);
    void _build_winrate_section(QVBoxLayout* layout);
    void _build_discipline_section(QVBoxLayout* layout);
    void _show_no_data(QVBoxLayout* layout);
    QWidget* _create_history_tab();
    void _load_history_to_table();
    QFrame* _create_metric_row(const QString& label, const QString& value, const QString& color,
                               const QString& note = {}) const;
    QString _behavior_color(double value, double amber_at = 1, double red_at = 3) const;

    // ---- the figures behind the sections ----
    // The rule percentages: the status's daily loss (5 when 0), then the [FundChallenge] keys
    // in order until one does not read as a finite number.
    static FundRulePercentages rule_percentages(const FundChallengeStatus& status, const ini::IniFile* config);
    // The chart's series: the engine's, with the live point appended when it moved more than
    // 0.5 USD, or the two points of the capital and the live equity when there is none.
    static std::vector<EquityHistoryPoint> equity_series(const std::optional<std::vector<EquityHistoryPoint>>& history,
                                                         double initial, double current_equity,
                                                         double current_daily_floor, double daily_loss_pct);
    // The readable summary entries of [FundChallengeHistory], newest end first.
    static std::vector<FundHistoryRow> history_rows(const ini::IniFile* config);
    // [FundChallenge] `consistency`, 40 when missing or not a finite number.
    static double consistency_limit(const ini::IniFile* config);

    ini::IniFile* config = nullptr;
    FundChallengeMetrics metrics;
    FundChallengeStatus current_status;
    QString _theme_name = QStringLiteral("Midnight");
    Theme theme{};
    bool _dark = true;
    FundInfoTokens c;
    QTabWidget* tabs = nullptr;
    QTableWidget* history_table = nullptr;
    EquityChartWidget* equity_chart = nullptr;

private:
    const CurrencyConverter* _converter() const;
    const FundChallengeSummary& _summary() const;

    FundChallengeInfoHost* _host = nullptr;
    const CurrencyConverter* _shared_converter = nullptr;
    std::unique_ptr<CurrencyConverter> _own_converter;
    FundChallengeSummary _empty_summary;
};

}  // namespace tessaro
