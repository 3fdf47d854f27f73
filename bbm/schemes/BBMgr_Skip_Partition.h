// "Skip with Partition style" (ID 66): bad blocks skipped inside partitions
// whose bounds the host gives in pages ("SMP Partition Number" partitions,
// "SMP Partition 1 Start" .. "SMP Partition 28 Length"; start and end
// rounded down to blocks, length rounded up). Partition n's image blocks go
// onto the good blocks of device blocks Start .. End; every block outside
// the partitions' data is left out of the program list; the special-mark
// template has 64 entries. The 16-partition variants (IDs 120 and 149) and
// the pair-range scheme (ID 215) change the layout rules and the walk.
#pragma once

#include "bbm/BBMgr_MultiPartition.h"

class BBMgr_SkipMPF : public BBMgr_MultiPartition {
public:
    static constexpr uint32_t TEMPLATE_ENTRIES = 64;
    static const PartitionFamily kSmpPartitions;  // "SMP Partition 1 Start" ..

    using BBMgr_MultiPartition::BBMgr_MultiPartition;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructIn<BBMgr_SkipMPF>(params); }

    void Initialize() override;
    bool HasSpecialBBmark() override { return Layout().mark_template; }
    ~BBMgr_SkipMPF() override;

protected:
    // No unmapped entry is handed out; a reserve failure that leaves no socket ends the power-up.
    bool StrictMapping() const override { return true; }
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
    const char* ShortPartitionFormat() const override;

    // "SMP Partition Number" partitions, read in pages and converted to blocks.
    void ReadSmpPartitions();
};
