#pragma once
// A trader's level without a window: level training on for the FOUNDATION profile, an account of
// 10 000 USD on a real desk and engine, the program clock pinned, and the settings kept in memory
// and saved to a file in a temporary folder when a test asks.

#include "common/desk_seam.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_text.h"
#include "support/clock.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "training/level_progress.h"
#include "training/level_requirements.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessaro::test {

inline const DateTime LEVEL_DESK_START = DateTime::from_fields(2024, 3, 4, 12, 0);
inline constexpr double LEVEL_DESK_BALANCE = 10000.0;

class LevelDeskTest : public ::testing::Test {
protected:
    LevelDeskTest() : pinned(clock) {
        progress.restore_training_on(true);
        progress.set_profile(QStringLiteral("FOUNDATION"));
        engine().account_balance = LEVEL_DESK_BALANCE;
        engine().peak_balance = LEVEL_DESK_BALANCE;
    }

    TradingSystem& engine() { return engine_of(desk); }
    QString settings_path() const { return folder.filePath(QStringLiteral("settings.ini")); }
    // Writes the settings to the file whole, as the program's save does.
    void save_settings() {
        QFile file(settings_path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ini::write_ini(settings));
    }
    // What the file holds for `key` of `section` (empty when it is missing).
    QString saved(const char* key, const char* section = "Progress") const {
        const ini::ReadResult read = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
        return read.document.get(QString::fromLatin1(section), QString::fromLatin1(key), QString());
    }

    // The trader at `level` of `profile` since 2019, `minutes` practised and `trades` counted, the
    // origin at the balance and the level's drawdown limits in force.
    void put_level(const QString& profile, long long level, long long minutes = 0, long long trades = 0) {
        progress.set_profile(profile);
        LevelProgressSnapshot s = progress.snapshot();
        s.level = level;
        s.practice_minutes = minutes;
        s.real_seconds = double(minutes) * 60.0;
        s.active_windows = {{QStringLiteral("2019-01-01T00:00:00"), std::nullopt}};
        s.balance_origin = LEVEL_DESK_BALANCE;
        progress.restore(s);
        progress.restore_trade_count(trades);
        const LevelDdLimits limits = level_dd_limits(get_level_requirements(profile, level));
        progress.apply_dd_limits(limits.current_dd_limit, limits.hard_dd_cap);
    }

    FixedClock clock{LEVEL_DESK_START, 5000.0};
    ScopedClock pinned;
    QTemporaryDir folder;
    ini::IniFile settings = ini::parse_ini("[Progress]\n", ini::Dialect::settings_ini()).document;
    TradingDesk desk{QStringLiteral("XAUUSD")};
    LevelProgress progress;
};

}  // namespace tessaro::test
