// "VEZ No Map Config style" (ID 169): the VEZ boot area whose bad-block
// allowance is the setting "# of Allowable Bad Blocks in Boot Area" (default
// the reserve R), counting only the bad blocks inside the boot area.
#include <cstdio>

#include "bbm/schemes/BBMgr_VEZ_No_Map.h"

class BBMgrVEZ_No_Map_Config : public BBMgrVEZ_No_Map {
public:
    template <class... Args>
    explicit BBMgrVEZ_No_Map_Config(Args... args) : BBMgrVEZ_No_Map(args...) {
        m_dtor_text = "BBMgrVEZ_No_Map_Config: dtor\n";
    }

    void Initialize() override {
        BBMgrVEZ_No_Map::Initialize();
        m_dwAllowedBB = m_dwReserveBlocks;
        uint32_t value = 0;
        if (m_flashapi_p->SFValueGet("# of Allowable Bad Blocks in Boot Area", &value)) m_dwAllowedBB = value;
    }

    uint32_t m_dwAllowedBB = 0;

protected:
    uint32_t CountedBadBlocks(int dut) const override {
        return ListedBad(dut).CountIn(0, m_dwBootBlocks);
    }
    uint32_t Allowance() const override { return m_dwAllowedBB; }
    void PostTooMany(char* text, size_t size, uint32_t socket, uint32_t count) const override {
        std::snprintf(text, size, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                      static_cast<int>(socket), static_cast<int>(count));
    }
};

BB_REGISTER_SCHEME("VEZ No Map Config style", 169, ConstructIn<BBMgrVEZ_No_Map_Config>);
