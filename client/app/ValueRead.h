#pragma once

#include "Zelvorin/Core/Status.h"

namespace Zelvorin {

// One value read from the controller with how its read went. A failed read (refused, the
// controller not answering) holds no value of the controller's: its owner shows the field as
// unread, never `value` as if the controller held it.
template <class Value>
struct ValueRead
{
    Value value{};
    Core::Status status{0};

    bool wasRead() const { return !status; }
};

} // namespace Zelvorin
