#pragma once
// Pieces of the main window's layout: controls that narrow where their strip has no room, the data
// selector that refreshes its list on every opening, the drawing palette, the indicator list and
// the shared texts of the lot box.

#include "app/main_window.h"
// ---- Level status bar ----
#include "app/level_status/level_training_status_bar.h"
// ---- Level status bar: END ----
// ---- Fund-challenge HUD bar ----
#include "app/fund_challenge/fund_challenge_status_bar.h"
// ---- Fund-challenge HUD bar: END ----
#include "drawing/draggable_popup.h"

#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;

namespace tessaro {

// A control of its usual width where its row has room and narrower, down to a floor, where it
// has not: the window's strips fit a laptop's screen before they scroll.
template <class Base>
class Squeezable final : public Base {
public:
    Squeezable(int usual_px, int floor_px, QWidget* parent) : Base(parent), _usual_px(usual_px), _floor_px(floor_px) {
        this->setSizePolicy(QSizePolicy::Preferred, this->sizePolicy().verticalPolicy());
    }
    QSize sizeHint() const override { return {_usual_px, Base::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {_floor_px, Base::minimumSizeHint().height()}; }

private:
    int _usual_px;
    int _floor_px;
};

// The data-file selector: `before_popup` runs every time the list is about to open; the list is
// shown only when it returns normally.
// It asks for no more than its minimum width, so that a full strip narrows other controls before
// it; the strip gives it the room left over, up to `entries_width`, and where the room is short of
// the current name it shows the name cut with "…".
class DataFileCombo final : public QComboBox {
    Q_OBJECT
public:
    explicit DataFileCombo(QWidget* parent = nullptr);
    std::function<void()> before_popup;
    // Runs whenever the entries change, those of a model set by `set_entries` included (and while
    // the box's signals are blocked).
    std::function<void()> entries_changed;
    // Shows `model`'s entries (the box takes it over and deletes the one it replaces).
    void set_entries(QAbstractItemModel* model);
    void showPopup() override;
    QSize sizeHint() const override { return {minimumWidth(), QComboBox::sizeHint().height()}; }
    // The width that shows its longest entry whole.
    int entries_width() const { return QComboBox::sizeHint().width(); }

signals:
    // The trader picked, from the open list, the entry that was already selected: no change of
    // the selection announces it, yet a file whose load failed (one still being copied) must load
    // when picked again.
    void repicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _watch_entries();
    int _index_at_popup = -1;
};

namespace detail {

// One loaded plug-in indicator as the indicator list shows it.
struct PluginIndicatorRow {
    QString id;
    std::optional<QString> name;  // the metadata record's `name`
};

// The plug-ins of the window's registry, in load order; the plug-in area lists its registry here.
std::vector<PluginIndicatorRow> external_indicator_rows(const VavororeZiz& window);

// Fills an empty indicator list: the built-in rows, then (with plug-ins) the disabled section
// header and one row per plug-in carrying its id; rests on "None"; formats the indicator rows.
void fill_indicator_combo(QComboBox& combo, const std::vector<PluginIndicatorRow>& plugins);

// The lot box's tooltip for the standard or the mini-lot step.
QString lot_size_tooltip(bool mini_lot);

// The icon-font icon, or `fallback` when the font answers with a null icon.
QIcon icon_or(const QString& name, const QColor& colour, const QIcon& fallback = QIcon());

}  // namespace detail

}  // namespace tessaro
