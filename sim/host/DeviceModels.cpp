/*
 * Turns a device file's records into the NAND model's description and gives it to every socket of
 * an FPGA configuration.
 */
#include "sim/host/DeviceModels.h"

#include "stdnand/StdNand.h"

namespace sim {

NandDescription DeviceDescription(const DeviceFileEntry& file) {
    file.Load();
    NandDescription d;
    NandGeometry& g = d.geometry;
    g.blocks = file.Blocks();
    g.pages_per_block = file.Pages();
    g.main_words = file.MainWords();
    g.spare_words = file.SpareWords();
    g.bus_width = file.BusWidth();
    // Fills both cycle counts through g, which refers into the returned description.
    AddressStyleCycles(file.params->ale_style, g.column_cycles, g.row_cycles);
    d.id = {file.parms->mfr_id, file.parms->dev_id};
    // One bit of the mask is enough.
    d.two_cycle_read = (file.parms->cmd_flags & nand_flags::CMD_TWO_CYCLE_READ_ANY) != 0;
    return d;
}

void UseDeviceFile(fpga::NandFpgaConfig& config, const DeviceFileEntry& file) {
    const NandDescription description = DeviceDescription(file);
    for (NandSocketConfig& dut : config.duts) {
        dut.device = description;
        // A mark word the configuration already names is kept.
        if (!dut.faults.bad_mark_word) dut.faults.bad_mark_word = file.MarkWord();
    }
}

}  // namespace sim
