#pragma once
// The data centre: one window over the Parquet files of the data folder and the datasets of the
// server, built anew at each opening. It never waits for the network: it polls its host's
// catalogue every 500 ms and refills the server table when the catalogue changed, and hands a
// download to its host, which starts it after the window has closed.

#include "app/data_centre_host.h"
#include "datasets/data_centre_rules.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace tessaro {

class EmptyStateTableWidget;

// Shows a folder in the desktop's file manager without waiting for it.
class FolderOpener {
public:
    virtual ~FolderOpener() = default;
    virtual bool open_folder(const QString& path) = 0;
};
// QDesktopServices, the program's opener.
std::shared_ptr<FolderOpener> desktop_folder_opener();

class DataCentreDialog : public QDialog {
public:
    // A child of the host's dialog parent; `host` is kept for the dialog's life.
    DataCentreDialog(std::shared_ptr<DataCentreHost> host, std::shared_ptr<FolderOpener> opener);

    // Fills both tables, asks for a fresh catalogue and starts the poll (the opening sequence).
    void open_sequence();

    void refresh_local_table();
    void _open_folder(const QString& path);
    void add_local();
    void _set_range_for_symbol(const QString& symbol, bool force_full = false);
    bool _server_has_newer_data(const QString& symbol, const QVariantMap& meta);
    void refresh_server_table();
    void refresh_server_online();
    std::optional<QString> selected_symbol() const;
    void sync_selected_server();
    void on_server_selection_changed();
    void set_full_range();
    void poll_server_state();

    // The poll's counts, for the benchmarks: refills and bytes hashed so far.
    int refill_count() const { return _refills; }
    long long bytes_hashed() const { return _digests.bytes_hashed(); }

    QTabWidget* tabs = nullptr;
    EmptyStateTableWidget* local_table = nullptr;
    QPushButton* btn_add_local = nullptr;
    QPushButton* btn_open_local = nullptr;
    QPushButton* btn_refresh_local = nullptr;
    QLabel* server_status = nullptr;
    EmptyStateTableWidget* server_table = nullptr;
    QFrame* range_box = nullptr;
    QDateEdit* range_start = nullptr;
    QDateEdit* range_end = nullptr;
    QPushButton* btn_full_range = nullptr;
    QPushButton* btn_refresh_server = nullptr;
    QPushButton* btn_sync_server = nullptr;
    QPushButton* btn_open_server = nullptr;
    QPushButton* btn_close = nullptr;
    QTimer* poll_timer = nullptr;

private:
    void build_local_tab();
    void build_server_tab();
    CatalogueSignature catalogue_signature() const;
    // The download button on or off for the catalogue of this refill, its tip saying why it is off.
    void show_sync_state(bool loading, bool listed);

    std::shared_ptr<DataCentreHost> _host;
    std::shared_ptr<FolderOpener> _opener;
    std::optional<CatalogueSignature> _last_signature;
    PartDigestCache _digests;
    int _refills = 0;
};

}  // namespace tessaro
