// Cost of the English layer's widget-tree pass as windows are shown: ui_text calls per widget of
// a window's first show, and the setter calls that a second show of an unchanged, already
// translated window still makes (only the rows that always write should).
#include "support/ui_language.h"
#include "widgets/ui_widget_translation.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

namespace {

using namespace tessaro;

// Copies up to the terminating zero, so the argument has to be a zero-terminated literal.
QString S(const char16_t* s) { return QString::fromUtf16(s); }

// A settings-like dialog: three tabs of labelled fields, a group of choices, a table with headers
// and a button row. Texts are catalogue texts, so every Vietnamese text has its English.
std::unique_ptr<QDialog> build_window() {
    auto window = std::make_unique<QDialog>();
    window->setWindowTitle(S(u"Thông báo"));
    // Built on the dialog, this layout makes everything added to it, nested layouts included,
    // belong to the dialog. The raw `new`s below therefore need no delete: destroying the returned
    // pointer frees the whole tree.
    auto* layout = new QVBoxLayout(window.get());
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs);
    const char16_t* const tab_names[] = {u"Thông tin", u"Cảnh báo", u"Lỗi"};
    for (const char16_t* tab_name : tab_names) {
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        form->addRow(new QLabel(S(u"Khối lượng (Lot):")), new QDoubleSpinBox);
        auto* balance = new QSpinBox;
        // Here the text sits in a prefix, and further down in a placeholder and a tooltip, so the
        // pass meets translatable properties other than a widget's main text.
        balance->setPrefix(S(u"Số dư: "));
        form->addRow(new QLabel(S(u"Số dư: ")), balance);
        auto* note = new QLineEdit;
        note->setPlaceholderText(S(u"Chưa có dữ liệu"));
        form->addRow(new QLabel(S(u"Ngôn ngữ giao diện")), note);
        auto* combo = new QComboBox;
        combo->addItems({S(u"Tự tin"), S(u"😡 Cay cú")});
        form->addRow(new QLabel(S(u"-- Chọn trạng thái --")), combo);
        form->addRow(new QCheckBox(S(u"Chế độ T+2 (Chứng khoán)")));
        auto* tipped = new QLabel(QStringLiteral("OK"));
        tipped->setToolTip(S(u"Đòn bẩy x500"));
        form->addRow(tipped);
        tabs->addTab(page, S(tab_name));
    }
    auto* group = new QGroupBox(S(u"Nạp vốn"));
    auto* choices = new QHBoxLayout(group);
    choices->addWidget(new QRadioButton(S(u"MUA")));
    choices->addWidget(new QRadioButton(S(u"BÁN")));
    choices->addWidget(new QRadioButton(S(u"Rút vốn")));
    layout->addWidget(group);
    auto* table = new QTableWidget(5, 4);
    const char16_t* const headers[] = {u"STT", u"LỆNH", u"Thắng", u"Đóng"};
    for (int c = 0; c < 4; ++c) table->setHorizontalHeaderItem(c, new QTableWidgetItem(S(headers[c])));
    layout->addWidget(table);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(new QPushButton(S(u"Lưu")));
    buttons->addWidget(new QPushButton(S(u"Hủy")));
    layout->addLayout(buttons);
    return window;
}

// The search is recursive and also finds the widgets Qt creates inside others, such as a spin
// box's line edit, so the count is well above the number built by hand. The 1 is the root, which
// findChildren leaves out; the result is never zero and can be a divisor.
std::int64_t widget_count(QWidget& root) { return root.findChildren<QWidget*>().size() + 1; }

// Runs the event loop until the scheduled passes have all run.
void drain() {
    // One round can post events that only a later round delivers, hence several. The number is
    // fixed and nothing checks that the queue is empty.
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

// The starting counts are taken when the object is constructed, and each accessor subtracts them
// from the live counters. Construct it after any setup that must not be counted, and read it
// before other work adds to the counters.
struct Delta {
    detail::WidgetPassCounts start = detail::widget_pass_counts();
    std::int64_t passes() const { return detail::widget_pass_counts().passes - start.passes; }
    std::int64_t visited() const { return detail::widget_pass_counts().widgets - start.widgets; }
    std::int64_t translations() const { return detail::widget_pass_counts().translations - start.translations; }
    std::int64_t writes() const { return detail::widget_pass_counts().writes - start.writes; }
};

// Averages over shows first, then over widgets: 300 translations in 2 shows of a 100-widget window
// give 300 * 0.5 / 100 = 1.5 per widget. Zero shows yield a factor of 0 instead of a division by
// zero; `widgets` has no such guard and must be positive.
void report(benchmark::State& state, const Delta& d, std::int64_t shows, std::int64_t widgets) {
    const double per_show = shows > 0 ? 1.0 / double(shows) : 0.0;
    state.counters["widgets"] = double(widgets);
    state.counters["passes_per_show"] = double(d.passes()) * per_show;
    state.counters["visits_per_widget"] = double(d.visited()) * per_show / double(widgets);
    state.counters["ui_text_per_widget"] = double(d.translations()) * per_show / double(widgets);
    state.counters["setters_per_show"] = double(d.writes()) * per_show;
    state.counters["setters_per_widget"] = double(d.writes()) * per_show / double(widgets);
}

// Every iteration builds a new window, so no show finds texts translated by an earlier one. The
// language is set before the first build and put back to "vi" at the end, so the next benchmark
// starts from the same state.
void first_show(benchmark::State& state, const char* language) {
    set_ui_language(QString::fromLatin1(language));
    Delta delta;
    std::int64_t shows = 0;
    std::int64_t widgets = 0;
    for (auto _ : state) {
        // Pausing stops only the timer. The pass counters behind `delta` keep running, so passes
        // triggered while building or destroying the window would still be counted.
        state.PauseTiming();
        std::unique_ptr<QDialog> window = build_window();
        state.ResumeTiming();
        window->show();
        drain();
        state.PauseTiming();
        // Counted after the show, while the window still exists, so children created on showing
        // are included.
        widgets = widget_count(*window);
        // Destroyed explicitly while the timer is paused; left to the end of the scope, the
        // destruction would be timed.
        window.reset();
        ++shows;
        state.ResumeTiming();
    }
    report(state, delta, shows, widgets);
    set_ui_language(QStringLiteral("vi"));
}

void BM_FirstShowEnglish(benchmark::State& state) { first_show(state, "en"); }
void BM_FirstShowVietnamese(benchmark::State& state) { first_show(state, "vi"); }

// One window is shown and drained before `delta` is constructed, which keeps the first translation
// out of the counts. The loop then shows that same window again and again.
void BM_SecondShowEnglish(benchmark::State& state) {
    set_ui_language(QStringLiteral("en"));
    std::unique_ptr<QDialog> window = build_window();
    window->show();
    drain();
    // Calling show() on a visible window does nothing, so it must be hidden before each show in
    // the loop. The hide inside the loop is part of the measured time.
    window->hide();
    Delta delta;
    std::int64_t shows = 0;
    for (auto _ : state) {
        window->show();
        drain();
        window->hide();
        ++shows;
    }
    report(state, delta, shows, widget_count(*window));
    set_ui_language(QStringLiteral("vi"));
}

}  // namespace

BENCHMARK(BM_FirstShowVietnamese)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstShowEnglish)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SecondShowEnglish)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Has to precede the QApplication, which picks its platform plugin on construction. A value
    // already in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The offscreen platform warns on every show about features it lacks; keep the table readable.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Qt removes the options it recognises from argv, so the benchmark library parses only what is
    // left.
    QApplication app(argc, argv);
    tessaro::install_ui_language_safety_filter(&app);
    ::benchmark::Initialize(&argc, argv);
    // Leftover arguments end the run with status 1 before any benchmark starts.
    if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
