#include "app/workspace_store/account_lacks.h"

#include "persistence/stop_out_hold.h"
#include "trading/records.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tessaro {

namespace {

struct ListKind {
    const char* key;
    AccountPart::Kind kind;
    bool counts_in_balance;  // the balance shown is summed from it
};
constexpr std::array<ListKind, 4> ACCOUNT_LISTS = {{
    {"positions", AccountPart::Kind::positions, false},
    {"pending_orders", AccountPart::Kind::pending_orders, false},
    {"trade_history", AccountPart::Kind::trade_history, true},
    {"funding_history", AccountPart::Kind::funding_history, true},
}};
// What every save writes of the account, and so what a file that could not be read at all took
// with it. The pending orders are written only while a chart is open.
constexpr std::array<const char*, 4> WHOLE_ACCOUNT = {"positions", "trade_history", "funding_history",
                                                      "account_balance"};

// The key a refused value stood under ("positions[3].lot_size" gives "positions[3]",
// "account.account_balance" gives "account_balance"), with the record's place where it has one.
QString stored_key(const QString& where) {
    static const QRegularExpression shape(QStringLiteral("^(?:account\\.)?([^\\[.]+(?:\\[\\d+\\])?)"));
    if (where.startsWith(QLatin1Char('['))) return where;
    const QRegularExpressionMatch match = shape.match(where);
    return match.hasMatch() ? match.captured(1) : where;
}

// The list or figure key of a part, without the record's place.
QString list_or_figure(const QString& part) { return part.section(QLatin1Char('['), 0, 0); }

const ListKind* list_of(const QString& key) {
    const auto it = std::find_if(ACCOUNT_LISTS.begin(), ACCOUNT_LISTS.end(),
                                 [&](const ListKind& list) { return key == QLatin1String(list.key); });
    return it == ACCOUNT_LISTS.end() ? nullptr : &*it;
}

std::optional<size_t> figure_index(const QString& key) {
    const QByteArray name = key.toLatin1();
    return account_figure_index(std::string_view(name.constData(), size_t(name.size())));
}

bool is_hold_key(const QString& key) { return key == QLatin1String(STOP_OUT_HOLD_KEY); }

// Whether what stood under `key` in one file came back from the keys the other file put back: a
// list whole, a figure with every figure taken together after it.
bool came_back(const QString& key, const QStringList& put_back) {
    const QString base = list_or_figure(key);
    const std::optional<size_t> figure = figure_index(base);
    if (!figure || *figure >= FIGURES_TAKEN_TOGETHER) return put_back.contains(base);
    for (size_t i = *figure; i < FIGURES_TAKEN_TOGETHER; ++i)
        if (!put_back.contains(QLatin1String(ACCOUNT_FIGURE_KEYS[i]))) return false;
    return true;
}

bool hold_unreadable(const RestoredFile& file) {
    return std::any_of(file.refused.begin(), file.refused.end(), [](const RefusedValue& value) {
        return value.stood_in_from.isEmpty() && is_hold_key(stored_key(value.where));
    });
}

void add_once(std::vector<QString>& parts, const QString& part) {
    if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(part);
}

// The parts as they are met; the figures as one part, the first of them missing.
class Lacks {
public:
    void add(const QString& part) {
        if (const std::optional<size_t> figure = figure_index(part)) {
            if (!_figure) _order.push_back(QString());
            if (!_figure || *figure < *_figure) _figure = figure;
            return;
        }
        add_once(_order, part);
    }
    std::vector<QString> parts() const {
        std::vector<QString> parts = _order;
        for (QString& part : parts)
            if (part.isEmpty()) part = QLatin1String(ACCOUNT_FIGURE_KEYS[*_figure]);
        return parts;
    }

private:
    std::vector<QString> _order;  // an empty entry where the figures go
    std::optional<size_t> _figure;
};

}  // namespace

QString account_part_of(const RefusedValue& value) {
    const QString key = stored_key(value.where);
    return account_part(key) ? key : QString();
}

std::optional<AccountPart> account_part(const QString& part) {
    if (part == QLatin1String(STOP_OUT_HOLD_UNKNOWN_PART)) return AccountPart{};
    static const QRegularExpression shape(QStringLiteral("^([a-z_]+)(?:\\[(\\d+)\\])?$"));
    const QRegularExpressionMatch match = shape.match(part);
    if (!match.hasMatch()) return std::nullopt;
    const QString key = match.captured(1);
    if (const ListKind* list = list_of(key)) {
        AccountPart found{list->kind, std::nullopt, QString()};
        if (match.hasCaptured(2)) found.record = match.captured(2).toInt();
        return found;
    }
    if (figure_index(key) && !match.hasCaptured(2)) return AccountPart{AccountPart::Kind::figure, std::nullopt, key};
    return std::nullopt;
}

AccountLacks account_lacks(const RestoredFiles& files) {
    AccountLacks lacks;
    Lacks missing;
    const RestoredFile* state = files.state ? &*files.state : nullptr;
    const RestoredFile* workspace = files.workspace ? &*files.workspace : nullptr;
    // The workspace's account went over the per-file state's for the keys it put back.
    const bool workspace_taken = workspace && !workspace->unreadable && !files.account_from_state;
    const QStringList over_state = workspace_taken ? workspace->put_back : QStringList();

    const auto lack_of = [&](const RefusedValue& value) {
        if (!value.stood_in_from.isEmpty()) return;
        if (const QString part = account_part_of(value); !part.isEmpty()) missing.add(part);
    };
    // What the workspace taken refused itself did not stand in for the per-file state's copy.
    std::vector<QString> refused_over_state;
    if (workspace_taken)
        for (const RefusedValue& value : workspace->refused)
            if (value.stood_in_from.isEmpty())
                if (const QString part = account_part_of(value); !part.isEmpty()) add_once(refused_over_state, part);
    if (state) {
        if (state->unreadable)
            for (const char* key : WHOLE_ACCOUNT)
                if (!came_back(QLatin1String(key), over_state)) missing.add(QLatin1String(key));
        for (const RefusedValue& value : state->refused) {
            if (came_back(stored_key(value.where), over_state)) {
                // Told as a refusal in the workspace is: what was set aside, with the workspace's
                // copy that came in its place (for a file cut short, what it lacked), unless the
                // workspace refused that part too: its refusal tells it missing.
                RefusedValue told = value;
                const QString part = account_part_of(value);
                if (part.isEmpty() ||
                    std::find(refused_over_state.begin(), refused_over_state.end(), part) == refused_over_state.end())
                    told.stood_in_from = workspace->path;
                lacks.state_told.push_back(told);
                continue;
            }
            lacks.state_told.push_back(value);
            lack_of(value);
        }
    }
    if (workspace) {
        if (workspace->unreadable && !files.account_from_state) {
            // The per-file state is the other copy of the account: what it holds came back.
            const QStringList from_state = state && !state->unreadable ? state->put_back : QStringList();
            for (const char* key : WHOLE_ACCOUNT)
                if (!came_back(QLatin1String(key), from_state)) missing.add(QLatin1String(key));
        }
        for (const RefusedValue& value : workspace->refused) {
            // The account of a workspace the restore did not take is no loss; its copy is kept aside.
            const QString key = stored_key(value.where);
            if (files.account_from_state && (account_part(key) || is_hold_key(key))) continue;
            lacks.workspace_told.push_back(value);
            if (!files.account_from_state) lack_of(value);
        }
    }

    // The hold goes with the account of the file that put it back last; one that cannot be read
    // holds for what it may have named, beside what the other file's hold names.
    const RestoredFile* source = nullptr;
    const RestoredFile* other = nullptr;
    const auto gave_hold = [](const RestoredFile& file) {
        return file.put_back.contains(QLatin1String(STOP_OUT_HOLD_KEY)) || hold_unreadable(file);
    };
    if (workspace_taken && gave_hold(*workspace)) {
        source = workspace;
        other = state;
    } else if (state && !state->unreadable && gave_hold(*state)) {
        source = state;
        other = workspace;
    }
    std::vector<QString> saved;
    if (source && hold_unreadable(*source)) {
        if (other && !other->unreadable && !hold_unreadable(*other)) saved = other->saved_hold;
        missing.add(QLatin1String(STOP_OUT_HOLD_UNKNOWN_PART));
    } else if (source) {
        saved = source->saved_hold;
    }

    lacks.missing = missing.parts();
    lacks.held = saved;
    for (const QString& part : lacks.missing) {
        const std::optional<AccountPart> found = account_part(part);
        const ListKind* list = list_of(list_or_figure(part));
        if (list && list->counts_in_balance) lacks.shown_balance_lacks = true;
        if (!found || found->kind == AccountPart::Kind::pending_orders) continue;
        lacks.missing_held = true;
        add_once(lacks.held, part);
    }
    // What the saved hold names counts as much as what this restore missed: a file saved while
    // held may still hold the balance beside the lists that lack what it counts.
    // A hold nobody can name may stand for either.
    lacks.balance_from_lists = std::any_of(lacks.held.begin(), lacks.held.end(), [](const QString& part) {
        const ListKind* list = list_of(list_or_figure(part));
        return (list && list->counts_in_balance) || part == QLatin1String(ACCOUNT_FIGURE_KEYS[0]) ||
               part == QLatin1String(STOP_OUT_HOLD_UNKNOWN_PART);
    });
    return lacks;
}

}  // namespace tessaro
