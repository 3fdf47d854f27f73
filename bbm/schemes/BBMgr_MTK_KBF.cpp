// "MTK KBF/RU7/GV3 Style" (ID 178): the MediaTek feature-phone layout of
// bbm/families/BBMgr_MtkKbf.h as first built: a U-image may only close the code
// partitions, and both ex-header blocks carry the bytes of the first one.
#include "bbm/families/BBMgr_MtkKbf.h"
#include "bbm/ConstructLine.h"
#include "platform/ose.h"

class BBMgr_MTK_KBF : public BBMgr_MtkKbf {
public:
    static constexpr Revision kRevision{false, false, false};

    template <class... Values>
    explicit BBMgr_MTK_KBF(Values... values) : BBMgr_MtkKbf(values..., kRevision) {}
    ~BBMgr_MTK_KBF() override { dbgprintf("BBMgr_MTK_KBF: dtor\n"); }

private:
    ConstructLine m_construct_line{"BBMgr_MTK_KBF: ctor\n"};
};

BB_REGISTER_SCHEME("MTK KBF/RU7/GV3 Style", 178, ConstructIn<BBMgr_MTK_KBF>);
