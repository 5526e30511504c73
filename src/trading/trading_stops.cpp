// The exit check of every replay step: trailing stops follow the price, positions whose target
// or stop the price reached are closed, buys the T+2 rule holds are left alone, stops that are
// equal to the price decimals are made equal after a trailing move, and one hit sound plays.

#include "support/clock.h"
#include "support/sound_manager.h"
#include "trading/exits_p.h"
#include "trading/rounding.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"
#include "trading/trailing_placement.h"

#include <QLatin1StringView>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace tessaro {

using detail::required_key;

namespace {

// The same text as a short literal, compared as one block: the check reads the status and side
// of every position on every tick.
template <size_t N>
bool is_text(const QString& text, const char16_t (&literal)[N]) {
    constexpr qsizetype length = qsizetype(N) - 1;
    return text.size() == length && std::memcmp(text.constData(), literal, size_t(length) * sizeof(char16_t)) == 0;
}

// The extreme a trailing stop follows: its stored value, else the open price.
double tracked_extreme(const AddedKey<double>& stored, const PositionRecord& pos) {
    if (stored) return *stored;
    return required_key(pos.open_price, "open_price");
}

// Stops that are equal to the price decimals become exactly equal; a stop alone under its
// rounded value keeps its digits. Calls `changed` with the index of each stop that changed, in
// order, once every stop is aligned. Runs whenever a trailing stop moved: its working lists are
// kept from call to call, so that the step allocates nothing once they have grown to the number
// of positions.
template <class Changed>
void align_stops(std::vector<PositionRecord>& positions, int decimals, Changed&& changed) {
    struct Keyed {
        double key;
        size_t index;
    };
    thread_local std::vector<Keyed> keyed;
    thread_local std::vector<unsigned char> shared;  // per index: its rounded stop is another's too
    keyed.clear();
    shared.assign(positions.size(), 0);
    for (size_t i = 0; i < positions.size(); ++i) {
        const std::optional<double>& stop = positions[i].stop_loss;
        if (!stop) continue;
        const double key = round_half_even(*stop, decimals);
        if (!std::isnan(key)) keyed.push_back({key, i});  // a NaN equals nothing, not even itself
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (size_t run = 0; run < keyed.size();) {
        size_t end = run + 1;
        while (end < keyed.size() && keyed[end].key == keyed[run].key) ++end;
        if (end - run > 1)
            for (size_t k = run; k < end; ++k) shared[keyed[k].index] = 1;
        run = end;
    }
    // Every stop is aligned before the first change is told.
    constexpr unsigned char ALIGNED = 2;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!shared[i]) continue;
        PositionRecord& pos = positions[i];
        const double key = round_half_even(*pos.stop_loss, decimals);
        shared[i] = 0;
        if (*pos.stop_loss != key) {
            pos.stop_loss = key;
            shared[i] = ALIGNED;
        }
    }
    for (size_t i = 0; i < shared.size(); ++i)
        if (shared[i] == ALIGNED) changed(i);
}

// A slot whose position is not open: the check passes it by at any price.
detail::PositionBand band_of_closed_slot() {
    constexpr double INF = std::numeric_limits<double>::infinity();
    return {-INF, INF, false, false};
}

// The band of an open position the check has just gone through and left open. The stop and the
// target are hit at equality, so they bound the band themselves; the extreme a trailing stop
// follows moves only past its value, so the band reaches the next double beyond it. A NaN
// anywhere leaves the band empty: the position is checked in full at every tick.
detail::PositionBand band_after_check(const PositionRecord& pos, bool is_buy, bool trailing_enabled) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    const double stop = pos.stop_loss ? *pos.stop_loss : (is_buy ? -INF : INF);
    const double target = pos.take_profit ? *pos.take_profit : (is_buy ? INF : -INF);
    if (std::isnan(stop) || std::isnan(target)) return {};
    detail::PositionBand band{is_buy ? stop : target, is_buy ? target : stop, is_buy, false};
    if (trailing_enabled && pos.trailing_distance.value_or(0.0) > 0) {
        // The check stores the extreme on its first trailing pass; without it the band is empty.
        const AddedKey<double>& stored = is_buy ? pos.highest_since_open : pos.lowest_since_open;
        if (!stored || std::isnan(*stored)) return {};
        band.trailing = true;
        if (is_buy)
            band.high = std::min(band.high, std::nextafter(*stored, INF));
        else
            band.low = std::max(band.low, std::nextafter(*stored, -INF));
    }
    return band;
}

// The bands of every slot joined per side; not valid while any slot has none.
detail::QuietBand join_bands(const std::vector<detail::PositionBand>& bands) {
    constexpr double INF = std::numeric_limits<double>::infinity();
    detail::QuietBand quiet{true, false, false, -INF, INF, -INF, INF};
    for (const detail::PositionBand& band : bands) {
        if (std::isnan(band.low) || std::isnan(band.high)) return {};
        double& low = band.buy ? quiet.bid_low : quiet.ask_low;
        double& high = band.buy ? quiet.bid_high : quiet.ask_high;
        low = std::max(low, band.low);
        high = std::min(high, band.high);
        quiet.any_buy = quiet.any_buy || band.buy;
        quiet.any_trailing = quiet.any_trailing || band.trailing;
    }
    return quiet;
}

}  // namespace

void TradingSystem::_note_band_basis_key(const TrailingBasis& basis) {
    // The quick way's own test (_trailing_basis_now): only then is the basis known from the texts,
    // the contract size and the decimals alone.
    _band_basis_key.valid = _basis_comes_the_quick_way() && basis.usd_per_quote_bits == std::bit_cast<uint64_t>(1.0) &&
                            basis.contract_size == _config->contract_size && basis.decimals == _price_decimals;
}

TradingSystem::TrailingBasis TradingSystem::_trailing_basis_converted() const {
    const double usd_per_quote = std::fabs(_convert_to_usd(1.0, _symbol));
    return {std::bit_cast<uint64_t>(usd_per_quote), _config ? _config->contract_size : DEFAULT_CONTRACT_SIZE,
            _price_decimals};
}

std::vector<ActionResult> TradingSystem::_check_sl_tp_pass(double bid, double ask, DateTime time) {
    std::vector<ActionResult> closed;
    bool updated_trailing = false;
    bool hit_sl_sound = false;
    bool hit_tp_sound = false;

    const int decimals = _price_decimals;
    const double contract_size = _config ? _config->contract_size : DEFAULT_CONTRACT_SIZE;
    const bool tplus2 = _tplus2_mode();

    // The USD value of one unit of the quote currency: the same for every position, so looked up
    // once per pass when a trailing stop needs it. A new value (or contract size, or decimals)
    // leaves no slot's price standing.
    std::optional<double> usd_per_quote;
    const auto current_usd_per_quote = [&] {
        if (usd_per_quote) return *usd_per_quote;
        const TrailingBasis basis = _trailing_basis_now();
        usd_per_quote = std::bit_cast<double>(basis.usd_per_quote_bits);
        if (!(basis == _trailing_basis)) {
            _trailing_basis = basis;
            for (TrailingCandidate& memo : _trailing_candidates) memo.side = TrailingSide::unknown;
        }
        return *usd_per_quote;
    };
    // The rounded stop a trailing distance gives below an extreme (buys) or above it (sells): the
    // move every check of a trailing distance asks too (trailing_move_stop).
    const auto candidate = [&](size_t slot, double extreme, double dist_usd, double lot, bool below) {
        current_usd_per_quote();
        TrailingCandidate& memo = _trailing_candidates[slot];
        const uint64_t extreme_bits = std::bit_cast<uint64_t>(extreme);
        const uint64_t distance_bits = std::bit_cast<uint64_t>(dist_usd);
        const uint64_t lot_bits = std::bit_cast<uint64_t>(lot);
        const auto side = static_cast<TrailingSide>(uint8_t(TrailingSide::above) + uint8_t(below));
        if (memo.side != side || memo.extreme_bits != extreme_bits || memo.distance_bits != distance_bits ||
            memo.lot_bits != lot_bits)
            memo = {extreme_bits, distance_bits, lot_bits, side,
                    trailing_move_stop(extreme, dist_usd, lot, contract_size, current_usd_per_quote(), decimals,
                                       below)};
        return memo.rounded;
    };

    // Moves the trailing stop of one position; true when the stop moved.
    const auto move_trailing_stop = [&](size_t slot, PositionRecord& pos, bool is_buy, double price_check) {
        const double dist_usd = pos.trailing_distance.value_or(0.0);
        if (!(dist_usd > 0)) return false;
        const double lot = pos.lot_size.value_or(1.0);
        AddedKey<double>& stored = is_buy ? pos.highest_since_open : pos.lowest_since_open;
        const double previous = tracked_extreme(stored, pos);
        const double extreme = is_buy ? (price_check > previous ? price_check : previous)
                                      : (price_check < previous ? price_check : previous);
        stored = extreme;
        const double new_sl = candidate(slot, extreme, dist_usd, lot, is_buy);
        const std::optional<double>& old_sl = pos.stop_loss;
        if (old_sl && !(is_buy ? new_sl > *old_sl : new_sl < *old_sl)) return false;
        pos.stop_loss = new_sl;
        return true;
    };

    {
        std::lock_guard lock(positions_lock);
        std::vector<PositionRecord>& positions = _positions;
        if (positions.empty()) return closed;

        // The pass below works the bands out again; until it ends, none of them is joined.
        _quiet.valid = false;
        if (_trailing_candidates.size() < positions.size()) _trailing_candidates.resize(positions.size());
        if (_bands.size() != positions.size()) _bands.assign(positions.size(), detail::PositionBand{});
        // A trailing slot's band holds only under the basis it was worked out with.
        const auto drop_trailing_bands = [&] {
            for (detail::PositionBand& band : _bands)
                if (band.trailing) band = detail::PositionBand{};
        };
        if (const TrailingBasis basis = _trailing_basis_now(); !(basis == _band_basis)) {
            drop_trailing_bands();
            _band_basis = basis;
            _note_band_basis_key(basis);
        } else if (!_band_basis_key.valid) {
            _note_band_basis_key(basis);
        }

        // Downwards: a close removes the position at the current index and leaves the lower
        // ones where they are. Only a close (with the reactions inside it) changes the list, so
        // its length is read again after each close, not on every index.
        long long count = static_cast<long long>(positions.size());
        // False when the exit was refused (nothing of it could be saved): the position stays open.
        const auto close = [&](long long i, const char* note, std::optional<double> fill_limit = {}) {
            if (_events && _events->refuses_exit()) return false;
            closed.push_back(close_position(i, bid, ask, time, std::nullopt, QLatin1StringView(note), false,
                                            std::nullopt, fill_limit));
            count = static_cast<long long>(positions.size());
            if (_bands.size() != positions.size()) _bands.assign(positions.size(), detail::PositionBand{});
            return true;
        };
        for (long long i = count - 1; i >= 0; --i) {
            // The reactions to a close (a level reset closing everything) may have removed
            // further positions.
            if (i >= count) continue;
            {
                const detail::PositionBand& band = _bands[size_t(i)];
                const double price = band.buy ? bid : ask;
                if (band.low < price && price < band.high && !(tplus2 && band.buy)) continue;
            }
            PositionRecord& pos = positions[size_t(i)];
            if (!pos.status || !is_text(*pos.status, u"open")) {
                _bands[size_t(i)] = band_of_closed_slot();
                continue;
            }

            const bool is_buy = is_text(required_key(pos.type, "type"), u"buy");
            const bool is_trailing_enabled = pos.trailing_sl_enabled.value_or(false);
            const double price_check = is_buy ? bid : ask;

            if (tplus2 && is_buy) {
                const DateTime open_time = pos.open_time ? *pos.open_time : program_clock().now();
                // Held whole: no trailing move, no tracked extreme, no test.
                if (time < _add_trading_days(open_time, TPLUS2_SETTLEMENT_DAYS)) continue;
            }

            if (is_trailing_enabled && move_trailing_stop(size_t(i), pos, is_buy, price_check)) {
                updated_trailing = true;
                _positions_changed(PositionChange::Kind::TrailingMoved, i);
            }

            // Read after the move: a stop moved on this step is tested on it.
            const std::optional<double> stop_loss = pos.stop_loss;
            const std::optional<double> take_profit = pos.take_profit;

            if (take_profit && (is_buy ? price_check >= *take_profit : price_check <= *take_profit)) {
                // A take-profit is a limit: its close slips in the trader's favour, never past
                // the target. A stop slips either way.
                if (close(i, CLOSE_NOTE_HIT_TP, take_profit)) {
                    hit_tp_sound = true;
                    continue;
                }
            }
            if (stop_loss && (is_buy ? price_check <= *stop_loss : price_check >= *stop_loss)) {
                if (close(i, is_trailing_enabled ? CLOSE_NOTE_TRAILING_SL : CLOSE_NOTE_HIT_SL)) {
                    hit_sl_sound = true;
                    continue;
                }
            }
            _bands[size_t(i)] = band_after_check(pos, is_buy, is_trailing_enabled);
        }

        if (updated_trailing && positions.size() > 1)
            align_stops(positions, decimals, [&](size_t aligned) {
                _positions_changed(PositionChange::Kind::TrailingMoved, static_cast<long long>(aligned));
            });
        // The candidates of this pass were worked out under the basis it looked up (when a
        // trailing stop needed it), which a close's reactions may have left behind the one
        // above.
        if (usd_per_quote && !(_trailing_basis == _band_basis)) drop_trailing_bands();
        _quiet = join_bands(_bands);
    }

    if (!skip_ui_update && app && (hit_sl_sound || hit_tp_sound)) {
        if (SoundManager* sound = app->sound()) {
            if (hit_sl_sound)
                sound->play(QLatin1StringView(SL_HIT_SOUND), SL_HIT_VOLUME);
            else
                sound->play(QLatin1StringView(TP_HIT_SOUND), TP_HIT_VOLUME);
        }
    }
    return closed;
}

}  // namespace tessaro
