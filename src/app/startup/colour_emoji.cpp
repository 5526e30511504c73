#include "app/startup/colour_emoji.h"

#include <QByteArray>

#include <fontconfig/fontconfig.h>

namespace tessaro {

bool prefer_colour_emoji_fallback() {
    // A weak binding keeps the requested family and its aliases ranked first; appended last, the
    // colour font still ranks above every font the request does not name.
    const QByteArray rule = QByteArrayLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
        "<match target=\"pattern\"><edit name=\"family\" mode=\"append_last\" binding=\"weak\"><string>")
        + QByteArray(COLOUR_EMOJI_FAMILY) + QByteArrayLiteral("</string></edit></match></fontconfig>");
    if (!FcInit()) return false;
    return FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rule.constData()),
                                          FcFalse) == FcTrue;
}

}  // namespace tessaro
