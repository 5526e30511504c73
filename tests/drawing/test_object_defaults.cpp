/*
 * Checks how default drawing properties are looked up, stored and cleaned. A lookup returns the
 * stored record for a type when its JSON text can be read, and a built-in record otherwise. The
 * tests save through ObjectDefaults or plant raw text with a second QSettings on the same
 * organisation and application names, under default_properties/ plus the type, and then read it
 * back from the other side.
 */
#include "drawing_fixtures.h"

#include "platform/base/error.h"

namespace tessaro::test {
namespace {

using drawing::ObjectDefaults;
using drawing::PropertyRecord;

class ObjectDefaultsTest : public DefaultsStoreTest {};

TEST_F(ObjectDefaultsTest, BuiltInRecordsAreFreshCopiesAndUnknownTypesGetBlue) {
    ObjectDefaults defaults;
    PropertyRecord note = defaults.get_default("note");
    EXPECT_EQ(note.keys(), QStringList({"color", "content", "note_bg_enabled", "note_bg_color", "note_bg_alpha",
                                        "note_border", "font_size", "font_bold", "font_italic"}));
    EXPECT_EQ(note.value("note_bg_alpha").toInt(), 220);
    // The edits to note and fib stay in these local copies. If the lookup handed out shared data,
    // the calls below would give red and one level instead of blue and six.
    note.set("color", "red");
    PropertyRecord fib = defaults.get_default("fibonacci");
    fib.set("selected_levels", QVariantList{2.0});
    EXPECT_EQ(defaults.get_default("note").value("color").toString(), "blue");
    EXPECT_EQ(defaults.get_default("fibonacci").value("selected_levels").toList().size(), 6);
    EXPECT_EQ(defaults.get_default("unknown"), (PropertyRecord{{"color", QStringLiteral("blue")}}));
    EXPECT_EQ(defaults.get_default("hray").value("color").toString(), "red");
    EXPECT_FALSE(defaults.get_default("long_position").contains("color"));
}

TEST_F(ObjectDefaultsTest, StoredRecordIsReturnedWholeAndSeenByOtherInstances) {
    ObjectDefaults writer;
    writer.save_default("note", {{"color", QStringLiteral("red")}, {"font_size", 14}});
    // A separate instance, so the record has to come from shared storage and not from a member of
    // writer.
    ObjectDefaults reader;
    const PropertyRecord note = reader.get_default("note");
    // A stored record replaces the built-in one and is not merged with it: content and the border
    // keys are gone.
    EXPECT_EQ(note.keys(), QStringList({"color", "font_size"}));
    EXPECT_EQ(note.value("font_size").toInt(), 14);
    // Stored as JSON text in build order.
    QSettings raw(QString::fromLatin1(drawing::DEFAULTS_ORGANISATION), QString::fromLatin1(drawing::DEFAULTS_APPLICATION));
    EXPECT_EQ(raw.value("default_properties/note").toString(), R"({"color":"red","font_size":14})");
}

TEST_F(ObjectDefaultsTest, UnreadableStoredValuesGiveTheBuiltInRecord) {
    // Empty text, broken JSON, and three valid JSON values that are not objects: array, string and
    // number.
    const char* stored[] = {"", "{not json", "[1, 2]", "\"text\"", "42"};
    for (const char* text : stored) {
        SCOPED_TRACE(text);
        QSettings raw(QString::fromLatin1(drawing::DEFAULTS_ORGANISATION),
                      QString::fromLatin1(drawing::DEFAULTS_APPLICATION));
        raw.setValue("default_properties/rectangle", QString::fromUtf8(text));
        raw.sync();
        ObjectDefaults defaults;
        EXPECT_EQ(defaults.get_default("rectangle"), ObjectDefaults::_get_hardcoded_default("rectangle"));
    }
}

TEST_F(ObjectDefaultsTest, PositionDefaultsAreCleanedAndStoredForBothTypes) {
    struct Case {
        const char* name;
        PropertyRecord given;
        const char* expected_json;
    };
    // A numeric 37.9 is cut to 37, 0 becomes false, the text " 30 " is trimmed to 30 and the
    // unknown key color is dropped. Missing keys get their defaults, and the order is fixed
    // whatever order was given.
    const Case cases[] = {
        {"empty", {}, R"({"tp_color":"#089981","sl_color":"#F23645","fill_alpha":24,"show_labels":true})"},
        {"fraction and falsy",
         {{"fill_alpha", 37.9}, {"show_labels", 0}, {"color", QStringLiteral("red")}},
         R"({"tp_color":"#089981","sl_color":"#F23645","fill_alpha":37,"show_labels":false})"},
        {"whole text", {{"fill_alpha", QStringLiteral(" 30 ")}, {"tp_color", QStringLiteral("#111111")}},
         R"({"tp_color":"#111111","sl_color":"#F23645","fill_alpha":30,"show_labels":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectDefaults defaults;
        defaults.save_position_defaults(c.given);
        for (const char* type : {"long_position", "short_position"})
            EXPECT_EQ(defaults.settings.value(QStringLiteral("default_properties/") + type).toString(), c.expected_json);
    }
}

TEST_F(ObjectDefaultsTest, PositionDefaultsWithNoWholeNumberFailAndStoreNothing) {
    ObjectDefaults defaults;
    // The text "37.9" fails although the number 37.9 is accepted above: a number is cut, but text
    // must already be whole.
    for (const QVariant& bad : {QVariant(QStringLiteral("abc")), QVariant(QStringLiteral("37.9")),
                                QVariant(std::nan("")), QVariant::fromValue(nullptr)}) {
        SCOPED_TRACE(bad.toString().toStdString());
        EXPECT_THROW(defaults.save_position_defaults({{"fill_alpha", bad}}), Error);
        // Cleaning has to throw before the first write, or one position type would change without
        // the other.
        EXPECT_FALSE(defaults.settings.contains("default_properties/long_position"));
        EXPECT_FALSE(defaults.settings.contains("default_properties/short_position"));
    }
}

}  // namespace
}  // namespace tessaro::test
