/*
 * Turns a compact geometry into the full set of records the algorithm is created from, and
 * rebuilds those records at each module load. Constructed objects enter a shared list, which the
 * load hook walks.
 */
#include "stdnand/devices/DeviceFile.h"

#include <vector>

#include "frame/LmAlgMain.h"
#include "frame/ModuleLoad.h"

namespace {

std::vector<DeviceFile*>& Files() {
    // A function-local static exists from its first use, so DeviceFile objects in other source
    // files can register during static initialization in whatever order they are constructed.
    static std::vector<DeviceFile*> files;
    return files;
}

void LoadAllRecords() {
    for (DeviceFile* file : Files()) file->LoadRecords();
}

const LmLoadReset s_reset(&LoadAllRecords);

}  // namespace

DeviceFile::DeviceFile(const DeviceGeometry& geometry) : _parms(), _sects(), alg_params(), m_geometry(geometry) {
    LoadRecords();
    // The list keeps a bare pointer and nothing removes it, so a DeviceFile must live as long as
    // the module.
    Files().push_back(this);
}

void DeviceFile::LoadRecords() {
    const DeviceGeometry& g = m_geometry;
    const uint32_t block_words = g.pages_per_blk * (g.main_words + g.spare_words);

    // The adapter's supplies, timings and options as the build's device file loads them.
    _parms = SAM_K521Hxxx_BGA::LoadTimeParms();
    _parms.mfr_id = g.mfr_id;
    _parms.dev_id = g.dev_id;
    _parms.data_width = g.data_width;
    _parms.dev_size = g.blocks * block_words;
    _parms.num_sectors = g.blocks;
    _parms.bbmark_offset = g.bbmark_offset;
    _parms.cmd_flags = g.cmd_flags;

    // Sector bounds are inclusive word addresses. With 1024 blocks of 64 pages of 2048 + 64 words,
    // a block has 135168 words and the last one spans 138276864 to 138412031.
    _sects[0] = {0, block_words - 1};
    _sects[1] = {(g.blocks - 1) * block_words, g.blocks * block_words - 1};

    alg_params = SAM_K521Hxxx_BGA::alg_params;
    alg_params.dev_blocks = g.blocks;
    alg_params.img_blocks = g.blocks;
    alg_params.pages_per_blk = g.pages_per_blk;
    alg_params.max_bad_blks = g.max_bad_blks;
    alg_params.main_words = g.main_words;
    alg_params.spare_words = g.spare_words;
    alg_params.ale_style = g.ale_style;
}

CVAlgorithm* DeviceFile::Create() {
    StdNand* alg = StdNand::CreateObj(&_parms, SAM_K521Hxxx_BGA::_pins, _sects, &alg_params, 0, 0, 0, 0, 0, false);
    return alg != nullptr ? alg->View() : nullptr;
}
