#pragma once
// A lenient HTML tokeniser: it accepts any input and reports its tokens in document order to
// overridable handlers. What cannot open a tag, comment or declaration is text, and a "<" that
// opens nothing is always reported as a text token of its own.

#include <QString>
#include <QStringView>

namespace tessaro::html {

class HtmlTokenizer {
public:
    virtual ~HtmlTokenizer() = default;

    // Tokenises the whole of `input`; the input ends with it.
    void parse(QStringView input);

protected:
    // `tag` is the tag name in lower case, `source` the whole tag from "<" to ">" as written.
    virtual void handle_starttag(const QString& tag, QStringView source);
    // A start tag that ends in "/>".
    virtual void handle_startendtag(const QString& tag, QStringView source);
    virtual void handle_endtag(const QString& tag);
    // Text with its character references decoded; inside `script` and `style` the raw text.
    virtual void handle_data(const QString& text);
    // The text between "<!--" and "-->".
    virtual void handle_comment(QStringView text);
    // The text between "<!" and ">" of a document type (or other markup) declaration.
    virtual void handle_decl(QStringView text);
    // A processing instruction ("<?...>") and a marked section ("<![CDATA[...]]>"), as written.
    virtual void handle_pi(QStringView source);
    virtual void handle_marked_section(QStringView source);

private:
    // What one pass has learnt of its input, so that a construct left open at the end of the
    // input costs no more than the text it spans, however many times it is retried.
    struct Scan;

    // Each returns the position after the construct, or -1 when the construct is incomplete.
    qsizetype parse_starttag(Scan& scan, qsizetype pos);
    qsizetype parse_endtag(Scan& scan, qsizetype pos);
    qsizetype parse_markup_declaration(Scan& scan, qsizetype pos);
    qsizetype parse_raw_text(QStringView s, qsizetype pos);

    QString _raw_element;  // "script" or "style" while its raw text runs
};

}  // namespace tessaro::html
