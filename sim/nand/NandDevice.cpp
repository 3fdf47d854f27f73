/*
 * Models one NAND device at the level of its bus cycles. Command cycles select an operation,
 * address cycles collect its column and row, and a confirm, or the last address cycle where none
 * is needed, starts the work on the page stores. Busy time is a deadline on the caller's clock, so
 * nothing here waits. Data passes through a page register, which after a read may be a mere
 * pointer into the store. Wrong use is recorded as an anomaly and otherwise mostly ignored, and
 * the burst methods must give the same result as single cycles.
 */
#include "sim/nand/NandDevice.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "sim/nand/NandCommands.h"

namespace sim {

namespace {

using namespace nandcmd;

// A busy deadline that is never reached, used for the stuck-busy fault.
constexpr uint64_t STUCK = UINT64_MAX;

bool IsStandardCommand(uint8_t cmd) {
    switch (cmd) {
        case READ: case READ_CONFIRM: case READ_SPARE: case STATUS: case PROGRAM:
        case PROGRAM_CONFIRM: case ERASE: case ERASE_CONFIRM: case READ_ID: case RESET:
            return true;
        default:
            return false;
    }
}

std::string Hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

std::string Cycles(unsigned n) { return std::to_string(n) + (n == 1 ? " cycle" : " cycles"); }

}  // namespace

// Returns the first rule the geometry breaks, or an empty string when it is usable.
std::string NandGeometry::Problem() const {
    if (bus_width != 8 && bus_width != 16) return "bus width must be 8 or 16";
    if (blocks == 0 || pages_per_block == 0 || main_words == 0) return "empty geometry";
    if (column_cycles < 1 || column_cycles > 2) return "column cycles must be 1 or 2";
    if (row_cycles < 1 || row_cycles > 3) return "row cycles must be 1 to 3";
    if (column_cycles == 2 && PageWords() > 0x10000) return "page does not fit the column cycles";
    // Two row cycles address 65536 rows, so 1024 blocks of 64 pages just fit and 2048 blocks need
    // a third cycle. The product is taken in 64 bits so that it cannot wrap.
    if (uint64_t{blocks} * pages_per_block > (uint64_t{1} << (8 * row_cycles))) return "rows do not fit the row cycles";
    return {};
}

// Commands and addresses print as two hex digits and data as four, for example "C:90 A:00 O:00EC".
std::string FormatCycles(const std::vector<NandCycle>& cycles) {
    std::string out;
    for (const NandCycle& c : cycles) {
        if (!out.empty()) out += ' ';
        char buf[16];
        switch (c.kind) {
            case NandCycleKind::Command: std::snprintf(buf, sizeof buf, "C:%02X", c.value); break;
            case NandCycleKind::Address: std::snprintf(buf, sizeof buf, "A:%02X", c.value); break;
            case NandCycleKind::DataIn: std::snprintf(buf, sizeof buf, "I:%04X", c.value); break;
            case NandCycleKind::DataOut: std::snprintf(buf, sizeof buf, "O:%04X", c.value); break;
        }
        out += buf;
    }
    return out;
}

namespace {

// The description, once its geometry is known to be usable (the page stores are laid out by it).
const NandDescription& ValidDescription(const NandDescription& d) {
    std::string problem = d.geometry.Problem();
    if (!problem.empty()) throw std::invalid_argument("NAND device: " + problem);
    return d;
}

}  // namespace

NandDevice::NandDevice(const NandSocketConfig& config, const SimTiming& timing)
    : m_desc(ValidDescription(config.device)),
      m_faults(config.faults),
      m_timing(timing),
      m_rng(config.faults.random_seed),
      m_pages(m_desc.geometry),
      m_otp_pages(m_desc.geometry) {
    // Status shifts a bit by this number into a single byte.
    if (m_desc.ready_bit > 7) throw std::invalid_argument("NAND device: ready bit must be 0 to 7");
    const NandGeometry& g = Geometry();
    for (uint32_t b : m_faults.fail_erase) m_fail_erase.insert(b);
    // Kept as row numbers, the form in which ConfirmProgram looks them up.
    for (const NandPageRef& p : m_faults.fail_program) m_fail_program.insert(g.Row(p.block, p.page));
    m_register = ErasedPage();
    m_erased = ErasedPage();
    // Data-out reads through this pointer. It leads to m_register, to the shared erased page or
    // straight into a page store, which saves a copy on most reads.
    m_register_words = m_register.data();
    // Must come last: it writes pages through SetPageWords, which uses the register set up above.
    ApplyFactoryMarks();
}

void NandDevice::ApplyFactoryMarks() {
    const NandGeometry& g = Geometry();
    std::vector<NandMark> marks = m_faults.bad_marks;
    // Explicit marks replace the single default one. The default sits in the spare area at word 5
    // on an 8-bit device and word 0 on a 16-bit one, so with 512 main words it is page word 517
    // for 8 bits.
    if (marks.empty()) {
        const uint32_t mark_word = m_faults.bad_mark_word.value_or(g.bus_width == 8 ? 5u : 0u);
        if (mark_word >= g.spare_words && !m_faults.bad_blocks.empty())
            throw std::invalid_argument("NAND device: bad-block mark word outside the spare area");
        marks.push_back({g.main_words + mark_word, m_faults.bad_mark_value});
    }
    // A mark outside the page matters only when there is a bad block to write it to.
    for (const NandMark& mark : marks)
        if (mark.word >= g.PageWords() && !m_faults.bad_blocks.empty())
            throw std::invalid_argument("NAND device: bad-block mark word " + std::to_string(mark.word) +
                                        " beyond the page");
    for (uint32_t block : m_faults.bad_blocks) {
        if (block >= g.blocks) throw std::invalid_argument("NAND device: bad block " + std::to_string(block) + " beyond the device");
        for (uint32_t page : m_faults.bad_mark_pages) {
            if (page >= g.pages_per_block) throw std::invalid_argument("NAND device: mark page beyond the block");
            // The page is read, changed and put back, so the other words keep their values.
            std::vector<uint16_t> words = PageWords(block, page);
            for (const NandMark& mark : marks) words[mark.word] = Word(mark.value);
            SetPageWords(block, page, words);
        }
    }
}

// --- power ----------------------------------------------------------------

void NandDevice::PowerOn(uint64_t) {
    m_powered = true;
    m_busy_until = 0;
    m_fail = false;
    m_otp_mode = false;
    m_otp_progress = 0;
    m_cmd_pending = false;
    m_addr.clear();
    m_output = Output::None;
    m_page_loaded = false;
    m_data_in = false;
}

void NandDevice::PowerOff() {
    // PowerOn does the clearing but also sets the power flag, so the flag is taken back
    // afterwards.
    PowerOn(0);
    m_powered = false;
}

// --- bookkeeping ---------------------------------------------------------------

void NandDevice::Anomaly(uint64_t now, const std::string& what) {
    // The count goes on after the list is full, so it can be larger than the number of entries
    // kept.
    ++m_anomaly_count;
    if (m_anomalies.size() < MAX_ANOMALIES_KEPT) m_anomalies.push_back({now, what});
}

void NandDevice::ClearAnomalies() {
    m_anomalies.clear();
    m_anomaly_count = 0;
}

void NandDevice::Log(NandCycleKind kind, uint16_t value, uint64_t now) {
    if (m_log_mode == LogMode::Off) return;
    bool data = kind == NandCycleKind::DataIn || kind == NandCycleKind::DataOut;
    // Data cycles are logged only in the fullest mode; otherwise a page read would bury its
    // commands.
    if (data && m_log_mode != LogMode::All) return;
    m_log.push_back({kind, value, now});
}

bool NandDevice::AcceptsChecked(const char* cycle, uint64_t now) {
    // An empty socket ignores cycles silently, while a device that is present but unpowered or
    // deselected records the misuse.
    if (m_faults.absent) return false;
    if (!m_powered) {
        Anomaly(now, std::string(cycle) + " cycle without power");
        return false;
    }
    if (!m_ce) {
        Anomaly(now, std::string(cycle) + " cycle with CE high");
        return false;
    }
    return true;
}

void NandDevice::StartBusy(uint64_t now, uint64_t ns) {
    // Once stuck, the device stays busy through later operations and resets until its power is
    // cycled. Otherwise a new operation replaces the old deadline, as a reset during a read does.
    if (m_busy_until == STUCK) return;
    m_busy_until = m_faults.stuck_busy ? STUCK : now + ns;
}

bool NandDevice::Ready(uint64_t now) const { return m_faults.absent || !Busy(now); }

// With ready bit 6, an idle, unprotected device whose last program failed returns 0x40 + 0x01 +
// 0x80 = 0xC1. The ready bit depends on the time passed in, so the same state can give different
// bytes.
uint8_t NandDevice::Status(uint64_t now) const {
    uint8_t s = 0;
    if (!Busy(now)) s |= static_cast<uint8_t>(1u << m_desc.ready_bit);
    if (m_fail) s |= STATUS_FAIL;
    if (!m_faults.write_protect) s |= STATUS_NOT_PROTECTED;
    return s;
}

// --- commands ------------------------------------------------------------------

bool NandDevice::AdvanceOtpEntry(uint8_t cmd) {
    const std::vector<uint8_t>& seq = m_desc.otp.entry_cmds;
    if (seq.empty()) return false;
    if (cmd == seq[m_otp_progress]) {
        ++m_otp_progress;
    } else {
        // A wrong command may itself be the start of a new try: for the sequence A B C, the input
        // A A B C still enters the mode.
        m_otp_progress = cmd == seq[0] ? 1 : 0;
        if (m_otp_progress == 0) return false;
    }
    if (m_otp_progress == seq.size()) {
        // Going back to 0 keeps the index inside the sequence for the next command.
        m_otp_progress = 0;
        m_otp_mode = true;
        m_cmd_pending = false;
        m_output = Output::None;
    }
    return !IsStandardCommand(cmd);
}

void NandDevice::Command(uint8_t cmd, uint64_t now) {
    if (!Accepts("command", now)) return;
    Log(NandCycleKind::Command, cmd, now);
    if (AdvanceOtpEntry(cmd)) return;
    // Reset and status come before the busy check because the device must take them while it
    // works.
    if (cmd == RESET) {
        Reset(now);
        return;
    }
    if (cmd == STATUS) {
        if (m_cmd_pending && !m_addr.empty() && !AddressDone())
            Anomaly(now, "status command inside an address sequence");
        // A read set up but not confirmed is dropped (its address only loaded the
        // address register), and so is a read command still waiting for its address.
        if (m_cmd_pending && (m_cmd == READ || m_cmd == READ_SPARE) && (AddressDone() || m_addr.empty()))
            m_cmd_pending = false;
        m_output = Output::Status;
        return;
    }
    // The command is dropped, and whatever was pending before it stays pending.
    if (Busy(now)) {
        Anomaly(now, "command " + Hex(cmd, 2) + " while busy");
        return;
    }

    // The confirm methods return -1 where no confirm exists. A command byte never equals that, so
    // such a read or program cannot be confirmed by accident.
    bool reading = m_cmd_pending && (m_cmd == READ || m_cmd == READ_SPARE);
    if (reading && cmd == ReadConfirmCommand()) {
        ConfirmRead(now);
        return;
    }
    if (m_cmd_pending && m_cmd == PROGRAM && cmd == ProgramConfirmCommand()) {
        ConfirmProgram(now);
        return;
    }
    if (m_cmd_pending && m_cmd == ERASE && cmd == ERASE_CONFIRM) {
        ConfirmErase(now);
        return;
    }

    // Without a confirm command, OTP words are programmed as they arrive, so the next command ends
    // such a program normally and abandons nothing.
    bool open_otp_program = m_otp_mode && m_cmd == PROGRAM && ProgramConfirmCommand() < 0;
    // A command that got neither address nor data is replaced without a note.
    if (m_cmd_pending && (!m_addr.empty() || m_data_in) && !open_otp_program)
        Anomaly(now, "command " + Hex(cmd, 2) + " abandons command " + Hex(m_cmd, 2));
    m_cmd_pending = false;
    m_data_in = false;

    const NandGeometry& g = Geometry();
    switch (cmd) {
        case READ:
            BeginAddressed(cmd, g.column_cycles + g.row_cycles);
            // READ counts its column from the start of the page. The output is left as it is, so
            // that a bare READ after a status read can go back to the page data.
            m_area_offset = 0;
            break;
        case READ_SPARE:
            if (m_desc.two_cycle_read) {
                Anomaly(now, "spare-area read command on a two-cycle-read device");
                return;
            }
            BeginAddressed(cmd, g.column_cycles + g.row_cycles);
            // Columns now count from the spare area: with 512 main words, column 3 means page word
            // 515.
            m_area_offset = g.main_words;
            break;
        case PROGRAM:
            BeginAddressed(cmd, g.column_cycles + g.row_cycles);
            // All ones but what data-in writes; filled in when the page is
            // confirmed. From here to the confirm the register is m_register.
            m_register_words = m_register.data();
            m_register_ones_pending = true;
            m_written_from = m_written_to = 0;
            // The register is about to be overwritten, so a later bare READ must not resume the
            // page read before.
            m_page_loaded = false;
            m_output = Output::None;
            break;
        case ERASE:
            BeginAddressed(cmd, g.row_cycles);
            m_output = Output::None;
            break;
        case READ_ID:
            BeginAddressed(cmd, 1);
            break;
        case READ_CONFIRM:
        case PROGRAM_CONFIRM:
        case ERASE_CONFIRM:
            Anomaly(now, "confirm command " + Hex(cmd, 2) + " without its command");
            break;
        default:
            Anomaly(now, "unknown command " + Hex(cmd, 2));
            break;
    }
}

// Returns -1 when a read starts with its last address cycle. OTP mode has its own confirm, which
// replaces the normal one.
int NandDevice::ReadConfirmCommand() const {
    if (m_otp_mode) return m_desc.otp.read_confirm ? *m_desc.otp.read_confirm : -1;
    return m_desc.two_cycle_read ? READ_CONFIRM : -1;
}

int NandDevice::ProgramConfirmCommand() const {
    if (m_otp_mode) return m_desc.otp.prog_confirm ? *m_desc.otp.prog_confirm : -1;
    return PROGRAM_CONFIRM;
}

// Starts collecting address cycles. The address of an earlier command is discarded, so each
// command begins with an empty list.
void NandDevice::BeginAddressed(uint8_t cmd, unsigned cycles) {
    m_cmd = cmd;
    m_cmd_pending = true;
    m_addr_expected = cycles;
    m_addr.clear();
}

// Leaves OTP mode and drops the loaded page, but does not touch the stored ones. It works during
// busy time too, which then ends after the reset time unless the device is stuck.
void NandDevice::Reset(uint64_t now) {
    m_otp_mode = false;
    m_otp_progress = 0;
    m_cmd_pending = false;
    m_addr.clear();
    m_data_in = false;
    m_page_loaded = false;
    m_output = Output::None;
    m_fail = false;
    StartBusy(now, m_timing.t_reset_ns);
}

// The low byte comes first: cycles 34 and 12 give column 0x1234. An erase sends row bytes only, so
// its column is 0.
uint32_t NandDevice::AddressColumn() const {
    uint32_t col = 0;
    unsigned cc = m_cmd == ERASE ? 0 : Geometry().column_cycles;
    for (unsigned i = 0; i < cc && i < m_addr.size(); ++i) col |= uint32_t{m_addr[i]} << (8 * i);
    return col;
}

uint32_t NandDevice::AddressRow() const {
    uint32_t row = 0;
    unsigned cc = m_cmd == ERASE ? 0 : Geometry().column_cycles;
    // With two column cycles, the address 00 00 41 02 00 gives row 0x0241.
    for (size_t i = cc; i < m_addr.size(); ++i) row |= uint32_t{m_addr[i]} << (8 * (i - cc));
    return row;
}

bool NandDevice::RowInRange(uint32_t row, uint64_t now) {
    if (row < Geometry().Rows()) return true;
    Anomaly(now, "row " + std::to_string(row) + " beyond the device");
    return false;
}

void NandDevice::Address(uint8_t value, uint64_t now) {
    if (!Accepts("address", now)) return;
    Log(NandCycleKind::Address, value, now);
    if (Busy(now)) {
        Anomaly(now, "address cycle while busy");
        return;
    }
    // Extra cycles are refused and not stored, so the collected address never grows beyond the
    // expected length.
    if (!m_cmd_pending || AddressDone() || m_data_in) {
        Anomaly(now, "address cycle " + Hex(value, 2) + " that no command expects");
        return;
    }
    m_addr.push_back(value);
    if (AddressDone()) AddressComplete(now);
}

void NandDevice::AddressComplete(uint64_t now) {
    switch (m_cmd) {
        case READ_ID:
            // The ID needs no confirm, so the command is finished here. The address value itself
            // plays no part.
            m_cmd_pending = false;
            m_output = Output::Id;
            m_id_index = 0;
            break;
        case PROGRAM:
            m_row = AddressRow();
            m_column = AddressColumn();
            m_data_in = RowInRange(m_row, now);
            // A program for a row beyond the device is dropped, and each data-in that follows is
            // recorded as an anomaly. In the good case the command stays pending until its
            // confirm.
            if (!m_data_in) m_cmd_pending = false;
            break;
        case READ:
        case READ_SPARE:
            if (ReadConfirmCommand() < 0) ConfirmRead(now);
            break;
        default:
            break;  // erase waits for its confirm
    }
}

void NandDevice::ConfirmRead(uint64_t now) {
    m_cmd_pending = false;
    // The column is not touched, so the output goes on where it stopped.
    if (m_addr.empty() && m_page_loaded) {
        m_output = Output::Data;  // 0x00 0x30 after a status read: the page stays in the register
        return;
    }
    if (!AddressDone()) {
        Anomaly(now, "read confirm after " + Cycles(static_cast<unsigned>(m_addr.size())) + " of " +
                         Cycles(m_addr_expected));
        return;
    }
    LoadPage(AddressRow(), AddressColumn() + m_area_offset, now);
}

void NandDevice::LoadPage(uint32_t row, uint32_t column, uint64_t now) {
    // A bad row starts no busy time and leaves the earlier page and output as they were.
    if (!RowInRange(row, now)) return;
    const uint16_t* stored = Store().Find(row);
    m_register_ones_pending = false;
    // Flips must not reach the stored page, so they are made in a copy. OTP pages are read without
    // them.
    if (!m_otp_mode && ReadFlipsApply(row)) {
        if (stored != nullptr) std::copy(stored, stored + Geometry().PageWords(), m_register.begin());
        else std::fill(m_register.begin(), m_register.end(), Geometry().WordMask());
        ApplyReadFlips(row);
        m_register_words = m_register.data();
    } else {
        // No copy is made; the pointer holds only while the stored page stays as it is, which is
        // why erase and SetPageWords call DetachRegister first.
        m_register_words = stored != nullptr ? stored : m_erased.data();
    }
    m_row = row;
    m_column = column;
    m_page_loaded = true;
    m_output = Output::Data;
    ++m_page_reads;
    StartBusy(now, m_timing.t_read_ns);
}

bool NandDevice::ReadFlipsApply(uint32_t row) const {
    if (m_faults.random_flips_per_read != 0) return true;
    const NandGeometry& g = Geometry();
    return std::any_of(m_faults.bitflips.begin(), m_faults.bitflips.end(), [&](const NandBitFlip& f) {
        // The bounds are checked before the row is compared: with 64 pages in a block, page 64 of
        // block 0 would otherwise match page 0 of block 1.
        return f.block < g.blocks && f.page < g.pages_per_block && g.Row(f.block, f.page) == row;
    });
}

// Copies the page into the register's own buffer, so that data-out still gives the page as it was
// read after the store has changed.
void NandDevice::DetachRegister() {
    if (m_register_words == m_register.data()) return;
    std::copy(m_register_words, m_register_words + Geometry().PageWords(), m_register.begin());
    m_register_words = m_register.data();
}

// Data-in after 0x80 mostly fills the page from one column on in one run:
// only the words around that run need the ones, once, when the page is
// confirmed. Words written elsewhere fill the rest in at once.
void NandDevice::NoteRegisterWrite(uint32_t column, size_t n) {
    // Must be called before the words are written. After four words from column 100 the run is 100
    // to 104; a write at 104 extends it, while one at 200 first fills 0 to 99 and 104 to the end
    // with ones. Filling after the write would wipe out the new word.
    if (!m_register_ones_pending) return;
    if (m_written_from == m_written_to) {
        m_written_from = column;
        m_written_to = column + static_cast<uint32_t>(n);
    } else if (column == m_written_to) {
        m_written_to += static_cast<uint32_t>(n);
    } else {
        FillRegisterOnes();
    }
}

// Does its work once for each program command. If no data came, the run is empty and the whole
// page becomes ones.
void NandDevice::FillRegisterOnes() {
    if (!m_register_ones_pending) return;
    m_register_ones_pending = false;
    const uint16_t ones = Geometry().WordMask();
    std::fill(m_register.begin(), m_register.begin() + m_written_from, ones);
    std::fill(m_register.begin() + m_written_to, m_register.end(), ones);
}

void NandDevice::ApplyReadFlips(uint32_t row) {
    const NandGeometry& g = Geometry();
    for (const NandBitFlip& f : m_faults.bitflips) {
        if (f.block >= g.blocks || f.page >= g.pages_per_block || g.Row(f.block, f.page) != row) continue;
        // The bit is inverted, so the same flip listed twice cancels out.
        if (f.word < g.PageWords() && f.bit < g.bus_width) m_register[f.word] ^= static_cast<uint16_t>(1u << f.bit);
    }
    for (uint32_t i = 0; i < m_faults.random_flips_per_read; ++i) {
        // The position counts bits over the whole page: on an 8-bit bus, 8195 is bit 3 of word
        // 1024. The generator is seeded from the fault settings, so the same order of reads gives
        // the same flips.
        uint64_t pos = m_rng() % (uint64_t{g.PageWords()} * g.bus_width);
        m_register[pos / g.bus_width] ^= static_cast<uint16_t>(1u << (pos % g.bus_width));
    }
}

void NandDevice::ConfirmProgram(uint64_t now) {
    m_cmd_pending = false;
    m_data_in = false;
    if (!AddressDone()) {
        Anomaly(now, "program confirm after " + Cycles(static_cast<unsigned>(m_addr.size())) + " of " +
                         Cycles(m_addr_expected));
        return;
    }
    ++m_programs;
    // A protected device reports failure at once, with no busy time, although the attempt has been
    // counted.
    if (m_faults.write_protect) {
        m_fail = true;
        return;
    }
    // The listed failures apply to normal pages only. A failing program leaves the page unchanged
    // but still takes its time.
    m_fail = !m_otp_mode && m_fail_program.count(m_row) != 0;
    if (!m_fail) {
        // The words around the written run still hold old register contents until they are filled
        // here.
        FillRegisterOnes();
        Store().Program(m_row, m_register.data());
    }
    StartBusy(now, m_timing.t_prog_ns);
}

void NandDevice::ConfirmErase(uint64_t now) {
    m_cmd_pending = false;
    if (!AddressDone()) {
        Anomaly(now, "erase confirm after " + Cycles(static_cast<unsigned>(m_addr.size())) + " of " +
                         Cycles(m_addr_expected));
        return;
    }
    uint32_t row = AddressRow();
    if (!RowInRange(row, now)) return;
    // Checked before the counter, so a refused erase in OTP mode is not counted.
    if (m_otp_mode) {
        Anomaly(now, "erase in OTP mode");
        return;
    }
    ++m_erases;
    if (m_faults.write_protect) {
        m_fail = true;
        return;
    }
    const NandGeometry& g = Geometry();
    // The page part of the row is ignored: with 64 pages in a block, row 130 erases block 2, rows
    // 128 to 191.
    uint32_t block = row / g.pages_per_block;
    m_fail = m_fail_erase.count(block) != 0;
    if (!m_fail) {
        // The register may point into one of the pages that are about to go.
        DetachRegister();
        for (uint32_t p = 0; p < g.pages_per_block; ++p) m_pages.Erase(g.Row(block, p));
    }
    StartBusy(now, m_timing.t_erase_ns);
}

// --- data cycles -----------------------------------------------------------------

void NandDevice::DataIn(uint16_t value, uint64_t now) {
    if (!Accepts("data-in", now)) return;
    // Cut to the bus width before logging, so the log shows what the device took.
    value = Word(value);
    Log(NandCycleKind::DataIn, value, now);
    if (Busy(now)) {
        Anomaly(now, "data-in cycle while busy");
        return;
    }
    if (!m_cmd_pending || m_cmd != PROGRAM || !m_data_in) {
        Anomaly(now, "data-in cycle " + Hex(value, 4) + " without a program command");
        return;
    }
    // Words past the end are dropped and the column stays, so each one is recorded.
    if (m_column >= Geometry().PageWords()) {
        Anomaly(now, "data-in past the page at column " + std::to_string(m_column));
        return;
    }
    // Each word is programmed at once, as a page of ones with this word in its place. It takes no
    // busy time and does not use the register.
    if (m_otp_mode && !m_desc.otp.prog_confirm) {
        std::vector<uint16_t> one(Geometry().PageWords(), Geometry().WordMask());
        one[m_column] = value;
        m_otp_pages.Program(m_row, one.data());
    } else {
        NoteRegisterWrite(m_column, 1);
        m_register[m_column] = value;
    }
    ++m_column;
}

// 0x00 (0x50) without an address after a status read: back to the page data.
void NandDevice::ResumeDataAfterStatus() {
    // Applies only while no address cycle has followed the READ; with an address, the command is a
    // new read.
    if (!(m_cmd_pending && (m_cmd == READ || m_cmd == READ_SPARE) && m_addr.empty())) return;
    m_cmd_pending = false;
    m_output = m_page_loaded ? Output::Data : Output::None;
}

uint16_t NandDevice::DataOut(uint64_t now) {
    if (!Accepts("data-out", now)) return FLOATING_BUS;
    ResumeDataAfterStatus();
    uint16_t v = FLOATING_BUS;
    if (m_cmd_pending && !m_addr.empty()) {
        Anomaly(now, "data-out cycle inside an address sequence");
    } else {
        switch (m_output) {
            case Output::Status:
                // Status can be read any number of times, also while busy, and does not move the
                // column.
                v = Status(now);
                break;
            case Output::Id: {
                // The fault settings can replace the device's own ID, as for a wrong part in the
                // socket.
                const std::vector<uint16_t>& id = m_faults.id ? *m_faults.id : m_desc.id;
                if (m_id_index < id.size()) {
                    v = Word(id[m_id_index++]);
                } else {
                    Anomaly(now, "ID read past the device's ID words");
                    v = 0;
                }
                break;
            }
            case Output::Data:
                if (Busy(now)) {
                    Anomaly(now, "data-out cycle while busy");
                } else if (m_column >= Geometry().PageWords()) {
                    Anomaly(now, "read past the page at column " + std::to_string(m_column));
                } else {
                    // The column moves only when a word is delivered, so a read that came too
                    // early loses nothing.
                    v = m_register_words[m_column++];
                }
                break;
            case Output::None:
                Anomaly(now, "data-out cycle with nothing to output");
                break;
        }
    }
    v = Word(v);
    Log(NandCycleKind::DataOut, v, now);
    return v;
}

// A burst is taken whole only where every one of its cycles would find what
// the first finds: the device there, powered, selected and not logging, not
// busy (nothing ends or starts busy time during data cycles), and the whole
// burst inside the page. Whatever else (the first data-out after 0x00, a read
// inside an address sequence, status or ID output, OTP data programmed as it
// comes) runs cycle by cycle.
bool NandDevice::DataBurstPlain(size_t n, uint64_t now) const {
    return m_powered && m_ce && m_log_mode == LogMode::Off && !Busy(now) &&
           uint64_t{m_column} + n <= Geometry().PageWords();
}

void NandDevice::DataInBurst(const uint16_t* values, size_t n, uint64_t now, uint64_t step) {
    if (m_faults.absent) return;
    // Cycles run singly, each at its own time, until all that remain qualify together. A burst
    // that begins while busy therefore records its early cycles and may still end in one copy.
    while (n != 0 && !(DataBurstPlain(n, now) && m_cmd_pending && m_cmd == PROGRAM && m_data_in &&
                       !(m_otp_mode && !m_desc.otp.prog_confirm))) {
        DataIn(*values++, now);
        now += step;
        --n;
    }
    // Noted before the copy, for the same reason as in DataIn.
    NoteRegisterWrite(m_column, n);
    uint16_t* reg = m_register.data() + m_column;
    const uint16_t mask = Geometry().WordMask();
    if (mask == 0xFFFF) std::copy(values, values + n, reg);
    else for (size_t i = 0; i < n; ++i) reg[i] = static_cast<uint16_t>(values[i] & mask);
    m_column += static_cast<uint32_t>(n);
}

// Changes nothing in the device. True with a null pointer means an absent device, whose bus
// floats; false means the caller has to go cycle by cycle.
bool NandDevice::PeekDataOut(size_t n, uint64_t now, const uint16_t*& words) const {
    words = nullptr;
    if (m_faults.absent) return true;
    if (!(DataBurstPlain(n, now) && !m_cmd_pending && m_output == Output::Data)) return false;
    words = m_register_words + m_column;
    return true;
}

// The first cycle after 0x00 resumes the page data before it reads; where
// the burst is plain otherwise, that step is taken here as the cycle would.
const uint16_t* NandDevice::TakeDataOut(size_t n, uint64_t now) {
    // Tested before the resume, which changes state. If the peek below still refuses, the device
    // is only where the first single cycle would have put it.
    if (m_faults.absent || !DataBurstPlain(n, now)) return nullptr;
    ResumeDataAfterStatus();
    const uint16_t* words = nullptr;
    if (!PeekDataOut(n, now, words)) return nullptr;
    m_column += static_cast<uint32_t>(n);
    return words;
}

void NandDevice::DataOutBurst(uint16_t* out, size_t n, uint64_t now, uint64_t step) {
    if (m_faults.absent) {
        for (size_t i = 0; i < n; ++i) out[i] = FLOATING_BUS;
        return;
    }
    // A cycle that the burst cannot take (the first after 0x00, say) runs on
    // its own; the rest may still be plain.
    while (n != 0 && !(DataBurstPlain(n, now) && !m_cmd_pending && m_output == Output::Data)) {
        *out++ = DataOut(now);
        now += step;
        --n;
    }
    const uint16_t* reg = m_register_words + m_column;
    const uint16_t mask = Geometry().WordMask();
    if (mask == 0xFFFF) std::copy(reg, reg + n, out);
    else for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint16_t>(reg[i] & mask);
    m_column += static_cast<uint32_t>(n);
}

// Tells how long repeated status reads will return the same value if no other cycle comes, so that
// polling can be skipped over. Returning `now` promises nothing. While busy the value holds until
// the deadline, and after that without limit. Logging rules this out, since each read must then
// appear in the log.
uint64_t NandDevice::OutputSteadyUntil(uint64_t now) const {
    if (m_faults.absent) return UINT64_MAX;
    if (!m_powered || !m_ce || m_log_mode != LogMode::Off || m_cmd_pending || m_output != Output::Status) return now;
    return Busy(now) ? m_busy_until : UINT64_MAX;
}

// --- raw access --------------------------------------------------------------------

std::vector<uint16_t> NandDevice::ErasedPage() const {
    return std::vector<uint16_t>(Geometry().PageWords(), Geometry().WordMask());
}

std::vector<uint16_t> NandDevice::PageWords(uint32_t block, uint32_t page) const {
    const NandGeometry& g = Geometry();
    if (block >= g.blocks || page >= g.pages_per_block) throw std::out_of_range("NAND page beyond the device");
    return StoredPage(m_pages, g.Row(block, page));
}

std::vector<uint16_t> NandDevice::StoredPage(const PageStore& store, uint32_t row) const {
    const uint16_t* words = store.Find(row);
    // Erased pages take no storage, so a missing entry reads as all ones.
    if (words == nullptr) return ErasedPage();
    return std::vector<uint16_t>(words, words + Geometry().PageWords());
}

// Words in bus order, an x16 word's high byte first.
std::vector<uint8_t> NandDevice::PageBytes(uint32_t block, uint32_t page) const {
    const NandGeometry& g = Geometry();
    if (block >= g.blocks || page >= g.pages_per_block) throw std::out_of_range("NAND page beyond the device");
    const uint16_t* words = m_pages.Find(g.Row(block, page));
    const size_t n = g.PageWords();
    if (g.bus_width != 16) {
        std::vector<uint8_t> bytes(n, static_cast<uint8_t>(g.WordMask()));
        if (words != nullptr)
            for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(words[i]);
        return bytes;
    }
    std::vector<uint8_t> bytes(2 * n, 0xFF);
    if (words != nullptr)
        for (size_t i = 0; i < n; ++i) {
            // The word 0x12AB becomes the bytes 12 AB. An x16 page of 1056 words gives 2112 bytes.
            bytes[2 * i] = static_cast<uint8_t>(words[i] >> 8);
            bytes[2 * i + 1] = static_cast<uint8_t>(words[i]);
        }
    return bytes;
}

// Replaces the page directly, without busy time, counters, protection or failures.
void NandDevice::SetPageWords(uint32_t block, uint32_t page, const std::vector<uint16_t>& words) {
    const NandGeometry& g = Geometry();
    if (block >= g.blocks || page >= g.pages_per_block) throw std::out_of_range("NAND page beyond the device");
    if (words.size() != g.PageWords()) throw std::invalid_argument("NAND page of the wrong length");
    std::vector<uint16_t> masked(words.size());
    for (size_t i = 0; i < words.size(); ++i) masked[i] = Word(words[i]);
    // A page just read may still be shown straight from the storage that is replaced here.
    DetachRegister();
    m_pages.Set(g.Row(block, page), masked.data());
}

bool NandDevice::PageErased(uint32_t block, uint32_t page) const {
    const NandGeometry& g = Geometry();
    // Judged by whether the store holds the page, not by its words. A page beyond the device
    // counts as erased here, while PageWords throws for it.
    return block >= g.blocks || page >= g.pages_per_block || !m_pages.Stored(g.Row(block, page));
}

std::vector<uint16_t> NandDevice::OtpPageWords(uint32_t block, uint32_t page) const {
    const NandGeometry& g = Geometry();
    // Gives an erased page for a position beyond the device instead of throwing.
    if (block >= g.blocks || page >= g.pages_per_block) return ErasedPage();
    return StoredPage(m_otp_pages, g.Row(block, page));
}

}  // namespace sim
