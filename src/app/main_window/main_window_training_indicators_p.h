#pragma once
// The training-centre button's mode border, which the account bar's restyle of the same button
// keeps by appending it to its own rules.

#include <QString>

namespace tessaro {

class VavororeZiz;

QString training_manager_mode_border(const VavororeZiz& window);

}  // namespace tessaro
