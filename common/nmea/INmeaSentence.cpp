/*
 * Gives the abstract sentence base its defaulted constructor and destructor.
 */
#include "nmea/INmeaSentence.h"

namespace Zelvorin::Common {

INmeaSentence::INmeaSentence() = default;

INmeaSentence::~INmeaSentence() = default;

} // namespace Zelvorin::Common
