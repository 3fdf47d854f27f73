// A burst of n data cycles must leave a device exactly as n single cycles do:
// the same words, the same column after it, the same anomalies at the same
// times, the same cycle log and the same array. Each case sets a device up,
// then takes n cycles once one at a time and once as a burst, on two devices
// of the same configuration, and compares everything that can be seen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/nand/NandDevice.h"

namespace sim {
namespace {

// Both ways of driving use this spacing: cycle i happens at t0 + i * 25 ns, whether it is a single
// call or part of a burst.
constexpr uint64_t STEP_NS = 25;

// A device with its own clock. Two drivers given the same configuration and set-up reach the same
// time and state, which the comparison of single cycles and burst rests on.
struct Driver {
    explicit Driver(const NandSocketConfig& config) : dev(config, timing) {
        dev.PowerOn(now);
        dev.SetChipEnable(true);
    }
    // The clock moves before the cycle is issued, so now is the time of the latest cycle and not
    // of the next one.
    uint64_t Tick() { return now += 200; }
    void C(uint8_t c) { dev.Command(c, Tick()); }
    void A(uint8_t a) { dev.Address(a, Tick()); }
    // Two column and two row cycles are sent, low byte first, whatever the geometry says. A case
    // with another geometry must therefore keep that address length. Row 0x41 goes out as 41 00.
    void PageAddress(uint32_t row, uint32_t column) {
        A(static_cast<uint8_t>(column));
        A(static_cast<uint8_t>(column >> 8));
        A(static_cast<uint8_t>(row));
        A(static_cast<uint8_t>(row >> 8));
    }
    // With wait false the clock stays at the confirm cycle, so the cycles under test begin while
    // the array is still being read.
    void ReadPage(uint32_t row, uint32_t column, bool wait = true) {
        C(0x00);
        PageAddress(row, column);
        C(0x30);
        if (wait) now = dev.BusyUntil();
    }
    void ProgramPage(uint32_t row, const std::vector<uint16_t>& words) {
        C(0x80);
        PageAddress(row, 0);
        for (uint16_t w : words) dev.DataIn(w, Tick());
        C(0x10);
        now = dev.BusyUntil();
    }

    // Members are initialised in the order declared, and the device's constructor is given timing,
    // so timing must stay above dev.
    SimTiming timing;
    uint64_t now = 1000;
    NandDevice dev;
};

// The total is appended to the list, so devices that list the same anomalies but counted
// differently still compare unequal.
std::string Anomalies(const NandDevice& d) {
    std::string s;
    for (const NandAnomaly& a : d.Anomalies()) s += std::to_string(a.at_ns) + " " + a.what + "; ";
    return s + "count " + std::to_string(d.AnomalyCount());
}

// FormatCycles prints kind and value but no time, so the times are added after it; otherwise a
// burst that logged wrong times would pass.
std::string Log(const NandDevice& d) {
    std::string s = FormatCycles(d.CycleLog());
    for (const NandCycle& c : d.CycleLog()) s += " @" + std::to_string(c.at_ns);
    return s;
}

// The sum wraps at 16 bits. With seed 0x1234 the words run 0x1234, 0x1335, 0x1436, and because the
// step is odd the first 65536 words all differ, so data shifted by a column can't go unnoticed.
std::vector<uint16_t> Pattern(size_t n, uint16_t seed) {
    std::vector<uint16_t> w(n);
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<uint16_t>(seed + 0x0101 * i);
    return w;
}

// One row of the table: n cycles of data in or data out after setup has run. The setup is a plain
// function pointer, so its lambdas can't capture, and config comes last so that rows for the
// default device can omit it.
struct BurstCase {
    const char* name;
    bool data_in;
    size_t n;
    void (*setup)(Driver&);
    NandSocketConfig config = {};
};

// gtest finds this overload by argument lookup and prints the case name in place of the raw bytes
// of the struct.
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class NandBurstTest : public ::testing::TestWithParam<BurstCase> {};

TEST_P(NandBurstTest, EqualsSingleCycles) {
    const BurstCase& c = GetParam();
    Driver single(c.config), burst(c.config);
    c.setup(single);
    c.setup(burst);
    // The start time t0 is taken from the single driver alone, so the two clocks must agree before
    // anything is compared.
    ASSERT_EQ(single.now, burst.now);
    const uint64_t t0 = single.now + 200;
    const std::vector<uint16_t> words = Pattern(c.n, 0x1234);
    // Both buffers start with the same filler, so a word that the burst fails to write keeps
    // 0xABCD and differs from the word read singly.
    std::vector<uint16_t> out_single(c.n, 0xABCD), out_burst(c.n, 0xABCD);
    if (c.data_in) {
        for (size_t i = 0; i < c.n; ++i) single.dev.DataIn(words[i], t0 + i * STEP_NS);
        burst.dev.DataInBurst(words.data(), c.n, t0, STEP_NS);
    } else {
        for (size_t i = 0; i < c.n; ++i) out_single[i] = single.dev.DataOut(t0 + i * STEP_NS);
        burst.dev.DataOutBurst(out_burst.data(), c.n, t0, STEP_NS);
    }
    EXPECT_EQ(out_single, out_burst);
    // The same closing cycles go to both devices, starting one step after the last data cycle. A
    // column that is off by one shows in the two words read at the end.
    for (Driver* d : {&single, &burst}) {
        // What follows shows the column and state the cycles left.
        d->now = t0 + c.n * STEP_NS;
        if (c.data_in) {
            d->C(0x10);
            // UINT64_MAX means the device never becomes ready. Taken as the current time it would
            // overflow at the next tick, so the clock is left as it is.
            d->now = d->dev.BusyUntil() == UINT64_MAX ? d->now : d->dev.BusyUntil();
            d->ReadPage(0x41, 0);
        }
        d->dev.DataOut(d->Tick());
        d->dev.DataOut(d->Tick());
    }
    EXPECT_EQ(Anomalies(single.dev), Anomalies(burst.dev));
    EXPECT_EQ(Log(single.dev), Log(burst.dev));
    // This is the page every set-up addresses, row 0x41, looked at directly in the array.
    EXPECT_EQ(single.dev.PageWords(1, 1), burst.dev.PageWords(1, 1));
    EXPECT_EQ(single.dev.Status(single.now), burst.dev.Status(burst.now));
}

NandSocketConfig Absent() {
    NandSocketConfig c;
    c.faults.absent = true;
    return c;
}

// A page has 2048 + 64 columns of one byte, the same 2112 bytes as the 1056 words of the default
// x16 page. The count of pages in a block is untouched, so row 0x41 still means block 1, page 1.
NandSocketConfig X8() {
    NandSocketConfig c;
    c.device.geometry.bus_width = 8;
    c.device.geometry.main_words = 2048;
    c.device.geometry.spare_words = 64;
    return c;
}

// Row 0x41 is block 1, page 1 of the default geometry.
void Programmed(Driver& d) { d.ProgramPage(0x41, Pattern(1056, 0x0F0F)); }

// The columns place the page end inside a burst: reading 20 words from column 1050 takes 6 from
// the 1056-word page and 14 past it, and programming 30 from 1040 puts 16 inside and 14 past.
// ProgramWhileBusy issues its reset at the time of the last address cycle, so the data meets a
// busy device. The names become test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, NandBurstTest,
    ::testing::Values(
        BurstCase{"ReadPlain", false, 300, [](Driver& d) { Programmed(d); d.ReadPage(0x41, 7); }},
        BurstCase{"ReadX8", false, 300, [](Driver& d) { d.ReadPage(0x41, 5); }, X8()},
        BurstCase{"ReadResumedAfterStatus", false, 40,
                  [](Driver& d) { Programmed(d); d.ReadPage(0x41, 3); d.C(0x70); d.dev.DataOut(d.Tick()); d.C(0x00); }},
        BurstCase{"ReadWhileBusyUntilReady", false, 1200, [](Driver& d) { Programmed(d); d.ReadPage(0x41, 0, false); }},
        BurstCase{"ReadPastThePage", false, 20, [](Driver& d) { Programmed(d); d.ReadPage(0x41, 1050); }},
        BurstCase{"ReadWithCeHigh", false, 5, [](Driver& d) { d.ReadPage(0x41, 0); d.dev.SetChipEnable(false); }},
        BurstCase{"ReadWithoutPower", false, 5, [](Driver& d) { d.ReadPage(0x41, 0); d.dev.PowerOff(); }},
        BurstCase{"ReadLogged", false, 8,
                  [](Driver& d) { d.dev.SetLogMode(NandDevice::LogMode::All); Programmed(d); d.ReadPage(0x41, 0); }},
        BurstCase{"StatusOutput", false, 4, [](Driver& d) { d.C(0xFF); d.C(0x70); }},
        BurstCase{"InsideAnAddress", false, 3, [](Driver& d) { d.C(0x00); d.A(0); }},
        BurstCase{"NothingToOutput", false, 3, [](Driver&) {}},
        BurstCase{"ReadAbsent", false, 6, [](Driver& d) { d.ReadPage(0x41, 0); }, Absent()},
        BurstCase{"ProgramPlain", true, 1056, [](Driver& d) { d.C(0x80); d.PageAddress(0x41, 0); }},
        BurstCase{"ProgramIntoAProgrammedPage", true, 500,
                  [](Driver& d) { Programmed(d); d.C(0x80); d.PageAddress(0x41, 100); }},
        BurstCase{"ProgramPastThePage", true, 30, [](Driver& d) { d.C(0x80); d.PageAddress(0x41, 1040); }},
        BurstCase{"DataWithoutProgram", true, 4, [](Driver& d) { d.C(0x70); }},
        BurstCase{"ProgramWhileBusy", true, 10,
                  [](Driver& d) { d.C(0x80); d.PageAddress(0x41, 0); d.dev.Command(0xFF, d.now); }},
        BurstCase{"ProgramLogged", true, 6,
                  [](Driver& d) { d.dev.SetLogMode(NandDevice::LogMode::All); d.C(0x80); d.PageAddress(0x41, 0); }},
        BurstCase{"ProgramWithCeHigh", true, 4,
                  [](Driver& d) { d.C(0x80); d.PageAddress(0x41, 0); d.dev.SetChipEnable(false); }},
        BurstCase{"ProgramAbsent", true, 4, [](Driver& d) { d.C(0x80); d.PageAddress(0x41, 0); }, Absent()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sim
