#pragma once
// The progress overlay of long work on the GUI thread (the session restore, the dataset
// download): a veil over its host with a card holding a spinner, a message, a hint and a bar. It
// owns its controls and its spinner; what the work pauses while it is up is the caller's.

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

namespace tessaro {

class ProgressOverlay : public QFrame {
    Q_OBJECT
public:
    // Made hidden over `host`, with the restore's first texts and a busy bar.
    explicit ProgressOverlay(QWidget* host);

    // Covers the host, shows on top and turns the spinner; an empty text keeps the shown one.
    void show_over_host(const QString& message, const QString& hint);
    // The texts of a shown overlay; an absent hint keeps the hint, an empty one empties it.
    void set_status(const QString& message, const std::optional<QString>& hint);
    // The bar shows `percent` of 0-100 (clamped) instead of being busy; returns what it shows.
    int show_percent(int percent);
    // The spinner's next glyph (its timer calls it; the glyph goes on across shows).
    void advance_spinner();
    // Stops the spinner and hides.
    void finish();

    QLabel* spinner_text() const { return _spinner; }
    QLabel* message_text() const { return _message; }
    QLabel* hint_text() const { return _hint; }
    QProgressBar* progress_bar() const { return _bar; }
    QTimer* spinner_timer() const { return _spinner_timer; }

private:
    QLabel* _spinner = nullptr;
    QLabel* _message = nullptr;
    QLabel* _hint = nullptr;
    QProgressBar* _bar = nullptr;
    QTimer* _spinner_timer = nullptr;
    size_t _spinner_index = 0;
};

}  // namespace tessaro
