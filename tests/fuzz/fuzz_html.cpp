// libFuzzer target for the HTML tokeniser and the HTML translator: any input is accepted, no text
// token but the stray "<" itself begins with "<", and translating it in English terminates.
#include "platform/html/html_entities.h"
#include "platform/html/html_tokenizer.h"
#include "support/ui_html.h"
#include "support/ui_language.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

class Checker final : public tessaro::html::HtmlTokenizer {
protected:
    void handle_data(const QString& text) override {
        if (!_decoded && text.startsWith(u'<') && text != u"<") std::abort();
    }
    void handle_starttag(const QString& tag, QStringView source) override {
        if (tag.isEmpty() || !source.startsWith(u'<') || !source.endsWith(u'>')) std::abort();
        _decoded = tag == u"script" || tag == u"style";
    }
    void handle_endtag(const QString&) override { _decoded = false; }

private:
    bool _decoded = false;  // raw text of script and style may begin with anything
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Checker checker;
    checker.parse(input);
    tessaro::html::unescape(input);
    tessaro::set_ui_language(QStringLiteral("en"));
    tessaro::ui_html(input);
    tessaro::ui_html(input, true);
    return 0;
}
