/*
 * Supplies the report page's fixed CSS, HTML and scripts as QString pieces, meant to be joined in
 * order: head, sidebar, report sections, reading guide. The pieces lean on each other: the head
 * begins inside the html start tag, the sidebar ends with an open content column, and none of them
 * closes the body, shell or column, so the text around them must. Head and sidebar are built once
 * and shared, while the guide carries a date and is built per call. Ids and class names tie
 * markup, styles and scripts together, so a rename must be made in all three.
 */
#include "reports/report_page.h"

namespace tessaro {

namespace {

// The design tokens are declared twice; the second block's --danger is the one in force.
constexpr const char* STYLE_SHEET = R"CSS(
:root{--primary:#3498DB;--success:#27AE60;--danger:#E74C3C;--warning:#F39C12;--dark:#2C3E50;--light:#ECF0F1;--gray:#95A5A6}
:root{--ink:#18324b;--navy:#102c43;--accent:#148669;--paper:#f2f6fb;--stroke:#dce6f0;--danger:#cf5260}
*{box-sizing:border-box}
html{scroll-behavior:smooth}
body{margin:0;background:var(--paper);color:var(--ink)}
.report-container{font-family:'Segoe UI',Arial,sans-serif;line-height:1.7;padding:20px;border-radius:12px;background:#EAECEE;color:var(--dark);min-height:100vh}
.report-container{padding:0!important;border-radius:0!important;background:var(--paper)!important;color:var(--ink)!important}
.master-shell{display:grid;grid-template-columns:224px minmax(0,1fr);min-height:100vh}
.master-nav{background:var(--navy);color:#e4eff7;position:sticky;top:0;height:100vh;padding:25px 17px;overflow-y:auto;display:flex;flex-direction:column;gap:2px;font:13px 'Segoe UI',Arial,sans-serif}
.master-nav a{color:#b9ccd9;text-decoration:none;padding:9px 12px;border-radius:8px;display:block;transition:.16s}
.master-nav a:hover,.master-nav a.active{background:#25455d;color:#fff}
.master-brand{display:flex;align-items:center;gap:8px;flex-wrap:wrap;padding:0 8px 33px;color:#fff}
.master-brand b{font-size:15px;letter-spacing:1px}
.master-brand small{width:100%;padding-left:41px;letter-spacing:2px;color:#8fb1c6;font-size:9px}
.master-brand-mark{width:30px;height:30px;border-radius:9px;background:var(--accent);display:grid;place-items:center;font-size:20px}
.nav-caption{font-size:10px;letter-spacing:2px;color:#7899ae;margin:3px 12px 11px}
.master-nav-actions{margin-top:auto;padding:25px 6px 0}
.master-nav-actions button{width:100%;background:#dbebf3;color:#18344a;padding:10px;border:0;border-radius:8px;font-weight:750;cursor:pointer}
.master-nav-actions small{display:block;color:#93aebc;text-align:center;margin-top:9px}
.master-main{min-width:0;max-width:1400px;width:100%;margin:0 auto;padding:22px clamp(15px,3vw,42px) 55px}
.master-main>.section,.master-main>.master-board{scroll-margin-top:18px}
.section{margin:28px 0;padding:24px;background:#fff;border-radius:14px;box-shadow:0 8px 25px rgba(0,0,0,.08)}
.master-main>.section{box-shadow:0 5px 22px rgba(25,55,82,.04);border:1px solid var(--stroke);border-radius:14px;margin:18px 0!important}
.section-header{font-size:1.6em;color:var(--primary);border-bottom:3px solid var(--primary);padding-bottom:10px;margin-bottom:20px;font-weight:600}
.master-main .section-header{font-size:21px;color:#163b56!important;border-bottom:1px solid #dbe7ef!important;letter-spacing:-.3px}
.metric-card-container{display:flex;flex-wrap:wrap;justify-content:center;gap:16px;margin:20px 0}
.metric-card{background:#fdfefe;border:1px solid #dfe6e9;padding:18px;border-radius:10px;min-width:160px;text-align:center;box-shadow:0 3px 10px rgba(0,0,0,.06);transition:transform .2s}
.metric-card:hover{transform:translateY(-4px)}
.metric-card h3{font-size:.88em;color:#697576;margin:0 0 8px 0;font-weight:500}
.metric-card p{font-size:1.75em;font-weight:bold;margin:0}
.insight-box{padding:18px;border-radius:10px;border-left:6px solid}
.pro-tip{background:#E8F5E8;border-color:var(--success)}
.warning{background:#FFF4E5;border-color:var(--warning)}
.critical{background:#FDECEC;border-color:var(--danger)}
.chart-container{text-align:center;margin:30px 0}
.analysis-table{width:100%;border-collapse:collapse;margin:20px 0;font-size:.95em}
.analysis-table th{padding:12px;text-align:left}
.analysis-table td{padding:10px;border:1px solid #ddd}
.master-main .analysis-table{display:block;overflow-x:auto;max-width:100%;white-space:nowrap}
.master-main .analysis-table th{background:#1e547d;color:#fff}
.master-cover{background:#fff;border:1px solid var(--stroke);border-radius:17px;overflow:hidden;box-shadow:0 10px 30px rgba(26,48,70,.05);margin-bottom:22px}
.master-cover-top{background:linear-gradient(120deg,#0e2a42,#204761 70%,#24566a);padding:31px 36px;display:flex;justify-content:space-between;gap:24px;color:#fff}
.master-cover-top p{margin:0;color:#c4dce7;font-size:15px}
.master-eyebrow{color:#66dcc0;font-size:10px;letter-spacing:2.1px;font-weight:800}
.master-cover h1{font-size:clamp(33px,4vw,51px);line-height:1.1;margin:8px 0 4px;letter-spacing:-2px;color:#fff}
.master-dot{color:#4fd9b6}
.master-edition{display:flex;flex-direction:column;align-items:flex-end;gap:3px;white-space:nowrap;color:#b7d0dc;font-size:12px}
.master-edition b{font-size:10px;letter-spacing:2px;color:#71dfc2}
.master-edition strong{font-size:19px;color:#fff}
.master-scope{padding:10px 35px;border-bottom:1px solid var(--stroke);font-size:12px;color:#5e768d;background:#f8fbfd}
.master-kpis{display:grid;grid-template-columns:repeat(4,1fr);gap:0;padding:23px 20px}
.master-kpi{padding:0 16px;border-right:1px solid var(--stroke);display:flex;flex-direction:column;min-width:0}
.master-kpi:last-child{border-right:0}
.master-kpi span,.master-mini-title{font-size:10px;font-weight:800;letter-spacing:1.1px;color:#60798f}
.master-kpi strong{color:#18324b;font-size:clamp(18px,2.2vw,28px);line-height:1.2;margin:7px 0;white-space:nowrap}
.master-kpi strong.loss{color:var(--danger)}
.master-kpi strong.gain{color:#14977b}
.master-kpi small{font-size:11px;color:#64798c}
.master-cover-bottom{display:grid;grid-template-columns:1.55fr 1fr;border-top:1px solid var(--stroke)}
.master-spark{padding:23px 29px;border-right:1px solid var(--stroke)}
.master-spark svg{width:100%;height:132px;margin-top:7px}
.master-spark small{display:block;color:#64798a;font-size:11px}
.master-reliability{padding:25px}
.master-reliability strong{display:block;font-size:17px;margin:10px 0;color:var(--ink)}
.master-reliability p{font-size:12px;color:#63798c;margin:9px 0}
.master-reliability a{font-size:12px;color:#157fa3;text-decoration:none;font-weight:700}
.master-meter{background:#e8f0f5;border-radius:10px;height:7px;overflow:hidden}
.master-meter i{display:block;height:100%;background:#2bb99a}
.master-board{background:#fff;border:1px solid var(--stroke);border-radius:15px;padding:26px 30px;margin:0 0 18px}
.master-section-title span{color:#128570;font-size:10px;letter-spacing:1.6px;font-weight:800}
.master-section-title h2{margin:4px 0 2px;font-size:23px;color:var(--ink)}
.master-section-title p{margin:0;color:#667888;font-size:13px}
.master-alerts{display:grid;grid-template-columns:repeat(auto-fit,minmax(195px,1fr));gap:11px;margin:21px 0}
.master-alert{position:relative;min-height:89px;padding:16px 26px 16px 15px;border-radius:10px;border:1px solid #e7e9eb;background:#f8fbfd;display:flex;flex-direction:column;gap:5px;text-decoration:none!important;color:#334b60!important}
.master-alert.critical{border-left:4px solid #dc5865}
.master-alert.warning{border-left:4px solid #d29b36}
.master-alert.neutral{border-left:4px solid #2cae91}
.master-alert b{font-size:13px}
.master-alert span{font-size:11px;color:#647685}
.master-alert i{position:absolute;right:11px;top:10px;font-style:normal;color:#647684}
.master-takeaway{border-top:1px solid var(--stroke);padding-top:16px;color:#5e7488;font-size:13px}
.master-method-grid{display:grid;grid-template-columns:repeat(3,1fr);gap:15px}
.master-method-grid>div{background:#f3f8fb;border-radius:9px;padding:16px}
.master-method-grid p{font-size:12px;color:#617485;margin:7px 0 0}
.master-footer{border-top:1px solid var(--stroke);display:flex;justify-content:space-between;color:#5d7384;font-size:11px;margin-top:30px;padding-top:16px}
@media (max-width:920px){
.master-shell{grid-template-columns:1fr}
.master-nav{position:static;height:auto;flex-direction:row;flex-wrap:wrap;gap:0;padding:10px}
.master-brand{padding:8px 12px 8px 3px}
.master-brand small,.nav-caption,.master-nav-actions small{display:none}
.master-nav a{padding:9px}
.master-nav-actions{margin:0 0 0 auto;padding:0}
.master-nav-actions button{width:auto}
.master-kpis{grid-template-columns:repeat(2,1fr);row-gap:17px}
.master-kpi:nth-child(2){border-right:0}
}
@media (max-width:600px){
.master-cover-top{padding:22px;flex-direction:column}
.master-edition{align-items:flex-start}
.master-kpis{padding:16px 7px}
.master-kpi{padding:0 10px}
.master-cover-bottom,.master-method-grid{grid-template-columns:1fr}
.master-spark{border-right:0;border-bottom:1px solid var(--stroke)}
.master-nav a{font-size:11px}
.master-board{padding:18px}
}
@page{size:A4 landscape;margin:10mm}
@media print{
*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
body,.report-container{background:#fff!important}
.master-shell{display:block}
.master-nav{display:none}
.master-main{padding:0;max-width:none}
.master-cover,.master-board{box-shadow:none;break-inside:avoid;page-break-inside:avoid;margin:9px 0}
.master-main .section{box-shadow:none;break-inside:auto;margin:9px 0!important}
.master-main canvas{max-height:220px}
.master-main table{display:table!important;white-space:normal!important;font-size:9px}
a{color:inherit}
}
)CSS";

// Draws one static picture per chart when the chart library is missing; the same constructor
// form as the library, so the report scripts need not know which one runs.
constexpr const char* OFFLINE_CHART = R"JS(
if (typeof window.Chart === 'undefined') {
  window.Chart = class OfflineChart {
    constructor(target, config) {
      const canvas = target && target.canvas ? target.canvas : target;
      if (!canvas || typeof canvas.getContext !== 'function') return;
      const ctx = canvas.getContext('2d');
      if (!ctx) return;
      const w = canvas.width || 500, h = canvas.height || 240;
      try {
        const cfg = config || {}, data = cfg.data || {};
        const sets = data.datasets || [], labels = data.labels || [], type = cfg.type || 'bar';
        const num = (p) => { const v = Number(p && typeof p === 'object' ? p.y : p); return isFinite(v) ? v : 0; };
        const palette = ['#21b48e', '#e66a74', '#5e9cdd', '#e5a84f', '#8399b6'];
        ctx.clearRect(0, 0, w, h);
        ctx.font = '11px Segoe UI, sans-serif';
        const left = 44, top = 18, aw = w - 66, ah = h - 54;
        const all = [];
        sets.forEach((s) => (s.data || []).forEach((p) => all.push(num(p))));
        const lo = Math.min(0, ...all), hi = Math.max(1, ...all), span = Math.max(hi - lo, 1);
        const y = (v) => top + ah - ((v - lo) / span) * ah;
        if (type === 'doughnut' || type === 'pie') {
          const pts = ((sets[0] || {}).data || []).map((p) => Math.max(0, num(p)));
          const sum = pts.reduce((a, b) => a + b, 0) || 1;
          const r = Math.max(12, Math.min(w, h) * 0.31), cx = w / 2, cy = h / 2;
          let a0 = -Math.PI / 2;
          pts.forEach((v, i) => {
            const a1 = a0 + (v / sum) * Math.PI * 2;
            ctx.beginPath(); ctx.moveTo(cx, cy); ctx.arc(cx, cy, r, a0, a1); ctx.closePath();
            ctx.fillStyle = palette[i % palette.length]; ctx.fill();
            a0 = a1;
          });
          ctx.beginPath(); ctx.arc(cx, cy, r * 0.59, 0, Math.PI * 2); ctx.fillStyle = '#fff'; ctx.fill();
        } else if (type === 'line' || type === 'scatter') {
          ctx.strokeStyle = '#bccad7'; ctx.lineWidth = 1;
          ctx.beginPath(); ctx.moveTo(left, y(0)); ctx.lineTo(left + aw, y(0)); ctx.stroke();
          sets.forEach((s, si) => {
            const pts = (s.data || []).map(num), n = pts.length;
            ctx.strokeStyle = palette[si % palette.length]; ctx.lineWidth = 2.5; ctx.beginPath();
            pts.forEach((v, i) => {
              const x = left + (n > 1 ? (i / (n - 1)) * aw : 0);
              if (i === 0) ctx.moveTo(x, y(v)); else ctx.lineTo(x, y(v));
            });
            ctx.stroke();
          });
        } else {
          const longest = sets.reduce((m, s) => Math.max(m, (s.data || []).length), 0);
          const slots = Math.max(labels.length, longest, 1), slot = aw / slots;
          const bw = Math.min(38, Math.max(2, (slot * 0.7) / Math.max(sets.length, 1)));
          ctx.strokeStyle = '#c9d6e2'; ctx.lineWidth = 1;
          ctx.beginPath(); ctx.moveTo(left, y(0)); ctx.lineTo(left + aw, y(0)); ctx.stroke();
          sets.forEach((s, si) => (s.data || []).forEach((p, i) => {
            const v = num(p), x = left + i * slot + slot * 0.14 + si * bw;
            const y0 = y(0), y1 = y(v), top2 = Math.min(y0, y1), hh = Math.max(1, Math.abs(y1 - y0));
            ctx.fillStyle = v < 0 ? '#dc6674' : palette[si % palette.length];
            ctx.fillRect(x, top2, bw, hh);
          }));
        }
        ctx.fillStyle = '#70879a';
        ctx.fillText('Biểu đồ ngoại tuyến · rê chuột không khả dụng', 8, h - 8);
      } catch (error) {
        ctx.fillStyle = '#71849a';
        ctx.fillText('Không thể hiển thị đồ thị này', 12, 24);
      }
    }
    update() {}
    destroy() {}
  };
}
)JS";

// Each href must equal the id of an element in the page body: mr-method is in the reading guide
// below, while mr-notes, mr-equity and mr-risk are written by the report sections. A link whose id
// is absent still shows, but leads nowhere and is never highlighted. The class master-nav is used
// by the highlighter script and by the print rules, which hide the whole sidebar, button included,
// on paper. The raw literal needs its HTML delimiter, because the button's onclick value ends in a
// closing bracket followed by a quote, which would end a literal without one.
constexpr const char* CHROME = R"HTML(<aside class="master-nav" aria-label="Mục lục báo cáo">
<div class="master-brand"><span class="master-brand-mark">↗</span><b>TESSARO</b><small>REPORT STUDIO</small></div>
<span class="nav-caption">ĐỌC BÁO CÁO</span>
<a href="#mr-top">Tổng quan</a>
<a href="#mr-summary">Nhận định ưu tiên</a>
<a href="#mr-notes">Nhóm note</a>
<a href="#mr-equity">Đường vốn &amp; thời gian</a>
<a href="#mr-risk">Hiệu suất &amp; rủi ro</a>
<a href="#mr-distribution">Phân bố lãi/lỗ</a>
<a href="#mr-exit">Kỷ luật SL/TP</a>
<a href="#mr-direction">BUY &amp; SELL</a>
<a href="#mr-conclusion">Kế hoạch kiểm chứng</a>
<a href="#mr-method">Phương pháp</a>
<div class="master-nav-actions"><button type="button" onclick="window.print()">↧ &nbsp; In / Lưu PDF</button><small>Có thể dùng Ctrl+P</small></div>
</aside><main class="master-main">)HTML";

// The script waits for DOMContentLoaded, collects the sidebar links whose target exists, and
// watches those targets. The root margins cut 18% off the top and 72% off the bottom of the
// window, which leaves a band one tenth of its height: in a window 900 pixels high, from 162 to
// 252. A target that enters the band marks its own link and unmarks the others; when the band is
// empty the last mark stays. A browser without IntersectionObserver leaves the script early, and
// the links then work without highlighting. The date marker in the footer is filled by
// master_report_methodology.
constexpr const char* METHODOLOGY = R"HTML(<div id="mr-method" class="master-method section">
<div class="master-section-title"><span>10 / READING GUIDE</span><h2>Cách đọc &amp; giới hạn</h2></div>
<div class="master-method-grid">
<div><b>Phạm vi số liệu</b><p>P/L, Win Rate và Profit Factor của phần đầu chỉ dựa trên các lệnh đã đóng phù hợp bộ lọc. Nạp/rút và vị thế đang mở nằm ngoài phạm vi này. Đường vốn tài khoản bên dưới có thể gồm dòng tiền nạp/rút.</p></div>
<div><b>Mức tin cậy</b><p>Ít lệnh khiến tỷ lệ và điểm rủi ro biến động mạnh. Một trường Stop Loss trống không xác nhận nguyên nhân gây thua; phải đối chiếu lịch sử chỉnh lệnh và lý do đóng.</p></div>
<div><b>Phân tích tự động</b><p>Nhận định được tạo bằng quy tắc từ lịch sử giao dịch đã lưu, không gọi mô hình AI bên ngoài. Kết quả backtest không dự báo lợi nhuận tương lai.</p></div>
</div>
</div>
<footer class="master-footer"><b>TESSARO / MASTER REPORT</b><span>Phân tích theo dữ liệu giao dịch · {date}</span></footer>
<script>
document.addEventListener('DOMContentLoaded', function () {
  var links = Array.prototype.slice.call(document.querySelectorAll('.master-nav a[href^="#"]'));
  var targets = [];
  links.forEach(function (link) {
    var target = document.getElementById(link.getAttribute('href').slice(1));
    if (target) targets.push(target);
  });
  if (!('IntersectionObserver' in window)) return;
  var observer = new IntersectionObserver(function (entries) {
    entries.forEach(function (entry) {
      if (!entry.isIntersecting) return;
      var wanted = '#' + entry.target.id;
      links.forEach(function (link) { link.classList.toggle('active', link.getAttribute('href') === wanted); });
    });
  }, { rootMargin: '-18% 0px -72% 0px' });
  targets.forEach(function (target) { observer.observe(target); });
});
</script>)HTML";

}  // namespace

// The text starts with the quote and bracket that end the html tag, so what stands before it must
// stop right after the lang value: an opening that ends in lang="vi becomes a complete tag once
// this is appended. A quote already written there would give broken markup. It ends with the body
// and two div elements open, the inner one being the two-column grid. The returned reference is to
// a static object that lives until the program ends, so a caller may keep it without copying.
const QString& master_report_head() {
    // The order of the pieces matters. The offline script installs its own Chart class only if
    // window.Chart is still undefined, so it has to follow the slot; placed before it, the test
    // would run before the library had a chance to define anything. A slot left unfilled is just
    // an HTML comment, which the browser ignores, and the fallback then takes over. Both run while
    // the head is parsed, so Chart exists by the time the report scripts call its constructor on
    // DOMContentLoaded. The viewport tag makes the 920 and 600 pixel rules of the style sheet
    // apply to the real width of a phone.
    static const QString head = QStringLiteral("\"><head><meta charset=\"utf-8\">"
                                               "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">") +
                                QStringLiteral("<style>") + QString::fromUtf8(STYLE_SHEET) + QStringLiteral("</style>") +
                                QStringLiteral("<title>Tessaro | Master Report</title>") +
                                QString::fromLatin1(REPORT_CHART_LIBRARY_SLOT) + QStringLiteral("<script>") +
                                QString::fromUtf8(OFFLINE_CHART) + QStringLiteral("</script>") +
                                QStringLiteral("</head><body><div class=\"report-container\"><div class=\"master-shell\">");
    // The static is initialised on the first call, which the language guarantees to happen once
    // even with several threads; later calls skip the joining and return the same object.
    return head;
}

// Must come directly after the head, because its aside and main elements are the two cells of the
// grid opened there: 224 pixels for the sidebar, the rest for the content. An element put between
// them would take a cell and push the content out of its column. The report sections go after this
// text, inside the open main element, where the rules for direct children such as
// .master-main>.section reach them.
const QString& master_report_chrome() {
    // The literal holds Vietnamese letters and arrows, which take several bytes each in UTF-8.
    // Read as Latin-1, each byte would become a character of its own and the menu would be
    // garbled.
    static const QString chrome = QString::fromUtf8(CHROME);
    return chrome;
}

// Returns a value and keeps nothing between calls, unlike the two functions above: the footer
// shows the moment passed in, so a cached text would repeat the date of the first report. The
// caller chooses the moment, and no clock is read here.
QString master_report_methodology(DateTime now) {
    // A new QString is made from the literal on each call, so the replacement below changes this
    // copy and the marker is still there for the next report.
    QString text = QString::fromUtf8(METHODOLOGY);
    // The marker must be spelled exactly as in the footer of the literal; if the two differ,
    // nothing is replaced and the page shows the marker itself. The day comes first: 5 March 2024
    // at 14:07 is written 05/03/2024 14:07. The other braces in the text belong to the script and
    // do not match, so they stay as they are.
    text.replace(QStringLiteral("{date}"), QString::fromStdString(now.strftime("%d/%m/%Y %H:%M")));
    return text;
}

}  // namespace tessaro
