// The metadata contract: each declaration written as a plug-in, scanned once, and its normalised
// value or its message checked.
#include "plugin_fixtures.h"

#include <QJsonDocument>

namespace tessaro::test {
namespace {

// One row of the table: a declaration and what the scan must make of it. A row stands alone,
// because the test empties the plug-in folder before each one.
struct ContractCase {
    // Python source and not JSON, so True, None, tuples and number keys can be used; it is pasted
    // behind "INDICATOR = ".
    const char* indicator;  // the INDICATOR literal
    // Several checks are joined by ";" and each is split at its first "=", so an expected value
    // may hold "=" but not ";". The value can also be <absent> for a missing key or <empty> for an
    // empty map.
    const char* expect;     // "path=value" of the normalised record, or "!message"
};

// Numbers are brought to integers: warmup 3.7 gives 3, -5 is raised to 0 and an empty text counts
// as 0. A default is not held to its range, so 99 stays with a max of 10, while a choice that is
// not offered falls back to the first. Lines are turned into outputs only when outputs is empty.
// The output keys 1 and "1" become the same text, and the later colour wins.
const ContractCase CASES[] = {
    {R"([1, 2])", "!INDICATOR phải là dict"},
    {R"({"id": "USER_A", "outputs": {"a": "#fff"}})", "id=USER_A"},
    {R"({"id": "USER__", "outputs": {"a": "#fff"}})", "id=USER__"},
    {R"({"id": "USER_", "outputs": {"a": "#fff"}})", "!id phải có dạng USER_TEN_CHI_BAO"},
    {R"({"id": "USER_abc", "outputs": {"a": "#fff"}})", "!id phải có dạng USER_TEN_CHI_BAO"},
    {R"({"id": "user_ABC", "outputs": {"a": "#fff"}})", "!id phải có dạng USER_TEN_CHI_BAO"},
    {R"({"id": " USER_ABC", "outputs": {"a": "#fff"}})", "!id phải có dạng USER_TEN_CHI_BAO"},
    {R"({"id": 12, "outputs": {"a": "#fff"}})", "!id phải có dạng USER_TEN_CHI_BAO"},
    {R"({"id": "USER_P", "pane": "PANEL", "outputs": {"a": "#fff"}})", "pane=panel"},
    {R"({"id": "USER_P", "outputs": {"a": "#fff"}})", "pane=overlay"},
    {R"({"id": "USER_P", "pane": "side", "outputs": {"a": "#fff"}})", "!pane phải là overlay hoặc panel"},
    {R"({"id": "USER_V", "api_version": "2", "outputs": {"a": "#fff"}})", "api_version=2"},
    {R"({"id": "USER_V", "api_version": 2.9, "outputs": {"a": "#fff"}})", "api_version=2"},
    {R"({"id": "USER_V", "api_version": True, "outputs": {"a": "#fff"}})", "api_version=1"},
    {R"({"id": "USER_V", "api_version": "two", "outputs": {"a": "#fff"}})", "!api_version phải là số nguyên"},
    {R"({"id": "USER_V", "api_version": 0, "outputs": {"a": "#fff"}})", "!App hiện hỗ trợ api_version 1 hoặc 2"},
    {R"({"id": "USER_V", "api_version": 3, "outputs": {"a": "#fff"}})", "!App hiện hỗ trợ api_version 1 hoặc 2"},
    {R"({"id": "USER_N", "outputs": {"a": "#fff"}})", "name=USER_N"},
    {R"({"id": "USER_N", "name": 7, "version": None, "outputs": {"a": "#fff"}})", "name=7;version=None"},
    {R"({"id": "USER_W", "warmup": -5, "outputs": {"a": "#fff"}})", "warmup=0"},
    {R"({"id": "USER_W", "warmup": "12", "outputs": {"a": "#fff"}})", "warmup=12"},
    {R"({"id": "USER_W", "warmup": 3.7, "outputs": {"a": "#fff"}})", "warmup=3"},
    {R"({"id": "USER_W", "warmup": "", "outputs": {"a": "#fff"}})", "warmup=0"},
    {R"({"id": "USER_W", "warmup": "ab", "outputs": {"a": "#fff"}})", "!invalid literal for int() with base 10: 'ab'"},
    {R"({"id": "USER_Q", "params": {"a": 1}, "outputs": {"a": "#fff"}})", "!params phải là list"},
    {R"({"id": "USER_Q", "params": [{"name": ""}, {"type": "x"}], "outputs": {"a": "#fff"}})",
     "!Mỗi params item phải là dict và có name"},
    {R"({"id": "USER_Q", "params": [{"name": "n"}], "outputs": {"a": "#fff"}})",
     "params.0.type=int;params.0.default=0;params.0.min=-1000000000;params.0.max=1000000000;params.0.step=1;"
     "params.0.label=n;params.0.tooltip=;params.0.group="},
    {R"({"id": "USER_Q", "params": [{"name": "f", "type": "FLOAT"}], "outputs": {"a": "#fff"}})",
     "params.0.type=float;params.0.step=0.1;params.0.decimals=4"},
    {R"({"id": "USER_Q", "params": [{"name": "m", "type": "date"}], "outputs": {"a": "#fff"}})",
     "!Kiểu param 'date' chưa được hỗ trợ"},
    {R"({"id": "USER_Q", "params": [{"name": "c", "type": "choice", "choices": ("x", "y"), "default": "z"}], "outputs": {"a": "#fff"}})",
     "params.0.default=x;params.0.choices=[\"x\",\"y\"]"},
    {R"({"id": "USER_Q", "params": [{"name": "c", "type": "choice", "choices": []}], "outputs": {"a": "#fff"}})",
     "!Param choice 'c' cần choices"},
    {R"({"id": "USER_Q", "params": [{"name": "s", "type": "source"}], "outputs": {"a": "#fff"}})", "params.0.default="},
    {R"({"id": "USER_Q", "params": [{"name": "b", "type": "bool"}, {"name": "k", "type": "color"}], "outputs": {"a": "#fff"}})",
     "params.0.default=false;params.1.default=#2196F3"},
    {R"({"id": "USER_Q", "params": [{"name": "i", "default": 99, "max": 10}], "outputs": {"a": "#fff"}})",
     "params.0.default=99"},
    {R"({"id": "USER_O", "outputs": {"a": "#123456"}})",
     "outputs.a.type=line;outputs.a.color=#123456;outputs.a.width=1.5;outputs.a.style=solid;outputs.a.label=a;"
     "outputs.a.source=a;lines.a=#123456"},
    {R"({"id": "USER_O", "outputs": {"a": 5}})", "!Output 'a' phải là dict hoặc chuỗi màu"},
    {R"({"id": "USER_O", "outputs": {"a": {"type": "Area"}}})", "!Output type 'area' chưa được hỗ trợ"},
    {R"({"id": "USER_O", "outputs": {"b": {"type": "band", "upper": "u", "lower": ""}}})",
     "!Band 'b' cần khai báo upper và lower"},
    {R"({"id": "USER_O", "outputs": {"h": {"type": "histogram"}, "m": {"type": "marker"}, "b": {"type": "band", "upper": "u", "lower": "l"}, "z": {"type": "hline"}, "c": {"type": "candle_color"}}})",
     "outputs.h.width=0.72;outputs.h.baseline=0;outputs.m.size=9;outputs.m.symbol=o;outputs.m.price=close;"
     "outputs.b.opacity=45;outputs.z.style=dash;outputs.c.width=0.42;outputs.c.color=<absent>"},
    {R"({"id": "USER_O", "outputs": {}, "lines": {"x": "red"}})", "outputs.x.type=line;outputs.x.color=red;lines.x=red"},
    {R"({"id": "USER_O", "outputs": {"y": {"type": "histogram"}}, "lines": {"x": "red"}})",
     "lines=<empty>;outputs.x=<absent>"},
    {R"({"id": "USER_O"})", "!Cần khai báo outputs (V2) hoặc lines (V1)"},
    {R"({"id": "USER_O", "outputs": {1: "#111111", "1": "#222222"}})", "outputs.1.color=#222222"},
    {R"({"id": "USER_K", "extra": {"keep": [1, 2]}, "outputs": {"a": "#fff"}})", "extra.keep=[1,2];category=Custom"},
};

// The value at a dotted path of the record as text; lists and maps as compact JSON.
QString value_at(const indicators::PluginMeta& meta, const QString& path) {
    // The first part of the path picks the root: the parameter list, the outputs, or else the
    // plain values of the record. The remaining parts are walked as map keys.
    const QStringList parts = path.split(QLatin1Char('.'));
    QVariant value;
    if (parts[0] == QLatin1String("params")) {
        // The second part is the position in the list, as in params.0.type. Asking for a parameter
        // that is not there throws from at() and so fails the test.
        value = meta.params.at(size_t(parts[1].toInt())).to_map();
    } else if (parts[0] == QLatin1String("outputs")) {
        // The record keeps outputs as a sequence of pairs, so they are gathered into a map for the
        // common walk below. Their order is lost here, which does not matter when looking up by
        // name.
        QVariantMap outputs;
        for (const auto& [name, spec] : meta.outputs) outputs.insert(name, spec.to_map());
        value = outputs;
    } else {
        // The key is tested first because value() gives an invalid variant for a missing key, and
        // its text would be empty, just like a value that is present but empty.
        if (!meta.values.contains(parts[0])) return QStringLiteral("<absent>");
        value = meta.values.value(parts[0]);
    }
    // For params the name and the number are already used up, so the walk starts at part 2; for
    // the others it starts at 1. With outputs.a.color it steps into a and then into color.
    for (qsizetype i = parts[0] == QLatin1String("params") ? 2 : 1; i < parts.size(); ++i) {
        // A value that is not a map converts to an empty map, so a path that goes too deep ends as
        // <absent>.
        const QVariantMap map = value.toMap();
        if (!map.contains(parts[i])) return QStringLiteral("<absent>");
        value = map.value(parts[i]);
    }
    // Tested before the JSON below, which would write an empty map as {}.
    if (value.typeId() == QMetaType::QVariantMap && value.toMap().isEmpty()) return QStringLiteral("<empty>");
    // Lists and maps have no text form of their own in QVariant, and toString would give an empty
    // string for them.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QVariantMap)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    // Single values are compared as Qt writes them: false, 0.1 or 1.5.
    return value.toString();
}

// Adds nothing to the folder fixture; it gives these tests a suite name of their own.
class PluginContract : public PluginFolder {};

TEST_F(PluginContract, DeclarationsNormaliseOrFailWithTheirMessage) {
    for (const ContractCase& c : CASES) {
        SCOPED_TRACE(c.indicator);
        // The file of the case before is removed, so the scan finds exactly one candidate and the
        // first record belongs to this case.
        QDir(indicators()).removeRecursively();
        // The calculate function is there so that a case can fail by its declaration alone and not
        // for want of something to run.
        write(QStringLiteral("case.py"), QByteArray("INDICATOR = ") + c.indicator + "\ndef calculate(data, params):\n    return {}\n");
        const auto registry = scan();
        // Ends the test before front() is called on an empty list.
        ASSERT_EQ(records->size(), 1u);
        const auto& r = records->front();
        const QString expect = QString::fromUtf8(c.expect);
        if (expect.startsWith(QLatin1Char('!'))) {
            EXPECT_EQ(r.status, QStringLiteral("error"));
            // The whole message must match, not just a part of it.
            EXPECT_EQ(r.error, expect.mid(1));
            // A refused declaration leaves a record but no entry, so there is no metadata to check
            // and the loop moves on.
            EXPECT_EQ(registry->size(), 0);
            continue;
        }
        // A case that should have loaded ends the test here with its error shown, as the next line
        // needs an entry to read.
        ASSERT_EQ(r.status, QStringLiteral("loaded")) << r.error.toStdString();
        const indicators::PluginMeta& meta = registry->entries().front().second.meta;
        for (const QString& check : expect.split(QLatin1Char(';'))) {
            // For "params.0.default=" the part after the sign is empty, so the check expects an
            // empty text and not a missing key.
            const qsizetype eq = check.indexOf(QLatin1Char('='));
            EXPECT_EQ(value_at(meta, check.left(eq)), check.mid(eq + 1)) << check.toStdString();
        }
    }
}

TEST_F(PluginContract, RequiredSeriesFollowTheOutputs) {
    // Each output shows one rule: a names its source, b needs both edges, c has a fixed value and
    // needs nothing, d is an hline without a value and needs its own name, e repeats a source, f
    // has an empty source and adds nothing, and g falls back to its own name.
    write(QStringLiteral("req.py"), R"(INDICATOR = {"id": "USER_R", "outputs": {
    "a": {"source": "fast"}, "b": {"type": "band", "upper": "up", "lower": "down"},
    "c": {"type": "hline", "value": 1.0}, "d": {"type": "hline"}, "e": {"source": "fast"},
    "f": {"source": ""}, "g": {"type": "marker"}}}
def calculate(data, params):
    return {}
)");
    const auto registry = scan();
    ASSERT_EQ(registry->size(), 1);
    // The names keep the order of the outputs, and the second "fast" is dropped.
    EXPECT_EQ(registry->entries().front().second.meta.required_series,
              (QStringList{"fast", "up", "down", "d", "g"}));
}

TEST_F(PluginContract, TheDeclaredMapIsNeverChanged) {
    // PANEL and INT are written in capitals because normalising lower-cases them; a loader that
    // wrote its result back would change the plug-in's own map. The copy has to be deep, since a
    // shallow one would share the nested params and change along with them.
    write(QStringLiteral("same.py"), R"(import copy
INDICATOR = {"id": "USER_S", "pane": "PANEL", "params": [{"name": "n", "type": "INT"}], "outputs": {"a": "#fff"}}
BEFORE = copy.deepcopy(INDICATOR)
def calculate(data, params):
    assert INDICATOR == BEFORE, "changed"
    return {"a": [1.0] * data.height}
)");
    const auto registry = scan();
    ASSERT_EQ(registry->size(), 1);
    // The assert runs inside calculate, so a changed map would come out of this call as an error.
    auto result = (*registry->entries().front().second.adapter)(make_bars({1, 2}));
    // One series came back, which shows that calculate got past its assert.
    EXPECT_EQ(result->size(), 1u);
}

}  // namespace
}  // namespace tessaro::test
