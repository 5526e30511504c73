/*
 * Holds the four colour sets as one constant table and answers lookups into it by theme name or by
 * colour key. Callers get references and pointers into that table, while value() builds a new
 * string on each call. The struct's fields, the table's rows, the key list and the branches of
 * value() describe the same 45 items and have to change together. On top of the table,
 * hud_caption_colour computes a caption colour by checking it against the grounds of a card.
 */
#include "app/level_status/hud_theme_presets.h"

#include "widgets/readable_colour.h"

#include <QColor>

namespace tessaro {

namespace {

// Each row fills HudThemePreset by position: 41 colours, two alphas, the highlight and a last
// alpha. Midnight's ending 34, 105, "#20FFFFFF", 72 is wash_alpha, border_alpha, top_highlight and
// spark_fill_alpha. Two swapped colours still compile, so a new field has to go to the same place
// in the struct and in all four rows. The order of the rows matters as well, because
// default_hud_preset picks one by index.
const std::array<HudThemePresetEntry, 4> PRESETS{{
    {"Midnight",
     {"#07111A", "#183044", "#102131", "#0B1824", "#07111A", "#221B0F", "#111B25", "#08131D", "#F1F7FD", "#EAF2FB", "#7F9AAF", "#617A8F", "#1FD97D", "#35E48B", "#3B82F6", "#3B82F6", "#8DBEFF", "#F2B63D", "#FFE08A", "#806D43", "#162A3A", "#234258", "#172B3A", "#0C2A45", "#27567B", "#2A200E", "#70521A", "#DFFFF0", "#153F31", "#0E2A23", "#081B18", "#19C86F", "#34DE89", "#66E8A7", "#FF6B73", "#31161C", "#F5B941", "#302510", "#43D986", "#0C2B1F", "#0D2841", 34, 105, "#20FFFFFF", 72}},
    {"Sunset Gold",
     {"#211A14", "#5F4325", "#36291B", "#261C13", "#17100B", "#422C0D", "#2A1D10", "#17100B", "#FFF2D4", "#F6E5BE", "#BFA67C", "#90795A", "#F0B43D", "#FFD56B", "#E9A62F", "#E8892D", "#FFC467", "#FFC94A", "#FFE5A0", "#9B7837", "#3A2B1B", "#6D4D27", "#3B2B1D", "#3A2414", "#855128", "#422D0F", "#8A6423", "#FFF3D7", "#5A3B16", "#3A2816", "#21160D", "#E79B1F", "#F5B43A", "#FFD365", "#FF7A72", "#3B1A17", "#FFD05A", "#3B2C12", "#F0B43D", "#342610", "#362416", 38, 145, "#24FFF2D4", 64}},
    {"Ocean Mist",
     {"#D8E8EF", "#79ABC3", "#FFFFFF", "#EDF6FA", "#DCEBF2", "#FFF8E8", "#F5F6F3", "#EAF2F5", "#12324B", "#1D3F59", "#5E7B8E", "#7893A3", "#1AA978", "#13815E", "#4A9BE0", "#2E7AB3", "#2E7AB3", "#D79B21", "#8F6210", "#A89164", "#C9DCE6", "#A7C6D7", "#C7DEE9", "#E2F1F9", "#8DBCD4", "#F8ECCD", "#D2AB54", "#FFFFFF", "#27B684", "#1A936B", "#107451", "#2E9ED8", "#39B8CC", "#44CFA1", "#C9414A", "#F8E3E5", "#A87008", "#F8EDCF", "#198754", "#DDF2E7", "#E2F1F9", 24, 125, "#BFFFFFFF", 44}},
    {"Mint Minimal",
     {"#E8EDF1", "#B8C6D0", "#FFFFFF", "#F5F8FA", "#E9EEF2", "#FFF9EC", "#F7F7F2", "#EDF1F3", "#263549", "#344A5F", "#667B8D", "#8393A1", "#17A56B", "#13845A", "#5D94CF", "#5E96B8", "#4E83A8", "#CF971F", "#8A6210", "#A59168", "#D5DEE5", "#C1CED7", "#DCE4E9", "#E6F0F6", "#A8C3D3", "#F7EFD8", "#D5B866", "#FFFFFF", "#26B47A", "#198D62", "#116A4B", "#1BAF72", "#27C184", "#58CEA0", "#C73743", "#F9E4E6", "#A96800", "#FFF0D4", "#159447", "#E0F3E7", "#E6F0F6", 20, 115, "#CFFFFFFF", 38}},
}};

}  // namespace

// The header's extern declaration gives this constant external linkage; without it a const at
// namespace scope would be private to this translation unit. The size is fixed at 45: with fewer
// entries the rest would be empty keys, for which value() has no branch.
const std::array<std::string_view, 45> HUD_PRESET_KEYS{"bar_bg", "bar_border", "card_start", "card_mid", "card_end", "unlock_start", "unlock_mid", "unlock_end", "text", "text_soft", "muted", "muted2", "level", "level_text", "progress", "objective", "objective_text", "gold", "gold_text", "gold_muted", "track", "track_border", "hover", "objective_bg", "objective_border", "unlock_bg", "unlock_border", "badge_text", "badge_top", "badge_mid", "badge_end", "progress_a", "progress_b", "progress_c", "danger", "danger_bg", "warning", "warning_bg", "ready", "ready_bg", "normal_bg", "wash_alpha", "border_alpha", "top_highlight", "spark_fill_alpha"};

// Compares the key exactly, case included, with one name after another. The colours are views, so
// their length is passed along with the pointer and no terminating zero is relied on. A key added
// to HUD_PRESET_KEYS without a branch here comes back absent.
std::optional<QString> HudThemePreset::value(std::string_view key) const {
    if (key == "bar_bg") return QString::fromLatin1(bar_bg.data(), int(bar_bg.size()));
    if (key == "bar_border") return QString::fromLatin1(bar_border.data(), int(bar_border.size()));
    if (key == "card_start") return QString::fromLatin1(card_start.data(), int(card_start.size()));
    if (key == "card_mid") return QString::fromLatin1(card_mid.data(), int(card_mid.size()));
    if (key == "card_end") return QString::fromLatin1(card_end.data(), int(card_end.size()));
    if (key == "unlock_start") return QString::fromLatin1(unlock_start.data(), int(unlock_start.size()));
    if (key == "unlock_mid") return QString::fromLatin1(unlock_mid.data(), int(unlock_mid.size()));
    if (key == "unlock_end") return QString::fromLatin1(unlock_end.data(), int(unlock_end.size()));
    if (key == "text") return QString::fromLatin1(text.data(), int(text.size()));
    if (key == "text_soft") return QString::fromLatin1(text_soft.data(), int(text_soft.size()));
    if (key == "muted") return QString::fromLatin1(muted.data(), int(muted.size()));
    if (key == "muted2") return QString::fromLatin1(muted2.data(), int(muted2.size()));
    if (key == "level") return QString::fromLatin1(level.data(), int(level.size()));
    if (key == "level_text") return QString::fromLatin1(level_text.data(), int(level_text.size()));
    if (key == "progress") return QString::fromLatin1(progress.data(), int(progress.size()));
    if (key == "objective") return QString::fromLatin1(objective.data(), int(objective.size()));
    if (key == "objective_text") return QString::fromLatin1(objective_text.data(), int(objective_text.size()));
    if (key == "gold") return QString::fromLatin1(gold.data(), int(gold.size()));
    if (key == "gold_text") return QString::fromLatin1(gold_text.data(), int(gold_text.size()));
    if (key == "gold_muted") return QString::fromLatin1(gold_muted.data(), int(gold_muted.size()));
    if (key == "track") return QString::fromLatin1(track.data(), int(track.size()));
    if (key == "track_border") return QString::fromLatin1(track_border.data(), int(track_border.size()));
    if (key == "hover") return QString::fromLatin1(hover.data(), int(hover.size()));
    if (key == "objective_bg") return QString::fromLatin1(objective_bg.data(), int(objective_bg.size()));
    if (key == "objective_border") return QString::fromLatin1(objective_border.data(), int(objective_border.size()));
    if (key == "unlock_bg") return QString::fromLatin1(unlock_bg.data(), int(unlock_bg.size()));
    if (key == "unlock_border") return QString::fromLatin1(unlock_border.data(), int(unlock_border.size()));
    if (key == "badge_text") return QString::fromLatin1(badge_text.data(), int(badge_text.size()));
    if (key == "badge_top") return QString::fromLatin1(badge_top.data(), int(badge_top.size()));
    if (key == "badge_mid") return QString::fromLatin1(badge_mid.data(), int(badge_mid.size()));
    if (key == "badge_end") return QString::fromLatin1(badge_end.data(), int(badge_end.size()));
    if (key == "progress_a") return QString::fromLatin1(progress_a.data(), int(progress_a.size()));
    if (key == "progress_b") return QString::fromLatin1(progress_b.data(), int(progress_b.size()));
    if (key == "progress_c") return QString::fromLatin1(progress_c.data(), int(progress_c.size()));
    if (key == "danger") return QString::fromLatin1(danger.data(), int(danger.size()));
    if (key == "danger_bg") return QString::fromLatin1(danger_bg.data(), int(danger_bg.size()));
    if (key == "warning") return QString::fromLatin1(warning.data(), int(warning.size()));
    if (key == "warning_bg") return QString::fromLatin1(warning_bg.data(), int(warning_bg.size()));
    if (key == "ready") return QString::fromLatin1(ready.data(), int(ready.size()));
    if (key == "ready_bg") return QString::fromLatin1(ready_bg.data(), int(ready_bg.size()));
    if (key == "normal_bg") return QString::fromLatin1(normal_bg.data(), int(normal_bg.size()));
    // Alphas are stored as integers and become decimal text here, so Midnight's wash_alpha gives
    // "34", not a hex pair.
    if (key == "wash_alpha") return QString::number(wash_alpha);
    if (key == "border_alpha") return QString::number(border_alpha);
    if (key == "top_highlight") return QString::fromLatin1(top_highlight.data(), int(top_highlight.size()));
    if (key == "spark_fill_alpha") return QString::number(spark_fill_alpha);
    return std::nullopt;
}

const std::array<HudThemePresetEntry, 4>& hud_theme_presets() { return PRESETS; }

// The result points into the constant table: it stays valid for the whole run and must not be
// deleted. The match is case-sensitive, so "midnight" gives a null pointer, which the caller has
// to handle.
const HudThemePreset* hud_theme_preset(const QString& name) {
    for (const HudThemePresetEntry& entry : PRESETS)
        if (name == QLatin1String(entry.name.data(), int(entry.name.size()))) return &entry.colours;
    return nullptr;
}

// Index 3 is the "Mint Minimal" row, the name that HUD_DEFAULT_THEME holds. Nothing ties the two
// together, so reordering the table means changing this index.
const HudThemePreset& default_hud_preset() { return PRESETS[3].colours; }

// Darkness is decided by name, not by the colours. A further dark theme has to be added here, and
// an unknown name counts as light.
bool is_dark_hud_theme(const QString& name) {
    return name == QLatin1String("Midnight") || name == QLatin1String("Sunset Gold");
}

// Takes the wanted colour through five grounds in turn: the bar, the card's middle and end stops,
// its start, and the start under the accent wash. Each readable_on call receives the result of the
// one before, so an adjustment made for one ground carries on to the next.
QString hud_caption_colour(const HudThemePreset& c, std::string_view colour, bool unlock) {
    // The cards' captions are 9 to 10 px: their thin strokes blend into the ground, so they need a
    // wider margin than body text.
    constexpr double SMALL_TEXT_READABLE = 5.5;
    // Kept apart from the other stops because it is a ground itself and also the base of the wash.
    const QColor start(hud_colour(unlock ? c.unlock_start : c.card_start));
    QColor wash(hud_colour(unlock ? c.gold : c.progress));
    // The wash alpha as a share of full opacity, for example 34 / 255 = 0.133 for Midnight.
    const double share = c.wash_alpha / 255.0;
    // Mixes the opaque colour that the eye sees where the accent lies over the start stop. For
    // Midnight's plain card, #102131 under #3B82F6 gives red 16 + (59 - 16) * 0.133, about 22,
    // then green about 46 and blue about 75. With a share between 0 and 1 each channel stays
    // between its two ends.
    wash = QColor::fromRgbF(float(start.redF() + (wash.redF() - start.redF()) * share),
                            float(start.greenF() + (wash.greenF() - start.greenF()) * share),
                            float(start.blueF() + (wash.blueF() - start.blueF()) * share));
    QColor readable(hud_colour(colour));
    for (const std::string_view stop : {c.bar_bg, unlock ? c.unlock_mid : c.card_mid, unlock ? c.unlock_end : c.card_end})
        readable = readable_on(QColor(hud_colour(stop)), readable, SMALL_TEXT_READABLE);
    for (const QColor& ground : {start, wash}) readable = readable_on(ground, readable, SMALL_TEXT_READABLE);
    // Gives the same upper-case "#RRGGBB" form as the table's own colours.
    return readable.name(QColor::HexRgb).toUpper();
}

}  // namespace tessaro
