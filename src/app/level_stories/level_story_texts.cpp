/*
 * Supplies the dialog's words by two independent routes. The story route searches a fixed table by
 * profile and level, falls back through two further searches when a row is missing, and returns
 * four strings in the interface language. The target route does not touch that table: it reads the
 * requirement row, turns the limits that are set into short phrases, in an order that depends on
 * profile and level, and joins at most three. Neither route keeps state, but the figures quoted in
 * the stories and those in the requirement rows have separate sources and must be kept in step.
 */
#include "app/level_stories/level_story_texts.h"

#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "training/level_requirements.h"
#include "training/level_rules.h"

#include <QStringList>

#include <cmath>
#include <iterator>

namespace tessaro {

namespace {

// One text in both interface languages, held as pointers to string literals, so a row owns no
// memory and needs no cleanup. Vietnamese comes first; swapping the two in a row would compile and
// show the wrong language.
struct Pair {
    const char* vi;
    const char* en;
};

// The rows are brace-initialised by position, so field order matters: two Pairs swapped would
// still compile and put, say, the closing line where the mission belongs.
struct StoryEntry {
    // Compared as text with the code the lookup passes in, so spelling and case must match
    // exactly.
    const char* profile;
    int level;
    Pair title;
    // Shown as rich text, so bold tags and line breaks work here, and a literal less-than sign or
    // ampersand has to be escaped.
    Pair mission;
    Pair environment;
    // The dialog adds the quotation marks around this line itself, so the text carries none.
    Pair closing;
};

// FOUNDATION and DISCIPLINED have levels 1 to 6, PRO only level 6. The DISCIPLINED level 6 row
// must stay: it is the last fallback and is used without a check. A profile and level pair should
// occur once, as the search takes the first match. Figures such as 35 trades or PF ≥ 1.2 are plain
// text and do not follow the requirement rows, so a changed requirement means editing both
// languages here. Adjacent literals are joined as they stand, so keep the space where a sentence
// is split.
const StoryEntry STORIES[] = {
    {"FOUNDATION", 1,
     {"Quan sát trước khi hành động", "Observe Before Acting"},
     {"Nhiệm vụ đầu tiên rất đơn giản: <b>chỉ quan sát biểu đồ trong 30 phút, chưa cần giao dịch.</b><br>Hãy làm quen "
      "với cách giá di chuyển trước khi nghĩ đến điểm vào lệnh.",
      "Your first mission is simple: <b>observe the chart for 30 minutes. Do not trade yet.</b><br>Get familiar with "
      "how price moves before thinking about entries."},
     {"• <b>Mua/Bán tạm khóa</b> để bạn tập trung hoàn toàn vào quan sát.<br>• <b>Tốc độ Replay được giữ thấp</b> để "
      "bạn nhìn rõ từng chuyển động của giá.<br>• <b>Trục thời gian được ẩn</b> để bạn không dựa vào ngày giờ quá khứ "
      "khi đọc biểu đồ.",
      "• <b>Buy/Sell is temporarily locked</b> so you can focus entirely on observation.<br>• <b>Replay speed is kept "
      "low</b> so you can follow each price movement clearly.<br>• <b>The time axis is hidden</b> so you do not rely on "
      "past dates and times when reading the chart."},
     {"Học cách nhìn thị trường trước khi học cách hành động.", "Learn to observe the market before learning to act."}},
    {"FOUNDATION", 2,
     {"Một lệnh, một kế hoạch", "One Trade, One Plan"},
     {"Từ cấp này bạn có thể bắt đầu giao dịch. Hoàn thành <b>35 lệnh</b>, <b>mỗi lần chỉ một vị thế</b>, và luôn xác "
      "định <b>rủi ro</b> cùng <b>tỷ lệ R:R</b> trước khi vào lệnh.<br><br><b>Rủi ro mỗi lệnh là số vốn tối đa có thể "
      "mất nếu lệnh chạm điểm dừng lỗ.</b>",
      "From this level you may start trading. Complete <b>35 trades</b>, <b>one position at a time</b>, and always "
      "define the <b>risk</b> and the <b>R:R ratio</b> before entering.<br><br><b>Risk per trade is the most capital "
      "you can lose if the stop loss is hit.</b>"},
     {"• <b>Chỉ ưu tiên một vị thế</b> để bạn tập trung vào từng quyết định.<br>• <b>Rủi ro và R:R được kiểm soát khi "
      "đặt lệnh</b> để hình thành thói quen lập kế hoạch trước.<br>• <b>Một số tiện ích giao dịch nhanh vẫn tạm giới "
      "hạn</b> để bạn không bỏ qua quy trình quá sớm.",
      "• <b>Only one position is prioritised</b> so you can focus on each decision.<br>• <b>Risk and R:R are controlled "
      "at order entry</b> to build the habit of planning first.<br>• <b>Some fast-trading tools remain restricted</b> "
      "so you do not skip the process too early."},
     {"Một lệnh tốt bắt đầu từ kế hoạch, không phải từ nút Mua hay Bán.",
      "A good trade starts with a plan, not with the Buy or Sell button."}},
    {"FOUNDATION", 3,
     {"Đánh giá bằng chuỗi lệnh", "Evaluate Through a Series of Trades"},
     {"Đừng đánh giá phương pháp chỉ qua vài lệnh thắng hay thua. Hoàn thành <b>65 lệnh</b> và giữ <b>Hệ số lợi nhuận "
      "(PF) ≥ 0.8</b>, đồng thời chú ý đến chuỗi thua liên tiếp.<br><br><b>PF là tổng lợi nhuận chia cho tổng thua "
      "lỗ.</b>",
      "Do not judge a method by a few wins or losses. Complete <b>65 trades</b> and keep <b>Profit Factor (PF) ≥ "
      "0.8</b>, while watching consecutive losing trades.<br><br><b>PF is total profit divided by total loss.</b>"},
     {"• <b>R:R tối thiểu vẫn được áp dụng khi vào lệnh</b> để mỗi lệnh có lợi thế hợp lý.<br>• <b>Số vị thế đồng thời "
      "vẫn bị giới hạn</b> để rủi ro không dồn lại.<br>• <b>Giao dịch một chạm chưa mở hoàn toàn</b> để bạn vẫn kiểm "
      "tra kế hoạch trước khi đặt lệnh.",
      "• <b>A minimum R:R is still enforced at entry</b> so each trade keeps a sound edge.<br>• <b>The number of "
      "simultaneous positions is still limited</b> so risk does not pile up.<br>• <b>One-click trading is not fully "
      "available yet</b> so you still check the plan before placing an order."},
     {"Một vài lệnh không chứng minh được phương pháp. Một chuỗi lệnh mới bắt đầu có ý nghĩa.",
      "A few trades do not prove a method. A series of trades is where results begin to matter."}},
    {"FOUNDATION", 4,
     {"Bảo vệ vốn khi bất lợi", "Protect Capital Under Adverse Conditions"},
     {"Từ cấp này kết quả được đánh giá không chỉ bằng thắng hay thua. Giữ <b>Sụt giảm vốn (DD) ≤ 18%</b>, đồng thời "
      "duy trì PF và kỷ luật qua các chuỗi thua.<br><br><b>DD là mức sụt giảm vốn tích lũy lớn nhất.</b>",
      "From this level results are judged beyond wins and losses. Keep <b>Drawdown (DD) ≤ 18%</b> while maintaining PF "
      "and discipline through losing streaks.<br><br><b>DD is the largest cumulative decline in capital.</b>"},
     {"• <b>Rủi ro mỗi lệnh được siết chặt hơn</b> để một lệnh thua không làm hỏng cả tài khoản.<br>• <b>Số vị thế vẫn "
      "bị giới hạn</b> vì rủi ro vốn tăng theo mỗi vị thế.<br>• <b>Một số mức đòn bẩy và chế độ luyện tập nâng cao vẫn "
      "khóa</b> cho đến khi bạn chứng minh khả năng bảo vệ vốn.",
      "• <b>Risk per trade is tightened</b> so one losing trade cannot ruin the account.<br>• <b>The number of "
      "positions is still limited</b> because capital risk grows with each position.<br>• <b>Some leverage levels and "
      "advanced practice modes remain locked</b> until you prove you can protect capital."},
     {"Học kỹ năng giữ tiền trước khi kiếm tiền thật.", "Learn to protect capital before trying to make real money."}},
    {"FOUNDATION", 5,
     {"Tăng quy mô có kiểm soát", "Scale With Control"},
     {"Nền tảng đã được xây dựng. Hoàn thành <b>110 lệnh</b>, giữ <b>PF ≥ 1.2</b> và <b>DD ≤ 15%</b> khi được mở nhiều "
      "vị thế hơn và cần kiểm soát nhiều hơn.",
      "The foundation is built. Complete <b>110 trades</b>, keep <b>PF ≥ 1.2</b> and <b>DD ≤ 15%</b> with more "
      "positions available and more to control."},
     {"• <b>Được mở nhiều vị thế hơn</b> để bạn học cách kiểm soát tổng rủi ro.<br>• <b>Một số tính năng tự động và "
      "điều khiển nâng cao vẫn khóa</b> để bạn chứng minh kỷ luật thủ công trước.<br>• <b>Giới hạn vốn vẫn được duy "
      "trì</b> để quy mô tăng mà rủi ro không vượt tầm kiểm soát.",
      "• <b>More positions are available</b> so you learn to control total risk.<br>• <b>Some automated features and "
      "advanced controls remain locked</b> so you prove manual discipline first.<br>• <b>Capital limits remain</b> so "
      "size can grow without risk getting out of control."},
     {"Được làm nhiều hơn đồng nghĩa với việc kỹ năng kiểm soát cũng phải tốt lên.",
      "Doing more means your control must improve as well."}},
    {"FOUNDATION", 6,
     {"Tự do có kỷ luật", "Disciplined Freedom"},
     {"Các giới hạn lớn đã được gỡ bỏ. Hãy duy trì những gì bạn đã xây dựng và giữ <b>DD ≤ 12%</b> ngay cả khi được tự "
      "do hơn.",
      "The major restrictions are removed. Maintain what you have built and keep <b>DD ≤ 12%</b> even with more "
      "freedom."},
     {"• <b>Các công cụ luyện tập chính đã được mở</b> để bạn tự tổ chức buổi luyện tập.<br>• <b>Không còn yêu cầu cố "
      "định về thời gian luyện hay số lệnh</b> để bạn tập trung vào chất lượng.<br>• Hệ thống chủ yếu theo dõi kỷ luật "
      "và khả năng bảo vệ vốn.",
      "• <b>The main practice tools are unlocked</b> so you can organise your own sessions.<br>• <b>There is no fixed "
      "practice-time or trade-count requirement</b> so you can focus on quality.<br>• The system mainly tracks "
      "discipline and capital protection."},
     {"Kỷ luật thật sự được thể hiện khi không còn ai buộc bạn phải kỷ luật.",
      "Real discipline shows when nothing is forcing you to be disciplined."}},
    {"DISCIPLINED", 1,
     {"Kỷ luật dưới áp lực", "Discipline Under Pressure"},
     {"Bạn đã biết cách giao dịch. Hãy thực hành theo cách bạn vẫn làm, nhưng trong một môi trường có giới hạn rõ ràng "
      "về rủi ro và cách đặt lệnh.<br>Hoàn thành <b>80 lệnh</b>, giữ <b>Sụt giảm vốn (DD) ≤ 20%</b> và chú ý đến chuỗi "
      "thua liên tiếp.<br><br><b>DD là mức sụt giảm vốn tích lũy lớn nhất.</b>",
      "You already know how to trade. Practice the way you normally do, but within an environment with clear limits on "
      "risk and order execution.<br>Complete <b>80 trades</b>, keep <b>Drawdown (DD) ≤ 20%</b>, and pay attention to "
      "consecutive losing trades.<br><br><b>DD is the largest cumulative decline in capital.</b>"},
     {"• <b>Tốc độ Replay tạm giới hạn x20</b> để bạn có đủ thời gian kiểm tra quyết định.<br>• <b>Chỉ một vị thế được "
      "mở cùng lúc</b> để tập trung vào chất lượng từng lệnh.<br>• <b>Đóng lệnh thủ công và một số tiện ích giao dịch "
      "nhanh tạm giới hạn</b> để bạn ưu tiên kế hoạch SL/TP đã đặt trước.",
      "• <b>Replay speed is temporarily capped at x20</b> so you have enough time to review each decision.<br>• <b>Only "
      "one position can be open at a time</b> so you can focus on the quality of each trade.<br>• <b>Manual closing and "
      "some fast-trading tools are temporarily restricted</b> so you prioritize the SL/TP plan set before entry."},
     {"Đừng cố chứng minh mình giỏi. Hãy chứng minh mình ổn định.",
      "Do not try to prove you are talented. Prove that you are consistent."}},
    {"DISCIPLINED", 2,
     {"Ổn định kết quả", "Stabilize Results"},
     {"Tiêu chuẩn cao hơn: hoàn thành <b>120 lệnh</b>, giữ <b>PF ≥ 1.0</b> và <b>DD ≤ 16%</b>.<br><br><b>PF là tổng lợi "
      "nhuận chia cho tổng thua lỗ.</b>",
      "A higher standard: complete <b>120 trades</b>, keep <b>PF ≥ 1.0</b> and <b>DD ≤ 16%</b>.<br><br><b>PF is total "
      "profit divided by total loss.</b>"},
     {"• <b>Rủi ro và R:R của từng lệnh vẫn được kiểm soát</b> để kết quả đến từ quy trình.<br>• <b>Giao dịch một chạm "
      "và một số tiện ích nhanh vẫn tạm giới hạn</b> để bạn không giao dịch theo cảm tính.<br>• <b>Trục thời gian có thể "
      "vẫn được ẩn</b> để quyết định dựa vào biểu đồ, không dựa vào trí nhớ về thị trường.",
      "• <b>The risk and R:R of each trade remain controlled</b> so results come from the process.<br>• <b>One-click "
      "trading and some fast tools remain restricted</b> so you do not trade on impulse.<br>• <b>The time axis may "
      "still be hidden</b> so decisions rest on the chart, not on memory of the market."},
     {"Ổn định trước, tăng tốc sau.", "Stability first, speed later."}},
    {"DISCIPLINED", 3,
     {"Chọn lọc cơ hội", "Select Better Opportunities"},
     {"Hoàn thành <b>200 lệnh</b>, giữ <b>PF ≥ 1.2</b> và <b>DD ≤ 12%</b>.<br>Mục tiêu không còn là giao dịch nhiều hơn "
      "mà là <b>biết khi nào không nên giao dịch.</b>",
      "Complete <b>200 trades</b>, keep <b>PF ≥ 1.2</b> and <b>DD ≤ 12%</b>.<br>The goal is no longer to trade more but "
      "to <b>know when not to trade.</b>"},
     {"• <b>R:R tối thiểu được nâng lên</b> để chỉ những cơ hội tốt mới đáng vào lệnh.<br>• <b>Rủi ro mỗi lệnh được giảm "
      "xuống</b> để bạn chọn lọc kỹ hơn.<br>• <b>Số vị thế đồng thời vẫn bị giới hạn</b> để chất lượng quan trọng hơn số "
      "lượng.",
      "• <b>The minimum R:R is raised</b> so only good opportunities are worth a trade.<br>• <b>Risk per trade is "
      "reduced</b> so you select more carefully.<br>• <b>Simultaneous positions remain limited</b> so quality matters "
      "more than quantity."},
     {"Không phải cơ hội nào xuất hiện cũng cần một lệnh.", "Not every opportunity needs a trade."}},
    {"DISCIPLINED", 4,
     {"Kiểm soát nhiều vị thế", "Control Multiple Positions"},
     {"Giữ toàn bộ tài khoản trong tầm kiểm soát khi có nhiều vị thế đang mở. Hoàn thành <b>300 lệnh</b>, giữ <b>PF ≥ "
      "1.3</b> và <b>DD ≤ 10%</b>.<br><br><b>Rủi ro vốn tăng lên và khó kiểm soát hơn khi mở thêm vị thế.</b>",
      "Keep the whole account under control when several positions are open. Complete <b>300 trades</b>, keep <b>PF ≥ "
      "1.3</b> and <b>DD ≤ 10%</b>.<br><br><b>Capital risk grows and is harder to control as more positions are "
      "opened.</b>"},
     {"• <b>Số vị thế được tăng dần</b> để bạn làm quen với việc quản lý cả danh mục.<br>• <b>Rủi ro mỗi lệnh được siết "
      "chặt thêm</b> để tổng rủi ro không vượt ngưỡng.<br>• <b>Một số mức đòn bẩy và chế độ luyện tập nâng cao vẫn tạm "
      "giới hạn</b> cho đến khi bạn kiểm soát tốt nhiều vị thế.",
      "• <b>The number of positions increases gradually</b> so you get used to managing the whole book.<br>• <b>Risk "
      "per trade tightens further</b> so total risk stays below its limit.<br>• <b>Some leverage levels and advanced "
      "practice modes remain restricted</b> until you control several positions well."},
     {"Quản lý từng lệnh là chưa đủ — bạn phải quản lý cả tài khoản.",
      "Managing each trade is not enough — you must manage the whole account."}},
    {"DISCIPLINED", 5,
     {"Chứng minh phương pháp", "Prove the Method"},
     {"Bài kiểm tra trên số lượng lệnh lớn: hoàn thành <b>500 lệnh</b>, giữ <b>PF ≥ 1.4</b> và <b>DD ≤ 8%</b>.<br>Kết "
      "quả phải lặp lại được, không phải một chuỗi may mắn ngắn.",
      "A large-sample test: complete <b>500 trades</b>, keep <b>PF ≥ 1.4</b> and <b>DD ≤ 8%</b>.<br>Results must be "
      "repeatable, not one short lucky streak."},
     {"• <b>Được mở nhiều vị thế hơn</b> để môi trường gần với giao dịch thật.<br>• <b>Giao dịch tự động và một số điều "
      "khiển nâng cao vẫn tạm giới hạn</b> để kết quả đến từ phương pháp của bạn.<br>• <b>Giới hạn DD chặt hơn</b> để "
      "phương pháp được kiểm chứng trong điều kiện khắt khe.",
      "• <b>More positions are allowed</b> so the environment is closer to real trading.<br>• <b>Automated trading and "
      "some advanced controls remain restricted</b> so results come from your method.<br>• <b>The DD limit is "
      "tighter</b> so the method is proven under strict conditions."},
     {"Một phương pháp chỉ có giá trị khi nó còn hiệu quả sau đủ nhiều lệnh.",
      "A method only has value if it remains effective after enough trades."}},
    {"DISCIPLINED", 6,
     {"Duy trì phong độ", "Maintain Performance"},
     {"Các giới hạn chính đã được gỡ bỏ và không còn mục tiêu cố định về số lệnh hay thời gian luyện. Hãy duy trì hiệu "
      "suất và giữ <b>DD ≤ 8%</b> trong môi trường tự do.",
      "The main restrictions are removed and there is no fixed trade-count or practice-time target. Maintain your "
      "performance and keep <b>DD ≤ 8%</b> in a free environment."},
     {"• <b>Toàn bộ công cụ Level Training đã được mở.</b><br>• Bạn tự quyết định tốc độ, công cụ và cách tổ chức từng "
      "buổi luyện tập.<br>• Hệ thống chủ yếu theo dõi kỷ luật và hiệu suất dài hạn.",
      "• <b>All Level Training tools are unlocked.</b><br>• You decide the speed, the tools and how each practice "
      "session is organised.<br>• The system mainly tracks discipline and long-term performance."},
     {"Tự do là bài kiểm tra cuối cùng của kỷ luật.", "Freedom is the final test of discipline."}},
    {"PRO", 6,
     {"Tối ưu và duy trì", "Optimize and Maintain"},
     {"Bạn đã có kinh nghiệm và không cần đi lại các bước cơ bản. Hãy sử dụng Tessaro để kiểm chứng phương pháp trên dữ "
      "liệu đủ lớn, theo dõi hiệu suất và kiểm soát sụt giảm vốn.",
      "You already have experience and do not need to repeat the basic stages. Use Tessaro to validate your method on "
      "enough data, monitor performance, and control drawdown."},
     {"• Toàn bộ chức năng Level Training được mở.<br>• Không có yêu cầu thời gian hoặc số lệnh cố định.<br>• Các chỉ "
      "số được dùng để đánh giá, không phải để hướng dẫn từng bước.",
      "• All Level Training features are unlocked.<br>• There is no fixed practice-time or trade-count "
      "requirement.<br>• Metrics are used for evaluation, not step-by-step instruction."},
     {"Tự do nhiều hơn đi cùng trách nhiệm nhiều hơn.", "More freedom comes with more responsibility."}},
};

// Returns a pointer into the static table, valid for the whole run, or null when no row matches;
// the caller chooses the fallback.
const StoryEntry* find_story(const char* profile, long long level) {
    // The QLatin1String wrappers compare characters, where == on two bare pointers would compare
    // addresses. The row's int level widens to long long, so a huge level cannot wrap round to a
    // valid one.
    for (const StoryEntry& e : STORIES)
        if (QLatin1String(e.profile) == QLatin1String(profile) && e.level == level) return &e;
    return nullptr;
}

// The language is picked at the moment of the call, so a string already returned does not change
// when the interface language does.
QString choice(const Pair& p) { return ui_choice(p.vi, p.en); }

// A missing value and a stored 0 both count as no limit, so neither yields a phrase. The test also
// guards the dereferences in the target line: trade count, PF and DD are read after it has passed.
bool is_set(const std::optional<double>& v) { return v && *v != 0.0; }

}  // namespace

// Searches up to three times, from the closest row to the most general. PRO at level 3 has no row
// and gets the DISCIPLINED level 3 story; FOUNDATION at level 9 misses twice and ends at
// DISCIPLINED level 6.
LevelStoryContent level_story_content(const QString& profile, long long level) {
    // The comparison is exact, so a different case or a stray space makes a name unknown.
    const bool known = profile == QLatin1String("FOUNDATION") || profile == QLatin1String("DISCIPLINED") ||
                       profile == QLatin1String("PRO");
    // Kept in a local because constData points into the array; a pointer saved from a temporary
    // would dangle by the next statement. The three known names are ASCII, so the Latin-1
    // conversion loses nothing.
    const QByteArray code = known ? profile.toLatin1() : QByteArray("FOUNDATION");
    const StoryEntry* e = find_story(code.constData(), level);
    // With the present table this finds a story for PRO at levels 1 to 5. A level that FOUNDATION
    // lacks is missing from DISCIPLINED too, so that case goes on to the next line.
    if (!e) e = find_story("DISCIPLINED", level);
    // Catches levels outside 1 to 6, such as 0 or 7. From here on e is not null, as long as that
    // row exists.
    if (!e) e = find_story("DISCIPLINED", 6);
    // The result is filled by position, so this order must follow the fields of LevelStoryContent.
    return {choice(e->title), choice(e->mission), choice(e->environment), choice(e->closing)};
}

// Collects phrases in a list and cuts it at three, so the order in which they are added decides
// what is dropped. Take DISCIPLINED level 2 with a row that sets 120 trades, PF 1.0, DD 16 and a
// practice time: trades, PF and DD are shown, and the time, added last, falls away.
QString level_story_target_line(const QString& profile, long long level) {
    // Takes the profile as given; the story lookup's fallback to FOUNDATION is not applied here.
    const LevelRequirements row = get_level_requirements(profile, level);
    const std::optional<long long> minutes = level_target_minutes(row);
    // Empty when there is no target or the target is 0, so the later tests on time_text cover both
    // cases at once.
    const std::optional<QString> time_text =
        minutes && *minutes != 0 ? std::optional<QString>(format_practice_minutes(static_cast<double>(*minutes)))
                                 : std::nullopt;
    // Any other name, PRO included, takes the second set of branches below.
    const bool foundation = profile == QLatin1String("FOUNDATION");
    // Returns before the list is built: the time is the whole message, and a trade, PF or DD limit
    // in the row is left out. Without a time target the code goes on, and if there is no trade
    // count either it ends at the fallback line, since FOUNDATION level 1 has no branch of its own
    // below.
    if (level == 1 && foundation && time_text)
        return ui_choice(QString::fromUtf8("Quan sát tối thiểu ") + *time_text,
                         QStringLiteral("Observe for at least ") + *time_text);

    // Dereferences min_pf without a test, so it may be called only where pf is true. It captures
    // locals by reference and must not outlive this function.
    const auto pf_part = [&] {
        // One decimal for PF and none for DD below, in line with the figures written in the
        // stories, such as PF ≥ 1.2 and DD ≤ 15%.
        const QString v = fixed_point_text(*row.min_pf, 1);
        return ui_choice(QString::fromUtf8("Hệ số lợi nhuận (PF) ≥ ") + v, QString::fromUtf8("Profit Factor (PF) ≥ ") + v);
    };
    // Needs max_dd to be set, as pf_part needs min_pf. The value is printed as it stands with a
    // percent sign after it, so the row holds percent: 16 for 16%, not 0.16.
    const auto dd_part = [&] {
        const QString v = fixed_point_text(*row.max_dd, 0);
        return ui_choice(QString::fromUtf8("Sụt giảm vốn (DD) ≤ ") + v + QLatin1Char('%'),
                         QString::fromUtf8("Drawdown (DD) ≤ ") + v + QLatin1Char('%'));
    };
    // The steps below append and nothing is reordered later, so their order in the code is the
    // order in the line.
    QStringList parts;
    // The trade count does not depend on profile or level: when it is set it takes the first
    // place, so the cut at three cannot remove it.
    if (is_set(row.min_trades)) {
        // The row holds a floating value and the fraction is dropped, not rounded: 35.0 prints as
        // 35, and so would 35.9.
        const QString n = QString::number(static_cast<long long>(std::trunc(*row.min_trades)));
        parts << ui_choice(n + QString::fromUtf8(" lệnh"), n + QStringLiteral(" trades"));
    }
    const bool pf = is_set(row.min_pf);
    const bool dd = is_set(row.max_dd);
    // FOUNDATION shows practice time at level 2, PF at level 3, and DD with PF at levels 4 and 5.
    // Level 6 matches nothing here and gets its DD from the later step.
    if (foundation) {
        // The time is part of the condition, so a level 2 row without a target fails the remaining
        // tests as well and adds nothing. A PF or DD limit set at this level is not shown.
        if (level == 2 && time_text)
            parts << ui_choice(QString::fromUtf8("≥ ") + *time_text + QString::fromUtf8(" luyện tập"),
                               QString::fromUtf8("≥ ") + *time_text + QStringLiteral(" practice"));
        else if (level == 3 && pf)
            parts << pf_part();
        else if (level == 4 || level == 5) {
            // DD comes before PF here, the reverse of the order for other profiles. With a trade
            // count this makes exactly three parts, for example 110 trades, DD ≤ 15% and PF ≥ 1.2,
            // so nothing is cut.
            if (dd) parts << dd_part();
            if (pf) parts << pf_part();
        }
    } else if (level == 1) {
        // Level 1 outside FOUNDATION names DD and leaves out a PF limit. That leaves a place for
        // the practice time: trades, DD and time make three.
        if (dd) parts << dd_part();
    } else if (level >= 2 && level <= 5) {
        // PF first, then DD. Together with a trade count they fill the three places, so the time
        // added next is seen only when one of them is not set.
        if (pf) parts << pf_part();
        if (dd) parts << dd_part();
    }
    // Added last, so it is the first to be cut. Excluding FOUNDATION keeps its level 2 time from
    // appearing twice and leaves the time out at its levels 3 to 5.
    if (level < 6 && time_text && !foundation) parts << QString::fromUtf8("≥ ") + *time_text;
    // The branches above add nothing from level 6 up, whatever the profile, so DD cannot appear
    // twice. This short label reads the same in both languages and needs no choice between them.
    if (level >= 6 && dd) parts << QString::fromUtf8("DD ≤ ") + fixed_point_text(*row.max_dd, 0) + QLatin1Char('%');
    // Reached when the row sets nothing that this level shows, for instance a level 6 row with
    // neither trade count nor DD. It keeps the dialog's target label from being blank.
    if (parts.isEmpty()) return ui_choice("Duy trì kỷ luật và chất lượng quyết định", "Maintain discipline and decision quality");
    // mid stops at the end of a shorter list, so one or two parts pass through unchanged.
    return parts.mid(0, 3).join(QString::fromUtf8("   •   "));
}

}  // namespace tessaro
