// "Skip with Partition style" (ID 66): bad blocks skipped inside partitions
// whose bounds the host gives in pages ("SMP Partition Number" partitions,
// "SMP Partition 1 Start" .. "SMP Partition 28 Length"; start and end
// rounded down to blocks, length rounded up). Partition n's image blocks go
// onto the good blocks of device blocks Start .. End; every block outside
// the partitions' data is left out of the program list; the special-mark
// template has 64 entries. The 16-partition variants (IDs 120 and 149) and
// the pair-range scheme (ID 215) change the layout rules and the walk.
#pragma once

#include "bbm/families/BBMgr_MultiPartition.h"

class BBMgr_SkipMPF : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t TEMPLATE_ENTRIES = 64;
    static const PartitionFamily kSmpPartitions;  // "SMP Partition 1 Start" ..

    using BBMgr_MultiPartition::BBMgr_MultiPartition;
    // No unmapped entry is handed out, a reserve failure that leaves no socket
    // ends the power-up, and the reserve line names the socket "DUTn".
    static constexpr MultiPartitionRecord kSchemeRecord = BBMgr_MultiPartition::kSchemeRecord.Strict().OnDut();

    void Initialize() override;
    // A block without a map entry: inside a partition's data it has no home
    // (error 40 where it is programmed on a socket that takes part); any
    // other block (before, between or after the partitions, or past a
    // partition's good blocks) is addressed in place.
    void BlockNumTranslate(uint32_t logical, uint32_t phys[MAX_SOCKET_NUM]) override;
    using BBMgr_MultiPartition::BlockNumTranslate;
    // The linear image; a block past its partition's good blocks on a socket
    // (a tail the layout keeps in the program list) gets no data there: its
    // place in the device holds the partition's shifted data. A block
    // outside the partitions, programmed in place, gets no data on a socket
    // where it is bad.
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* data[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    // Where the layout keeps blocks in the program list that not every socket
    // programs (in-place blocks that are bad, partition tails past the good
    // blocks), the blank check tests each block only on the sockets that get data.
    bool BBMDisturbBlankCheck() override { return !Layout().sweep; }
    bool HasSpecialBBmark() override { return Layout().mark_template; }
    ~BBMgr_SkipMPF() override;

protected:
    // What the variants of the scheme do differently, as data.
    struct SmpLayout {
        uint32_t partitions;  // most partitions the settings may give
        uint32_t first_tail;  // first partition whose blocks after its data leave the program list
        bool sweep;           // blocks outside every partition leave the program list
        bool mark_template;   // the 64-entry special-mark template is built and handed out
    };
    static const SmpLayout kSkipPartitionLayout;  // 28, every tail, sweep, template
    static const SmpLayout kOmapLayout;           // 16, tails from partition 2 on, neither sweep nor template

    virtual const SmpLayout& Layout() const { return kSkipPartitionLayout; }
    // Settings of a variant, read before the partitions.
    virtual void ReadSchemeSettings() {}
    // Partition changes of a variant, made before the layout is checked.
    virtual void AdjustPartitions() {}
    // The program-list edits (the commit follows).
    virtual void EditProgramList();

    // "SMP Partition Number" partitions, read in pages and converted to blocks.
    void ReadSmpPartitions();
    // The used partition that block `logical` lies in, or m_part_count.
    uint32_t PartitionOf(uint32_t logical) const;
};
