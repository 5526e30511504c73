#pragma once
// The property the INI fuzz target checks, shared with the test that replays its findings: any
// bytes read in any file's dialect can be queried without crashing, and a document that was
// accepted writes a text that reads back and writes the very same text again.

#include "platform/ini/ini_text.h"

#include <exception>
#include <string>

namespace tessaro::ini {

// Empty when the property holds, else which dialect broke it.
inline std::string ini_round_trip_fault(QByteArrayView bytes) {
    const struct {
        const char* name;
        Dialect dialect;
    } dialects[] = {{"settings", Dialect::settings_ini()},
                    {"symbol state", Dialect::symbol_state()},
                    {"usage marks", Dialect::usage_marks()}};
    for (const auto& [name, dialect] : dialects) {
        const ReadResult read = parse_ini(bytes, dialect);
        for (const auto& section : read.document.all_sections()) {
            for (const auto& entry : section.entries) {
                try {
                    (void)read.document.getboolean(section.name, entry.key);
                } catch (const std::exception&) {
                }
                try {
                    (void)read.document.getfloat(section.name, entry.key);
                } catch (const std::exception&) {
                }
            }
            try {
                (void)read.document.items(section.name);
            } catch (const std::exception&) {
            }
        }
        if (!read.ok()) continue;
        const QByteArray first = write_ini(read.document);
        const ReadResult again = parse_ini(first, dialect);
        if (!again.ok()) return std::string(name) + ": written text rejected: " + again.error->toStdString();
        if (write_ini(again.document) != first) return std::string(name) + ": second write differs";
    }
    return {};
}

}  // namespace tessaro::ini
