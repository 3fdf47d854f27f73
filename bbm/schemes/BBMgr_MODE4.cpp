// "Quelvarin Mode4 style" (ID 53): the Quelvarin table page with the magic
// "NAND128MMODE4", an 8-bit count and entries from byte 19.
#include "bbm/families/BBMgr_QuelvarinTable.h"
#include "platform/ose.h"

class BBMgr_MODE4 : public BBMgr_QuelvarinTable {
public:
    using BBMgr_QuelvarinTable::BBMgr_QuelvarinTable;
    ~BBMgr_MODE4() override { dbgprintf("BBMgr_MODE4: dtor\n"); }

protected:
    const Format& TableFormat() const override {
        static const Format format = {"NAND128MMODE4", 1, 19, false};
        return format;
    }
};

BB_REGISTER_SCHEME("Quelvarin Mode4 style", 53, ConstructIn<BBMgr_MODE4>);
