// Look-ups over a table of partitions in ascending order, of which some are
// used: what the gap walks of the partitioned schemes need to step from one
// used partition to the next over unused ones.
#pragma once

#include <cstdint>

// The first block after the data of the used partitions below n (0 when
// there are none); used(k) tells a used partition, data_end(k) its first
// block after the data.
template <class Used, class DataEnd>
uint32_t DataEndOfUsedBelow(uint32_t n, Used used, DataEnd data_end) {
    while (n-- > 0)
        if (used(n)) return data_end(n);
    return 0;
}

// True when one of the partitions n + 1 .. count - 1 is used.
template <class Used>
bool UsedPartitionAbove(uint32_t n, uint32_t count, Used used) {
    for (uint32_t k = n + 1; k < count; ++k)
        if (used(k)) return true;
    return false;
}
