#include "tls/TlsExit.h"

#include <openssl/crypto.h>

namespace Zelvorin::Common {

void keepTlsStateUntilExit()
{
    // Only the first initialisation of the process decides whether the exit handler is set.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace Zelvorin::Common
