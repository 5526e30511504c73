/*
 * Translates HTML by running it through a tokeniser whose handlers write each piece to an output
 * string, changed or as it came. Text that is not English mode or has no Vietnamese letter returns
 * at once, and text with user data is split and sent back in pieces. Text nodes and attribute
 * values go to the general or the report translator, which can call ui_html() again for markup
 * inside them; a per-thread depth bounds that recursion.
 */
#include "support/ui_html.h"

#include "platform/html/html_entities.h"
#include "platform/html/html_tokenizer.h"
#include "support/ui_catalogue.h"
#include "support/ui_language.h"
#include "support/ui_report_text.h"
#include "support/ui_text.h"
#include "support/ui_text_p.h"

#include <QRegularExpression>

namespace tessaro {

namespace {

QRegularExpression compiled(const char16_t* source) {
    QRegularExpression re(QString::fromUtf16(source), QRegularExpression::DotMatchesEverythingOption |
                                                          QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

// aria-label, title or placeholder with a quoted value.
const QRegularExpression& attribute_re() {
    // Group 1 runs from the name through the equals sign, group 2 is the quote and group 3 the
    // value. The value ends at the same quote that opened it, so title="a'b" yields a'b.
    static const QRegularExpression re = compiled(u"(\\b(?:aria-label|title|placeholder)\\s*=\\s*)([\"'])(.*?)\\2");
    return re;
}

const QRegularExpression& language_mark_re() {
    static const QRegularExpression re = compiled(u"\\blang=[\"']vi[\"']");
    return re;
}

// Nesting of ui_html passes on this thread (a text node may decode to markup, which ui_text sends
// back here).
thread_local int t_html_nesting = 0;
// Adds up over all passes of the thread and is not reset here, so the cost of one pass is the
// difference between two readings.
thread_local detail::UiHtmlCounts t_counts;

}  // namespace

namespace detail {

// The lenient tokeniser every translating pass is built on.
using UI_HTMLParser = html::HtmlTokenizer;

// One translating pass over one HTML text.
class HTMLTextTranslator final : public UI_HTMLParser {
public:
    explicit HTMLTextTranslator(bool report) : _report(report), _english(ui_is_english()) {}

    QString result() const { return _out; }

protected:
    void handle_starttag(const QString& tag, QStringView source) override {
        _out.append(rewrite_tag(tag, source));
        if (tag == u"script" || tag == u"style") {
            ++_raw;
            if (tag == u"script") ++_script;
        }
    }

    // Nothing follows a self-closing tag, so a self-closing script or style holds no raw text.
    void handle_startendtag(const QString& tag, QStringView source) override {
        _out.append(rewrite_tag(tag, source));
    }

    void handle_endtag(const QString& tag) override {
        _out.append(u"</");
        _out.append(tag);
        _out.append(u'>');
        if (tag == u"script" || tag == u"style") {
            // A stray end tag must not take the count below zero: at -1 the next script start
            // would only bring it back to 0, and its code would be translated and escaped as
            // visible text.
            _raw = std::max(0, _raw - 1);
            if (tag == u"script") _script = std::max(0, _script - 1);
        }
    }

    void handle_data(const QString& text) override {
        if (_raw > 0) {
            if (_script > 0 && _english) {
                QString script = text;
                // Rows apply in table order, each to the result of the rows before it, so a later
                // key can also match English text just inserted. Script and style text is written
                // without escaping, since entities would change the code.
                for (const auto& [key, english] : detail::ui_catalogue().UI_REPORT_JS_EN) script.replace(key, english);
                _out.append(script);
            } else {
                _out.append(text);
            }
            return;
        }
        ++t_counts.text_nodes;
        ++t_counts.translator_calls;
        QString translated = translate(text);
        // An unchanged text gets a second try with the report translator. A report pass has
        // already used that one, so it stops at one call; a node unknown to the general translator
        // counts as one node and two calls.
        if (translated == text && _english && !_report) {
            ++t_counts.translator_calls;
            translated = ui_report_text(text);
        }
        _out.append(html::escape(translated, false));
    }

    void handle_comment(QStringView text) override {
        _out.append(u"<!--");
        _out.append(text);
        _out.append(u"-->");
    }

    void handle_decl(QStringView text) override {
        _out.append(u"<!");
        _out.append(text);
        _out.append(u'>');
    }

    // Kept as written: nothing of the input is lost.
    void handle_pi(QStringView source) override { _out.append(source); }
    void handle_marked_section(QStringView source) override { _out.append(source); }

private:
    QString translate(const QString& text) const { return _report ? ui_report_text(text) : ui_text(text); }

    QString rewrite_tag(const QString& tag, QStringView source) const {
        QString out = source.toString();
        if (!_english) return out;
        if (out.contains(u'=')) {
            QString rewritten;
            qsizetype done = 0;
            auto it = attribute_re().globalMatch(out);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                rewritten.append(QStringView(out).sliced(done, m.capturedStart() - done));
                const QString quote = m.captured(2);
                rewritten.append(m.captured(1));
                rewritten.append(quote);
                // The value is decoded so that the translator sees plain words, then escaped again
                // before it goes back between its original quotes.
                rewritten.append(html::escape(translate(html::unescape(m.capturedView(3))), true));
                rewritten.append(quote);
                done = m.capturedEnd();
            }
            // Without a match the tag keeps its source text; otherwise the part behind the last
            // match still has to be copied.
            if (done > 0) {
                rewritten.append(QStringView(out).sliced(done));
                out = std::move(rewritten);
            }
        }
        if (tag == u"html") out.replace(language_mark_re(), QStringLiteral("lang=\"en\""));
        return out;
    }

    const bool _report;
    const bool _english;
    int _raw = 0;     // script and style elements open
    int _script = 0;  // script elements open
    QString _out;
};

}  // namespace detail

QString ui_html(const QString& value, bool report) {
    if (!ui_is_english() || !detail::has_vietnamese_letter(value)) return value;
    // Passes run at depths 0 to 7; one started inside the eighth gets its text back unchanged,
    // which ends the recursion.
    if (t_html_nesting >= UI_HTML_MAX_NESTING) return value;
    // Comes before the depth is raised, so the calls made for the pieces do not use up a level.
    if (detail::holds_user_data(value))
        return detail::translate_around_user_data(value, [report](const QString& v) { return ui_html(v, report); });
    ++t_html_nesting;
    // Lowers the depth on every way out, an exception included; a missed decrement would in time
    // stop translation on this thread.
    struct Leave {
        ~Leave() { --t_html_nesting; }
    } leave;
    detail::HTMLTextTranslator translator(report);
    translator.parse(value);
    return translator.result();
}

detail::UiHtmlCounts detail::ui_html_counts() { return t_counts; }

QVariant ui_html(const QVariant& value, bool report) {
    if (value.typeId() != QMetaType::QString) return value;
    return ui_html(value.toString(), report);
}

}  // namespace tessaro
