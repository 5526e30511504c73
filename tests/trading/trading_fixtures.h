#pragma once
// Fakes and builders shared by the trading tests.

#include "platform/ini/ini_file.h"
#include "support/json.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/trading_host.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::test {

// A main window as far as the engine sees it.
class FakeHost : public NullTradingHost {
public:
    ini::IniFile* settings = nullptr;
    std::shared_ptr<CurrencyConverter> shared_converter;
    QString folder;

    ini::IniFile* const* config_slot() const override { return &settings; }
    std::shared_ptr<CurrencyConverter> converter() const override { return shared_converter; }
    QString program_dir() const override { return folder.isEmpty() ? NullTradingHost::program_dir() : folder; }
};

// Switches the interface language for the life of the object.
class UiLanguage {
public:
    explicit UiLanguage(const char* language) : _saved(ui_language()) { set_ui_language(QString::fromUtf8(language)); }
    ~UiLanguage() { set_ui_language(_saved); }
    UiLanguage(const UiLanguage&) = delete;
    UiLanguage& operator=(const UiLanguage&) = delete;

private:
    QString _saved;
};

using Keys = std::vector<std::pair<const char*, const char*>>;

// A settings object with the given sections and values, in order.
// A naive date-time from its fields.
inline DateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return DateTime::from_fields(year, month, day, hour, minute, second);
}

inline ini::IniFile make_settings(std::initializer_list<std::pair<const char*, Keys>> sections) {
    ini::IniFile file;
    for (const auto& [name, keys] : sections) {
        file.ensure_section(QString::fromUtf8(name));
        for (const auto& [key, value] : keys) file.set(QString::fromUtf8(name), key, QString::fromUtf8(value));
    }
    return file;
}

// The keys a record writes, in order.
template <class R>
std::vector<std::string> written_keys(const R& record) {
    json::Document doc;
    const json::Value value = record.to_json(doc.GetAllocator());
    std::vector<std::string> keys;
    for (const auto& member : value.GetObject()) keys.emplace_back(member.name.GetString());
    return keys;
}

}  // namespace tessaro::test
