#include "widgets/marks_room.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QMargins>
#include <QString>

#include <algorithm>

namespace tessaro {

namespace {

// Capitals whose marks stand highest: a tone mark over a circumflex or a breve, a tilde over a
// horn, a hook.
const QString STACKED_MARKS = QStringLiteral("ỖẬẪỮỶẴẾ");

class MarksRoomKeeper final : public QObject {
public:
    explicit MarksRoomKeeper(QLabel* label) : QObject(label), _label(label) {
        label->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _label) {
            switch (event->type()) {
            case QEvent::Polish:
            case QEvent::FontChange:
            case QEvent::StyleChange:
                apply();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void apply() {
        const QMargins margins = _label->contentsMargins();
        const int room = marks_room_px(_label->font());
        if (margins.top() != room) _label->setContentsMargins(margins.left(), room, margins.right(), margins.bottom());
    }

    QLabel* _label;
};

}  // namespace

int marks_room_px(const QFont& font) {
    const QFontMetrics metrics(font);
    return std::max(0, -metrics.tightBoundingRect(STACKED_MARKS).top() - metrics.ascent());
}

void keep_marks_room(QLabel* label) {
    if (!label) return;
    // Told by its own type: the keeper has no meta-object of its own, so a search by meta-object
    // would take any child (a selectable label's text control) for it.
    for (QObject* child : label->children())
        if (dynamic_cast<MarksRoomKeeper*>(child)) return;
    new MarksRoomKeeper(label);
}

}  // namespace tessaro
