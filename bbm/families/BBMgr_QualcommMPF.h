// "Qualcomm Multiple Partition style" (ID 26, also ID 256): up to 16
// partitions from the settings "QMP Partition 1 Start" .. "QMP Partition 16
// Length"; each partition's image blocks go onto the good blocks of the
// partition on every socket, and the blocks below each partition down to the
// previous one's data (and after the last data) leave the program list. The
// special-mark template has one code per spare byte. The base of several
// schemes that add a twist.
#pragma once

#include "bbm/families/BBMgr_MultiPartition.h"

class BBMgr_QualcommMPF : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t QMP_PARTITIONS = 16;
    static const PartitionFamily kQmpPartitions;  // "QMP Partition 1 Start" ..

    using BBMgr_MultiPartition::BBMgr_MultiPartition;

    void Initialize() override;
    ~BBMgr_QualcommMPF() override;

protected:
    // Main areas of 512, 2048, 4096 or 8192 bytes; others are error 553 "Page Size is not supported".
    void CheckPageSize();
};
