#pragma once
// The onboarding survey's arithmetic, free of widgets: the trader profile from the answers, the
// dong amounts typed on the capital page, and the funding figures and their preview, computed by
// the capital-discipline ladder the trading engine uses for its own deposit rules.

#include "trading/capital_discipline.h"
#include "trading/ordered_map.h"

#include <QString>

namespace tessaro {

class CurrencyConverter;

// Question key ("Q1".."Q5") → answer letter, in the order answered.
using SurveyAnswers = OrderedMap<QString, QString>;

// The survey record the dialog hands over: the answers, then its two maps, in this order.
struct UserSurveyResult {
    SurveyAnswers answers;
    ProfileResponses risk_responses;
    ProfileResponses recommendations;
    // Every key in record order ("Q1".., "risk_responses", "recommendations").
    QStringList keys() const;
    // The record as one-line JSON with its keys in order.
    std::string to_json() const;
};

// "FOUNDATION", "DISCIPLINED" or "PRO".
QString calculate_profile(const SurveyAnswers& answers);
// The experience factor of a "Q1" letter; 1.0 for anything else.
double map_exp_factor(const QString& answer);

// A typed amount in dong, 0 or more. Dots and commas are group marks only; anything that is not
// one whole number (or is infinite) counts as 0.
double _parse_vnd_text(const QString& text);
// The whole-number part of a finite amount of 0 or more in groups of three joined by ".".
QString group_vnd_digits(double value);

// The survey's shares by risk level.
double survey_risk_factor(const QString& risk_level);
double survey_risk_adjust_share(const QString& risk_level);

// The first ten keys of the risk record.
ProfileResponses get_risk_responses(const SurveyAnswers& answers, double income_usd, double assets_usd,
                                    double real_usd, const QString& risk_level);
// The recommendations record; writes its own keys into `responses` as well.
ProfileResponses calculate_recommendations(const SurveyAnswers& answers, ProfileResponses& responses);

// The estimate card of the capital page: the figure and the line that explains it.
struct FundingPreview {
    QString amount;
    QString detail;
};
FundingPreview funding_preview(const QString& profile, double income_usd, double assets_usd, double real_usd,
                               const CurrencyConverter& converter);

}  // namespace tessaro
