/*
 * Paints the fill bar and runs the rotating text slot. The bar's setters store what they are given
 * and ask for a repaint, and paintEvent reads only that stored state. In the slot the timer calls
 * _rotate, which slides two labels up together, and the end of the slide calls _finalize, which
 * swaps the labels' roles. _animating and _group mark a slide under way, and setItems checks them
 * before it touches the labels.
 */
#include "app/fund_challenge/hud_widgets.h"

#include "support/ui_text.h"

#include <QEasingCurve>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tessaro::detail {

namespace {

constexpr double FILL_INSET_PX = 0.5;
constexpr int MIN_LABEL_WIDTH_PX = 10;
const QString EMPTY_SLOT = QStringLiteral("—");

}  // namespace

// ---- SignedFillBar ----

SignedFillBar::SignedFillBar(const QString& mode, QWidget* parent) : QWidget(parent), _mode(mode) {
    setFixedHeight(HEIGHT_PX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// update() merges requests made before the next paint, so the counter can exceed the number of
// paints.
void SignedFillBar::request_repaint() {
    ++_repaint_requests;
    update();
}

// Differences are measured from the stored value, so steps too small to repaint still add up until
// one passes CHANGE_EPSILON. In "signed" mode -1.7 becomes -1; in any other mode it becomes 0.
void SignedFillBar::setValue(double value) {
    const double lower = _mode == QStringLiteral("signed") ? -1.0 : 0.0;
    // An unknown figure would clamp to a full bar; it shows as an empty one.
    const double clamped = std::isnan(value) ? 0.0 : std::max(lower, std::min(1.0, value));
    if (std::abs(clamped - _value) > CHANGE_EPSILON) {
        _value = clamped;
        request_repaint();
    }
}

void SignedFillBar::setTheme(const FillBarTheme& theme) {
    if (theme.track) _track = QColor(*theme.track);
    if (theme.pos_start) _pos_start = QColor(*theme.pos_start);
    if (theme.pos_end) _pos_end = QColor(*theme.pos_end);
    if (theme.neg_start) _neg_start = QColor(*theme.neg_start);
    if (theme.neg_end) _neg_end = QColor(*theme.neg_end);
    request_repaint();
}

void SignedFillBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF r = QRectF(rect()).adjusted(FILL_INSET_PX, FILL_INSET_PX, -FILL_INSET_PX, -FILL_INSET_PX);
    const double radius = r.height() / 2.0;

    QPainterPath track;
    track.addRoundedRect(r, radius, radius);
    painter.fillPath(track, _track);

    const bool signed_mode = _mode == QStringLiteral("signed");
    const double magnitude = signed_mode ? std::min(1.0, std::abs(_value)) : std::min(1.0, _value);
    if (!(magnitude > 0.0)) return;
    const bool positive_pair = signed_mode && _value >= 0.0;
    // The fill starts at the left edge for negative values too; the sign only picks the colours.
    // At a width of 201 px the inset leaves 200, and -0.4 fills 80 of them.
    const QRectF fill_rect(r.left(), r.top(), r.width() * magnitude, r.height());
    // The gradient spans the fill, not the track, so the end colour sits at the tip however short
    // the fill is.
    QLinearGradient gradient(fill_rect.topLeft(), fill_rect.topRight());
    gradient.setColorAt(0.0, positive_pair ? _pos_start : _neg_start);
    gradient.setColorAt(1.0, positive_pair ? _pos_end : _neg_end);
    QPainterPath fill;
    fill.addRoundedRect(fill_rect, radius, radius);
    painter.fillPath(fill, gradient);
}

// ---- RotatingMetricWidget ----

RotatingMetricWidget::RotatingMetricWidget(const QString& object_name, QWidget* parent)
    : QWidget(parent), _texts{EMPTY_SLOT} {
    setFixedHeight(HEIGHT_PX);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _a = new QLabel(ui_text(EMPTY_SLOT), this);
    _b = new QLabel(ui_text(QString()), this);
    for (QLabel* label : {_a, _b}) {
        label->setObjectName(object_name);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        label->show();
    }
    _current = _a;
    _next = _b;
    _timer = new QTimer(this);
    _timer->setInterval(ROTATE_MS);
    connect(_timer, &QTimer::timeout, this, &RotatingMetricWidget::_rotate);
    _reposition_initial();
}

bool RotatingMetricWidget::timer_active() const { return _timer->isActive(); }

// The waiting label sits one full height down, where the widget's own edge clips it.
void RotatingMetricWidget::_reposition_initial() {
    const int w = std::max(MIN_LABEL_WIDTH_PX, width());
    const int h = height();
    _current->setGeometry(0, 0, w, h);
    _next->setGeometry(0, h, w, h);
}

void RotatingMetricWidget::resizeEvent(QResizeEvent* event) {
    _reposition_initial();
    QWidget::resizeEvent(event);
}

void RotatingMetricWidget::setItems(const QStringList& items) {
    QStringList clean;
    for (const QString& item : items) {
        const QString text = item.trimmed();
        if (!text.isEmpty()) clean.append(text);
    }
    if (clean.isEmpty()) clean.append(EMPTY_SLOT);

    if (clean.size() == _texts.size()) {
        _texts = clean;
        // During a slide the labels keep their texts; the new list is read from the next update or
        // rotation on.
        if (!_animating) {
            _index %= static_cast<int>(_texts.size());
            _current->setText(ui_text(_texts[_index]));
        }
        if (_texts.size() > 1) {
            // A running timer is left alone: updates that come faster than ROTATE_MS would
            // otherwise restart it each time, and the text would never change.
            if (!_timer->isActive()) _timer->start(ROTATE_MS);
        } else {
            _timer->stop();
        }
        return;
    }

    // A slide under way would finish on a label this reset empties and advance the index past
    // the text on show, so it ends here and its completion never runs.
    if (_group) {
        _group->disconnect(this);
        _group->stop();
        _group->deleteLater();
        _group = nullptr;
    }
    _texts = clean;
    _index = 0;
    _animating = false;
    const int h = height();
    _current->setText(ui_text(_texts[0]));
    _current->move(0, 0);
    _next->setText(ui_text(QString()));
    _next->move(0, h);
    if (_texts.size() > 1) {
        _timer->start(ROTATE_MS);
    } else {
        _timer->stop();
    }
    emit currentChanged(0);
}

void RotatingMetricWidget::_rotate() {
    if (_animating || _texts.size() <= 1) return;
    _animating = true;
    const int h = height();
    // The index wraps: with three texts and index 2 the next is (2 + 1) % 3 = 0. _index itself
    // moves on in _finalize, when the slide is over.
    _next->setText(ui_text(_texts[(_index + 1) % static_cast<int>(_texts.size())]));
    _next->setGeometry(0, h, width(), h);
    _next->show();

    auto* out = new QPropertyAnimation(_current, "pos");
    out->setStartValue(_current->pos());
    out->setEndValue(QPoint(0, -h));
    out->setDuration(ANIM_MS);
    out->setEasingCurve(QEasingCurve::OutCubic);
    auto* in = new QPropertyAnimation(_next, "pos");
    in->setStartValue(_next->pos());
    in->setEndValue(QPoint(0, 0));
    in->setDuration(ANIM_MS);
    in->setEasingCurve(QEasingCurve::OutCubic);

    auto* group = new QParallelAnimationGroup(this);
    // addAnimation hands both animations to the group, so deleting the group removes them too.
    group->addAnimation(out);
    group->addAnimation(in);
    connect(group, &QParallelAnimationGroup::finished, this, &RotatingMetricWidget::_finalize);
    _group = group;
    group->start();
}

void RotatingMetricWidget::_finalize() {
    _index = (_index + 1) % static_cast<int>(_texts.size());
    std::swap(_current, _next);
    // After the swap _next is the label that slid out above the slot; it goes back below, emptied,
    // for the next turn.
    _next->move(0, height());
    _next->setText(ui_text(QString()));
    _animating = false;
    // The state is at rest before the signal goes out, so a slot that calls setItems finds no
    // slide under way. The group is released with deleteLater because its own finished signal is
    // still being handled.
    QParallelAnimationGroup* group = _group;
    _group = nullptr;
    emit currentChanged(_index);
    if (group) group->deleteLater();
}

}  // namespace tessaro::detail
