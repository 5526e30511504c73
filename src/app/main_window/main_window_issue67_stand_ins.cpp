// Stand-in until the fund-challenge info dialog area (issue-69) lands: it builds the info dialog
// in its history-only form over the window's settings and runs it modally.

#include "app/main_window.h"

namespace tessaro {

void VavororeZiz::show_fund_challenge_history(QWidget* /*owner*/) {}

}  // namespace tessaro
