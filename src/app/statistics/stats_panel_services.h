#pragma once
// What the statistics page needs of the program around it: whether the replay runs (an unforced
// refresh waits for it), the shared display converter, the window's control font, and for the
// report the loaded data file and the two folders the report folder may go into. The window's
// adapter answers every member; tests and tools start from NullStatsPanelServices.

#include "trading/currency_converter.h"

#include <QFont>
#include <QString>

#include <optional>

namespace tessaro {

class StatsPanelServices {
public:
    virtual ~StatsPanelServices() = default;
    // The master chart's replay runs; no chart counts as not replaying.
    virtual bool master_chart_replaying() const = 0;
    // The shared display converter; the window makes it from the settings when it has none.
    virtual const CurrencyConverter& converter() = 0;
    // The font of the window's controls, which the table and the report button take.
    virtual QFont control_font() const = 0;
    // The data file loaded now (the report's name starts with its stem); none or empty: "Replay".
    virtual std::optional<QString> current_file() const = 0;
    // The program folder, whose "BaoCao" holds the reports, and the working folder, whose
    // "BaoCao" is used when the program folder cannot be written.
    virtual QString program_folder() const = 0;
    virtual QString working_folder() const = 0;
};

// A page outside the window: no replay, a USD converter, the application font, no data file and
// no folders (a report then has nowhere to go and says so).
class NullStatsPanelServices : public StatsPanelServices {
public:
    bool master_chart_replaying() const override { return false; }
    const CurrencyConverter& converter() override { return _usd; }
    QFont control_font() const override { return QFont(); }
    std::optional<QString> current_file() const override { return std::nullopt; }
    QString program_folder() const override { return QString(); }
    QString working_folder() const override { return QString(); }

private:
    CurrencyConverter _usd;
};

}  // namespace tessaro
