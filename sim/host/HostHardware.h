// The programmer hardware behind the host's calls: what driving a pin or a
// supply does to the FPGA and the devices, and the host's
// image stream that the FPGA's streaming unit reads. The simulated programmer
// attaches the FPGA model here; a host without hardware only records the calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

class HostHardware {
public:
    virtual ~HostHardware() = default;
    virtual void PinSet(int pin, int level) = 0;
    virtual void NandPinsSet(int we, int oe, int ale, int cle) = 0;
    virtual void SupplySet(char supply, uint16_t level) = 0;
    // The host positioned its image stream (a seek, or the end of a pass).
    virtual void StreamPositioned() = 0;
    // The host chose the DUT (0-3) that the single-socket read port reads.
    virtual void ReadDutSelected(int dut) = 0;
};

}  // namespace sim
