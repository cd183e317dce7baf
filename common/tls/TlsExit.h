#pragma once

#include "zelvorin_common_export.h"

namespace Zelvorin::Common {

// OpenSSL frees its state in an exit handler, while threads of the network library may still be
// ending: a thread that ends after it loses its share of the state, and one that ends during it
// frees that share a second time (a crash on the way out). A program that talks TLS calls this
// first, before anything uses OpenSSL: the state then ends with the process.
ZELVORIN_COMMON_EXPORT void keepTlsStateUntilExit();

} // namespace Zelvorin::Common
