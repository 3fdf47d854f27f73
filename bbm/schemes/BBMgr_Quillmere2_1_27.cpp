// "Quillmere2" (ID 65): the Quillmere2 layout with a single block, seven
// pairs and two quads from block 65, and 4 or 5 language groups ("Quillmere2
// - language cnt") up to the device's end.
//
//   0 | 1-64 | 65 single, 66-79 pairs, 80-87 quads | 88-127 empty | 128 |
//   129-384 | 385-448 | 449 .. B0 - 1 | language groups of 398
//
// Each quad's first block holds an address table into the quad's third block,
// with the codes in its second block.
#include "bbm/families/BBMgr_Quillmere2Base.h"
#include "frame/LM_Phapi.h"

namespace {

using Map = Quillmere2Map;

const char* const kLanguageCnt = "Quillmere2 - language cnt";

constexpr Map::Run kPair = {2, 2};
constexpr Map kMap = {
    "BBMgr_Quillmere2_1: dtor\n",
    {{1, 1}, kPair, kPair, kPair, kPair, kPair, kPair, kPair, {4, 2}, {4, 3}},
    10,
    128,
    {{1, 64}, {129, 384}, {385, 448}},
    449,
    0,
    0,
    {{Map::kBlock, 129}, {Map::kFirstGood, 129}, {Map::kBlock, 385}, {Map::kFirstGood, 385}, {Map::kBlock, 449}},
    5,
    {{80, 81, 8}, {84, 85, 9}},
    2,
};

}  // namespace

class BBMgr_Quillmere2_1 : public BBMgr_Quillmere2Base {
public:
    template <class... Values>
    explicit BBMgr_Quillmere2_1(Values... values) : BBMgr_Quillmere2Base(kMap, values...) {}

    void Initialize() override {
        SFValueGetPrivate(kLanguageCnt, &m_dwLanguageCnt, __LINE__, __FILE_NAME__);
        if (m_dwLanguageCnt != 4 && m_dwLanguageCnt != 5)
            ExcErrorMsg(ERR_ALG_FAILURE, __LINE__, __FILE_NAME__, "Parameter out of range: Quillmere2 - language cnt ");
        m_dwGroups = m_dwLanguageCnt;
        BBMgr_Quillmere2Base::Initialize();
    }

    uint32_t m_dwLanguageCnt = 0;
};

BB_REGISTER_SCHEME("Quillmere2", 65, ConstructIn<BBMgr_Quillmere2_1>);
