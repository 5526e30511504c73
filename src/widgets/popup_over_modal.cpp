#include "widgets/popup_over_modal.h"

#include "widgets/custom_popup.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tessaro {

namespace {

// Watches one popup for the toolkit's block and the modal window it is held by for its going.
// The toolkit leaves a window out of a modal window's block when the modal window is its
// transient parent (the window it belongs to on the desktop): that is all that changes.
class PopupOverModal final : public QObject {
public:
    explicit PopupOverModal(CustomPopup* popup) : QObject(popup), _popup(popup) { popup->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _popup) {
            switch (event->type()) {
                case QEvent::WindowBlocked:
                    _blocked = true;
                    _hold_later();
                    break;
                case QEvent::WindowUnblocked:
                    _blocked = false;
                    break;
                // A popup blocked while it waited hidden for its turn hears of no block as it shows.
                case QEvent::Show:
                    _hold_later();
                    break;
                default:
                    break;
            }
        } else if (watched == _holder && event->type() == QEvent::Hide) {
            _let_go();
        }
        return false;
    }

private:
    // Not inside the toolkit's own round of blocks, which it tells while it opens the modal window.
    void _hold_later() {
        QMetaObject::invokeMethod(this, [this] { _hold(); }, Qt::QueuedConnection);
    }

    void _hold() {
        if (!_popup || !_blocked || !_popup->isVisible()) return;
        QWidget* modal = QApplication::activeModalWidget();
        QWindow* own = _popup->windowHandle();
        if (!modal || modal == _popup || !own || !modal->windowHandle()) return;
        _watch(modal);
        own->setTransientParent(modal->windowHandle());
    }

    // The modal window goes: the popup belongs to its own window again (a modal window still
    // under it blocks it again, and holds it in turn).
    void _let_go() {
        _watch(nullptr);
        QWindow* own = _popup ? _popup->windowHandle() : nullptr;
        if (!own) return;
        QWidget* parent = _popup->parentWidget();
        own->setTransientParent(parent ? parent->window()->windowHandle() : nullptr);
        if (_blocked) _hold_later();
    }

    void _watch(QWidget* modal) {
        if (_holder) _holder->removeEventFilter(this);
        _holder = modal;
        if (modal) modal->installEventFilter(this);
    }

    QPointer<CustomPopup> _popup;
    QPointer<QWidget> _holder;
    bool _blocked = false;
};

}  // namespace

void keep_answerable_over_modal_windows(CustomPopup* popup) { new PopupOverModal(popup); }

}  // namespace tessaro
