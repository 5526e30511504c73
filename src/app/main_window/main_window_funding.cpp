// The deposit and withdrawal entries of the wallet menu: the refusals, the amount box in the
// display currency (bounded by what the engine accepts when deposit control is on), the booking
// through the engine and the follow-up that saves and refreshes.

#include "app/account_bar/account_bar.h"
#include "app/constants.h"
#include "app/funding/amount_dialog.h"
#include "app/positions/positions_panel.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/workspace_store/save_writer.h"
#include "persistence/app_config.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "support/clock.h"
#include "support/sound_manager.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/capital_discipline.h"
#include "trading/constants.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tessaro {

namespace {

constexpr double PROPOSED_DEPOSIT_USD = 50.0;
constexpr double CREDIT_SHOWN_ABOVE_USD = 1e-8;
constexpr double FUNDING_SOUND_VOLUME = 0.8;
// The free deposit's "no upper bound", beyond any amount the box's field holds.
constexpr double UNBOUNDED_AMOUNT = 1e12;

const char* const CHALLENGE_REFUSAL = "Không thể nạp/rút vốn khi đang ở chế độ luyện thi quỹ.";
const char* const CHALLENGE_REFUSAL_TITLE = "Chức năng bị khóa";

// Money texts, amount-dialog limits and conversions in the display currency.
class FundingMoney {
public:
    explicit FundingMoney(const std::shared_ptr<CurrencyConverter>& converter)
        : _converter(converter), currency(converter ? converter->display_currency : QStringLiteral("USD")) {}

    QString fmt(double usd) const {
        if (_converter) return _converter->format(usd);
        return grouped_fixed_point_text(usd, 2) + QLatin1Char(' ') + currency;
    }
    int decimals() const { return _converter ? _converter->decimals_for(currency) : 2; }
    double to_display(double usd) const { return _converter ? _converter->to_display(usd, currency) : usd; }
    double to_usd(double shown) const { return _converter ? _converter->from_display(shown, currency) : shown; }

    // Money text of an amount already in the display currency.
    QString fmt_shown(double shown) const { return fmt(to_usd(shown)); }

    // A limit, or what is left of one, as the dialog takes it: in the display currency, floored
    // to its decimals. The dialog's maximum and every text naming such a figure come from here.
    double limit_shown(double usd) const {
        return _converter ? amount_limit_shown(*_converter, usd, currency) : amount_limit_in_steps(usd, decimals());
    }
    QString fmt_limit(double usd) const { return fmt_shown(limit_shown(usd)); }

    // The dialog's limits in the display currency, rounded so that every amount it allows is one
    // the engine accepts: the maximum down, the minimum up, to the currency's decimals.
    AmountPromptRequest params(double value_usd, double max_usd) const {
        AmountPromptRequest request;
        request.decimals = decimals();
        const double scale = std::pow(10.0, request.decimals);
        request.minimum = _converter ? smallest_deposit_shown(*_converter, currency)
                                     : std::ceil(SMALLEST_DEPOSIT_USD * scale - AMOUNT_STEP_TOLERANCE) / scale;
        request.maximum = std::isinf(max_usd) ? UNBOUNDED_AMOUNT : limit_shown(max_usd);
        if (!std::isinf(max_usd)) request.maximum_text = fmt_shown(request.maximum);
        request.value = std::clamp(std::round(to_display(value_usd) * scale) / scale, request.minimum,
                                   std::max(request.minimum, request.maximum));
        return request;
    }

private:
    std::shared_ptr<CurrencyConverter> _converter;

public:
    const QString currency;
};

}  // namespace

std::optional<double> VavororeZiz::_ask_funding_amount(const AmountPromptRequest& request) {
    const std::optional<double> amount =
        _options.dialogs.funding_amount_dialog ? _options.dialogs.funding_amount_dialog(request) : run_amount_dialog(this, request);
    // What was booked while the box was open (a stop hit by the replay) goes to disk ahead of the
    // funding's own save and in its own order: the funding's settings would otherwise count that
    // close before its trade is on disk.
    if (amount && _booked_save) _booked_save->take_now();
    return amount;
}

void VavororeZiz::_show_funding_result(bool success, const QString& title, const QString& text) {
    if (_options.dialogs.funding_result_box) {
        _options.dialogs.funding_result_box(success, title, text);
        return;
    }
    if (success)
        QMessageBox::information(this, title, text);
    else
        QMessageBox::warning(this, title, text);
}

void VavororeZiz::handle_add_funds() {
    if (fund_challenge_on()) {
        show_popup(ui_text(CHALLENGE_REFUSAL), ui_text(CHALLENGE_REFUSAL_TITLE));
        return;
    }
    if (!trading_system) return;
    const TradingSystem& engine = *trading_system;
    const QString profile = _funding_normalise_profile(_level_progress.profile());
    const long long level = _level_progress.level();
    const FundingMoney money(converter);
    try {
        const DateTime now = program_clock().now();
        // Free or protected follows the engine's own switch, which also decides how it books.
        const bool lock_enabled = engine.lock_funding_enabled;
        if (desk->is_deposit_locked(now)) {
            const std::optional<CapitalLockTerm> term = engine.deposit_lock_term(now);
            const double minutes = term ? std::max(0.0, DateTime::seconds_between(term->end, now) / 60.0) : 0.0;
            show_popup(ui_text(QStringLiteral("Nạp vốn đang bị khóa. Vui lòng đợi ") + fixed_point_text(minutes, 1) +
                               QStringLiteral(" phút.")));
            return;
        }
        std::optional<double> entered;
        if (!lock_enabled) {
            AmountPromptRequest request = money.params(PROPOSED_DEPOSIT_USD, std::numeric_limits<double>::infinity());
            request.title = ui_text("Nạp Vốn (Tự do)");
            request.label = ui_text(QStringLiteral("Nhập số tiền nạp (") + money.currency + QStringLiteral("):"));
            entered = _ask_funding_amount(request);
        } else {
            const double per_tx_limit = desk->get_remaining_limit();
            const FundingCycleStatus cycle = desk->get_funding_cycle_status(now);
            if (per_tx_limit <= 0) {
                show_popup(ui_text("Nạp vốn hiện đang bị khóa."));
                return;
            }
            AmountPromptRequest request = money.params(std::min(PROPOSED_DEPOSIT_USD, per_tx_limit), per_tx_limit);
            if (request.maximum < request.minimum) {
                // Less than the smallest amount the dialog can offer is left: say so, rather than
                // offer an amount the engine would refuse.
                show_popup(ui_text(QStringLiteral("Hạn mức còn lại nhỏ hơn mức nạp tối thiểu ") +
                                   money.fmt_shown(request.minimum) + QStringLiteral(".")));
                return;
            }
            double reference = engine.funding_reference.value_or(0.0);
            if (!(reference > 0)) reference = engine.recommended_max_fund.value_or(0.0);
            if (!(reference > 0)) reference = _funding_default_reference(profile);
            const double multiplier = _funding_level_multiplier(profile, level);
            const long long percentage = std::llround(multiplier * 100.0);
            // The reference is the cycle's limit at full (a PRO's own limit): named as a limit is.
            QString note = QStringLiteral("mốc ") + money.fmt_limit(reference);
            if (profile != QLatin1String("PRO")) note += QStringLiteral(" × ") + QString::number(percentage) + QStringLiteral("%");
            QStringList lines{
                QStringLiteral("Nhập số tiền nạp (") + money.currency + QStringLiteral("):"),
                QStringLiteral("- ") + profile + QStringLiteral(" · Level ") + QString::number(level) +
                    QStringLiteral(" · Chu kỳ ") + QString::number(cycle.cycle) + QStringLiteral("/4"),
                QStringLiteral("- Hạn mức chu kỳ: ") + money.fmt_limit(cycle.limit) + QStringLiteral(" (") + note +
                    QStringLiteral(")"),
                QStringLiteral("- Đã nạp chu kỳ: ") + money.fmt(cycle.used),
            };
            if (cycle.withdrawal_credit > CREDIT_SHOWN_ABOVE_USD)
                lines << QStringLiteral("- Hoàn lại do đã rút vốn: +") + money.fmt(cycle.withdrawal_credit);
            // The limit the box applies, which the engine accepts: never a figure rounded past it.
            lines << QStringLiteral("► CÒN CÓ THỂ NẠP: ") + request.maximum_text;
            request.title = ui_text("Nạp Vốn (Bảo vệ)");
            request.label = ui_text(lines.join(QLatin1Char('\n')));
            entered = _ask_funding_amount(request);
        }
        if (!entered) return;
        const double amount_usd = money.to_usd(*entered);
        if (!(amount_usd > 0)) return;
        // The replay time of the master chart, read now that the dialog is closed: the deposit
        // takes its place among the trades. No chart: the wall clock.
        const TimeValue trade_time = charts.empty() || !charts.front() ? TimeValue(program_clock().now())
                                                                       : TimeValue(charts.front()->current_time());
        const ActionResult result = desk->add_funds(amount_usd, trade_time, money.currency);
        if (!result.ok) {
            _show_funding_result(false, ui_text("Nạp Vốn Thất Bại"), ui_text(result.message));
            return;
        }
        QString message = ui_text(QStringLiteral("Nạp thành công ") + money.fmt(amount_usd) + QStringLiteral("."));
        if (lock_enabled) {
            const FundingCycleStatus after = desk->get_funding_cycle_status(program_clock().now());
            message += ui_text(QStringLiteral("\n\nChu kỳ ") + QString::number(after.cycle) +
                               QStringLiteral("/4 · Còn vốn mới: ") + money.fmt_limit(after.remaining_new));
        }
        _note_funding_without_file();
        _show_funding_result(true, ui_text("Nạp Vốn Thành Công"), message);
        // The deposit is booked: a failing save or refresh after this is not a failed deposit.
        try {
            _after_funding_sync();
        } catch (const std::exception&) {
            log_caught_failure("VavororeZiz::handle_add_funds (follow-up after the deposit)");
        }
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::handle_add_funds");
        show_popup(ui_text(QStringLiteral("Lỗi khi nạp vốn: ") + QString::fromUtf8(e.what())));
    }
}

void VavororeZiz::withdraw_funds() {
    if (fund_challenge_on()) {
        show_popup(ui_text(CHALLENGE_REFUSAL), ui_text(CHALLENGE_REFUSAL_TITLE));
        return;
    }
    if (!desk) return;
    // The engine asks for the amount itself (capped at the balance), through the amount box.
    try {
        const ActionResult result = desk->withdraw_funds();
        if (!result.ok) {
            show_popup(ui_text(result.message));
            return;
        }
        _note_funding_without_file();
        if (SoundManager* player = _account_sound()) player->play(QStringLiteral("close_all.wav"), FUNDING_SOUND_VOLUME);
        _save_after_funding();
        account_bar->update_equity_label();
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::withdraw_funds");
        // What the engine booked stays booked; the trader is told the follow-up did not finish.
        show_popup(ui_text(QStringLiteral("Lỗi khi rút vốn: ") + QString::fromUtf8(e.what())));
    }
}

void VavororeZiz::_note_funding_without_file() {
    const bool file_open = data_processor && data_processor->current_file() && !data_processor->current_file()->isEmpty();
    if (file_open || !trading_system || trading_system->funding_history().empty()) return;
    _funding_booked_without_file.push_back(trading_system->funding_history().back());
}

void VavororeZiz::_carry_funding_booked_without_file(bool totals_restored) {
    const bool file_open = data_processor && data_processor->current_file() && !data_processor->current_file()->isEmpty();
    if (_funding_booked_without_file.empty() || !file_open || !trading_system) return;
    const std::vector<FundingRecord>& held = trading_system->funding_history();
    const auto same_entry = [](const FundingRecord& a, const FundingRecord& b) {
        return a.type == b.type && a.amount == b.amount && a.real_time == b.real_time;
    };
    std::vector<FundingRecord> missing;
    for (FundingRecord& record : std::exchange(_funding_booked_without_file, {})) {
        if (std::none_of(held.begin(), held.end(), [&](const FundingRecord& h) { return same_entry(h, record); }))
            missing.push_back(std::move(record));
    }
    // Without a saved workspace the totals were never reset, so they still count the entries.
    desk->take_over_funding(missing, totals_restored);
}

void VavororeZiz::_after_funding_sync() {
    if (SoundManager* player = _account_sound()) player->play(QStringLiteral("close_order.wav"), FUNDING_SOUND_VOLUME);
    _save_after_funding();
    account_bar->update_equity_label();
}

void VavororeZiz::_save_after_funding() {
    if (!_save_writer || !app_config) {
        save_config();
        save_symbol_state_for_current_file(true);
        return;
    }
    // What the action booked is copied now; the disk is never waited for here (a busy disk held
    // the window for seconds), and the account bar shows the booking before the files are written.
    // settings.ini first: a kill between the two files never leaves the account holding a deposit
    // or a withdrawal that the funding cycle, its limit and its cooldown do not count.
    SessionSave save;
    save.settings_first = true;
    _copy_settings_into(save);
    try {
        save.symbol_state = _symbol_state_copy(true, true, false, false);
    } catch (const std::exception& e) {
        _report_failed_save(SaveTarget::SymbolState, QString::fromUtf8(e.what()));
    }
    if (save.settings || save.symbol_state) _save_writer->write(std::move(save));
}

}  // namespace tessaro
