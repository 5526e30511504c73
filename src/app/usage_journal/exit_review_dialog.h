#pragma once
// The exit review: the run that ends (time, orders, win rate, realised P/L), the journey so far,
// the previous and the average run, the challenge or level progress of the run and a short
// comment. Keep practising rejects it; leave accepts it. Its look is fixed.

#include "app/usage_journal/usage_journal.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace tessaro {

inline constexpr int EXIT_REVIEW_WIDTH = 650;

struct ExitReviewInputs {
    UsageSessionSnapshot snapshot;
    bool journal_empty = true;
    bool is_running = false;
    bool reaction_mode = false;  // training_mode differs from "Bình thường"
    const CurrencyConverter* converter = nullptr;
    std::optional<QString> progress_line;
    QString comment;
};
std::unique_ptr<QDialog> build_exit_review_dialog(const ExitReviewInputs& in, QWidget* parent);

// What the progress line reads: the challenge first, the level only when the challenge was not
// used in the run.
struct ReviewProgressInputs {
    bool used_challenge = false;
    std::optional<double> challenge_start_pct;
    QString challenge_start_id;
    QString challenge_current_id;
    double challenge_now_pct = 0.0;
    double challenge_target = 0.0;
    bool used_level = false;
    bool has_level_snapshot = false;
    long long end_percent = 0;
    long long end_level = 1;
    std::optional<double> level_start_percent;
    std::optional<long long> level_start_level;
};
std::optional<QString> exit_review_progress_line(const ReviewProgressInputs& in);

}  // namespace tessaro
