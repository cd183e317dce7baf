/*
 * Puts a transfer into its starting state.
 */
#include "srecord/xmodem.h"

#include <string.h>

extern "C" void xmodem_transfer_init(xmodem_transfer_s* transfer, uint64_t first, uint64_t second)
{
    if (!transfer)
        return;
    transfer->state = 0;
    transfer->first = first;
    // XMODEM numbers its data blocks from 1, unlike the zeroed members around it.
    transfer->block = 1;
    memset(transfer->buffer, 0, sizeof transfer->buffer);
    transfer->counter = 0;
    transfer->second = second;
}
