// The fund-challenge heads-up bar: its cards, switching on and off, the metrics cache, the
// number and money helpers and the click.

#include "app/fund_challenge/fund_challenge_status_bar.h"

#include "app/fund_challenge/hud_widgets.h"
#include "platform/base/core_log.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "widgets/premium_hud_card.h"
#include "widgets/marks_room.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace tessaro {

namespace {

// The icon has to fit the height left inside a card: 58 px of bar less 3 + 3 for the root margins
// and 5 + 5 for the card's own leaves 42.
constexpr int ICON_SIZE_PX = 34;
// Of the same 42 px, the rotator's 21 and the 4 px spacing leave 17 for the fill bar under it.
constexpr int ROTATOR_VALUE_HEIGHT_PX = 21;
constexpr int DISCIPLINE_TOP_MARGIN_PX = 0;

// The object name is the label's handle for the style sheet, which is why _set_state_name can
// change a look by renaming the label. The Qt parent owns the label and deletes it.
QLabel* hud_label(const QString& text, const QString& object_name, QWidget* parent) {
    auto* label = new QLabel(ui_text(text), parent);
    label->setObjectName(object_name);
    return label;
}

// A card's caption of small capitals, with room above its line for the marks stacked over them.
QLabel* hud_caption(const QString& text, QWidget* parent) {
    QLabel* label = hud_label(text, QStringLiteral("fundHudCaption"), parent);
    keep_marks_room(label);
    return label;
}

// Comes back without a parent: the caller must pass it to addLayout, which takes ownership.
QHBoxLayout* tight_row(int spacing) {
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QVBoxLayout* tight_column() {
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

}  // namespace

// A null host is replaced by the null object, so the rest of the class uses `app` without a check.
// `app` has to be set before _build, which ends by applying the theme taken from the host.
FundChallengeStatusBar::FundChallengeStatusBar(std::unique_ptr<FundChallengeHost> host, QWidget* parent)
    : QFrame(parent), _owned_host(host ? std::move(host) : std::make_unique<NullFundChallengeHost>()) {
    app = _owned_host.get();
    _build();
}

// Here _owned_host stays empty and `app` only borrows the caller's host.
FundChallengeStatusBar::FundChallengeStatusBar(FundChallengeHost& host, QWidget* parent)
    : QFrame(parent), app(&host) {
    _build();
}

FundChallengeStatusBar::~FundChallengeStatusBar() = default;

// Runs once, from either constructor. The order matters: all child widgets must exist before the
// loop that makes them transparent to the mouse, since findChildren sees only those already made,
// and before the theme is applied. The texts set here are placeholders until the first refresh.
void FundChallengeStatusBar::_build() {
    setObjectName(QStringLiteral("FundChallengeStatusBar"));
    setAttribute(Qt::WA_StyledBackground, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(HEIGHT_PX);
    setCursor(Qt::PointingHandCursor);
    setToolTip(ui_text("Bấm vào thanh Challenge để xem chi tiết luyện thi quỹ"));

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(5, 3, 5, 3);
    root->setSpacing(7);

    // The plan card: package and target.
    plan_card = new detail::PremiumHudCard(QStringLiteral("#10B981"), false, this);
    auto* plan_layout = new QHBoxLayout(plan_card);
    plan_layout->setContentsMargins(10, 5, 10, 5);
    plan_layout->setSpacing(10);
    plan_icon = hud_label(QStringLiteral("🎯"), QStringLiteral("fundHudIcon"), plan_card);
    plan_icon->setAlignment(Qt::AlignCenter);
    plan_icon->setFixedSize(ICON_SIZE_PX, ICON_SIZE_PX);
    plan_layout->addWidget(plan_icon);
    auto* columns = tight_row(13);
    auto* package_column = tight_column();
    package_column->addWidget(hud_caption(QStringLiteral("VỐN GÓI"), plan_card));
    plan_value = hud_label(QStringLiteral("—"), QStringLiteral("fundHudValue"), plan_card);
    package_column->addWidget(plan_value);
    columns->addLayout(package_column, 1);
    auto* divider = new QFrame(plan_card);
    divider->setFrameShape(QFrame::VLine);
    divider->setObjectName(QStringLiteral("fundHudDivider"));
    divider->setFixedWidth(1);
    columns->addWidget(divider);
    auto* target_column = tight_column();
    target_column->addWidget(hud_caption(QStringLiteral("TARGET"), plan_card));
    plan_target = hud_label(QStringLiteral("—"), QStringLiteral("fundHudValueAccent"), plan_card);
    target_column->addWidget(plan_target);
    columns->addLayout(target_column, 1);
    plan_layout->addLayout(columns, 1);
    plan_badge = hud_label(QStringLiteral("LIVE"), QStringLiteral("fundHudBadge"), plan_card);
    plan_layout->addWidget(plan_badge, 0, Qt::AlignTop);

    // The profit card.
    profit_card = new detail::PremiumHudCard(QStringLiteral("#2F80ED"), false, this);
    auto* profit_layout = new QVBoxLayout(profit_card);
    profit_layout->setContentsMargins(11, 5, 11, 5);
    profit_layout->setSpacing(4);
    auto* profit_head = tight_row(6);
    profit_rotator = new detail::RotatingMetricWidget(QStringLiteral("fundHudValue"), profit_card);
    profit_rotator->setFixedHeight(ROTATOR_VALUE_HEIGHT_PX);
    profit_head->addWidget(profit_rotator, 1);
    profit_pct = hud_label(QStringLiteral("0%"), QStringLiteral("fundHudPositive"), profit_card);
    profit_head->addWidget(profit_pct);
    profit_layout->addLayout(profit_head);
    profit_bar = new detail::SignedFillBar(QStringLiteral("signed"), profit_card);
    profit_layout->addWidget(profit_bar);

    // The risk card.
    risk_card = new detail::PremiumHudCard(QStringLiteral("#F59E0B"), true, this);
    auto* risk_layout = new QVBoxLayout(risk_card);
    risk_layout->setContentsMargins(11, 5, 11, 5);
    risk_layout->setSpacing(4);
    auto* risk_head = tight_row(6);
    risk_rotator = new detail::RotatingMetricWidget(QStringLiteral("fundHudValue"), risk_card);
    risk_rotator->setFixedHeight(ROTATOR_VALUE_HEIGHT_PX);
    risk_head->addWidget(risk_rotator, 1);
    risk_state = hud_label(QStringLiteral("AN TOÀN"), QStringLiteral("fundHudSafe"), risk_card);
    risk_head->addWidget(risk_state);
    risk_layout->addLayout(risk_head);
    risk_bar = new detail::SignedFillBar(QStringLiteral("positive"), risk_card);
    risk_layout->addWidget(risk_bar);

    // The discipline card.
    discipline_card = new detail::PremiumHudCard(QStringLiteral("#8B5CF6"), false, this);
    auto* discipline_layout = new QVBoxLayout(discipline_card);
    // Three rows fill the bar's height: the caption's room for its marks comes out of the card's
    // top margin, so that the rows below keep their heights.
    discipline_layout->setContentsMargins(11, DISCIPLINE_TOP_MARGIN_PX, 11, 5);
    discipline_layout->setSpacing(0);
    auto* discipline_head = tight_row(6);
    discipline_head->addWidget(hud_caption(QStringLiteral("KỶ LUẬT"), discipline_card));
    discipline_head->addStretch(1);
    challenge_status = hud_label(QStringLiteral("ĐANG THI"), QStringLiteral("fundHudAccent"), discipline_card);
    discipline_head->addWidget(challenge_status);
    discipline_layout->addLayout(discipline_head);
    discipline_value = hud_label(QStringLiteral("—"), QStringLiteral("fundHudValue"), discipline_card);
    discipline_layout->addWidget(discipline_value);
    discipline_rotator = new detail::RotatingMetricWidget(QStringLiteral("fundHudMeta"), discipline_card);
    discipline_layout->addWidget(discipline_rotator);

    // The numbers are stretch shares of 39: if the size hints allow it, 780 px of card space gives
    // the plan card 240 and the other three 180 each.
    root->addWidget(plan_card, 12);
    root->addWidget(profit_card, 9);
    root->addWidget(risk_card, 9);
    root->addWidget(discipline_card, 9);

    // The whole strip is one click target with the bar's cursor and tooltip.
    for (QWidget* child : findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents, true);

    // The risk card has one fill bar for two rotating lines, so the bar must be set again whenever
    // the rotator moves to its other line, also between two refreshes.
    connect(risk_rotator, &detail::RotatingMetricWidget::currentChanged, this, [this](int) { _sync_risk_bar(); });
    _risk_bar_values = {0.0, 0.0};

    // Only prepared here; set_active starts and stops it, so a hidden bar does no periodic work.
    _timer = new QTimer(this);
    _timer->setInterval(REFRESH_INTERVAL_MS);
    // A tick refreshes without force, so the live status is read every time while the metrics come
    // from the cache until they are too old.
    connect(_timer, &QTimer::timeout, this, [this] { refresh(); });

    apply_theme();
    hide();
}

bool FundChallengeStatusBar::timer_active() const { return _timer->isActive(); }

// Also called by refresh when the host reports the challenge off. That path passes false and
// returns before the refresh below, so the two do not call each other endlessly. Activating while
// the challenge is off therefore shows the bar, and the first refresh hides it and stops the timer
// again.
void FundChallengeStatusBar::set_active(bool active) {
    setVisible(active);
    if (!active) {
        _timer->stop();
        return;
    }
    // Starting a running QTimer would restart its interval, so a repeated activation leaves the
    // present rhythm alone.
    if (!_timer->isActive()) _timer->start();
    try {
        // Forced, because the cached metrics may date from before the bar was hidden.
        refresh(true);
    } catch (const std::exception&) {
        // Shown and ticking already; the next tick runs the whole refresh again.
        log_caught_failure("FundChallengeStatusBar::set_active (first refresh)");
    }
}

// Returns a reference to the member, whose content the next fetch replaces, so callers should not
// hold it beyond the current refresh. With a fetch at 10.0 s, calls at 11, 12 and 13 s get the
// cached record and one at 14.0 s fetches again, as an age of exactly 4 s counts as old.
const std::optional<FundChallengeMetrics>& FundChallengeStatusBar::_metrics(bool force) {
    const double now = program_clock().monotonic_seconds();
    if (force || !_cached_metrics || now - _last_metrics_ts >= METRICS_CACHE_SECONDS) {
        // Counts attempts, so a failed fetch is included.
        ++counts.metrics_fetches;
        try {
            _cached_metrics = app->fund_challenge_metrics();
        } catch (const std::exception&) {
            log_caught_failure("FundChallengeStatusBar::_metrics");
            // Old figures are dropped rather than shown on. An empty cache also makes the next
            // call fetch at once, without waiting out the 4 s; the same holds when the host
            // answers with no metrics.
            _cached_metrics.reset();
        }
        // Uses the time read before the fetch, so the time a slow fetch takes already counts
        // towards the record's age.
        _last_metrics_ts = now;
    }
    return _cached_metrics;
}

double FundChallengeStatusBar::_f(const QString& v, double fallback) {
    bool ok = false;
    const double value = v.trimmed().toDouble(&ok);
    return ok ? value : fallback;
}

// Prefers the shared converter; without one, a temporary converter is built from the host's
// settings for this single call. Any standard exception ends as a plain "0", so a formatting
// failure does not stop the refresh.
QString FundChallengeStatusBar::_fmt_money(double value_usd, bool signed_) const {
    try {
        if (const CurrencyConverter* shared = app->converter()) return shared->format(value_usd, {}, signed_);
        const CurrencyConverter own(app->config());
        return own.format(value_usd, {}, signed_);
    } catch (const std::exception&) {
        log_caught_failure("FundChallengeStatusBar::_fmt_money");
        return QStringLiteral("0");
    }
}

// Empty text counts as an amount of zero and is formatted like one, whereas text that is no number
// gives the bare "0" without going through a converter.
QString FundChallengeStatusBar::_fmt_money(const QString& value_usd, bool signed_) const {
    const QString text = value_usd.trimmed();
    if (text.isEmpty()) return _fmt_money(0.0, signed_);
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? _fmt_money(value, signed_) : QStringLiteral("0");
}

// Even indexes stand for the total-loss line and odd ones for the daily line, matching the order
// in which refresh fills the rotator and the pair. With {0.3, 0.4}, index 0 sets 0.3 and index 1
// sets 0.4.
void FundChallengeStatusBar::_sync_risk_bar() {
    const int index = risk_rotator ? risk_rotator->currentIndex() : 0;
    risk_bar->setValue(index % 2 == 0 ? _risk_bar_values.first : _risk_bar_values.second);
}

// Clicks on the cards arrive here too, as the children let mouse events through. Other buttons
// keep Qt's default handling.
void FundChallengeStatusBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    // Qt does not support exceptions leaving an event handler, so a failure to open the dialog has
    // to end here.
    try {
        app->show_fund_challenge_info();
    } catch (const std::exception&) {
        // The dialog's opener reports its own problems.
        log_caught_failure("FundChallengeStatusBar::mousePressEvent (opening the info dialog)");
    }
    // Accepted after a failure as well, so the click does not travel on to the parent widget.
    event->accept();
}

// Qt matches style sheet rules by object name when a widget is polished; a new name alone leaves
// the old look on screen until this is done.
void FundChallengeStatusBar::_restyle(QLabel* label) {
    ++counts.repolishes;
    QStyle* style = label->style();
    style->unpolish(label);
    style->polish(label);
}

// The name must change first, since the repolish picks the rule for the name it finds.
void FundChallengeStatusBar::_set_state_name(QLabel* label, const QString& name) {
    label->setObjectName(name);
    _restyle(label);
}

}  // namespace tessaro
