// Fuzz target: srecord_parse on arbitrary lines.
#include "FuzzCheck.h"
#include "srecord/srecord.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// Types not listed, such as 0, 1, 5 and 9, take a two-byte address.
int addressSize(int type)
{
    // clang-format off
    switch (type) {
    case 2: case 6: case 8: return 3;
    case 3: case 7: return 4;
    default: return 2;
    }
    // clang-format on
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A larger size would not survive the cast to int below.
    if (size > INT_MAX)
        return 0;
    // On the heap and exactly sized, so any write past the record is caught.
    const auto record = std::make_unique<srecord_s>();
    const int result = srecord_parse(data, static_cast<int>(size), record.get());
    fuzzCheck(result <= 0 && result >= -8, "result is 0 or a known negative code");
    // The record's fields are examined only after a successful parse.
    if (result != 0)
        return 0;

    fuzzCheck(record->type <= 9 && record->type != 4, "record type is 0 to 9 and not 4");
    fuzzCheck(record->data_length <= SRECORD_MAX_DATA, "data length fits the data field");
    // A type 1 record with 16 data bytes must count 2 + 16 + 1 = 19.
    fuzzCheck(record->count == addressSize(record->type) + record->data_length + 1,
              "count is address + data + checksum");
    unsigned sum = record->count;
    // All four address bytes are added whatever the type. Count 3, address 0x0010 and no data sum
    // to 0x13, so the checksum must be 0xEC.
    for (int shift = 0; shift < 32; shift += 8)
        sum += (record->address >> shift) & 0xFF;
    for (int i = 0; i < record->data_length; ++i)
        sum += record->data[i];
    fuzzCheck(static_cast<uint8_t>(~sum) == record->checksum, "a good record's checksum matches");
    return 0;
}
