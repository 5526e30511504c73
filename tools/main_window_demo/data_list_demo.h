#pragma once
// The data selector's open list for a look: `used` fills the working folder's data folder with
// files (one of them used) and dataset descriptors and gives a server catalogue; `demo` leaves
// the data folder empty so that the program's sample files are listed; `error` makes the data
// folder impossible to create, which leaves the error row; `restore` shows the restore overlay
// with the loader's progress; `load` picks the sample file and loads it.

#include "app/main_window.h"
#include "data/data_processor.h"
#include "demo_scenes.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

namespace data_list_demo {

// The window with the program folder's sample files (the build's datademo/) as its own.
using DemoWindow = tessaro::demo::DemoWindow;

inline void touch(const QString& path, const QByteArray& bytes = {}) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

inline void prepare(tessaro::VavororeZiz& w, const QString& mode) {
    if (mode == QLatin1String("restore")) {
        w._set_restore_status(QStringLiteral("Đang chuẩn bị dữ liệu biểu đồ…"));
        w._on_restore_file_progress(62);
        return;
    }
    if (mode == QLatin1String("error")) {
        touch(w.data_folder() + "_blocker");
        w.set_data_folder(w.data_folder() + QStringLiteral("_blocker/data"));
    } else if (mode == QLatin1String("used")) {
        for (const char* name : {"XAUUSD_2024_ticks.parquet", "US100_m1.parquet", "BTCUSD_2023.parquet"})
            touch(QDir(w.data_folder()).filePath(QString::fromLatin1(name)));
        if (const auto state = w._symbol_state_path_for_file(QDir(w.data_folder()).filePath("XAUUSD_2024_ticks.parquet")))
            touch(*state, "[BacktestState]\n");
        const QString root = w.datasets()->data_root();
        touch(root + "/USDJPY/USDJPY__TESSARO.ksdt",
              R"({"type": "tessaro_remote_dataset", "symbol": "USDJPY", "used": true,
                  "coverage_start": "2024-01-01T00:00:00", "coverage_end": "2024-03-31T23:59:59"})");
        touch(root + "/USDJPY/parts/2024-01.parquet");
        touch(root + "/US100/US100__TESSARO.ksdt",
              R"({"type": "tessaro_remote_dataset", "symbol": "US100", "coverage_start": "2024-01-01T00:00:00"})");
        touch(root + "/US100/parts/2024-01.parquet");
        QVariantMap eur;
        eur.insert("coverage_start", "2023-01-01T00:00:00");
        eur.insert("coverage_end", "2024-06-30T23:59:59");
        QVariantMap symbols = w.datasets()->remote_catalog();
        symbols.insert("EURUSD", eur);
        w.datasets()->take_manifest({{"symbols", symbols}});
    }
    w.load_available_files();
    if (mode == QLatin1String("load")) {
        // The sample file picked as a user picks it, the question answered Yes.
        w.set_dialog(&tessaro::WindowDialogs::confirm_switch, [](const QString&, const QString&) { return true; });
        w.data_selector()->setCurrentIndex(w.data_selector()->findText(QStringLiteral("XAUUSD_demo_ticks")));
        return;
    }
    QTimer::singleShot(300, &w, [&w] { w.data_selector()->showPopup(); });
}

}  // namespace data_list_demo
