#pragma once

#include "zelvorin_common_export.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Largest data field of one record.
#define SRECORD_MAX_DATA 128

// One decoded line of a Motorola S-record file.
typedef struct srecord_s
{
    uint8_t type;
    uint8_t count;
    uint32_t address;
    uint8_t data[SRECORD_MAX_DATA];
    uint8_t data_length;
    uint8_t checksum;
} srecord_s;

// Results of srecord_parse.
enum srecord_result {
    SRECORD_OK = 0,
    SRECORD_BAD_LINE = -1,
    SRECORD_BAD_COUNT_RANGE = -2,
    SRECORD_TOO_SHORT = -3,
    SRECORD_BAD_COUNT = -4,
    SRECORD_BAD_TYPE = -5,
    SRECORD_BAD_ADDRESS = -6,
    SRECORD_BAD_CHECKSUM = -7,
    SRECORD_BAD_DATA = -8
};

// Decodes one line (no terminator needed) into record; 0 or a negative srecord_result.
ZELVORIN_COMMON_EXPORT int srecord_parse(const unsigned char* line, int length, srecord_s* record);

#ifdef __cplusplus
}
#endif
