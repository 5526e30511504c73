// The looks and layout the restore brings back: the workspace's chart windows one per event-loop
// turn, its account and training sessions, the main window's layout, and the active chart's
// indicators and drawings from the symbol-state file in small timed batches.
// Every step is guarded so that the restore always reaches its done callback.

#include "app/charts/chart_look_managers.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/restore_geometry.h"
#include "app/workspace_store/workspace_store.h"
#include "chart/chart_widget.h"
#include "data/bars.h"
#include "data/data_processor.h"
#include "data/tick_arrays.h"
#include "persistence/runtime_state.h"
#include "persistence/stop_out_hold.h"
#include "persistence/workspace_file.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_text.h"
#include "support/datetime_parser.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/records.h"
#include "trading/trading_system.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace tessaro {

namespace {

// The delays between steps give the event loop turns to paint and take input while a long restore
// goes on.
inline constexpr int CHART_STEP_DELAY_MS = 20;
// Lower bound for the bars in a restored view, so a chart reporting a tiny or zero candle count
// still gets a usable window.
inline constexpr int MIN_VIEW_BARS = 10;
inline constexpr int INDICATOR_STEP_DELAY_MS = 12;
inline constexpr int VISUAL_PHASE_DELAY_MS = 15;
inline constexpr int OBJECT_BATCH_DELAY_MS = 8;
inline constexpr int OBJECT_BATCH_SIZE = 6;

const char* const AUTO_Y_ON_STYLE =
    "QPushButton { background-color: #4CAF50; color: white; border: none; font-weight: bold; font-size: 13px; }";
const char* const AUTO_Y_OFF_STYLE =
    "QPushButton { background-color: #f44336; color: white; border: none; font-weight: bold; font-size: 13px; }";

// A whole number from a stored number or a text holding one (a fraction cut toward zero).
std::optional<long long> whole_number(const json::Value* v) {
    if (!v) return std::nullopt;
    // Integers are taken directly, because a trip through double would lose digits above 2^53.
    if (v->IsInt64()) return v->GetInt64();
    if (v->IsNumber()) {
        const double d = v->GetDouble();
        // The bound lies just under the largest 64-bit value (about 9.22e18), so the cast below is
        // always defined. Past it, 2.9 gives 2 and -2.9 gives -2.
        if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    if (v->IsString()) {
        bool ok = false;
        // Text must be a plain integer: " 12 " gives 12, while "2.5" gives nothing, although the
        // stored number 2.5 would give 2.
        const long long n = json::to_qstring(*v).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

// For values that are useless when one part is bad, such as a rectangle: the exception leaves the
// caller's try block before anything is applied.
long long whole_or_fail(const json::Value* v) {
    const std::optional<long long> n = whole_number(v);
    if (!n) throw std::runtime_error("not a whole number");
    return *n;
}

QString timeframe_text(const json::Value* v) {
    // A missing, null or empty value, or one that is neither text nor number, falls back to M1. A
    // number is written as text, so 5 becomes "5".
    if (!v || v->IsNull()) return QStringLiteral("M1");
    QString text;
    if (v->IsString())
        text = json::to_qstring(*v);
    else if (v->IsNumber())
        text = QString::number(v->GetDouble());
    return text.isEmpty() ? QStringLiteral("M1") : text;
}

// The chart list holds the inner widgets, so the sub-window is found by the widget it contains.
// The result is null when the chart is in no sub-window of this area.
QMdiSubWindow* sub_window_of(QMdiArea* area, ChartWidget* chart) {
    if (!area || !chart) return nullptr;
    for (QMdiSubWindow* window : area->subWindowList())
        if (window->widget() == chart) return window;
    return nullptr;
}

// Makes `window` the chart area's active sub-window and brings it to the front. A chart area not
// shown yet holds its windows' activation and, when it is shown, activates the window added last:
// the saved active chart would come back behind the later ones. There the activation is made
// again once the area has been shown.
inline constexpr QLatin1StringView ACTIVATION_ON_SHOW("chartActivationOnShow");

// A one-shot event filter, parented to the area so that it cannot outlive it. Its object name is
// how activate_sub_window finds one that is still waiting, and the guarded pointers cover a window
// closed before the area is shown.
class ActivationOnShow final : public QObject {
public:
    ActivationOnShow(QMdiArea* area, QMdiSubWindow* window) : QObject(area), _area(area), _window(window) {
        setObjectName(ACTIVATION_ON_SHOW);
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _area && event->type() == QEvent::Show) {
            // After the area's own activation on its showing, which runs once this filter returns.
            QTimer::singleShot(0, this, [this] {
                // The posted call runs a turn later, when the window may have been closed or moved
                // to another area; activation is then skipped.
                if (_area && _window && _window->mdiArea() == _area) {
                    _area->setActiveSubWindow(_window);
                    _window->raise();
                }
                deleteLater();
            });
            // Taken off at the first show, so a hide and show before the posted call runs cannot
            // queue a second activation.
            _area->removeEventFilter(this);
        }
        // The event is only watched, never consumed, so the area still handles its own showing.
        return false;
    }

private:
    QPointer<QMdiArea> _area;
    QPointer<QMdiSubWindow> _window;
};

void activate_sub_window(QMdiArea* area, QMdiSubWindow* window) {
    area->setActiveSubWindow(window);
    window->raise();
    // The activation above is enough for a visible area. For a hidden one it is also repeated on
    // showing.
    if (!area->isVisible()) {
        for (QObject* earlier : area->findChildren<QObject*>(ACTIVATION_ON_SHOW, Qt::FindDirectChildrenOnly)) {
            // The latest request replaces those still waiting. The filter is removed at once
            // because deleteLater acts only later, and a show in between would still bring the
            // earlier window to the front.
            area->removeEventFilter(earlier);
            earlier->deleteLater();
        }
        new ActivationOnShow(area, window);
    }
}

// A stored time moved by the offset; a text that does not parse fails.
json::Value shifted_time(const json::Value& time, double offset_hours, json::Allocator& a) {
    // A value that is not text is copied unchanged, so the offset moves text times only.
    if (!time.IsString()) return json::Value(time, a);
    const ParsedDateTime parsed = parse_iso8601(json::to_qstring(time));
    DateTime t = parsed.to_naive_utc();
    if (offset_hours != 0.0) t = shift_hours(t, offset_hours);
    // The text is written anew even with a zero offset, so the times leave here in one format.
    return json::make_string(t.isoformat(), a);
}

// One saved drawing made ready for the drawing manager: coordinate times moved, metadata filled.
// Fails for a record the restore must skip (a time text that does not parse).
json::Value prepared_drawing(const json::Value& record, double offset_hours, json::Allocator& a) {
    if (!record.IsObject()) throw std::runtime_error("drawing record is not a map");
    json::Value out(record, a);
    // Presence is tested first because indexing a JSON object by a missing name is not allowed in
    // this library.
    if (json::Value* coords = out.HasMember("coords") ? &out["coords"] : nullptr; coords && coords->IsArray()) {
        for (json::Value& point : coords->GetArray()) {
            // Only the first element of a point is a time; the others stay as stored. Points with
            // fewer than two elements are left alone.
            if (point.IsArray() && point.Size() >= 2) point[0] = shifted_time(point[0], offset_hours, a);
        }
    }
    if (out.HasMember("position_state") && out["position_state"].IsObject()) {
        for (auto& member : out["position_state"].GetObject()) {
            const std::string_view key(member.name.GetString(), member.name.GetStringLength());
            // Members are chosen by the end of their name: "open_time" is moved, "timer" is not.
            // One text that does not parse fails the whole record, and the caller skips it.
            if (member.value.IsString() && key.size() >= 4 && key.substr(key.size() - 4) == "time")
                member.value = shifted_time(member.value, offset_hours, a);
        }
    }
    const json::Value* id = json::find(out, "id");
    const json::Value* object_id = json::find(out, "object_id");
    // The identity is the first non-empty text of "id" and "object_id", else a fresh UUID. It is
    // copied into a string of its own here, because the pointers lead into the record, whose
    // members are changed below.
    QString id_text;
    if (id && id->IsString() && id->GetStringLength() > 0)
        id_text = json::to_qstring(*id);
    else if (object_id && object_id->IsString() && object_id->GetStringLength() > 0)
        id_text = json::to_qstring(*object_id);
    else
        id_text = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Adding a member does not replace one of the same name, so the old one goes first; otherwise
    // the record would hold two ids. The two flags below are handled in the same way.
    if (out.HasMember("id")) out.RemoveMember("id");
    out.AddMember("id", json::make_string(id_text, a), a);
    if (const json::Value* name = json::find(out, "name"); name && name->IsString()) {
        const QString trimmed = json::to_qstring(*name).trimmed();
        // A name of nothing but spaces is dropped rather than kept as an empty label. A name that
        // is not text stays as it was.
        if (trimmed.isEmpty())
            out.RemoveMember("name");
        else
            out["name"] = json::make_string(trimmed, a);
    }
    const json::Value* visible = json::find(out, "visible");
    // Without a stored flag a drawing is visible and unlocked. Both flags are evaluated before
    // either member is removed, since a removal moves members and would leave the pointers stale.
    const bool visible_on = visible ? json_truthy(*visible) : true;
    const json::Value* locked = json::find(out, "locked");
    const bool locked_on = locked ? json_truthy(*locked) : false;
    if (out.HasMember("visible")) out.RemoveMember("visible");
    if (out.HasMember("locked")) out.RemoveMember("locked");
    out.AddMember("visible", visible_on, a);
    out.AddMember("locked", locked_on, a);
    return out;
}

// What the timed steps of one visual restore share. The steps hold it through a shared pointer, so
// it lasts until the final step is gone. The chart is a guarded pointer because it can be closed
// between two steps, and the indexes name the next entry to handle.
struct StagedVisualRestore {
    QPointer<ChartWidget> chart;
    json::Document indicators;
    json::Document objects;
    int ind_index = 0;
    int obj_index = 0;
    std::function<void()> done;
};

}  // namespace

void ChartLookManagers::clear_objects(ChartWidget&) {}
void ChartLookManagers::add_saved_objects(ChartWidget&, const json::Value&) {}
void ChartLookManagers::update_objects(ChartWidget&) {}

// ---- the workspace's chart windows ----

void VavororeZiz::_restore_workspace_charts_v2(const json::Value* workspace, double time_offset_hours,
                                               std::function<void()> done_callback) {
    auto done = std::make_shared<std::function<void()>>(std::move(done_callback));
    auto call_done = [done] {
        // The callback is taken out and the shared slot cleared before the call, so it runs at
        // most once, even if it leads back here.
        if (!*done) return;
        const std::function<void()> callback = std::move(*done);
        *done = nullptr;
        callback();
    };
    const json::Value* entries = workspace && workspace->IsObject() ? json::find(*workspace, "charts") : nullptr;
    // With nothing to restore, the callback runs before this function returns, not from a later
    // turn; callers must be ready for both.
    if (!entries || !entries->IsArray() || entries->Empty() || charts.empty()) {
        call_done();
        return;
    }
    // The chain keeps its own copy: the run's workspace may be gone before the last step.
    auto saved = std::make_shared<json::Document>();
    saved->CopyFrom(*workspace, saved->GetAllocator());
    // Counts the entries already taken, and is shared because the same closure runs again on later
    // turns.
    auto index = std::make_shared<size_t>(0);
    auto step = std::make_shared<std::function<void()>>();
    // Each step is held by its pending timer only (the step sees itself weakly), so the chain
    // neither keeps itself alive nor is destroyed while it runs.
    const std::weak_ptr<std::function<void()>> self = step;
    *step = [this, saved, index, self, call_done, time_offset_hours] {
        const json::Value& list = (*saved)["charts"];
        // All entries are done. The active chart is chosen only now, since its saved index may
        // point at a chart added by the last step.
        if (*index >= list.Size()) {
            try {
                const long long wanted = whole_number(json::find(*saved, "active_chart_index")).value_or(0);
                // The index is held inside the charts that really exist, as some may have failed
                // to open: with three charts a saved 5 gives 2, and a negative index gives 0.
                const long long position =
                    std::max(0LL, std::min(wanted, static_cast<long long>(charts.size()) - 1));
                if (!charts.empty()) {
                    active_chart = charts[size_t(position)];
                    if (QMdiSubWindow* window = sub_window_of(mdi_area, active_chart))
                        activate_sub_window(mdi_area, window);
                    // Adding charts left the timeframe button on the last entry's timeframe, so it
                    // is set again for the chart that ends up active.
                    set_tf_button(active_chart->timeframe().isEmpty() ? QStringLiteral("M1") : active_chart->timeframe());
                }
            } catch (...) {
                write_core_line(QStringLiteral("Session restore: the active chart could not be restored"));
            }
            call_done();
            return;
        }
        const json::Value& entry = list[*index];
        // Advanced before the work, so an entry that throws is not tried again. From here the
        // first entry has *index equal to 1, and the log below subtracts one.
        ++*index;
        try {
            if (entry.IsObject()) {
                const QString timeframe = timeframe_text(json::find(entry, "timeframe"));
                ChartWidget* chart = nullptr;
                // The first entry is applied to the chart that is already open; later entries add
                // a chart of their own.
                if (*index == 1) {
                    chart = charts.empty() ? nullptr : charts.front();
                    if (chart && chart->timeframe() != timeframe) {
                        try {
                            // Guarded apart from the rest, so a failed timeframe change still lets
                            // the look and the window place of this chart be restored.
                            chart->update_timeframe(timeframe, data_processor.get());
                        } catch (...) {
                            log_caught_failure("VavororeZiz::_restore_workspace_charts_v2 (timeframe of the first chart)");
                        }
                    }
                } else {
                    const size_t before = charts.size();
                    try {
                        set_tf_button(timeframe);
                        add_new_chart();
                    } catch (...) {
                        log_caught_failure("VavororeZiz::_restore_workspace_charts_v2 (adding a chart)");
                    }
                    // Only a list that has grown proves that a chart was added. Otherwise the last
                    // chart belongs to an earlier entry, and this entry's look would overwrite it.
                    if (charts.size() > before) chart = charts.back();
                }
                if (chart) {
                    _restore_chart_visual_state(chart, &entry, time_offset_hours);
                    _restore_chart_window_state_v2(chart, entry, time_offset_hours);
                }
            }
        } catch (...) {
            write_core_line(QStringLiteral("Session restore: chart entry %1 could not be restored").arg(*index - 1));
        }
        // The lock succeeds because the timer running this step still holds it. The next timer
        // takes over that hold; the final step sets no timer, and the chain is then released.
        if (const std::shared_ptr<std::function<void()>> next = self.lock())
            _restore_later(CHART_STEP_DELAY_MS, [next] { (*next)(); });
    };
    // This closure carries the strong reference past the return, where the local one ends.
    _restore_later(0, [step] { (*step)(); });
}

// Works in four parts, each with its own guard: the view, the vertical range, the automatic scale
// and the sub-window. A part that fails is logged and the next still runs. An empty entry leaves
// the chart untouched.
void VavororeZiz::_restore_chart_window_state_v2(ChartWidget* chart, const json::Value& entry, double /*offset*/) {
    if (!chart || !entry.IsObject() || entry.MemberCount() == 0) return;
    // A: the view window.
    try {
        const frame::FramePtr data = chart->bars();
        if (data && data->height() > 0 && data->has_column("datetime")) {
            const long long bars = data->height();
            // The last bar the view may reach. A chart without a replay position uses its last
            // bar, and a position beyond the loaded data is pulled back into it.
            const long long replay_bar = std::clamp(chart->backtest_idx().value_or(bars - 1), 0LL, bars - 1);
            long long end = replay_bar;
            const json::Value* scrolled = json::find(entry, "was_scrolled_to_history");
            const json::Value* view_end = json::find(entry, "view_end_time");
            // The saved end counts only if the trader had scrolled back; otherwise the view
            // follows the replay bar, wherever that is now.
            if (scrolled && json_truthy(*scrolled) && view_end && json_truthy(*view_end)) {
                // The bar times are searched in place, at their own unit: no copy of the column.
                const TimeArray times = time_array_of(data->column("datetime"));
                const std::optional<DateTime> t = view_end->IsString()
                                                      ? TimeUtils::normalize_time(json::to_qstring(*view_end))
                                                      : std::nullopt;
                // A time that cannot be read leaves the end at the replay bar. A later one is cut
                // to it, so a restored view shows no bar ahead of the replay: at replay bar 500 an
                // index of 700 becomes 500.
                if (t)
                    end = std::clamp(view_end_index(times.values.span(), micros_to_unit(t->micros(), times.unit)), 0LL,
                                     replay_bar);
            }
            const long long window = std::max<long long>(MIN_VIEW_BARS, chart->num_candles());
            // The window ends on the bar `end`, inclusive: end 300 with 100 candles starts at 201.
            // Near the start of the data it begins at 0, as with end 5.
            chart->set_start_idx(std::max(0LL, end + 1 - window));
            // Derived from the end really used, not from the saved flag: a saved end that lands on
            // the replay bar counts as not scrolled.
            chart->set_scrolled_to_history(end < replay_bar);
            // The visible slice must be fetched after the start index is set, and the calls below
            // work from the slice stored here.
            chart->set_plot_data(chart->get_visible_data());
            chart->_tv_sync_time_axis(chart->plot_data());
            chart->update_plot(true);
            chart->_tv_apply_x_range(true);
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_restore_chart_window_state_v2 (view)");
    }
    // B: the vertical range.
    try {
        if (chart->plot_data() && chart->plot_data()->height() > 0)
            chart->_tv_validate_visible_y(chart->plot_data(), true);
    } catch (...) {
        try {
            chart->_tv_fit_visible_y_once(chart->plot_data());
        } catch (...) {
            log_caught_failure("VavororeZiz::_restore_chart_window_state_v2 (fitting the vertical range)");
        }
    }
    // C: automatic vertical scaling.
    try {
        // The saved entry decides first, then the wish parked on the chart as a property; with
        // neither, automatic scaling is on.
        bool desired = true;
        if (const json::Value* saved = json::find(entry, "auto_adjust_y"))
            desired = json_truthy(*saved);
        else if (const QVariant parked = chart->property("_restore_desired_auto_y"); parked.isValid())
            desired = parked.toBool();
        chart->set_auto_adjust_y(desired);
        if (chart->btn_auto_y()) {
            chart->btn_auto_y()->setText(ui_text(desired ? QStringLiteral("A") : QStringLiteral("N")));
            chart->btn_auto_y()->setStyleSheet(QString::fromLatin1(desired ? AUTO_Y_ON_STYLE : AUTO_Y_OFF_STYLE));
        }
        // An invalid value removes the dynamic property, so the parked wish is used once and
        // cannot steer a later restore.
        chart->setProperty("_restore_desired_auto_y", QVariant());
    } catch (...) {
        log_caught_failure("VavororeZiz::_restore_chart_window_state_v2 (automatic scale)");
    }
    // D: the sub-window, kept inside the chart area.
    try {
        QMdiSubWindow* window = sub_window_of(mdi_area, chart);
        if (!window) return;
        const json::Value* maximized = json::find(entry, "window_maximized");
        const json::Value* geometry = json::find(entry, "window_geometry");
        // The maximised state wins over a stored rectangle, which is then not read.
        if (maximized && json_truthy(*maximized)) {
            window->showMaximized();
        } else if (geometry && geometry->IsArray() && geometry->Size() == 4) {
            // All four numbers are read before the window is touched, so one bad value leaves its
            // state and place as they were.
            const QRect saved(int(whole_or_fail(&(*geometry)[0])), int(whole_or_fail(&(*geometry)[1])),
                              int(whole_or_fail(&(*geometry)[2])), int(whole_or_fail(&(*geometry)[3])));
            window->showNormal();
            window->setGeometry(reachable_rect(saved, mdi_area->viewport() ? mdi_area->viewport()->rect() : QRect()));
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_restore_chart_window_state_v2 (window geometry)");
    }
}

// ---- the workspace's account ----

std::optional<QString> VavororeZiz::_loaded_workspace_path(const json::Value* workspace) const {
    if (!workspace || !workspace->IsObject()) return std::nullopt;
    const std::optional<QString> path = _workspace_path_for_file();
    if (!path) return std::nullopt;
    const json::Value* backup = json::find(*workspace, "_loaded_from_backup");
    // The mark counts only as a real true; a number or text in its place names the main file.
    const bool from_backup = backup && backup->IsBool() && backup->GetBool();
    return from_backup ? *path + QString::fromLatin1(WORKSPACE_BACKUP_SUFFIX) : *path;
}

std::optional<RestoredFile> VavororeZiz::_apply_workspace_core_v2(const json::Value* workspace,
                                                                  double time_offset_hours) {
    if (!workspace_store) return std::nullopt;
    // The account is restored before the path is looked up, so it is applied even when no file can
    // be named and the result is empty.
    WorkspaceStore::RestoredAccount restored =
        workspace_store->restore_account(workspace, time_offset_hours, _stand_ins_from_state.get());
    const std::optional<QString> path = _loaded_workspace_path(workspace);
    if (!path) return std::nullopt;
    // Must come before the record below is built, because that moves the refused list away.
    _set_aside_refused(*path, restored.refused);
    RestoredFile gave{*path, false, std::move(restored.refused), std::move(restored.put_back), {}};
    // A stop-out hold is reported under its own key next to the other values put back, and its
    // content travels with the result.
    if (restored.hold) {
        gave.put_back << QString::fromLatin1(STOP_OUT_HOLD_KEY);
        gave.saved_hold = std::move(*restored.hold);
    }
    return gave;
}

// ---- the main window's layout ----

void VavororeZiz::_restore_workspace_ui_state(const json::Value* workspace) {
    if (!workspace || !workspace->IsObject() || workspace->MemberCount() == 0) return;
    const json::Value* ui_value = json::find(*workspace, "ui");
    // Stands in for a missing "ui" part, so the lookups below find nothing and the replay speed,
    // which is read from the workspace itself, is still restored.
    static const json::Value EMPTY_OBJECT(rapidjson::kObjectType);
    const json::Value& ui = ui_value && ui_value->IsObject() ? *ui_value : EMPTY_OBJECT;
    const json::Value* full = json::find(ui, "main_fullscreen");
    const json::Value* maxed = json::find(ui, "main_maximized");
    const bool saved_full = full && json_truthy(*full);
    const bool saved_maxed = maxed && json_truthy(*maxed);
    try {
        const json::Value* g = json::find(ui, "main_geometry");
        // A maximised or full-screen window's rectangle is the screen's area its window system gave
        // it, not a place of the trader's: the window is made so again below and gets the area
        // from it. Asked for that rectangle while maximised, a window manager keeps the window
        // where it is and tells of no change, and the toolkit holds the asked place as the
        // window's own (a title bar higher than it is: the drawing palette over the top row).
        if (g && g->IsArray() && g->Size() == 4 && !saved_full && !saved_maxed) {
            QRect rect(int(whole_or_fail(&(*g)[0])), int(whole_or_fail(&(*g)[1])), int(whole_or_fail(&(*g)[2])),
                       int(whole_or_fail(&(*g)[3])));
            // A rectangle off every screen comes back onto the nearest screen's free area.
            const QList<QScreen*> screens = QGuiApplication::screens();
            bool visible = false;
            QScreen* nearest = nullptr;
            long long best = std::numeric_limits<long long>::max();
            for (QScreen* screen : screens) {
                const QRect area = screen->availableGeometry();
                // Touching any screen's free area is enough to keep the rectangle as saved, even
                // when most of it lies outside.
                if (area.intersects(rect)) visible = true;
                const QPoint d = area.center() - rect.center();
                // Squared distance between centres; no root is needed to compare. The leading 1LL
                // makes the product 64-bit, since 50000 squared is already beyond a 32-bit int.
                // For a rectangle centred at x 4000 and screens centred at 960 and 2880 on the
                // same height, 9241600 loses to 1254400 and the second screen is taken.
                const long long distance = 1LL * d.x() * d.x() + 1LL * d.y() * d.y();
                if (distance < best) {
                    best = distance;
                    nearest = screen;
                }
            }
            if (!visible && nearest) rect = fit_rect_into(rect, nearest->availableGeometry());
            // A window manager takes no place asked of a maximised window: the window is made a
            // window of its own size first.
            if (isMaximized() || isFullScreen()) showNormal();
            setGeometry(rect);
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_restore_workspace_ui_state (window geometry)");
    }
    try {
        const json::Value* sizes = json::find(ui, "splitter_sizes");
        // Sizes saved for another number of panes are ignored, as they could not be matched to the
        // panes of today.
        if (main_splitter && sizes && sizes->IsArray() && int(sizes->Size()) == main_splitter->count()) {
            QList<int> values;
            long long sum = 0;
            for (const json::Value& v : sizes->GetArray()) {
                const int size = std::max(0, int(whole_or_fail(&v)));
                values.push_back(size);
                sum += size;
            }
            // Negative sizes were counted as 0; if nothing is left, the current split stays rather
            // than hiding every pane.
            if (sum > 0) main_splitter->setSizes(values);
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_restore_workspace_ui_state (splitter)");
    }
    try {
        if (tab_widget && tab_widget->count() > 0) {
            const json::Value* stored = json::find(ui, "bottom_tab_index");
            long long index = tab_widget->currentIndex();
            // No stored index keeps the current tab, and a null, zero or empty one means the
            // first. Anything else must be a whole number, or the tab stays as it is.
            if (stored) index = json_truthy(*stored) ? whole_or_fail(stored) : 0;
            tab_widget->setCurrentIndex(int(std::clamp(index, 0LL, static_cast<long long>(tab_widget->count() - 1))));
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_restore_workspace_ui_state (bottom tab)");
    }
    try {
        // A speed that is no number was refused with the workspace's account, and told there.
        long long speed = WorkspaceStore::saved_replay_speed(workspace).value_or(master_speed);
        if (speed_slider) {
            // The slider's range bounds the speed where there is a slider; without one the value
            // is used as it is.
            speed = std::max<long long>(speed_slider->minimum(), std::min<long long>(speed, speed_slider->maximum()));
            speed_slider->setValue(int(speed));
        }
        master_speed = int(speed);
        // The loop runs over a copy, so a change to the chart list during a call cannot invalidate
        // it.
        const std::vector<ChartWidget*> copy = charts;
        for (ChartWidget* chart : copy) {
            try {
                if (chart) chart->apply_speed(master_speed);
            } catch (...) {
                log_caught_failure("VavororeZiz::_restore_workspace_ui_state (a chart's speed)");
            }
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_restore_workspace_ui_state (speed)");
    }
    try {
        // Done last, after the layout of the normal window; full screen wins when both states were
        // saved.
        if (saved_full)
            showFullScreen();
        else if (saved_maxed)
            showMaximized();
    } catch (...) {
        log_caught_failure("VavororeZiz::_restore_workspace_ui_state (full screen)");
    }
}

// ---- the active chart's indicators and drawings ----

void VavororeZiz::_restore_visual_state_staged(const QString& file_path, double time_offset_hours,
                                               std::function<void()> done_callback) {
    auto state = std::make_shared<StagedVisualRestore>();
    state->done = std::move(done_callback);
    auto finish_now = [state] {
        if (const std::function<void()> done = std::move(state->done)) done();
    };
    if (!active_chart) {
        finish_now();
        return;
    }
    const std::optional<QString> path = _symbol_state_path_for_file(file_path);
    if (!path) {
        finish_now();
        return;
    }
    // The chart is fixed here: if the trader activates another one while the steps run, the saved
    // look still goes to this chart.
    state->chart = active_chart;
    state->indicators.SetArray();
    state->objects.SetArray();
    try {
        const ini::ReadResult read = ini::read_ini_file(*path, ini::Dialect::symbol_state());
        // Without a readable file or its section both lists stay empty, and the chain still runs
        // through to the final redraw and the callback.
        if (read.ok() && read.document.has_section(QStringLiteral("BacktestState"))) {
            const QString ind = read.document.get(QStringLiteral("BacktestState"), QStringLiteral("indicators"));
            const QString obj = read.document.get(QStringLiteral("BacktestState"), QStringLiteral("objects"));
            json::Document ind_doc;
            json::Document obj_doc;
            ind_doc.SetArray();
            obj_doc.SetArray();
            json::RepeatedKeys repeated;
            if (!ind.isEmpty()) ind_doc = json::parse(ind.toStdString(), {}, &repeated);
            // Handing the list over empties it, so the repeated keys of the indicators are not
            // reported again with those of the drawings.
            log_repeated_keys(QFileInfo(*path).fileName() + QStringLiteral(", indicators"), std::exchange(repeated, {}));
            if (!obj.isEmpty()) obj_doc = json::parse(obj.toStdString(), {}, &repeated);
            log_repeated_keys(QFileInfo(*path).fileName() + QStringLiteral(", objects"), repeated);
            // A value that is valid JSON but not a list restores nothing.
            if (ind_doc.IsArray()) state->indicators.Swap(ind_doc);
            // Swapping documents exchanges their allocators too, so the parsed values stay valid
            // after the local document is gone.
            if (obj_doc.IsArray()) state->objects.Swap(obj_doc);
        }
    } catch (...) {
        // A failure in either text drops both lists, so nothing half-read is restored.
        state->indicators.SetArray();
        state->objects.SetArray();
        write_core_line(QStringLiteral("Session restore: the saved indicators and drawings of %1 could not be read").arg(*path));
    }
    // The steps keep their own shared pointer, so the managers live until the chain ends even if
    // the window replaces them.
    const std::shared_ptr<ChartLookManagers> managers = chart_look_managers;
    const int total_ind = int(state->indicators.Size());
    const int total_obj = int(state->objects.Size());

    auto finish_visuals = [state] {
        try {
            // A chart closed on the way skips the redraw but not the callback, which the rest of
            // the restore waits for.
            if (state->chart) {
                state->chart->update_plot(false);
                state->chart->update_position_hlines();
            }
        } catch (...) {
            log_caught_failure("VavororeZiz::_restore_visual_state_staged (final redraw)");
        }
        if (const std::function<void()> done = std::move(state->done)) done();
    };
    auto batch = std::make_shared<std::function<void()>>();
    // The closure sees itself weakly, as in the chart chain. Until its first run it is held by
    // start_objects, and afterwards by the pending timer.
    const std::weak_ptr<std::function<void()>> batch_self = batch;
    *batch = [this, state, managers, total_obj, time_offset_hours, batch_self, finish_visuals] {
        if (!state->chart) {
            finish_visuals();
            return;
        }
        if (state->obj_index >= total_obj) {
            try {
                managers->update_objects(*state->chart);
            } catch (...) {
                log_caught_failure("VavororeZiz::_restore_visual_state_staged (drawing update)");
            }
            _restore_later(VISUAL_PHASE_DELAY_MS, finish_visuals);
            return;
        }
        // With 14 drawings the batches are 0 to 5, 6 to 11 and 12 to 13, and the status shows
        // 6/14, 12/14 and 14/14.
        const int end = std::min(total_obj, state->obj_index + OBJECT_BATCH_SIZE);
        _set_restore_status(QStringLiteral("Đang khôi phục đối tượng trên biểu đồ…"),
                            QStringLiteral("%1/%2").arg(end).arg(total_obj));
        json::Document ready;
        ready.SetArray();
        for (int i = state->obj_index; i < end; ++i) {
            try {
                // The record is built with the allocator of the batch it joins, so it lives as
                // long as that batch. The guard is per drawing: a bad one is logged and left out,
                // and its neighbours go on.
                ready.PushBack(prepared_drawing(state->objects[rapidjson::SizeType(i)], time_offset_hours, ready.GetAllocator()),
                               ready.GetAllocator());
            } catch (...) {
                write_core_line(QStringLiteral("Session restore: drawing %1 was skipped").arg(i));
            }
        }
        try {
            if (!ready.Empty()) managers->add_saved_objects(*state->chart, ready);
        } catch (...) {
            log_caught_failure("VavororeZiz::_restore_visual_state_staged (adding drawings)");
        }
        // Moves on even when the batch failed, so the chain cannot repeat it for ever.
        state->obj_index = end;
        if (const std::shared_ptr<std::function<void()>> next = batch_self.lock())
            _restore_later(OBJECT_BATCH_DELAY_MS, [next] { (*next)(); });
    };
    auto start_objects = [this, state, managers, total_obj, batch, finish_visuals] {
        // With no saved drawings, no managers or no chart, the batches are skipped and the chain
        // goes straight to the final redraw.
        if (!managers || total_obj == 0 || !state->chart) {
            _restore_later(VISUAL_PHASE_DELAY_MS, finish_visuals);
            return;
        }
        try {
            managers->clear_objects(*state->chart);
        } catch (...) {
            log_caught_failure("VavororeZiz::_restore_visual_state_staged (clearing drawings)");
        }
        state->obj_index = 0;
        (*batch)();
    };
    auto indicator = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> indicator_self = indicator;
    *indicator = [this, state, managers, total_ind, indicator_self, start_objects] {
        // The indicators come first, one per turn; when they run out, or cannot be added at all,
        // the drawings phase takes over.
        if (!managers || state->ind_index >= total_ind || !state->chart) {
            _restore_later(VISUAL_PHASE_DELAY_MS, start_objects);
            return;
        }
        _set_restore_status(QStringLiteral("Đang khôi phục chỉ báo…"),
                            QStringLiteral("%1/%2").arg(state->ind_index + 1).arg(total_ind));
        try {
            json::Document one;
            one.SetArray();
            // The entry is deep-copied into a list of one. Pushing the original would move it out
            // of the shared state and leave memory of another allocator in this short-lived
            // document.
            one.PushBack(json::Value(state->indicators[rapidjson::SizeType(state->ind_index)], one.GetAllocator()),
                         one.GetAllocator());
            managers->load_and_add_indicators(*state->chart, one);
        } catch (...) {
            log_caught_failure("VavororeZiz::_restore_visual_state_staged (one indicator)");
        }
        // Counted after a failure as well, so one broken indicator costs only itself.
        ++state->ind_index;
        if (const std::shared_ptr<std::function<void()>> next = indicator_self.lock())
            _restore_later(INDICATOR_STEP_DELAY_MS, [next] { (*next)(); });
    };
    // This timer owns the first step, which in turn holds the drawings phase and the final redraw;
    // nothing else keeps them alive after the return.
    _restore_later(0, [indicator] { (*indicator)(); });
}

}  // namespace tessaro
