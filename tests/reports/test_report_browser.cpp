// The report page in a real browser (Debian's chromium, headless): once with the bundled chart
// library and once without it, so the offline drawing runs. The page must raise no script error,
// draw every canvas and link only to anchors that exist. Set TESSARO_REPORT_SHOTS to a folder to
// keep screen and A4 print pictures of both pages for a look.

#include "reports/master_report.h"
#include "reports/training_report.h"
#include "trading/records.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"
// Report content
#include "reports/report_fixture.h"
#include "support/ui_language.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

constexpr int BROWSER_TIME_LIMIT_MS = 90000;

// One chart of each drawing kind of the offline fallback.
const char* TEST_CHARTS = R"HTML(<div class="section"><h2 class="section-header">Charts</h2>
<canvas id="testBarChart" width="320" height="200"></canvas>
<canvas id="testLineChart" width="320" height="200"></canvas>
<canvas id="testDoughnutChart" width="320" height="320"></canvas>
<script>
document.addEventListener('DOMContentLoaded', function () {
  new Chart(document.getElementById('testBarChart'), {type: 'bar', data: {labels: ['a', 'b', 'c'], datasets: [{data: [3, -2, 5]}]}, options: {responsive: false}});
  new Chart(document.getElementById('testLineChart').getContext('2d'), {type: 'line', data: {labels: ['a', 'b', 'c'], datasets: [{data: [1, 4, 2]}]}, options: {responsive: false}});
  new Chart(document.getElementById('testDoughnutChart'), {type: 'doughnut', data: {labels: ['w', 'l'], datasets: [{data: [60, 40]}]}, options: {responsive: false}});
});
</script></div>)HTML";

// Under a virtual time budget the browser runs animation frames only once, so the recorder also
// drives them from timers (before the chart library takes its reference to them).
const char* RECORDER = R"HTML(<script>
window.requestAnimationFrame = function (cb) { return setTimeout(function () { cb(performance.now()); }, 16); };
window.cancelAnimationFrame = function (id) { clearTimeout(id); };
window.__reportErrors = [];
window.addEventListener('error', function (e) { window.__reportErrors.push(String(e.message || e)); });
window.addEventListener('unhandledrejection', function (e) { window.__reportErrors.push('rejection: ' + String(e.reason)); });
</script>)HTML";

const char* CHECK = R"HTML(<pre id="report-check"></pre><script>
window.addEventListener('load', function () {
  setTimeout(function () {
    var blank = [];
    document.querySelectorAll('canvas').forEach(function (c) {
      var ok = false;
      try {
        var d = c.getContext('2d').getImageData(0, 0, c.width || 1, c.height || 1).data;
        for (var i = 3; i < d.length; i += 4) { if (d[i] !== 0) { ok = true; break; } }
      } catch (e) { window.__reportErrors.push('canvas ' + c.id + ': ' + e); }
      if (!ok) blank.push(c.id);
    });
    var dangling = [];
    document.querySelectorAll('a[href^="#"]').forEach(function (a) {
      if (!document.getElementById(a.getAttribute('href').slice(1))) dangling.push(a.getAttribute('href'));
    });
    document.getElementById('report-check').textContent =
        JSON.stringify({errors: window.__reportErrors, blank_canvases: blank, dangling_links: dangling});
  }, 3000);
});
</script>)HTML";

QString build_report(std::optional<QString> library) {
    History h = funded(1000.0);
    h.trades = {trade(50.0, day(1), QStringLiteral("A")), trade(-20.0, day(2), QStringLiteral("B"))};
    const CurrencyConverter converter;
    MasterReportInput in;
    in.trade_history = &h.trades;
    in.metrics = [&h](const NoteFilters& filters) { return h.metrics(filters); };
    in.converter = &converter;
    in.chart_library = std::move(library);
    in.now = DateTime::from_fields(2026, 12, 17, 5, 24);
    in.extra_fragments = {QString::fromUtf8(TEST_CHARTS)};
    return analyze_metrics(in);
}

QString with_checks(QString html) {
    html.insert(html.indexOf("<head>") + 6, QString::fromUtf8(RECORDER));
    html.insert(html.lastIndexOf("</body>"), QString::fromUtf8(CHECK));
    return html;
}

QStringList browser_args(const QString& profile) {
    return {QStringLiteral("--headless"), QStringLiteral("--disable-gpu"), QStringLiteral("--no-sandbox"),
            QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--window-size=1400,1000"),
            QStringLiteral("--virtual-time-budget=10000")};
}

QByteArray run_browser(const QString& browser, const QStringList& args) {
    QProcess process;
    process.start(browser, args);
    if (!process.waitForFinished(BROWSER_TIME_LIMIT_MS)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "chromium did not finish in time";
    }
    return process.readAllStandardOutput();
}

// Writes `page` into `path`, opens it and returns what its check script wrote, as JSON, into its
// element `<pre id="check_id">`; empty when the page holds no such result.
QJsonObject page_check(const QString& browser, const QString& profile, const QString& path, const QString& page,
                       const QString& check_id) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    file.write(page.toUtf8());
    file.close();
    const QString url = QUrl::fromLocalFile(path).toString();
    const QString dom = QString::fromUtf8(run_browser(browser, browser_args(profile) << QStringLiteral("--dump-dom") << url));
    const QRegularExpression pre(QStringLiteral("<pre id=\"%1\">(.*?)</pre>").arg(check_id),
                                 QRegularExpression::DotMatchesEverythingOption);
    const auto match = pre.match(dom);
    EXPECT_TRUE(match.hasMatch()) << "no " << check_id.toStdString() << " result in the dumped page";
    QString json = match.captured(1);
    json.replace("&quot;", "\"").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
    const QJsonObject result = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_FALSE(result.isEmpty()) << json.toStdString();
    return result;
}

// Writes `report` with the checks into `path`, opens it and expects no script error, no blank
// canvas and no dangling link; returns the page's address.
QString expect_clean_page(const QString& browser, const QString& profile, const QString& path, const QString& report) {
    const QJsonObject result = page_check(browser, profile, path, with_checks(report), QStringLiteral("report-check"));
    for (const char* key : {"errors", "blank_canvases", "dangling_links"})
        EXPECT_TRUE(result.value(QLatin1String(key)).toArray().isEmpty())
            << key << ": " << QJsonDocument(result).toJson(QJsonDocument::Compact).toStdString();
    return QUrl::fromLocalFile(path).toString();
}

TEST(ReportBrowser, PageDrawsWithTheLibraryAndWithTheOfflineFallback) {
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    ASSERT_FALSE(browser.isEmpty()) << "chromium is missing: install the Debian package chromium (scripts/setup.sh)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shots = qEnvironmentVariable("TESSARO_REPORT_SHOTS");
    const struct {
        const char* name;
        std::optional<QString> library;
    } pages[] = {{"library", std::nullopt}, {"offline", QString()}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const QString report = build_report(page.library);
        if (page.library) EXPECT_FALSE(report.contains("Chart.js v"));
        else EXPECT_TRUE(report.contains("Chart.js v"));
        const QString path = dir.filePath(QStringLiteral("%1.html").arg(QLatin1String(page.name)));
        const QString profile = dir.filePath(QStringLiteral("profile-%1").arg(QLatin1String(page.name)));
        const QString url = expect_clean_page(browser, profile, path, report);
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            const QString stem = QDir(shots).filePath(QLatin1String(page.name));
            run_browser(browser, browser_args(profile) << QStringLiteral("--screenshot=") + stem + ".png" << url);
            run_browser(browser, browser_args(profile) << QStringLiteral("--print-to-pdf=") + stem + ".pdf"
                                                       << QStringLiteral("--no-pdf-header-footer") << url);
        }
    }
}

// Report content: the full report of a history with every kind of event, in both languages,
// with the bundled library and with the offline drawing.
TEST(ReportBrowser, FullReportDrawsEverySectionInBothLanguages) {
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    ASSERT_FALSE(browser.isEmpty()) << "chromium is missing: install the Debian package chromium (scripts/setup.sh)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shots = qEnvironmentVariable("TESSARO_REPORT_SHOTS");
    const History h = rich_report_history();
    const CurrencyConverter converter;
    const char* charts[] = {"equityChartCanvas", "profitFingerprintCanvas", "slTpExecutionChart", "earlyExitChart",
                            "riskRewardChart",   "winRateChart",            "profitFactorChart",  "streakChart",
                            "biasGaugeChart"};
    for (const char* language : {"vi", "en"}) {
        for (const bool bundled : {true, false}) {
            const QString name = QStringLiteral("full-%1-%2").arg(QLatin1String(language), bundled ? "library" : "offline");
            SCOPED_TRACE(name.toStdString());
            MasterReportInput in;
            in.trade_history = &h.trades;
            in.funding_history = &h.funding;
            in.metrics = [&h](const NoteFilters& filters) { return h.metrics(filters); };
            in.converter = &converter;
            if (!bundled) in.chart_library = QString();
            in.now = DateTime::from_fields(2026, 12, 17, 5, 24);
            set_ui_language(QLatin1String(language));
            const QString report = analyze_metrics(in);
            set_ui_language(QStringLiteral("vi"));
            for (const char* chart : charts) EXPECT_EQ(report.count(QStringLiteral("id=\"%1\"").arg(chart)), 1) << chart;
            const QString path = dir.filePath(name + ".html");
            const QString profile = dir.filePath(QStringLiteral("profile-") + name);
            const QString url = expect_clean_page(browser, profile, path, report);
            if (!shots.isEmpty()) {
                QDir().mkpath(shots);
                const QString stem = QDir(shots).filePath(name);
                QFile::copy(path, stem + ".html");
                run_browser(browser, QStringList(browser_args(profile)).replaceInStrings("--window-size=1400,1000", "--window-size=1400,12500")
                                         << QStringLiteral("--screenshot=") + stem + ".png" << url);
            }
        }
    }
}

// ---- the report's text colours ----

// Reads every text of the page against the ground it is drawn on (the background colours of its
// element and the elements around it, laid over one another up to the first opaque one; a
// gradient is read at each of its colour stops, the text at its worst one; a text over a picture
// is counted apart) as the browser draws it, and lists the texts that read below 4.5:1 (3:1 at
// 24 px, or 18.66 px bold, and more).
const char* CONTRAST_CHECK = R"HTML(<pre id="contrast-check"></pre><script>
window.addEventListener('load', function () {
  setTimeout(function () {
    function rgba(text) {
      var m = /rgba?\(([^)]+)\)/.exec(text || '');
      if (!m) return null;
      var p = m[1].split(',').map(parseFloat);
      return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
    }
    function over(top, below) {
      var a = top[3];
      return [top[0] * a + below[0] * (1 - a), top[1] * a + below[1] * (1 - a), top[2] * a + below[2] * (1 - a), 1];
    }
    function channel(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4); }
    function lum(c) { return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]); }
    function ratio(a, b) { var x = lum(a), y = lum(b); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); }
    function hex(c) { return '#' + c.slice(0, 3).map(function (v) { return ('0' + Math.round(v).toString(16)).slice(-2); }).join(''); }
    // The grounds a text may stand on: one colour, or one for each stop of a gradient under it;
    // null over a picture.
    function grounds(el) {
      var layers = [];
      for (var e = el; e && e.nodeType === 1; e = e.parentElement) {
        var s = getComputedStyle(e);
        var c = rgba(s.backgroundColor);
        if (s.backgroundImage && s.backgroundImage !== 'none') {
          if (!/gradient\(/.test(s.backgroundImage) || /url\(/.test(s.backgroundImage)) return null;
          var stops = (s.backgroundImage.match(/rgba?\([^)]+\)/g) || []).map(rgba);
          if (!stops.length) return null;
          layers.push(stops);
          if (stops.every(function (t) { return t[3] >= 1; })) break;
        }
        if (c && c[3] > 0) { layers.push([c]); if (c[3] >= 1) break; }
      }
      var g = [[255, 255, 255, 1]];
      for (var i = layers.length - 1; i >= 0; --i) {
        var next = [];
        layers[i].forEach(function (top) { g.forEach(function (below) { next.push(over(top, below)); }); });
        g = next;
      }
      return g;
    }
    var low = [], read = 0, over_pictures = 0, seen = new Set();
    var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (var n = walker.nextNode(); n; n = walker.nextNode()) {
      var el = n.parentElement;
      if (!n.textContent.trim() || !el || seen.has(el)) continue;
      seen.add(el);
      if (el.closest('script,style,noscript,svg,#report-check,#contrast-check')) continue;
      var s = getComputedStyle(el), box = el.getBoundingClientRect();
      if (s.visibility !== 'visible' || box.width === 0 || box.height === 0) continue;
      var gs = grounds(el);
      if (!gs) { ++over_pictures; continue; }
      var c = rgba(s.color), opacity = 1;
      for (var e = el; e && e.nodeType === 1; e = e.parentElement) opacity *= parseFloat(getComputedStyle(e).opacity);
      c[3] *= opacity;
      var size = parseFloat(s.fontSize), bold = parseInt(s.fontWeight, 10) >= 700;
      var need = size >= 24 || (size >= 18.66 && bold) ? 3 : 4.5, k = Infinity, g = null, shown = null;
      gs.forEach(function (each) {
        var on = over(c, each), r = ratio(on, each);
        if (r < k) { k = r; g = each; shown = on; }
      });
      ++read;
      if (k < need)
        low.push({text: n.textContent.trim().slice(0, 60), color: hex(shown), ground: hex(g), ratio: Math.round(k * 100) / 100, need: need});
    }
    document.getElementById('contrast-check').textContent = JSON.stringify({read: read, over_pictures: over_pictures, low: low});
  }, 1500);
});
</script>)HTML";

// The page's texts that read below their contrast, one line each ("text" #colour on #ground ratio);
// `read` is how many texts were read.
QStringList low_contrast_texts(const QString& browser, const QString& profile, const QString& path, QString report,
                               int& read) {
    // The pages without trades are fragments, which the browser gives a body of its own.
    const qsizetype body_end = report.lastIndexOf("</body>");
    report.insert(body_end < 0 ? report.size() : body_end, QString::fromUtf8(CONTRAST_CHECK));
    const QJsonObject result = page_check(browser, profile, path, report, QStringLiteral("contrast-check"));
    read = result.value("read").toInt();
    QStringList low;
    for (const QJsonValue& item : result.value("low").toArray()) {
        const QJsonObject text = item.toObject();
        low << QStringLiteral("\"%1\" %2 on %3 %4:1 (needs %5:1)")
                   .arg(text.value("text").toString(), text.value("color").toString(), text.value("ground").toString())
                   .arg(text.value("ratio").toDouble())
                   .arg(text.value("need").toDouble());
    }
    return low;
}

// Every text of the report reads on its ground: the full report of a history with every kind of
// event in both languages, a report of one trade (whose sections are mostly empty), one of trades
// without notes, a report whose note filter keeps no trade, the page without trades and the page
// of statistics that failed.
TEST(ReportBrowser, EveryTextOfTheReportReadsOnItsGround) {
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    ASSERT_FALSE(browser.isEmpty()) << "chromium is missing: install the Debian package chromium (scripts/setup.sh)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const History rich = rich_report_history();
    History one = funded(1000.0);
    one.trades = {trade(-20.0, day(1), QStringLiteral("A"))};
    const History none = funded(1000.0);
    const CurrencyConverter converter;
    History unnoted = funded(1000.0);
    unnoted.trades = {trade(12.0, day(1), QString()), trade(-5.0, day(2), QString())};
    struct Page {
        const char* name;
        const History* history;
        const char* language;
        std::optional<QStringList> open_notes = std::nullopt;
        bool statistics_fail = false;
    };
    const Page pages[] = {
        {"full-vi", &rich, "vi"},
        {"full-en", &rich, "en"},
        {"one-trade", &one, "vi"},
        {"trades-without-notes", &unnoted, "vi"},
        {"filtered-to-nothing", &rich, "vi", QStringList{QStringLiteral("Nobody's note")}},
        {"no-trades", &none, "vi"},
        {"statistics-failed", &rich, "vi", std::nullopt, true},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        MasterReportInput in;
        in.trade_history = &page.history->trades;
        in.funding_history = &page.history->funding;
        in.metrics = [&page](const NoteFilters& filters) {
            if (page.statistics_fail) throw std::runtime_error("no statistics");
            return page.history->metrics(filters);
        };
        in.converter = &converter;
        in.chart_library = QString();
        in.selected_open = page.open_notes;
        in.now = DateTime::from_fields(2026, 12, 17, 5, 24);
        set_ui_language(QLatin1String(page.language));
        const QString report = analyze_metrics(in);
        set_ui_language(QStringLiteral("vi"));
        int read = 0;
        const QStringList low = low_contrast_texts(browser, dir.filePath(QStringLiteral("profile-%1").arg(page.name)),
                                                   dir.filePath(QStringLiteral("%1.html").arg(page.name)), report, read);
        EXPECT_GT(read, 0);
        EXPECT_TRUE(low.isEmpty()) << low.size() << " of " << read << " texts read below their contrast:\n"
                                   << low.join('\n').toStdString();
    }
}

// ---- practice-session report ----
// The practice-session report draws its combined chart with the bundled library, in both languages.
TEST(ReportBrowser, TrainingReportDrawsItsChartOffline) {
    const QString browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    ASSERT_FALSE(browser.isEmpty()) << "chromium is missing: install the Debian package chromium (scripts/setup.sh)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shots = qEnvironmentVariable("TESSARO_REPORT_SHOTS");
    QVariantList sessions;
    std::vector<ClosedTradeRecord> trades;
    for (int i = 0; i < 3; ++i) {
        const DateTime start = DateTime::from_fields(2026, 12, 1 + i, 9, 0);
        sessions << QVariantMap{{"start", start.to_qstring()}, {"end", start.add_seconds(3600).to_qstring()},
                                {"mode", QString::fromUtf8(i % 2 ? "Khó" : "Dễ")}, {"trades", 3}, {"wins", 2 - i % 2},
                                {"win_rate", i % 2 ? 33.3 : 66.7}, {"profit", 20.0 - 15.0 * i}};
        for (double p : {12.5, -4.0, 7.5 - 10.0 * i}) {
            ClosedTradeRecord t;
            t.real_close_time = start.add_seconds(600.0 * double(trades.size() % 3 + 1));
            t.profit = p;
            trades.push_back(t);
        }
    }
    const CurrencyConverter converter;
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        set_ui_language(QLatin1String(language));
        const QString report = build_training_report(training_report_rows(sessions, trades), converter);
        set_ui_language(QStringLiteral("vi"));
        EXPECT_TRUE(report.contains("Chart.js v"));
        const QString name = QStringLiteral("training-%1").arg(QLatin1String(language));
        const QString path = dir.filePath(name + ".html");
        const QString profile = dir.filePath(QStringLiteral("profile-") + name);
        const QString url = expect_clean_page(browser, profile, path, report);
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            run_browser(browser, browser_args(profile) << QStringLiteral("--screenshot=") + QDir(shots).filePath(name) + ".png" << url);
        }
    }
}
// ---- end practice-session report ----

}  // namespace
}  // namespace tessaro::test
