#pragma once
// The data centre for a look: a data folder with three Parquet files (and a CSV that is not
// listed), a server catalogue whose rows show every status (new data and in use, downloaded,
// not downloaded, only on this machine), then the window on its local tab (`local`), its server
// tab (`server`), the server tab after a failed fetch (`offline`), or the sync request's range
// dialog (`range`) and question (`confirm`).

#include "app/data_centre_dialog.h"
#include "app/main_window.h"
#include "datasets/dataset_variant.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTimer>

namespace data_centre_demo {

inline void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

inline void prepare(tessaro::VavororeZiz& w) {
    // Nothing answers here, so the window's own fetch ends quickly as offline.
    w.datasets()->set_manifest_url(QStringLiteral("https://127.0.0.1:9/manifest.json"));
    write(w.data_folder() + "/EURUSD_2024.parquet", QByteArray(5300, 'x'));
    write(w.data_folder() + "/gold_ticks.parquet", QByteArray(2 * 1048576, 'x'));
    write(w.data_folder() + "/US100.m1.parquet", QByteArray(300, 'x'));
    write(w.data_folder() + "/notes.csv", "datetime\n");
    const QString root = w.datasets()->data_root();
    write(root + "/XAUUSD/XAUUSD__TESSARO.ksdt", R"({"type":"tessaro_remote_dataset","symbol":"XAUUSD"})");
    write(root + "/XAUUSD/parts/XAUUSD_2024_04.parquet", "old part");
    write(root + "/EURUSD/EURUSD__TESSARO.ksdt", R"({"type":"tessaro_remote_dataset","symbol":"EURUSD"})");
    write(root + "/EURUSD/parts/EURUSD_2024_04.parquet", "part");
    write(root + "/BTCUSD/BTCUSD__TESSARO.ksdt",
          R"({"type":"tessaro_remote_dataset","symbol":"BTCUSD","coverage_start":"2023-06-01","coverage_end":"2023-12-31"})");
    w._mark_tessaro_dataset_used(root + "/XAUUSD/XAUUSD__TESSARO.ksdt");
    const tessaro::json::Document manifest = tessaro::json::parse(R"({"symbols":{
        "XAUUSD":{"coverage_start":"2024-01-01","coverage_end":"2024-05-31","updated_at":"2024-06-01",
                  "files":[{"file":"XAUUSD_2024_04.parquet","period":"2024-04"},
                           {"file":"XAUUSD_2024_05.parquet","period":"2024-05"}]},
        "EURUSD":{"files":[{"file":"EURUSD_2024_04.parquet","period":"2024-04"}]},
        "US30":{"coverage_start":"2023-01-01","coverage_end":"2024-05-31"}}})");
    w.datasets()->take_manifest(tessaro::json_to_variant(manifest).toMap());
    w.datasets()->mark_status(QStringLiteral("online"));
}

inline void show(tessaro::VavororeZiz& w, const QString& what) {
    if (what == QLatin1String("range") || what == QLatin1String("confirm")) {
        if (what == QLatin1String("confirm"))
            w.set_dialog(&tessaro::WindowDialogs::ask_sync_range, [](const QString&, QDate, QDate) {
                return std::make_optional(std::make_pair(QDate(2024, 3, 15), QDate(2024, 5, 10)));
            });
        w._start_tessaro_symbol_sync(QStringLiteral("XAUUSD"));
        return;
    }
    w.set_dialog(&tessaro::WindowDialogs::data_centre_shown, [&w, what](tessaro::DataCentreDialog& d) {
        if (what != QLatin1String("local")) d.tabs->setCurrentIndex(1);
        // The catalogue as it stands once the window's own fetch has come back.
        if (what == QLatin1String("server"))
            QTimer::singleShot(600, &d, [&w] { w.datasets()->mark_status(QStringLiteral("online")); });
        d.exec();
    });
    w.show_tessaro_data_center();
}

}  // namespace data_centre_demo
