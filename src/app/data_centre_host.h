#pragma once
// What the data centre reads of the main window and asks of it: the two data folders, the
// dataset catalogue as the window last fetched it, the import of one user file and the sync
// request. The window's adapter answers every member; tests and tools start from
// NullDataCentreHost.

#include "support/datetime.h"

#include <QString>
#include <QVariantMap>

#include <map>
#include <optional>
#include <utility>

class QWidget;

namespace tessaro {

class DataCentreHost {
public:
    virtual ~DataCentreHost() = default;
    // The dialog's parent; null: a window of its own.
    virtual QWidget* dialog_parent() const = 0;
    // The folder of the user's Parquet files, and the root of the downloaded datasets.
    virtual QString data_folder() const = 0;
    virtual QString dataset_folder() const = 0;
    // "idle", "loading", "online" or "offline".
    virtual QString manifest_status() const = 0;
    // Symbol -> the server's entry, as the last fetch left it.
    virtual QVariantMap remote_catalogue() const = 0;
    // Symbol -> the entry of each descriptor on disk.
    virtual std::map<QString, QVariantMap> local_dataset_entries() const = 0;
    // The descriptor file of `symbol` (it may not exist); empty for a symbol that names no file.
    virtual QString descriptor_path(const QString& symbol) const = 0;
    // The first and last day held on disk of `symbol`, whose server entry is `entry`.
    virtual std::pair<std::optional<DateTime>, std::optional<DateTime>> local_coverage(
        const QString& symbol, const QVariantMap& entry) const = 0;
    // The dataset of `symbol` has been opened for a replay.
    virtual bool is_used(const QString& symbol) const = 0;
    // Asks for a fresh catalogue without waiting for it.
    virtual void refresh_catalogue() = 0;
    virtual void show_popup(const QString& message) = 0;
    // Picks one user file and adds it to the data folder. May throw.
    virtual void add_local_file() = 0;
    // Starts the download of `symbol` over [start, end] once the event loop runs again, so the
    // dialog has closed before the request asks anything.
    virtual void start_symbol_sync_later(const QString& symbol, const DateTime& start, const DateTime& end) = 0;
};

// A data centre outside the window: no folders, an idle empty catalogue, nothing used; popups,
// imports and requests go nowhere.
class NullDataCentreHost : public DataCentreHost {
public:
    QWidget* dialog_parent() const override { return nullptr; }
    QString data_folder() const override { return QString(); }
    QString dataset_folder() const override { return QString(); }
    QString manifest_status() const override { return QStringLiteral("idle"); }
    QVariantMap remote_catalogue() const override { return {}; }
    std::map<QString, QVariantMap> local_dataset_entries() const override { return {}; }
    QString descriptor_path(const QString&) const override { return QString(); }
    std::pair<std::optional<DateTime>, std::optional<DateTime>> local_coverage(const QString&,
                                                                               const QVariantMap&) const override {
        return {};
    }
    bool is_used(const QString&) const override { return false; }
    void refresh_catalogue() override {}
    void show_popup(const QString&) override {}
    void add_local_file() override {}
    void start_symbol_sync_later(const QString&, const DateTime&, const DateTime&) override {}
};

}  // namespace tessaro
