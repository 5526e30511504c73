#include "widgets/ended_inputs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <utility>
#include <vector>

namespace tessaro {

namespace {

class EndedInputs final : public QObject {
public:
    static EndedInputs& instance() {
        static EndedInputs* const inputs = [] {
            auto* counter = new EndedInputs;
            if (QCoreApplication* app = QCoreApplication::instance()) {
                counter->setParent(app);
                app->installEventFilter(counter);
            }
            return counter;
        }();
        return *inputs;
    }

    quint64 ended = 0;
    quint64 begun = 0;

    void after(QObject* context, std::function<void()> run) {
        if (!_open && !_ending) {
            QTimer::singleShot(0, context, std::move(run));
            return;
        }
        _waiting.push_back({context, std::move(run)});
    }

private:
    struct Waiting {
        QPointer<QObject> context;
        std::function<void()> run;
    };

    // One press as the filter meets it: the window's and each widget's delivery of it share these.
    struct Press {
        bool mouse = false;
        int which = 0;  // the button or the key
        quint64 at = 0;
        QPointF where;
        bool operator==(const Press&) const = default;
    };

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            begin({true, int(mouse->button()), mouse->timestamp(), mouse->globalPosition()});
            break;
        }
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) begin({false, key->key(), key->timestamp(), {}});
            break;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
            if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->isAutoRepeat()) break;
            end_later();
            break;
        default:
            break;
        }
        return false;
    }

    void begin(const Press& press) {
        // The same press handed on to the next receiver (the window's, then the widget's and its
        // parents') is one input.
        if (_open && press == _press) return;
        // A press while the input before it is still open: that one's release was dropped (or
        // went to another window). It has ended all the same; what waited for it waits for this one.
        if (_open && !_ending) ++ended;
        ++begun;
        _open = true;
        _press = press;
    }

    // The count moves a turn after the release, once every receiver has handled it (a click's
    // release is delivered to the button and then to the filters of its parents).
    void end_later() {
        _open = false;
        if (_ending) return;
        _ending = true;
        QTimer::singleShot(0, this, [this] {
            _ending = false;
            ++ended;
            if (_open) return;  // a press came before this turn: the waiting wait for it
            std::vector<Waiting> due = std::exchange(_waiting, {});
            for (Waiting& w : due)
                if (w.context) w.run();
        });
    }

    Press _press;
    bool _open = false;    // a press seen, its release not yet
    bool _ending = false;  // a release seen, the count not yet moved
    std::vector<Waiting> _waiting;
};

// The counts are kept from the application's start: an input already under way when they were
// first asked for would end uncounted.
void start_counting() { EndedInputs::instance(); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_counting)

quint64 ended_inputs() { return EndedInputs::instance().ended; }
quint64 begun_inputs() { return EndedInputs::instance().begun; }
void after_input_ends(QObject* context, std::function<void()> run) { EndedInputs::instance().after(context, std::move(run)); }

}  // namespace tessaro
