// "Quillmere2" (ID 51): the Quillmere2 layout with seven pairs and a triple
// from block 65, three language groups from m_dev_blocks - 1524 and a tail
// of the last 330 blocks.
//
//   0 | 1-64 | 65-78 pairs, 79-81 triple | 82-191 empty | 192 | 193-448 |
//   449-512 | 513 .. B0 - 1 | 3 groups of 398 | tail of 330
//
// The triple's first block (79) holds an address table into its third block,
// with the codes in block 80.
#include "bbm/families/BBMgr_Quillmere2Base.h"

namespace {

using Map = Quillmere2Map;

constexpr Map::Run kPair = {2, 2};
constexpr Map kMap = {
    "BBMgr_Quillmere2: dtor\n",
    {kPair, kPair, kPair, kPair, kPair, kPair, kPair, {3, 3}},
    8,
    192,
    {{1, 64}, {193, 448}, {449, 512}},
    513,
    3,
    330,
    {{Map::kBlock, 193}, {Map::kFirstGood, 193}, {Map::kBlock, 449}, {Map::kFirstGood, 449}, {Map::kBlock, 513},
     {Map::kFromEnd, 330}, {Map::kFromEnd, 0}},
    7,
    {{79, 80, 7}},
    1,
};

}  // namespace

class BBMgr_Quillmere2 : public BBMgr_Quillmere2Base {
public:
    template <class... Values>
    explicit BBMgr_Quillmere2(Values... values) : BBMgr_Quillmere2Base(kMap, values...) {}

};

BB_REGISTER_SCHEME("Quillmere2", 51, ConstructIn<BBMgr_Quillmere2>);
