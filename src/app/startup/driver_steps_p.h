#pragma once
// What the smoke and the first-hour drivers do alike: a stage line on the standard output and
// the answers of a first start's survey.

namespace tessaro {

class UserSurveyDialog;

namespace detail {

// Prints "<driver>: <stage>" and flushes, so a killed run still shows how far it came.
void say_stage(const char* driver, const char* stage);

// The first option of every question page, then the finish button of the capital page.
void answer_survey(UserSurveyDialog& survey);

}  // namespace detail
}  // namespace tessaro
