#pragma once

#include <utility>

namespace Zelvorin {

// Whether a value changed. Not-equal rather than `!=` on purpose: a NaN on either side counts as a
// change, so a NaN is always stored and announced.
template <class Value>
bool differs(const Value& before, const Value& after)
{
    return !(before == after);
}

// One field of a record the owner caches: how it is read, and the owner's signal that announces it.
template <class Record, class Owner, class Value>
struct Field
{
    Value (Record::*read)() const;
    void (Owner::*announce)(Value);
};

// Emits the signal of every field that differs between `before` and `after`, or of every field
// when `all`, in the order of the table.
template <class Owner, class Fields, class Record>
void announceChanges(Owner& owner, const Fields& fields, const Record& before, const Record& after, bool all)
{
    for (const auto& field : fields) {
        auto value = (after.*field.read)();
        if (all || differs((before.*field.read)(), value))
            emit(owner.*field.announce)(std::move(value));
    }
}

} // namespace Zelvorin
