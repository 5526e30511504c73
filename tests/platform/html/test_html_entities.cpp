// Character reference decoding as HTML5 does it in text, and the two escaping forms.
#include "platform/html/html_entities.h"

#include "common/qt_printers.h"

#include <gtest/gtest.h>

namespace tessaro::html {
namespace {

struct DecodeCase {
    const char16_t* input;
    const char16_t* expected;
};

const DecodeCase DECODE_CASES[] = {
    {u"no references", u"no references"},
    {u"&amp;&lt;&gt;&quot;&apos;", u"&<>\"'"},
    {u"&nbsp;", u"\u00a0"},
    {u"&amp", u"&"},                       // legacy name without ";"
    {u"&notin;", u"\u2209"},                // full name wins
    {u"&notit;", u"\u00acit;"},             // else the longest legacy prefix
    {u"&NotEqualTilde;", u"\u2242\u0338"},  // two code points
    {u"&Afr;", u"\U0001D504"},
    {u"&bogus; & &; &#; &#x;", u"&bogus; & &; &#; &#x;"},
    {u"&#65;&#x42;&#X43&#0068", u"ABCD"},
    {u"&#0;&#xD800;&#x110000;&#99999999999;", u"\ufffd\ufffd\ufffd\ufffd"},
    {u"&#x80;&#150;&#x81;", u"\u20ac\u2013\u0081"},  // C1 controls through the standard's table
    {u"a&ampb", u"a&b"},
};

TEST(HtmlEntities, Unescape) {
    for (const auto& c : DECODE_CASES)
        EXPECT_EQ(unescape(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.input).toStdString();
}

TEST(HtmlEntities, EscapeForms) {
    EXPECT_EQ(escape(u"a&b<c>\"d'", false), u"a&amp;b&lt;c&gt;\"d'");
    EXPECT_EQ(escape(u"a&b<c>\"d'", true), u"a&amp;b&lt;c&gt;&quot;d&#x27;");
}

}  // namespace
}  // namespace tessaro::html
