// The restart of a fund challenge after a failure (a new run: new start time, new day start, the
// lock released, strict mode from a new hidden point) and its exit after a pass or a stop.

#include "app/fund_challenge/prague_date.h"
#include "app/main_window.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/fund_challenge_section.h"
#include "trading/trading_system.h"

#include <QMessageBox>
#include <QTimer>

namespace tessaro {

namespace {

const QString FUND_SECTION = QStringLiteral("FundChallenge");
constexpr double FALLBACK_CAPITAL = 5000.0;

}  // namespace

void VavororeZiz::_clear_internal_fund_variables() {
    if (trading_system) trading_system->clear_fund_day_start();
    if (config && config->has_section(FUND_SECTION)) {
        config->set(FUND_SECTION, QStringLiteral("daily_start_balance"), QString());
        config->set(FUND_SECTION, QStringLiteral("daily_start_date"), QString());
        save_config();
    }
}

void VavororeZiz::reset_fund_challenge_session() {
    if (!config || !config->has_section(FUND_SECTION)) {
        clear_fund_lock();
        _clear_internal_fund_variables();
        return;
    }

    // Everything that can fail is formed before the first write, so a reset is whole or not at all.
    QString created_time;
    double capital = FALLBACK_CAPITAL;
    QDate prague_day;
    try {
        const Clock& clock = program_clock();
        created_time = clock.now().to_qstring();
        const QString package = config->get(FUND_SECTION, QStringLiteral("package"), QStringLiteral("5,000 USD"));
        capital = fund_package_capital(package).value_or(FALLBACK_CAPITAL);
        prague_day = prague_date(clock.utc_now());
        if (!prague_day.isValid()) throw Error(QStringLiteral("no date in Europe/Prague"));
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("fund challenge restart: ") + QString::fromUtf8(e.what()));
        QMessageBox::warning(this, ui_text("Luyện Thi Quỹ"),
                             ui_text(QStringLiteral("Không thể bắt đầu lại Challenge:\n") + QString::fromUtf8(e.what())));
        return;
    }

    clear_fund_lock();
    _clear_internal_fund_variables();
    config->set(FUND_SECTION, QStringLiteral("created_time"), created_time);
    config->set(FUND_SECTION, QStringLiteral("enabled"), QStringLiteral("True"));
    save_config();
    fund_challenge_enabled = true;
    if (trading_system) trading_system->start_fund_session_at(capital, prague_day);
    load_fund_challenge_config();
    update_fund_challenge_icon();
    _fund_terminal_session_key.reset();
    _fund_terminal_result.reset();
    // After the handler has returned; a start that refuses switches the challenge off again
    // rather than leaving it running where the failed run stood.
    _start_fund_challenge_strict_later(true);
}

void VavororeZiz::disable_fund_challenge_mode() {
    _clear_internal_fund_variables();
    if (config && config->has_section(FUND_SECTION)) {
        config->set(FUND_SECTION, QStringLiteral("enabled"), QStringLiteral("False"));
        save_config();
    }
    fund_challenge_enabled = false;
    // The engine's copy goes with the window's: a switch left on would write the day start the
    // exit just emptied back into [FundChallenge] at the next day change.
    if (trading_system) {
        trading_system->set_fund_challenge_enabled(false);
        trading_system->set_fund_challenge_package(std::nullopt);
    }
    update_fund_challenge_icon();
    try {
        _clear_fund_challenge_strict_state();
    } catch (...) {
        log_caught_failure("VavororeZiz::disable_fund_challenge_mode (clearing the strict state)");
    }
}

}  // namespace tessaro
