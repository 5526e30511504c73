#include "platform/plot/text_item.h"

#include "platform/plot/constants.h"

#include <QGraphicsTextItem>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace tessaro::plot {

TextItem::TextItem(const QString& text, const ColorSpec& color, QPointF anchor, const QPen& border_pen,
                   const QBrush& fill_brush, QGraphicsItem* parent)
    : GraphicsObject(parent), fill(fill_brush), border(border_pen), _text(new QGraphicsTextItem(this)), _anchor(anchor) {
    setFlag(ItemSendsGeometryChanges);
    _text->setAcceptedMouseButtons(Qt::NoButton);
    _text->setAcceptHoverEvents(false);
    // Chart tags and labels are compact: a thin margin around the text.
    _text->document()->setDocumentMargin(TEXT_MARGIN_PX);
    _plain = text;
    _text->setPlainText(text);
    _shown = _text->document()->toPlainText();
    setColor(color);
    _relayout();
    viewTransformChanged();
}

void TextItem::keepLaidOutTexts(int count) {
    _keep = std::max(0, count);
    while (int(_kept.size()) > std::max(_keep, 1)) {
        if (_kept.front().second != _text->document()) delete _kept.front().second;
        _kept.erase(_kept.begin());
    }
    if (_keep == 0) _kept.clear();
}

bool TextItem::_showKept(const QString& text) {
    QTextDocument* shown = _text->document();
    // Only a plain text this item wrote itself, laid out in the item's current font, is kept.
    if (_keep == 0 || _is_html || shown->toPlainText() != _shown) {
        for (const auto& [kept_text, doc] : _kept)
            if (doc != shown) delete doc;
        _kept.clear();
        return false;
    }
    const auto same = [shown](const std::pair<QString, QTextDocument*>& k) { return k.second == shown; };
    if (std::find_if(_kept.begin(), _kept.end(), same) == _kept.end()) {
        // The document the text item made for itself: owned from now on by this item, so that
        // swapping another in does not delete it.
        shown->setParent(this);
        _kept.emplace_back(_plain, shown);
    }
    const auto holds = [&text](const std::pair<QString, QTextDocument*>& k) { return k.first == text; };
    auto found = std::find_if(_kept.begin(), _kept.end(), holds);
    if (found == _kept.end()) {
        QTextDocument* doc = nullptr;
        if (int(_kept.size()) >= _keep && _kept.front().second != shown) {
            doc = _kept.front().second;  // the least recently shown one is written over
            _kept.erase(_kept.begin());
        } else {
            doc = new QTextDocument(this);
            doc->setDocumentMargin(shown->documentMargin());
            doc->setUndoRedoEnabled(false);
        }
        doc->setDefaultFont(shown->defaultFont());
        doc->setPlainText(text);
        _kept.emplace_back(text, doc);
        found = _kept.end() - 1;
    } else if (found->second->defaultFont() != shown->defaultFont()) {
        found->second->setDefaultFont(shown->defaultFont());
    }
    std::rotate(found, found + 1, _kept.end());
    _text->setDocument(_kept.back().second);
    _plain = text;
    _shown = _kept.back().second->toPlainText();
    _relayout();
    return true;
}

void TextItem::setText(const QString& text) {
    if (!_is_html && _plain == text) return;
    if (_showKept(text)) return;
    QTextDocument* doc = _text->document();
    if (_is_html || doc->toPlainText() != _shown) {
        _text->setPlainText(text);
    } else {
        // Tags and labels change their text on every pointer move. Replacing the characters of
        // the plain document keeps its frame and blocks, where setPlainText() rebuilds the whole
        // document; the history is dropped all the same. One edit block: the text is laid out
        // once, at its end.
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.insertText(text, QTextCharFormat());
        cursor.endEditBlock();
        doc->setUndoRedoEnabled(undo);
    }
    _is_html = false;
    _plain = text;
    _shown = doc->toPlainText();
    _relayout();
}

void TextItem::setHtml(const QString& html) {
    _is_html = true;
    _text->setHtml(html);
    _relayout();
}

QString TextItem::toPlainText() const { return _text->toPlainText(); }

void TextItem::setColor(const ColorSpec& color) {
    const QColor c = makeColor(color);
    _text->setDefaultTextColor(c.isValid() ? c : foregroundColor());
}

QColor TextItem::color() const { return _text->defaultTextColor(); }

void TextItem::setFont(const QFont& font) {
    _text->setFont(font);
    _relayout();
}

QFont TextItem::font() const { return _text->font(); }

void TextItem::setAnchor(QPointF anchor) {
    _anchor = anchor;
    _relayout();
}

void TextItem::_relayout() {
    const QRectF inner = _text->boundingRect();
    const QRectF box(-_anchor.x() * inner.width(), -_anchor.y() * inner.height(), inner.width(), inner.height());
    _text->setPos(box.topLeft() - inner.topLeft());
    if (box == _box) return;
    prepareGeometryChange();
    _box = box;
}

QRectF TextItem::boundingRect() const { return _box; }

void TextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (fill.style() == Qt::NoBrush && border.style() == Qt::NoPen) return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(fill);
    painter->setPen(cosmeticPen(border));
    painter->drawRect(_box);
}

void TextItem::viewTransformChanged() {
    const QTransform t = detail::pixelTransform(this);
    if (transform() != t) setTransform(t);
}

QVariant TextItem::itemChange(GraphicsItemChange change, const QVariant& value) {
    QVariant result = GraphicsObject::itemChange(change, value);
    if (change == ItemFlagsHaveChanged) viewTransformChanged();
    return result;
}

}  // namespace tessaro::plot
