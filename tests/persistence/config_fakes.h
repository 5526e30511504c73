/*
 * Lets configuration code load and save against plain in-memory objects instead of a real window
 * and engine. Tests set public fields before a run and inspect them afterwards; the overrides
 * mostly just store into those fields or hand them back. The host gives out raw pointers to an
 * engine and a mutex that the test supplies and keeps alive. The fixture fixes the time, language
 * and locale around each test, so the text written to the settings file does not depend on the
 * machine.
 */
#pragma once
// Fake main window and trading engine for the configuration tests, and a per-test settings folder.

#include "common/test_support.h"
#include "persistence/app_config.h"
#include "persistence/config_host.h"
#include "support/clock.h"
#include "support/ui_language.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace tessaro::test {

// The lock time, margin call count and margin call time use one field for setter and getter, so a
// loaded value is what the writer later reads. The lock reason does not: loading fills
// lock_reason_set, while the writer reads lock_reason_v, which a test sets itself.
struct FakeEngine final : NullConfigEngine {
    // Set by loading.
    std::optional<DateTime> lock_until_v;
    std::optional<QString> lock_reason_set;
    // Tells a call that passed nullopt from no call at all, since lock_reason_set is empty in both
    // cases.
    bool lock_reason_was_set = false;
    long long margin_call_count_v = 0;
    std::optional<DateTime> last_margin_call_time_v;
    // Read by the writer.
    bool lock_funding = true;
    ConfigScalarMap risk_profile;
    std::optional<ConfigScalar> funding_reference_v;
    std::optional<ConfigScalar> funding_reference_source_v;
    // Starts as a present scalar holding a null string, which is a different state from nullopt,
    // where there is no reason value to read.
    std::optional<ConfigScalar> lock_reason_v = ConfigScalar(QString());
    FundingState funding;
    std::vector<DateTime> day_checks;
    bool day_check_throws = false;
    ini::IniFile* own_config = nullptr;

    void set_lock_until(const std::optional<DateTime>& v) override { lock_until_v = v; }
    void set_lock_reason(const std::optional<QString>& v) override {
        lock_reason_set = v;
        lock_reason_was_set = true;
    }
    void set_margin_call_count(long long v) override { margin_call_count_v = v; }
    void set_last_margin_call_time(const std::optional<DateTime>& v) override { last_margin_call_time_v = v; }

    bool lock_funding_enabled() const override { return lock_funding; }
    ConfigScalarMap user_risk_profile() const override { return risk_profile; }
    std::optional<ConfigScalar> funding_reference() const override { return funding_reference_v; }
    std::optional<ConfigScalar> funding_reference_source() const override { return funding_reference_source_v; }
    long long margin_call_count() const override { return margin_call_count_v; }
    std::optional<DateTime> last_margin_call_time() const override { return last_margin_call_time_v; }
    std::optional<DateTime> lock_until() const override { return lock_until_v; }
    std::optional<ConfigScalar> lock_reason() const override { return lock_reason_v; }
    FundingState funding_state() const override { return funding; }
    // A new day resets the cycle counters, as the engine's day roll-over does.
    void _ensure_capital_discipline_day(DateTime now) override {
        // Recorded before the possible throw, so a test can see that the check was attempted even
        // when it fails.
        day_checks.push_back(now);
        if (day_check_throws) throw std::runtime_error("day check failed");
        const QString today = QString::fromStdString(now.strftime("%Y-%m-%d"));
        // Any difference in the date text resets, an earlier day included. A stored 2025-02-28
        // checked on 2025-03-01 clears both counters; a second check that day leaves them as they
        // are.
        if (funding.funding_cycle_date != today) {
            funding.funding_cycle_date = today;
            funding.funding_cycles_completed = 0;
            funding.funding_cycle_used = 0.0;
        }
    }
    ini::IniFile* config() override { return own_config; }
};

struct FakeHost final : NullConfigHost {
    FakeEngine* engine = nullptr;
    std::mutex* lock = nullptr;

    std::optional<QString> user_profile_v = QStringLiteral("PRO");
    LevelProgress level;
    // When false, level_progress() returns null, while the level object keeps its state for the
    // test to inspect.
    bool holds_level = true;
    int level_windows_loads = 0;
    // Run anew at each call, so a test can return changing answers or throw. It must hold a
    // callable, because calling an empty std::function throws.
    std::function<std::optional<QString>()> timeframe = [] { return std::optional<QString>(); };
    std::optional<DataSelectorState> selector;
    std::optional<QString> current_file_v;
    bool account_kept = true;

    ConfigEngine* trading_system() override { return engine; }
    std::mutex* config_lock() override { return lock; }
    std::optional<QString> user_profile() const override { return user_profile_v; }
    void set_user_profile(const QString& v) override { user_profile_v = v; }
    LevelProgress* level_progress() override { return holds_level ? &level : nullptr; }
    void _load_level_windows() override { ++level_windows_loads; }
    std::optional<QString> checked_timeframe() const override { return timeframe(); }
    std::optional<DataSelectorState> file_combo() const override { return selector; }
    std::optional<QString> current_file() const override { return current_file_v; }
    bool account_ever_kept() const override { return account_kept; }
};

// Changes the owner's state through its snapshot, as a restore does.
template <typename Edit>
void edit_level(LevelProgress& level, Edit edit) {
    LevelProgressSnapshot state = level.snapshot();
    // The edit has to take the snapshot by reference; one taking it by value would change a copy,
    // and the old state would be restored.
    edit(state);
    level.restore(state);
}

// A fresh working folder per test; restores the interface language and the default locale.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // QLocale() copies the current default, so it has to be taken before setDefault below
        // replaces it.
        _saved_locale = QLocale();
        _saved_language = ui_language();
        set_ui_language(QStringLiteral("vi"));
        QLocale::setDefault(QLocale::c());
    }
    void TearDown() override {
        QLocale::setDefault(_saved_locale);
        set_ui_language(_saved_language);
    }

    QString user_dir() const { return dir.path() + QStringLiteral("/user"); }
    QString config_path() const { return user_dir() + QStringLiteral("/settings.ini"); }
    void write_config(const std::string& text) {
        // SetUp does not create the user folder, so a test that never writes a config starts
        // without one.
        QDir().mkpath(user_dir());
        write_file(config_path(), text);
    }
    std::string file_text() const { return read_file(config_path()); }
    QStringList folder_entries() const {
        // Hidden files are listed too, so leftovers with a leading dot show up, and sorting by
        // name gives a fixed order to compare.
        return QDir(user_dir()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    // Declared before the scope that pins it, so it is built first and destroyed last, and the pin
    // never refers to a dead clock.
    FixedClock clock{DateTime::from_fields(2025, 3, 1, 9, 30, 15)};
    ScopedClock scoped_clock{clock};

private:
    QLocale _saved_locale;
    QString _saved_language;
};

}  // namespace tessaro::test
