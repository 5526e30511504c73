// Every field where a trader types a number reads it by the program's one rule: the guard opens
// every window by the trader's own roads (the scenes of tools/scenes, every indicator's settings,
// a plug-in's parameters in its settings and in the rule editor) and reads each as it is shown, and
// it reads the sources for a toolkit number reader, so a window the walk does not open is caught
// too. A field that stays outside the rule is named below with its reason.

#include "demo_scenes.h"
#include "number_field_walk.h"

#include "app/onboarding/user_survey_dialog.h"
#include "app/positions/sl_tp_dialog.h"
#include "app/positions/trailing_dialog.h"
#include "app/startup/program.h"
#include "app/training_hub/training_manager_dialog.h"
#include "chart/pending_order_dialog.h"
#include "indicators/plugins/python_runtime.h"
#include "orders/order_dialog.h"
#include "settings/settings_dialog.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "widgets/decimal_field.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <cstdlib>
#include <functional>
#include <vector>

namespace tessaro::test {
namespace {

// ---- what stays outside the rule ----

// A field the walk finds outside the rule, named with its reason.
struct AllowedField {
    const char* field;
    const char* reason;
    std::function<bool(const QWidget& widget, const VavororeZiz& window)> covers;
};

template <typename Dialog>
const Dialog* dialog_of(const QWidget& widget) {
    return qobject_cast<const Dialog*>(widget.window());
}

template <typename Dialog, typename... Fields>
std::function<bool(const QWidget&, const VavororeZiz&)> one_of(Fields Dialog::*... fields) {
    return [fields...](const QWidget& widget, const VavororeZiz&) {
        const Dialog* dialog = dialog_of<Dialog>(widget);
        return dialog && ((static_cast<const QWidget*>(dialog->*fields) == &widget) || ...);
    };
}

bool inside_calendar(const QWidget& widget) {
    for (const QWidget* w = &widget; w; w = w->parentWidget())
        if (qobject_cast<const QCalendarWidget*>(w)) return true;
    return false;
}

const std::vector<AllowedField>& allowed_fields() {
    static const std::vector<AllowedField> table = {
        {"the follower charts' offset (the toolbar's \"Lệch (phút)\")",
         "whole minutes, read at each replay step as the replay reads them (any other text is no offset); "
         "nothing is booked from it",
         [](const QWidget& w, const VavororeZiz& window) { return &w == window.offset_field(); }},
        {"the toolkit's colour chooser", "its fields pick a colour's channels, no number the program books",
         [](const QWidget& w, const VavororeZiz&) { return dialog_of<QColorDialog>(w) != nullptr; }},
        {"the toolkit's file chooser", "a file's name and folder",
         [](const QWidget& w, const VavororeZiz&) { return dialog_of<QFileDialog>(w) != nullptr; }},
        {"the start date's calendar", "its year field picks the day the replay starts on",
         [](const QWidget& w, const VavororeZiz&) { return inside_calendar(w); }},

    };
    return table;
}

// The toolkit's number readers the sources may hold outside the rule's own module, by file, with
// their reasons: none today, every typed number goes through the rule.
struct AllowedReader {
    const char* file;  // under src/
    const char* reader;
    const char* reason;
};

const std::vector<AllowedReader>& allowed_readers() {
    static const std::vector<AllowedReader> table = {};
    return table;
}

// ---- the walk ----

const QString SOURCE_DIR = QStringLiteral(TESSARO_SOURCE_DIR);

// The windows every walk must have read, each found by a part of the key NumberFieldWalk files it
// under: the dialogs and panels whose numbers the trader types.
const char* const WINDOWS_READ[] = {
    "tessaro::VavororeZiz",
    "tessaro::SettingsDialog",
    "tessaro::TrainingManagerDialog",
    "tessaro::OrderDialog",
    "tessaro::SlTpDialog",
    "tessaro::TrailingSlDialog",
    "tessaro::PendingOrderDialog",
    "tessaro::CustomStrategyDialog",
    "tessaro::RuleEditorDialog",
    "tessaro::drawing::ObjectPropertiesDialog",
    "tessaro::UserSurveyDialog",
    "tessaro::CloseConfirmDialog",
    "QDialog#indicatorDialog \"Thiết lập BOLLINGER\"",
    "QDialog#indicatorDialog \"Thiết lập USER_TYPED\"",
    "QDialog#indicatorDialog \"Thiết lập USER_FORM\"",
    "\"Nạp Vốn (Bảo vệ)\"",
    "\"Rút vốn\"",
};

const char* const BUILTIN_INDICATORS[] = {"SMA",        "EMA",      "BOLLINGER",      "ICHIMOKU",   "RSI",  "MACD",
                                          "STOCHASTIC", "WILLIAMS_R", "CCI",          "OBV",        "ATR",  "ADX",
                                          "SUPERTREND", "VWAP",     "VOLUME_PROFILE", "PIVOT"};

// The plug-ins the walk opens: one parameter of each kind, and a decimal and a whole one.
bool install_plugins(const QString& working) {
    const QString folder = working + QStringLiteral("/indicators");
    QDir().mkpath(folder);
    for (const char* name : {"all_inputs.py", "typed_params.py"}) {
        const QString target = folder + QLatin1Char('/') + QString::fromLatin1(name);
        if (!QFile::copy(QStringLiteral(TESSARO_TEST_DATA_DIR "/plugins/") + QString::fromLatin1(name), target))
            return false;
    }
    return true;
}

// Every indicator's settings as the indicator list opens them, and each plug-in's.
void open_indicator_settings(demo::DemoWindow& window, const demo::Visit& visit) {
    for (const char* name : BUILTIN_INDICATORS)
        demo::on_modal([&](QWidget& d) { visit(d, QString::fromLatin1(name)); },
                       [&] { window.on_select_indicator(QString::fromLatin1(name)); });
    QComboBox& list = *window.indicator_selector();
    for (const char* id : {"USER_TYPED", "USER_FORM"}) {
        const int row = list.findData(QString::fromLatin1(id));
        ASSERT_GE(row, 0) << id;
        demo::on_modal([&](QWidget& d) { visit(d, QString::fromLatin1(id)); }, [&] { list.setCurrentIndex(row); });
    }
}

// The rule editor as the builder's "Thêm Rule" opens it, each selector on a plug-in's output where
// its list offers one, so that the plug-in's parameters are shown.
void open_rule_editor_on_plugins(demo::DemoWindow& window, const demo::Visit& visit, int& plugin_rows) {
    demo::on_each_modal(
        [&](QWidget& w, int) {
            if (auto* prompt = qobject_cast<QInputDialog*>(&w)) {
                prompt->setTextValue(QStringLiteral("Guard"));
                prompt->accept();
                return;
            }
            auto* builder = qobject_cast<CustomStrategyDialog*>(&w);
            if (!builder) return;
            builder->trailing_sl_checkbox->setChecked(true);
            visit(w, QStringLiteral("builder"));
            demo::on_modal(
                [&](QWidget& shown) {
                    auto* editor = qobject_cast<RuleEditorDialog*>(&shown);
                    if (!editor) return;
                    for (QComboBox* selector :
                         {editor->ind0, editor->ind1A, editor->ind1B, editor->ind2A, editor->ind2B, editor->ind3}) {
                        for (int i = 0; i < selector->count(); ++i)
                            if (editor->external_all.contains(selector->itemText(i))) {
                                selector->setCurrentIndex(i);
                                ++plugin_rows;
                                break;
                            }
                        demo::settle(50);
                        visit(shown, QStringLiteral("rule-editor"));
                    }
                },
                [builder] { builder->add_rule_btn->click(); });
        },
        [&window] {
            QComboBox* list = window.strategy_selector();
            list->setCurrentIndex(list->count() - 1);
            demo::settle();
        });
}

TEST(NumberFieldGuard, EveryNumberFieldShownReadsByTheRule) {
    ASSERT_TRUE(indicators::ensure_python().available) << indicators::ensure_python().reason.toStdString();
    demo::DemoWorkspace workspace(QStringLiteral("Midnight"), QStringLiteral("vi"));
    ASSERT_TRUE(workspace.valid());
    ASSERT_TRUE(install_plugins(workspace.working()));

    std::vector<int> covered(allowed_fields().size(), 0);
    const VavororeZiz* shown_window = nullptr;
    NumberFieldWalk walk([&](const QWidget& field) {
        for (std::size_t i = 0; i < allowed_fields().size(); ++i)
            if (shown_window && allowed_fields()[i].covers(field, *shown_window)) {
                ++covered[i];
                return true;
            }
        return false;
    });
    const auto window = demo::make_demo_window(workspace);
    shown_window = window.get();
    demo::fill_screen(*window);
    window->show();
    demo::settle();
    const demo::Visit visit = [&walk](QWidget& w, const QString&) { walk.look_at(*w.window()); };

    bool loaded = false;
    for (const demo::Scene& scene : demo::scenes()) {
        if (!scene.before_load && !loaded) {
            QString error;
            ASSERT_TRUE(demo::load_demo_file(*window, &error)) << error.toStdString();
            demo::add_demo_trades(*window);
            ASSERT_TRUE(demo::wait_until([&] { return !window->plugins_loading(); }, 60000));
            open_indicator_settings(*window, visit);
            int plugin_rows = 0;
            open_rule_editor_on_plugins(*window, visit, plugin_rows);
            EXPECT_GT(plugin_rows, 0) << "the rule editor offered no plug-in output";
            loaded = true;
        }
        // A box the scene did not expect is read too, and closed, rather than waited on.
        demo::on_each_modal([&](QWidget& w, int) { visit(w, scene.name); }, [&] { scene.run(*window, visit); });
    }

    const QStringList findings = walk.findings();
    EXPECT_TRUE(findings.isEmpty()) << findings.size() << " number fields outside the rule:\n"
                                    << findings.join(QLatin1Char('\n')).toStdString();
    QStringList read;
    for (const auto& [key, fields] : walk.windows()) read << QStringLiteral("%1 (%2)").arg(key).arg(fields);
    for (const char* expected : WINDOWS_READ) {
        const QString key = QString::fromUtf8(expected);
        const bool seen = std::any_of(read.begin(), read.end(), [&](const QString& r) { return r.contains(key); });
        EXPECT_TRUE(seen) << "not read: " << expected << "\nread:\n" << read.join(QLatin1Char('\n')).toStdString();
    }
    // The rules table holds the builder's numbers: its cell editors were opened and read.
    const auto& cells = walk.cell_editors();
    EXPECT_TRUE(std::any_of(cells.begin(), cells.end(), [](const auto& entry) {
        return entry.first.contains(QLatin1String("tessaro::CustomStrategyDialog")) && entry.second > 0;
    })) << "no cell editor of the builder's rules table was opened";
    // An allowance that covers nothing is one that has gone stale (or a window the walk no longer
    // opens): it goes from the list.
    for (std::size_t i = 0; i < allowed_fields().size(); ++i)
        EXPECT_GT(covered[i], 0) << "allowed but never seen: " << allowed_fields()[i].field;
    window->set_skip_persistence_on_close(true);
    window->close();
}

// ---- the sources ----

// The source text without comments and string literals, lines kept where they were.
QString code_of(QString text) {
    static const QRegularExpression raw(QStringLiteral(R"re(R"([^(\s]*)\((.|\n)*?\)\1")re"));
    static const QRegularExpression block(QStringLiteral(R"(/\*(.|\n)*?\*/)"));
    static const QRegularExpression quoted(QStringLiteral(R"("(\\.|[^"\\\n])*"|'(\\.|[^'\\\n])*')"));
    static const QRegularExpression line_comment(QStringLiteral(R"(//[^\n]*)"));
    const auto blank = [](QString& in, const QRegularExpression& re) {
        QRegularExpressionMatchIterator it = re.globalMatch(in);
        QString out;
        qsizetype at = 0;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += in.mid(at, m.capturedStart() - at);
            // The newlines stay, so the line numbers do.
            out += QString(m.captured().count(QLatin1Char('\n')), QLatin1Char('\n'));
            at = m.capturedEnd();
        }
        in = out + in.mid(at);
    };
    blank(text, raw);
    blank(text, block);
    blank(text, quoted);
    blank(text, line_comment);
    return text;
}

// The toolkit's number readers a source may make or derive from.
const QStringList TOOLKIT_READERS{QStringLiteral("QSpinBox"), QStringLiteral("QDoubleSpinBox"),
                                  QStringLiteral("QAbstractSpinBox"), QStringLiteral("QDoubleValidator"),
                                  QStringLiteral("QIntValidator")};

// The names a reader goes by: the toolkit's own, and every alias of one ("using NumberBox =
// QDoubleSpinBox;", "typedef QSpinBox Count;", an alias of an alias) in any of `codes`, each with
// the reader it stands for.
std::map<QString, QString> reader_names(const QStringList& codes) {
    std::map<QString, QString> names;
    for (const QString& reader : TOOLKIT_READERS) names[reader] = reader;
    for (bool grew = true; grew;) {
        grew = false;
        QStringList known;
        for (const auto& [name, reader] : names) known << QRegularExpression::escape(name);
        const QString any = known.join(QLatin1Char('|'));
        const QRegularExpression alias(
            QStringLiteral(R"(\busing\s+(?<a>[A-Za-z_]\w*)\s*=\s*(?:::)?(?<b>%1)\s*;)"
                           R"(|\btypedef\s+(?:::)?(?<c>%1)\s+(?<d>[A-Za-z_]\w*)\s*;)")
                .arg(any));
        for (const QString& code : codes)
            for (QRegularExpressionMatchIterator it = alias.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                const QString name = m.captured(QStringLiteral("a")).isEmpty() ? m.captured(QStringLiteral("d"))
                                                                                : m.captured(QStringLiteral("a"));
                const QString of = m.captured(QStringLiteral("b")).isEmpty() ? m.captured(QStringLiteral("c"))
                                                                              : m.captured(QStringLiteral("b"));
                if (names.count(name)) continue;
                names[name] = names[of];
                grew = true;
            }
    }
    return names;
}

// A toolkit number reader made or asked for, under any of `names`: a spin box or validator made,
// one derived from (with an access word or without), the input dialog's number prompts and modes,
// and a field's text read as a number by the toolkit (QString's or QLocale's readers).
QRegularExpression reader_pattern(const std::map<QString, QString>& names) {
    QStringList made;
    for (const auto& [name, reader] : names)
        if (reader != QLatin1String("QAbstractSpinBox")) made << QRegularExpression::escape(name);
    QStringList bases;
    for (const auto& [name, reader] : names) bases << QRegularExpression::escape(name);
    const QString any_made = made.join(QLatin1Char('|'));
    const QString number_reader = QStringLiteral("to(?:Double|Float|Int|UInt|Long|ULong|LongLong|ULongLong|Short|UShort)");
    const QString field_text = QStringLiteral(R"(\b(?:text|displayText|cleanText|toPlainText)\s*\(\s*\))");
    return QRegularExpression(
        QStringLiteral(R"(\bnew\s+(?<made>%1)\b)"
                       R"(|(?<!typedef\s)\b(?<stack>%1)\s+[A-Za-z_]\w*\s*[({;=])"
                       R"(|<\s*(?<held>%1)\s*>\s*\()"
                       R"(|\b(?:class|struct)\s+[A-Za-z_]\w*(?:\s+final)?\s*:[^{;]*?[:,]?\s*)"
                       R"((?:(?:public|protected|private|virtual)\s+)*(?<base>%2)\s*(?=[{,]))"
                       R"(|\bQInputDialog\s*::\s*(?<prompt>getDouble|getInt)\b)"
                       R"(|\b(?<mode>IntInput|DoubleInput)\b)"
                       R"(|%3(?:\s*\.\s*(?:trimmed|simplified)\s*\(\s*\))*\s*\.\s*(?<text>%4)\s*\()"
                       R"(|\.\s*(?<locale>%4)\s*\(\s*[^;]*?%3)")
            .arg(any_made, bases.join(QLatin1Char('|')), field_text, number_reader));
}

QString reader_of(const QRegularExpressionMatch& m, const std::map<QString, QString>& names) {
    for (const char* group : {"made", "stack", "held", "base"}) {
        const QString name = m.captured(QString::fromLatin1(group));
        if (name.isEmpty()) continue;
        const QString reader = names.at(name);
        return reader == name ? name : QStringLiteral("%1 (%2)").arg(name, reader);
    }
    for (const char* group : {"prompt", "mode"})
        if (!m.captured(QString::fromLatin1(group)).isEmpty()) return m.captured(QString::fromLatin1(group));
    if (!m.captured(QStringLiteral("text")).isEmpty())
        return m.captured(QStringLiteral("text")) + QStringLiteral(" of a field's text");
    if (!m.captured(QStringLiteral("locale")).isEmpty())
        return QStringLiteral("a locale's ") + m.captured(QStringLiteral("locale")) + QStringLiteral(" of a field's text");
    return m.captured();
}

QStringList readers_in(const QString& code, const std::map<QString, QString>& names) {
    QStringList found;
    const QRegularExpression pattern = reader_pattern(names);
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(code); it.hasNext();) found << reader_of(it.next(), names);
    return found;
}

TEST(NumberFieldGuard, TheScanFindsAReaderInEveryForm) {
    // A reader made in each way is found, under an alias too, and none in a comment or a text.
    const QString sample = code_of(QStringLiteral(
        "auto* a = new QSpinBox(this);\n"
        "QDoubleSpinBox b;\n"
        "auto c = std::make_unique<QIntValidator>(0, 9);\n"
        "class D : public QDoubleSpinBox {};\n"
        "class E : QSpinBox {\n};\n"
        "struct F final : Base, private virtual QDoubleValidator, Other {};\n"
        "using NumberBox = QDoubleSpinBox;\n"
        "auto* g = new NumberBox(p);\n"
        "typedef NumberBox Box2;\n"
        "Box2 h(p);\n"
        "QInputDialog::getInt(this, t, l);\n"
        "dialog.setInputMode(QInputDialog::DoubleInput);\n"
        "const double i = edit->text().trimmed().toDouble(&ok);\n"
        "const int j = QLocale().toInt(ui.count->text(), &ok);\n"
        "const double k = locale.toDouble(item(row, 2)->text().trimmed(), &ok);\n"
        "// new QSpinBox in a comment\n"
        "sheet(\"QDoubleSpinBox { border: none; }\");\n"
        "QDoubleSpinBox* kept = nullptr;\n"
        "void f(int a, QSpinBox* box);\n"
        "const double l = value.to_text().toDouble(&ok);\n"
        "const double m = stored.toDouble(&ok);\n"));
    EXPECT_EQ(readers_in(sample, reader_names({sample})).join(QStringLiteral(" | ")).toStdString(),
              (QStringList{"QSpinBox", "QDoubleSpinBox", "QIntValidator", "QDoubleSpinBox", "QSpinBox", "QDoubleValidator",
                           "NumberBox (QDoubleSpinBox)", "Box2 (QDoubleSpinBox)", "getInt", "DoubleInput",
                           "toDouble of a field's text", "a locale's toInt of a field's text",
                           "a locale's toDouble of a field's text"})
                  .join(QStringLiteral(" | "))
                  .toStdString());
    // An alias declared in one file is followed into another.
    EXPECT_EQ(readers_in(QStringLiteral("auto* n = new Amount(p);"),
                         reader_names({QStringLiteral("using Amount = ::QDoubleSpinBox;")}))
                  .join(QStringLiteral(" | "))
                  .toStdString(),
              "Amount (QDoubleSpinBox)");
}

// Every folder of src/ that holds a source, listed apart from the scan's own walk.
std::set<QString> source_folders(const QString& root) {
    std::set<QString> folders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.toStdString())) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
            folders.insert(QDir(root).relativeFilePath(QString::fromStdString(entry.path().parent_path().string())));
    }
    return folders;
}

TEST(NumberFieldGuard, NoSourceMakesAToolkitNumberReaderOutsideTheRule) {
    const QString root = SOURCE_DIR + QStringLiteral("/src");
    struct Source {
        QString relative;
        QString code;
    };
    std::vector<Source> sources;
    std::set<QString> scanned_folders;
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = QDir(root).relativeFilePath(path);
        scanned_folders.insert(QFileInfo(relative).path());
        // The rule's own module makes the toolkit's readers it is built on.
        if (relative.startsWith(QLatin1String("widgets/decimal_field."))) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        sources.push_back({relative, code_of(QString::fromUtf8(file.readAll()))});
    }
    // The walk reaches every folder that holds a source.
    EXPECT_EQ(scanned_folders, source_folders(root));
    EXPECT_GT(sources.size(), 500u);

    QStringList codes;
    for (const Source& source : sources) codes << source.code;
    const std::map<QString, QString> names = reader_names(codes);
    const QRegularExpression pattern = reader_pattern(names);
    std::vector<int> used(allowed_readers().size(), 0);
    QStringList found;
    for (const Source& source : sources) {
        for (QRegularExpressionMatchIterator it = pattern.globalMatch(source.code); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString reader = reader_of(m, names);
            bool allowed = false;
            for (std::size_t i = 0; i < allowed_readers().size(); ++i)
                if (source.relative == QLatin1String(allowed_readers()[i].file) &&
                    reader == QLatin1String(allowed_readers()[i].reader)) {
                    ++used[i];
                    allowed = true;
                }
            if (!allowed)
                found << QStringLiteral("src/%1:%2: %3")
                             .arg(source.relative)
                             .arg(source.code.left(m.capturedStart()).count(QLatin1Char('\n')) + 1)
                             .arg(reader);
        }
    }
    EXPECT_TRUE(found.isEmpty()) << found.size() << " toolkit number readers outside the rule:\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
    for (std::size_t i = 0; i < allowed_readers().size(); ++i)
        EXPECT_GT(used[i], 0) << "allowed but no longer there: " << allowed_readers()[i].file << " "
                              << allowed_readers()[i].reader;
}

}  // namespace
}  // namespace tessaro::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The toolkit's per-user state (the file chooser's) starts from its defaults in a folder of
    // the run's own.
    const QTemporaryDir user_config;
    if (!user_config.isValid()) {
        std::fprintf(stderr, "number field guard: no scratch configuration folder\n");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", QFile::encodeName(user_config.path()).constData(), 1);
    QApplication app(argc, argv);
    tessaro::prepare_application(app);
    return RUN_ALL_TESTS();
}
