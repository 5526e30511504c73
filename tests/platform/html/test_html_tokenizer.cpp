// The lenient tokeniser: token kinds and order, raw text, recovery from broken markup.
#include "platform/html/html_tokenizer.h"

#include "common/qt_printers.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tessaro::html {
namespace {

// Writes each token as "kind:payload" so a table can state the whole token stream.
class Recorder : public HtmlTokenizer {
public:
    // Filled in callback order, so comparing the whole list checks the sequence of tokens as well
    // as their kinds and payloads.
    QStringList tokens;

protected:
    // Tag name and source are both recorded because they differ: the name arrives in lower case
    // while the source keeps the markup as typed, so "<P Class='a'>" gives "start:p:<P
    // Class='a'>".
    void handle_starttag(const QString& tag, QStringView source) override {
        tokens << "start:" + tag + ":" + source.toString();
    }
    void handle_startendtag(const QString& tag, QStringView source) override {
        tokens << "startend:" + tag + ":" + source.toString();
    }
    // An end tag brings its name and no source, so "</P >" and "</p>" would leave the same
    // "end:p".
    void handle_endtag(const QString& tag) override { tokens << "end:" + tag; }
    void handle_data(const QString& text) override { tokens << "data:" + text; }
    // Comments and declarations arrive without their delimiters: "<!-- c -->" is recorded as
    // "comment: c ", inner blanks kept.
    void handle_comment(QStringView text) override { tokens << "comment:" + text.toString(); }
    void handle_decl(QStringView text) override { tokens << "decl:" + text.toString(); }
    // Here the payload is the complete markup, delimiters included, as it also is for marked
    // sections.
    void handle_pi(QStringView source) override { tokens << "pi:" + source.toString(); }
    void handle_marked_section(QStringView source) override { tokens << "marked:" + source.toString(); }
};

// A new Recorder for each input keeps tokens and raw-text state of one case out of the next.
QStringList tokens_of(const QString& input) {
    Recorder r;
    r.parse(input);
    return r.tokens;
}

// The list member only points at its elements. They live as long as the table entry they
// initialise, but copying a TokenCase would not copy them, so keep entries in a table like the one
// below.
struct TokenCase {
    const char* name;
    const char16_t* input;
    std::initializer_list<const char16_t*> tokens;
};

// A "<" that opens nothing becomes a token of its own and scanning resumes right after it. In "<a
// b='<a b='<a b='>" the first tag's second quoted value never ends, so "<" and "a b='" come out as
// text; read from the second "<", the quotes pair up and the last ">" closes the tag.
const TokenCase TOKEN_CASES[] = {
    {"plain text", u"Xin chào", {u"data:Xin chào"}},
    {"tags and text", u"<P Class='a'>Hi</P >",
     {u"start:p:<P Class='a'>", u"data:Hi", u"end:p"}},
    {"self-closing", u"<br/><img src=x />", {u"startend:br:<br/>", u"startend:img:<img src=x />"}},
    {"slash in an unquoted value does not close", u"<a href=x/>t",
     {u"start:a:<a href=x/>", u"data:t"}},
    {"quoted > inside an attribute", u"<a title=\"1 > 0\">x</a>",
     {u"start:a:<a title=\"1 > 0\">", u"data:x", u"end:a"}},
    {"references decoded in text", u"a &amp; b &lt;c&gt; &nbsp;&#39;&#x41;&copy",
     {u"data:a & b <c> \u00a0'A\u00a9"}},
    {"stray < is its own token", u"1 < 2 <3 <", {u"data:1 ", u"data:<", u"data: 2 ", u"data:<",
                                                   u"data:3 ", u"data:<"}},
    {"unterminated tag becomes a stray <", u"x <b Lỗi", {u"data:x ", u"data:<", u"data:b Lỗi"}},
    {"unterminated quoted value", u"<a title='x>y", {u"data:<", u"data:a title='x>y"}},
    {"start tags left open one after another", u"<a<a<a",
     {u"data:<", u"data:a", u"data:<", u"data:a", u"data:<", u"data:a"}},
    {"a later tag closes where an earlier one could not", u"<a b='<a b='<a b='>",
     {u"data:<", u"data:a b='", u"start:a:<a b='<a b='>"}},
    {"a tag left open after a closed one", u"<a b=\"1\"><c d=\"",
     {u"start:a:<a b=\"1\">", u"data:<", u"data:c d=\""}},
    {"comment and doctype", u"<!DOCTYPE html><!-- c -->", {u"decl:DOCTYPE html", u"comment: c "}},
    {"empty comments", u"<!--><!--->", {u"comment:", u"comment:"}},
    {"unterminated comment runs to the end", u"<!-- open", {u"comment: open"}},
    {"other declaration", u"<!ELEMENT x>", {u"decl:ELEMENT x"}},
    {"processing instruction", u"<?xml version='1.0'?>t", {u"pi:<?xml version='1.0'?>", u"data:t"}},
    {"marked section", u"<![CDATA[a]>b]]>c", {u"marked:<![CDATA[a]>b]]>", u"data:c"}},
    {"end tag forms", u"</B foo=1></></ x>",
     {u"end:b", u"comment: x"}},
    {"script is raw text", u"<script>if (a<b) x='&amp;';</SCRIPT >t",
     {u"start:script:<script>", u"data:if (a<b) x='&amp;';", u"end:script", u"data:t"}},
    {"end tag of raw text with inner spaces", u"<style>p{}</ style\n>",
     {u"start:style:<style>", u"data:p{}", u"end:style"}},
    {"unterminated script runs to the end", u"<script>a</scrip",
     {u"start:script:<script>", u"data:a</scrip"}},
    {"self-closing script is empty", u"<script/><b>x</b>",
     {u"startend:script:<script/>", u"start:b:<b>", u"data:x", u"end:b"}},
    {"title holds ordinary text", u"<title>a&amp;b</title>",
     {u"start:title:<title>", u"data:a&b", u"end:title"}},
};

TEST(HtmlTokenizer, TokenStreams) {
    for (const auto& c : TOKEN_CASES) {
        QStringList expected;
        // Without a length, fromUtf16 stops at the first NUL, so a table entry cannot hold one
        // inside its text.
        for (const char16_t* t : c.tokens) expected << QString::fromUtf16(t);
        EXPECT_EQ(tokens_of(QString::fromUtf16(c.input)), expected) << c.name;
    }
}

TEST(HtmlTokenizer, NoTextTokenButTheStrayOneBeginsWithLessThan) {
    // Texts that could loop through a translator that re-tokenises text beginning with "<".
    const QString inputs[] = {u"< Lỗi >"_qs, u"<<<>>>"_qs, u"<a <b <c>"_qs, u"<!x<?y<![z"_qs,
                              u"</ <//>"_qs, u"<a title='<b>'"_qs};
    for (const QString& input : inputs) {
        for (const QString& t : tokens_of(input)) {
            // Only data tokens matter here; recorded start tags and instructions also contain "<",
            // but behind another prefix. A data token may be exactly "<" and nothing longer, since
            // re-tokenising a lone "<" yields the same token again.
            if (t.startsWith(u"data:<")) {
                EXPECT_EQ(t, u"data:<") << input.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace tessaro::html
