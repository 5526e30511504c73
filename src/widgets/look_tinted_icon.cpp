/*
 * Builds an icon whose engine picks one of four tinted copies of a glyph each time it is drawn.
 * The copies are made once, in the constructor, and `shown` chooses among them from the requested
 * mode and the button's live state. Painting goes through `pixmap`, so both give the same look.
 * The engine holds no record of the last state, so a change shows at the button's next repaint.
 */
#include "widgets/look_tinted_icon.h"

#include "widgets/tinted_media_style.h"

#include <QAbstractButton>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace tessaro {

namespace {

class LookTintedIconEngine final : public QIconEngine {
public:
    LookTintedIconEngine(const QAbstractButton& button, const QIcon& glyph, const LookTints& tints)
        : _button(&button),
          _rest(tinted_icon(glyph, tints.rest)),
          _under_pointer(tinted_icon(glyph, tints.under_pointer)),
          _pressed(tinted_icon(glyph, tints.pressed)),
          _disabled(tinted_icon(glyph, tints.disabled)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The disabled tint is the disabled look: the toolkit's own would fade it once more.
        return shown(mode).pixmap(size, mode == QIcon::Disabled ? QIcon::Normal : mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return shown(mode).actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return shown(mode).availableSizes(mode, state);
    }
    bool isNull() override { return _rest.isNull(); }
    QString key() const override { return QStringLiteral("tessaro.look_tinted"); }
    // The copy shares the same button and tints, so a detached icon keeps following that button.
    QIconEngine* clone() const override { return new LookTintedIconEngine(*this); }

private:
    // The look the button is drawn in now: its fill follows the same states (down, then the
    // pointer over it).
    const QIcon& shown(QIcon::Mode mode) const {
        if (mode == QIcon::Disabled) return _disabled;
        if (!_button) return _rest;
        // Down is tested before the pointer because a button held with the mouse is usually under
        // it too; the other order would hide the pressed tint.
        if (_button->isDown()) return _pressed;
        if (_button->underMouse()) return _under_pointer;
        return _rest;
    }

    // A guarded pointer, since copies of the icon can outlive the button; it turns null then and
    // `shown` falls back to the rest tint.
    QPointer<const QAbstractButton> _button;
    QIcon _rest, _under_pointer, _pressed, _disabled;
};

}  // namespace

QIcon look_tinted_icon(const QIcon& glyph, const QAbstractButton& button, const LookTints& tints) {
    // A null glyph is returned as it is, so the caller's `isNull` test still holds and no engine
    // is made.
    if (glyph.isNull()) return glyph;
    return QIcon(new LookTintedIconEngine(button, glyph, tints));
}

}  // namespace tessaro
