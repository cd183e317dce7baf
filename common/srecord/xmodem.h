#pragma once

#include "zelvorin_common_export.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define XMODEM_BUFFER_SIZE 1028

// Caller-owned state of one XMODEM transfer.
typedef struct xmodem_transfer_s
{
    uint32_t state;
    uint64_t first;
    uint32_t block;
    uint8_t buffer[XMODEM_BUFFER_SIZE];
    uint32_t counter;
    uint64_t second;
} xmodem_transfer_s;

// Resets transfer for a new transfer and stores the caller's two values; a null transfer is ignored.
ZELVORIN_COMMON_EXPORT void xmodem_transfer_init(xmodem_transfer_s* transfer, uint64_t first, uint64_t second);

#ifdef __cplusplus
}
#endif
