// Filled by the onboarding area (the survey): until it lands the profile reset's survey shows nothing.

#include "app/main_window.h"

namespace tessaro {

void VavororeZiz::init_onboarding_survey() {}

}  // namespace tessaro
