#pragma once

#include "services/CallOutcome.h"

#include "Zelvorin/Core/Status.h"

namespace Zelvorin::Testing {

// The code of a result as a service's rules give it: 8 for every call the transport ended,
// whatever became of it (what became of it, in the code of its own, is checked where it is made:
// tst_applygrpcstatus, tst_clientstub).
inline int transportCode(const Core::Status& status)
{
    return CallOutcome::isTransport(status) ? 8 : status.code();
}

} // namespace Zelvorin::Testing
