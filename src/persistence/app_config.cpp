#include "persistence/app_config.h"

#include "persistence/runtime_state.h"

#include "persistence/constants.h"
#include "platform/base/core_log.h"
#include "persistence/file_write.h"
#include "persistence/ini_json.h"
#include "platform/base/error.h"
#include "platform/ini/ini_text.h"
#include "platform/ini/text_forms.h"
#include "support/clock.h"
#include "support/datetime_parser.h"
#include "support/time_utils.h"
#include "support/ui_language.h"
#include "training/level_requirements.h"
#include "trading/constants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <cstdio>
#include <mutex>

namespace tessaro {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

void set_defaults(ini::IniFile& config, std::string_view section, const auto& keys) {
    const QString name = qs(section);
    config.ensure_section(name);
    config.clear_section(name);
    for (const DefaultKey& k : keys) config.set(name, qs(k.key), qs(k.value));
}

}  // namespace

QString settings_file_in(const QString& working_folder) {
    return QDir(QDir(working_folder).filePath(QStringLiteral("user"))).filePath(qs(SETTINGS_FILE_NAME));
}

std::optional<QString> stored_ui_language(const QString& config_file) {
    QFile file(config_file);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const ini::IniFile read = ini::read_ini_tolerantly(file.readAll(), ini::Dialect::settings_ini());
    const QString language = read.get(qs(SECTION_SETTINGS), QStringLiteral("ui_language")).trimmed().toLower();
    if (language == QLatin1String("vi") || language == QLatin1String("en")) return language;
    return std::nullopt;
}

void set_first_run_sections(ini::IniFile& config) {
    set_defaults(config, SECTION_SETTINGS, FIRST_RUN_SETTINGS);
    set_defaults(config, SECTION_USER, FIRST_RUN_USER);
    set_defaults(config, SECTION_RISK_PROFILE, std::array<DefaultKey, 0>{});
    set_defaults(config, SECTION_PENALTY, FIRST_RUN_PENALTY);
    set_defaults(config, SECTION_FUNDING, FIRST_RUN_FUNDING);
    set_defaults(config, SECTION_BACKTEST_STATE, std::array<DefaultKey, 0>{});
    set_defaults(config, SECTION_PROGRESS, std::array<DefaultKey, 0>{});
    set_defaults(config, SECTION_GLOBAL_METRICS, std::array<DefaultKey, 0>{});
}

namespace {

// An engine time read from the file: a non-empty ISO 8601 date-time, normalised (a zoned value
// becomes naive UTC); empty or unreadable gives null.
std::optional<DateTime> engine_time(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    const auto parsed = try_parse_iso8601(*text);
    if (!parsed) return std::nullopt;
    return parsed->to_naive_utc();
}

// The date-time form of a time the writer stores, empty when absent.
QString time_text(const std::optional<DateTime>& value) {
    if (!value) return QString();
    const auto normalised = TimeUtils::normalize_time(TimeValue(*value));
    return normalised ? normalised->to_qstring() : QString();
}

// The last component of a path, as a path library names it ("b" for "a/b/", "" for "/").
QString path_name(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return name == QLatin1String(".") ? QString() : name;
}

const ConfigScalar* find_scalar(const ConfigScalarMap& map, const char* key) {
    for (const auto& [k, v] : map)
        if (k == QLatin1String(key)) return &v;
    return nullptr;
}

// The profile's value under the first of `keys` it holds, as text; empty when it holds none.
QString profile_text(const ConfigScalarMap& profile, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (const ConfigScalar* v = find_scalar(profile, key)) return scalar_text(*v);
    return QString();
}

// The engine's own value when it has the attribute, else the profile's; a falsy value is empty.
QString reference_text(const std::optional<ConfigScalar>& engine_value, const ConfigScalarMap& profile, const char* key) {
    const ConfigScalar* v = engine_value ? &*engine_value : find_scalar(profile, key);
    if (!v || !scalar_truthy(*v)) return QString();
    return scalar_text(*v);
}

}  // namespace

AppConfig::AppConfig(QString config_file) : _config(ini::Dialect::settings_ini()), _config_file(std::move(config_file)) {}

bool AppConfig::read_file_into_config() {
    const auto fault = ini::merge_ini_file(_config, _config_file);
    if (!fault) return true;
    _rejected_reason = fault;
    return false;
}

bool AppConfig::reread_config() {
    // The newest content handed to a writer off the GUI thread and not yet put in place is the
    // file as it is about to stand: read from the disk now, the older file would take back what
    // that write keeps, and the save after it would write the older values again.
    if (_handed && !write_in_place(_config_file, _handed->order)) {
        const ini::ReadResult handed = ini::parse_ini(_handed->text, _config.dialect());
        if (handed.ok()) {
            _config.merge(handed.document);
            return true;
        }
    }
    if (!QFileInfo::exists(_config_file)) return false;
    return read_file_into_config();
}

void AppConfig::load_config(ConfigHost& host) {
    try {
        load_steps(host);
    } catch (...) {
        log_caught_failure("loading the settings (ended early)");
        // Loading ends at the first error, with no message to the trader; whatever was set so far stays.
    }
    // However loading ended: the engine reads its locks from the settings object next.
    hold_lost_funding_day();
}

void AppConfig::load_steps(ConfigHost& host) {
    const QString settings = qs(SECTION_SETTINGS);
    const QString progress = qs(SECTION_PROGRESS);
    const QString penalty = qs(SECTION_PENALTY);

    if (!QFileInfo::exists(_config_file)) {
        set_first_run_sections(_config);
        create_folder(QFileInfo(_config_file).absolutePath());
        write_config_direct();
    } else if (!read_file_into_config()) {
        // One bad line must not cost the trader anything else the file says (progress, locks,
        // funding, the last data file, the challenge): what a tolerant read still takes of every
        // section goes over the first-run values, in memory only (the file stays as it is until
        // it is kept aside). The interface language and locale change only when the file names one.
        _rejected_at_load = _rejected_reason;
        QFile file(_config_file);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        _carried = ini::read_ini_tolerantly(bytes, _config.dialect());
        take_first_run_under(_carried);
        const QString language = _carried.get(settings, QStringLiteral("ui_language")).toLower();
        if (language == QLatin1String("vi") || language == QLatin1String("en")) {
            set_ui_language(language);
            QLocale::setDefault(QLocale(language == QLatin1String("en") ? QStringLiteral("en_US") : QStringLiteral("vi_VN")));
        }
    } else {
        // A file without the sections every save writes, found where the program never kept an
        // account, was written by hand before the first start (a new user's language line): it is
        // the first start, with the file's own keys over the first-run values, so that nothing is
        // told lost and no deposit is held. Anywhere else a section the file lacks went with a cut.
        const bool hand_written = lacks_a_saved_section() && !host.account_ever_kept();
        if (hand_written) take_first_run_under(ini::IniFile(_config));
        QString language = QStringLiteral("vi");
        if (_config.has_section(settings)) language = _config.get(settings, QStringLiteral("ui_language"), language).toLower();
        if (language != QLatin1String("vi") && language != QLatin1String("en")) language = QStringLiteral("vi");
        set_ui_language(language);
        QLocale::setDefault(QLocale(language == QLatin1String("en") ? QStringLiteral("en_US") : QStringLiteral("vi_VN")));
        if (!hand_written) note_lacking_sections();
    }

    host.set_user_profile(stored_level_profile(_config));

    LevelProgress* level = host.level_progress();
    if (level && _config.has_section(progress)) {
        level->reload_progress(_config, program_clock().now());
        host._load_level_windows();
    }

    if (_config.has_section(penalty)) {
        if (level) level->read_penalty(_config);
        if (ConfigEngine* engine = host.trading_system()) {
            engine->set_lock_until(engine_time(_config.value(penalty, QStringLiteral("lock_until"))));
            engine->set_lock_reason(_config.value(penalty, QStringLiteral("lock_reason")));
            engine->set_margin_call_count(_config.getint(penalty, QStringLiteral("margin_call_count"), 0));
            engine->set_last_margin_call_time(engine_time(_config.value(penalty, QStringLiteral("last_margin_call_time"))));
        }
    } else if (level) {
        level->read_penalty(_config);
    }

    for (std::string_view section : LOADED_SECTIONS) _config.ensure_section(qs(section));
}

void AppConfig::take_first_run_under(const ini::IniFile& own) {
    set_first_run_sections(_config);
    _config.merge(own);
}

bool AppConfig::lacks_a_saved_section() const {
    for (std::string_view section : REQUIRED_SECTIONS)
        if (!_config.has_section(qs(section))) return true;
    return false;
}

// The sections every save writes that the file lacks, each refused as absent.
void AppConfig::note_lacking_sections() {
    std::vector<RefusedValue> absent;
    for (std::string_view section : REQUIRED_SECTIONS) {
        if (_config.has_section(qs(section))) continue;
        _lacking_sections << qs(section);
        absent.push_back({QLatin1Char('[') + qs(section) + QLatin1Char(']'), RefusedValue::Why::absent});
    }
    if (absent.empty()) return;
    // Every save writes them all: the file was cut (or edited), and is kept aside before a save
    // writes over what it still holds.
    _rejected_reason = refused_values_reason(absent);
}

void AppConfig::hold_lost_funding_day() {
    const QString funding = qs(SECTION_FUNDING);
    if (!_lacking_sections.contains(funding)) return;
    // The day's funding cycles and the deposits' cooldown went with the section, and the day roll
    // clears them only at midnight: while the day the file was written lasts, the deposits wait
    // for the next one, so that a lost cooldown is never lifted by the damage. A file written on an
    // earlier day lost none of it.
    const DateTime now = program_clock().now();
    const std::optional<DateTime> written = TimeUtils::from_qdatetime(QFileInfo(_config_file).lastModified());
    if ((written && written->date_start() < now.date_start()) || now.date() == DateTime::max().date()) return;
    const DateTime midnight = now.date_start().add_days(1);
    _config.ensure_section(funding);
    _config.set(funding, QStringLiteral("funding_cycle_date"), QString::fromStdString(now.isoformat().substr(0, 10)));
    _config.set(funding, QStringLiteral("deposit_lock_until"), time_text(midnight));
    _config.set(funding, QStringLiteral("deposit_lock_reason"), QString::fromLatin1(FUNDING_DAY_LIMIT_REASON));
    _deposits_held_until = midnight;
}

std::optional<QString> AppConfig::save_config(ConfigHost& host, SourceToSave source) {
    std::unique_lock<std::mutex> lock;
    if (std::mutex* m = host.config_lock()) lock = std::unique_lock<std::mutex>(*m);
    try {
        refresh_sections(host, source);
        keep_rejected_file();
        (void)write_settings_file({_config_file, ini::write_ini(_config), next_write_order()});
        _handed.reset();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

SettingsFileCopy AppConfig::settings_copy(ConfigHost& host, SourceToSave source) {
    std::unique_lock<std::mutex> lock;
    if (std::mutex* m = host.config_lock()) lock = std::unique_lock<std::mutex>(*m);
    refresh_sections(host, source);
    keep_rejected_file();
    _handed = SettingsFileCopy{_config_file, ini::write_ini(_config), next_write_order()};
    return *_handed;
}

bool write_settings_file(const SettingsFileCopy& copy) {
    create_folder(QFileInfo(copy.path).absolutePath());
    AtomicWriteOptions options;
    options.order = copy.order;
    return replace_file_atomically(copy.path, copy.text, options);
}

void AppConfig::refresh_sections(ConfigHost& host, SourceToSave source) {
    const QString settings = qs(SECTION_SETTINGS);
    const QString progress = qs(SECTION_PROGRESS);
    const QString backtest = qs(SECTION_BACKTEST_STATE);
    ConfigEngine* engine = host.trading_system();

    for (std::string_view section : REQUIRED_SECTIONS) _config.ensure_section(qs(section));
    _config.remove_option(settings, QStringLiteral("training_mode"));

    _config.set(qs(SECTION_USER), QStringLiteral("profile"), level_profile_or_default(host.user_profile()));

    // Progress: the level's owner writes it; without one the section stays as stored.
    LevelProgress* level = host.level_progress();
    if (level) level->write_progress(_config);

    // Timeframe and guide flag; an error here leaves both as they were.
    try {
        QString timeframe;
        if (const auto checked = host.checked_timeframe())
            timeframe = *checked;
        else
            timeframe = _config.get(settings, QStringLiteral("timeframe"), QString::fromLatin1(DEFAULT_TIMEFRAME));
        const QString guide = _config.get(settings, QStringLiteral("has_shown_guide"), ini::bool_text(false));
        _config.set(settings, QStringLiteral("timeframe"), timeframe);
        _config.set(settings, QStringLiteral("has_shown_guide"), guide);
    } catch (...) {
        log_caught_failure("AppConfig::save_config (timeframe and guide flag)");
    }

    _config.set(settings, QStringLiteral("lock_funding"), ini::bool_text(engine && engine->lock_funding_enabled()));

    // Data source.
    const QString current_file = host.current_file().value_or(QString());
    if (source == SourceToSave::AsStored) {
        // Left as the file names it.
    } else if (const auto combo = host.file_combo(); combo && !combo->text.isEmpty()) {
        if (combo->item_data && combo->text != QLatin1String(ini::NONE_TEXT)) {
            const QString& data = *combo->item_data;
            _config.set(settings, QStringLiteral("default_files"), combo->text);
            QString last_file;
            if (!current_file.isEmpty())
                last_file = path_name(current_file);
            else if (data.startsWith(qs(DATASET_ITEM_PREFIX)))
                last_file = data.mid(data.indexOf(QLatin1String("://")) + 3).trimmed() + qs(DATASET_DESCRIPTOR_SUFFIX);
            else if (!data.isEmpty())
                last_file = path_name(data);
            else
                last_file = combo->text;
            _config.set(backtest, QStringLiteral("last_file"), last_file);
        } else if (!current_file.isEmpty()) {
            // The selector lost the entry of the file still loaded (the file went away during
            // the replay, the list shows a header or "None"): the next start must name it, and
            // finds its saved state again once it is back.
            _config.set(backtest, QStringLiteral("last_file"), path_name(current_file));
        } else {
            _config.set(backtest, QStringLiteral("last_file"), QString());
        }
    } else {
        _config.set(backtest, QStringLiteral("last_file"), current_file.isEmpty() ? QString() : path_name(current_file));
    }

    if (engine) {
        const ConfigScalarMap profile = engine->user_risk_profile();
        if (!profile.empty()) {
            const QString risk = qs(SECTION_RISK_PROFILE);
            _config.clear_section(risk);
            _config.set(risk, QStringLiteral("income"), profile_text(profile, {"income", "income_usd"}));
            _config.set(risk, QStringLiteral("assets"), profile_text(profile, {"assets", "assets_usd"}));
            _config.set(risk, QStringLiteral("real_usd"), profile_text(profile, {"real_usd"}));
            _config.set(risk, QStringLiteral("funding_reference"),
                        reference_text(engine->funding_reference(), profile, "funding_reference"));
            _config.set(risk, QStringLiteral("funding_source"),
                        reference_text(engine->funding_reference_source(), profile, "funding_source"));
            QString owner = profile_text(profile, {"profile"});
            if (!find_scalar(profile, "profile")) owner = host.user_profile().value_or(QString());
            _config.set(risk, QStringLiteral("profile"), level_profile_or_default(owner));
            _config.set(risk, QStringLiteral("risk_level"), profile_text(profile, {"risk_level"}));
            _config.set(risk, QStringLiteral("exp_factor"), profile_text(profile, {"exp_factor"}));
        }

        const QString penalty = qs(SECTION_PENALTY);
        _config.clear_section(penalty);
        _config.set(penalty, QStringLiteral("margin_call_count"), ini::int_text(engine->margin_call_count()));
        _config.set(penalty, QStringLiteral("last_margin_call_time"), time_text(engine->last_margin_call_time()));
        _config.set(penalty, QStringLiteral("lock_until"), time_text(engine->lock_until()));
        const auto reason = engine->lock_reason();
        _config.set(penalty, QStringLiteral("lock_reason"), reason ? scalar_text(*reason) : QString());
        // Without the level's owner its keys are those of a level with nothing counted.
        const LevelProgress no_level;
        (level ? *level : no_level).write_penalty(_config);

        try {
            engine->_ensure_capital_discipline_day(program_clock().now());
        } catch (...) {
            log_caught_failure("AppConfig::save_config (capital discipline day)");
        }
        const FundingState f = engine->funding_state();
        const QString funding = qs(SECTION_FUNDING);
        _config.clear_section(funding);
        _config.set(funding, QStringLiteral("total_deposited"), ini::decimal_text(f.total_deposited));
        _config.set(funding, QStringLiteral("total_withdrawn"), ini::decimal_text(f.total_withdrawn));
        _config.set(funding, QStringLiteral("total_profit"), ini::decimal_text(f.total_profit));
        _config.set(funding, QStringLiteral("total_withdrawn_profit"), ini::decimal_text(f.total_withdrawn_profit));
        _config.set(funding, QStringLiteral("funding_cycle_date"), f.funding_cycle_date);
        _config.set(funding, QStringLiteral("funding_cycles_completed"), ini::int_text(f.funding_cycles_completed));
        _config.set(funding, QStringLiteral("funding_cycle_used"), ini::decimal_text(f.funding_cycle_used));
        _config.set(funding, QStringLiteral("funding_cycle_limit"), ini::decimal_text(f.funding_cycle_limit));
        _config.set(funding, QStringLiteral("funding_withdrawal_credit"), ini::decimal_text(f.funding_withdrawal_credit));
        _config.set(funding, QStringLiteral("deposit_lock_until"), time_text(f.deposit_lock_until));
        _config.set(funding, QStringLiteral("deposit_lock_reason"), f.deposit_lock_reason);
        _config.set(funding, QStringLiteral("margin_call_date"), f.margin_call_date);
        _config.set(funding, QStringLiteral("margin_call_daily_count"), ini::int_text(f.margin_call_daily_count));
        _config.set(funding, QStringLiteral("trading_lock_until"), time_text(f.trading_lock_until));
        _config.set(funding, QStringLiteral("trading_lock_reason"), f.trading_lock_reason);

        if (ini::IniFile* own = engine->config(); own && own != &_config) {
            own->ensure_section(settings);
            own->clear_section(settings);
            for (const auto& section : _config.all_sections())
                if (section.name == settings)
                    for (const auto& entry : section.entries) own->put_entry(settings, entry);
        }
    }
}

void AppConfig::replace_config_file(const ini::IniFile& content) {
    keep_rejected_file();
    // Ordered with the saves written off the GUI thread: one made before this never replaces it.
    AtomicWriteOptions options;
    options.order = next_write_order();
    replace_file_atomically(_config_file, ini::write_ini(content), options);
    _handed.reset();
}

void AppConfig::write_config_direct() {
    keep_rejected_file();
    write_file_direct(_config_file, ini::write_ini(_config));
    _handed.reset();
}

void AppConfig::keep_rejected_file() {
    if (!_rejected_reason) return;
    _rejected_kept_as = tessaro::keep_rejected_file(_config_file, *_rejected_reason, QStringLiteral("new settings are written"));
    _rejected_reason.reset();
}

void AppConfig::refuse_values(std::vector<RefusedValue> refused) {
    if (refused.empty()) return;
    if (!_rejected_reason) _rejected_reason = refused_values_reason(refused);
    _refused_values = std::move(refused);
}

QString AppConfig::keep_rejected_now() {
    keep_rejected_file();
    return _rejected_kept_as;
}

}  // namespace tessaro
