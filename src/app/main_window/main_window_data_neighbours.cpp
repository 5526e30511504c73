// What the data file loading asks of areas built after it. Each member does the least the
// loading needs and names the area that fills it: the replay locks (replay control, 26), the dataset download (datasets, 73) and the table refresh
// (positions panel, 30).

#include "app/data_selection.h"
#include "app/main_window.h"
#include "data/data_processor.h"
#include "platform/desktop/desktop_paths.h"
#include "support/ui_text.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace tessaro {

// ---- Positions panel (30) ----

void VavororeZiz::refresh_all_tables_and_stats() {
    try {
        update_positions_table();
        update_equity_label();
    } catch (...) {
    }
}

}  // namespace tessaro
