/*
 * Decodes one S-record line into its type, count, address, data and checksum. The length is
 * checked against the count before the address and data are read, so the later steps need no
 * bounds checks of their own. The caller's record is written once the whole line has parsed; a
 * wrong checksum is reported after that, with the record already filled.
 */
#include "srecord/srecord.h"

#include <string.h>

namespace {

int hexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads the byte whose two digits start at pos; false when they are not hexadecimal.
bool hexByte(const unsigned char* line, int pos, uint8_t* byte)
{
    const int high = hexDigit(line[pos]);
    const int low = hexDigit(line[pos + 1]);
    if (high < 0 || low < 0)
        return false;
    *byte = static_cast<uint8_t>(high * 16 + low);
    return true;
}

// Address bytes by record type; 0 for type 4, which carries no defined layout.
int addressSize(int type)
{
    switch (type) {
    case 2:
    case 6:
    case 8:
        return 3;
    case 3:
    case 7:
        return 4;
    case 4:
        return 0;
    default:
        return 2;
    }
}

} // namespace

extern "C" int srecord_parse(const unsigned char* line, int length, srecord_s* record)
{
    // Ten characters make the shortest record: S, the type, two count digits, four address digits
    // and two checksum digits.
    if (!line || !record || length < 10 || line[0] != 'S' || line[1] < '0' || line[1] > '9')
        return SRECORD_BAD_LINE;
    const int type = line[1] - '0';

    uint8_t count = 0;
    if (!hexByte(line, 2, &count))
        return SRECORD_BAD_COUNT;
    // The count covers the bytes after it, so this bounds the reads below; extra characters such
    // as a line end are allowed.
    if (length < 4 + 2 * count)
        return SRECORD_TOO_SHORT;

    const int size = addressSize(type);
    if (size == 0)
        return SRECORD_BAD_TYPE;
    // The count must cover the address and the checksum and leave no more data than the field holds.
    const int dataLength = count - size - 1;
    if (dataLength < 0 || dataLength > SRECORD_MAX_DATA)
        return SRECORD_BAD_COUNT_RANGE;

    uint32_t address = 0;
    unsigned sum = count;
    int pos = 4;
    for (int i = 0; i < size; ++i, pos += 2) {
        uint8_t byte = 0;
        if (!hexByte(line, pos, &byte))
            return SRECORD_BAD_ADDRESS;
        address = (address << 8) | byte;
        sum += byte;
    }

    // A local buffer, so a bad digit leaves the caller's record untouched.
    uint8_t data[SRECORD_MAX_DATA];
    for (int i = 0; i < dataLength; ++i, pos += 2) {
        if (!hexByte(line, pos, &data[i]))
            return SRECORD_BAD_DATA;
        sum += data[i];
    }
    uint8_t checksum = 0;
    if (!hexByte(line, pos, &checksum))
        return SRECORD_BAD_DATA;

    record->type = static_cast<uint8_t>(type);
    record->count = count;
    record->address = address;
    memcpy(record->data, data, static_cast<size_t>(dataLength));
    record->data_length = static_cast<uint8_t>(dataLength);
    record->checksum = checksum;
    // The checksum is the inverted low byte of the sum. For S1050010ABCD72, in hex, 05 + 00 + 10 +
    // AB + CD = 18D, whose low byte 8D inverts to 72.
    return static_cast<uint8_t>(~sum) == checksum ? SRECORD_OK : SRECORD_BAD_CHECKSUM;
}
