// BBMgr_BootAreaMPF: up to 16 "QMP Partition N" partitions whose first ones
// form a boot area read by a boot ROM that steps over bad blocks itself:
//
//   | partition 0 | partition 1 | partition 2 ... | partition 3 ... |  (identity elsewhere)
//   |<- boot: bad blocks stay ->|<- bad blocks skipped inside each ->|
//
// In the boot partitions a bad block keeps its place and is simply not
// written on that socket; the later partitions lay their data onto their good
// blocks in order. Partitions 0 and 1 fail a socket only when all of their
// blocks are bad, the others when the data no longer fits (Size - Length
// spare blocks). After each power-up every active socket's partition table
// and the moved bad blocks are posted to the event log.
//
// A scheme chooses how many partitions keep their bad blocks in place, the
// debug level that logs them, and its program list.
#pragma once

#include <cstdint>

#include "bbm/families/BBMgr_MultiPartition.h"

class BBMgr_BootAreaMPF : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t PARTITIONS = 16;
    static constexpr uint32_t TEMPLATE_ENTRIES = 64;

    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // The reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.OnDut();

    // 552 "Wrong Block # Passed In" beyond the device; else each DUT's map entry.
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_Skip::BlockNumTranslate;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    // The base socket rules, the maps, then the partition tables of the
    // active sockets and the moved bad blocks. True when no socket is left.
    bool BadBlocksReadNotify() override;
    uint32_t GetNumBlocksPreProg() override { return 0; }
    bool BBMDisturbBlankCheck() override { return true; }
    BB_MARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }

    uint32_t m_debug_level = 1;  // "Debug Messages in Eventlog"

protected:
    // Reads and checks the 16 partitions (553 on a bad layout), sets the
    // partition count and takes each used partition's data as its first
    // Length blocks.
    void ReadBootAreaLayout();
    // The 64-entry QMP template with one default mark on x8 pages.
    void BuildBootAreaTemplate();
    // Every DUT whose block under `logical` is listed bad gets no data; with
    // a debug level and page 0 `format` (operator socket, block) is posted.
    void WithholdBadBlocks(uint32_t logical, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                           const char* format);

    bool CheckPartitionReserve(int dut, uint32_t n) override;
    // Blocks outside every partition (and data that found no block) stay in place.
    void ResetMap(int dut) override { m_maps.Identity(dut); }
    void MapPartition(int dut, uint32_t n) override;

    bool KeepsBadBlocksInPlace(uint32_t n) const { return n < m_in_place_partitions; }

    uint32_t m_in_place_partitions = 2;  // partitions 0 .. this - 1 keep their bad blocks in place
    uint32_t m_in_place_log_level = 2;   // debug level from which those blocks are logged
    uint32_t m_data_last[PARTITIONS] = {};  // last logical block the program list writes in each partition

private:
    static constexpr uint32_t BOOT_RESERVE_PARTITIONS = 2;  // fail only when every block is bad
    // A partition with an End needs a Start, and each one must follow the
    // partition just before it.
    void CheckConsecutivePartitions();
    void PrintPartitionTable(int dut, uint32_t n);
    void PrintMappedBlocks(int dut);
    // Position of `block` in DUT `dut`'s bad-block list, -1 when not listed.
    int ListPosition(int dut, uint32_t block) const;
};
