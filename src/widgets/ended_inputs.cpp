#include "widgets/ended_inputs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace tessaro {

namespace {

// One count moved a turn after a release, however many receivers the release is delivered to.
struct Count {
    quint64 ended = 0;
    bool pending = false;
};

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

    Count clicks;
    Count inputs;

private:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonRelease) {
            end_later(clicks);
            end_later(inputs);
        } else if (type == QEvent::KeyRelease) {
            end_later(inputs);
        }
        return false;
    }
    void end_later(Count& count) {
        if (count.pending) return;
        count.pending = true;
        QTimer::singleShot(0, this, [&count] {
            count.pending = false;
            ++count.ended;
        });
    }
};

}  // namespace

quint64 ended_clicks() { return EndedInputs::instance().clicks.ended; }
quint64 ended_inputs() { return EndedInputs::instance().inputs.ended; }

}  // namespace tessaro
