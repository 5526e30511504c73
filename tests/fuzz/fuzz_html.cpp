// libFuzzer target for the HTML tokeniser and the HTML translator: any input is accepted, start
// tags are whole tags, no raw text token but the stray "<" itself begins with "<", and
// translating the input in English terminates (nested passes cannot exhaust the stack).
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
    // Decoded text may begin with "<" only through a reference ("&lt;..."); raw text of script and
    // style may begin with anything.
    void handle_data(const QString& text) override {
        if (!_raw && text.startsWith(u'<') && text != u"<" && !_input.contains(u'&')) std::abort();
    }
    void handle_starttag(const QString& tag, QStringView source) override {
        if (tag.isEmpty() || !source.startsWith(u'<') || !source.endsWith(u'>')) std::abort();
        _raw = tag == u"script" || tag == u"style";
    }
    void handle_endtag(const QString&) override { _raw = false; }

public:
    explicit Checker(const QString& input) : _input(input) {}

private:
    const QString& _input;
    bool _raw = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Checker checker(input);
    checker.parse(input);
    tessaro::html::unescape(input);
    tessaro::set_ui_language(QStringLiteral("en"));
    tessaro::ui_html(input);
    tessaro::ui_html(input, true);
    return 0;
}
