// "Skip with Partition style" (ID 149): the skip-within-partitions scheme
// with 16 partitions, where only the blocks after the data of partitions 2
// and up leave the program list (blocks before, between and after the
// partitions keep the host's setting), and no special-mark template.
#include "bbm/schemes/BBMgr_Skip_Partition.h"
#include "platform/ose.h"

class BBMgr_SkipMPF_No_OMAP : public BBMgr_SkipMPF {
public:
    using BBMgr_SkipMPF::BBMgr_SkipMPF;

    ~BBMgr_SkipMPF_No_OMAP() override { dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }

protected:
    const SmpLayout& Layout() const override { return kOmapLayout; }
};

BB_REGISTER_SCHEME("Skip with Partition style", 149, ConstructIn<BBMgr_SkipMPF_No_OMAP>);
