// indicator_dialog_demo <folder>: writes <lang>_<TYPE>.png for the sixteen built-in forms in
// Vietnamese and English, <lang>_error.png (a form that could not be built) and
// colour_chooser.png.

#include "indicators/dialog/indicator_dialog.h"
#include "platform/base/error.h"
#include "support/ui_language.h"
#include "widgets/ui_widget_translation.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QTimer>

#include <iostream>

namespace {

// One pass is often not enough, since handling one event can queue others (a show leads to layout,
// layout to painting), so the queue is run five times. No time is waited for: a timer that is not
// yet due stays pending.
void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The widget has to be shown and settled before the grab, so that its layout has its final sizes.
// It is hidden again afterwards so that one window at a time is on screen. The result is false
// when the PNG could not be written.
bool save(QWidget& widget, const QString& path) {
    widget.show();
    settle();
    const bool ok = widget.grab().save(path);
    std::cout << (ok ? "wrote " : "could not write ") << path.toStdString() << "\n";
    widget.hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: indicator_dialog_demo <folder>\n";
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    tessaro::install_ui_language_safety_filter(&app);
    bool ok = true;
    for (const char* language : {"vi", "en"}) {
        tessaro::set_ui_language(QString::fromLatin1(language));
        for (const char* type : {"SMA", "EMA", "RSI", "ATR", "CCI", "ADX", "BOLLINGER", "MACD", "STOCHASTIC",
                                 "ICHIMOKU", "VOLUME_PROFILE", "SUPERTREND", "VWAP", "WILLIAMS_R", "OBV", "PIVOT"}) {
            tessaro::indicators::IndicatorDialog dialog(QString::fromLatin1(type));
            // The call stands to the left of &&, so one failed picture marks the run as failed
            // without keeping the later ones from being written.
            ok = save(dialog, out.filePath(QStringLiteral("%1_%2.png").arg(language, type))) && ok;
        }
        // The throwing builder is installed just around the construction of the next dialog and
        // cleared straight after, so the built-in forms of the following language never meet it.
        tessaro::indicators::set_external_form_builder(
            [](tessaro::indicators::IndicatorDialog&, QWidget*, QVBoxLayout*, QFormLayout*) -> bool {
                throw tessaro::Error("INDICATOR['params'][0]: thiếu 'name'");
            });
        tessaro::indicators::IndicatorDialog broken(QStringLiteral("MY_PLUGIN"));
        tessaro::indicators::set_external_form_builder({});
        ok = save(broken, out.filePath(QStringLiteral("%1_error.png").arg(language))) && ok;
    }
    // The loop above ends with English set, so the language is put back before the chooser is
    // built.
    tessaro::set_ui_language(QStringLiteral("vi"));
    QColorDialog chooser;  // as the colour fields open it: on white, no alpha
    ok = save(chooser, out.filePath(QStringLiteral("colour_chooser.png"))) && ok;
    return ok ? 0 : 1;
}
