#pragma once
// The base of release-asset addresses on the dataset host, a setting that starts at its default
// of constants.h (the manifest address is the worker's own input). The program may set it at
// start-up, before any dataset worker runs. Only https addresses are ever requested, whatever
// it holds.

#include <QString>

namespace tessaro {

// Ends in "/".
QString dataset_release_base_url();
void set_dataset_release_base_url(const QString& url);

}  // namespace tessaro
