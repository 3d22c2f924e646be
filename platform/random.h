#pragma once

#include <QtGlobal>

namespace platform {

// A uniformly distributed random integer from 0 to n, both included; 0 for n
// of 0 or less. Seeded by the system at every run, so two copies started
// together still draw differently.
qint32 randomNumber(qint32 n);

} // namespace platform
