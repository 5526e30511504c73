#include "support/ui_language.h"

#include <atomic>

namespace tessaro {

namespace {
// Read from any thread (the installer download asks for a choice of text), written at start.
std::atomic<bool> g_english{false};
}  // namespace

QString ui_language() { return g_english.load(std::memory_order_relaxed) ? QStringLiteral("en") : QStringLiteral("vi"); }

void set_ui_language(const QString& language) {
    g_english.store(language.trimmed().toLower() == QLatin1String("en"), std::memory_order_relaxed);
}

}  // namespace tessaro
