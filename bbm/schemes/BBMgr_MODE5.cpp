// "Quelvarin Mode5 style" (ID 72): the Quelvarin table page with the magic
// "NAND002GMODE5", a 16-bit count and entries from
// byte 20; the table block is switched on in the program and erase lists.
#include "bbm/families/BBMgr_QuelvarinTable.h"
#include "platform/ose.h"

class BBMgr_MODE5 : public BBMgr_QuelvarinTable {
public:
    using BBMgr_QuelvarinTable::BBMgr_QuelvarinTable;
    ~BBMgr_MODE5() override { dbgprintf("BBMgr_MODE5: dtor\n"); }

protected:
    const Format& TableFormat() const override {
        static const Format format = {"NAND002GMODE5", 2, 20, true};
        return format;
    }
};

BB_REGISTER_SCHEME("Quelvarin Mode5 style", 72, ConstructIn<BBMgr_MODE5>);
