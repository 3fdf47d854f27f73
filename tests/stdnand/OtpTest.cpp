// The OTP operations on a test device record that carries an OTP record:
// this build's device with an image of 8 blocks and a ninth host sector, one
// page long, that holds the data of the device's OTP page (block 0, page 3).
#include <cstring>

#include "stdnand/RoadFixture.h"
#include "support/ProbeScheme.h"

namespace stdnand_test {
namespace {

constexpr AlgorithmTypes::DEV_OP_E BLANKCHECK = AlgorithmTypes::BLANKCHECK;
constexpr AlgorithmTypes::DEV_OP_E VERIFY = AlgorithmTypes::VERIFY;

constexpr uint32_t IMAGE_BLOCKS = 8;
constexpr uint32_t OTP_SECTOR = IMAGE_BLOCKS;
constexpr uint32_t OTP_PAGE = 3;
constexpr uint32_t BLOCK_WORDS = PAGES * PAGE_WORDS;
constexpr uint8_t ENTRY_CMDS[] = {0x29, 0x17, 0x04, 0x19};

// The test device file.
DEVPARMS g_parms;
DEVSECTORS g_sects[OTP_SECTOR + 1];
StdNandParamsPins g_params;
NandOtpArea g_areas[1] = {{OTP_SECTOR, 0, OTP_PAGE, 0}};
NAND_OTP_Info g_otp;

void MakeRecords(uint8_t otp_flags) {
    g_parms = SAM_K521Hxxx_BGA::_parms;
    g_parms.num_sectors = OTP_SECTOR + 1;
    for (uint32_t s = 0; s < OTP_SECTOR; ++s) g_sects[s] = {s * BLOCK_WORDS, s * BLOCK_WORDS + BLOCK_WORDS - 1};
    g_sects[OTP_SECTOR] = {OTP_SECTOR * BLOCK_WORDS, OTP_SECTOR * BLOCK_WORDS + PAGE_WORDS - 1};
    g_params = SAM_K521Hxxx_BGA::alg_params;
    g_params.img_blocks = IMAGE_BLOCKS;
    std::memset(&g_otp, 0, sizeof g_otp);
    g_otp.otp_count = 1;
    g_otp.entry_len = sizeof ENTRY_CMDS;
    std::memcpy(g_otp.entry_cmds, ENTRY_CMDS, sizeof ENTRY_CMDS);
    g_otp.otp_flags = otp_flags;
    g_otp.confirm_cmd = 0x30;
    g_otp.prog_confirm_cmd = 0x10;
    g_otp.otp_areas = g_areas;
}

CVAlgorithm* CreateWithOtp() {
    StdNand* alg =
        StdNand::CreateObj(&g_parms, SAM_K521Hxxx_BGA::_pins, g_sects, &g_params, &g_otp, 0, 0, 0, 0, 0, false);
    return alg != nullptr ? alg->View() : nullptr;
}

struct OtpCase {
    const char* name;
    uint8_t otp_flags;
};

class OtpTest : public RoadTest, public ::testing::WithParamInterface<OtpCase> {
protected:
    OtpTest() {
        UseFpga(FPGA_ACCELERATED);
        MakeRecords(GetParam().otp_flags);
        for (auto& dut : config.nand.duts) {
            dut.device.otp.entry_cmds.assign(std::begin(ENTRY_CMDS), std::end(ENTRY_CMDS));
            if (GetParam().otp_flags & NAND_OTP_Info::OTP_READ_CONFIRM) dut.device.otp.read_confirm = 0x30;
            if (GetParam().otp_flags & NAND_OTP_Info::OTP_PROG_CONFIRM) dut.device.otp.prog_confirm = 0x10;
        }
        test::ResetProbeScheme();
    }
    AlgoCreator Creator() override { return &CreateWithOtp; }

    // Eight blocks and the OTP sector's one page.
    static std::vector<uint8_t> OtpImage(uint64_t otp_seed = 3) {
        std::vector<uint8_t> image = MakeImage(IMAGE_BLOCKS);
        std::vector<uint8_t> otp = MakeImage(1, otp_seed);
        image.insert(image.end(), otp.begin(), otp.begin() + PAGE_BYTES);
        return image;
    }
    std::vector<uint8_t> OtpData() const { return ImagePage(OTP_SECTOR, 0); }
    std::vector<uint8_t> OtpFlash(int dut) {
        std::vector<uint8_t> bytes;
        for (uint16_t w : Prog().Device(dut).OtpPageWords(0, OTP_PAGE)) {
            bytes.push_back(static_cast<uint8_t>(w >> 8));
            bytes.push_back(static_cast<uint8_t>(w));
        }
        return bytes;
    }
    bool Sent(int dut, uint8_t command) {
        for (const sim::NandCycle& c : Prog().Device(dut).CycleLog())
            if (c == sim::Cmd(command)) return true;
        return false;
    }
    void DisableInProgramList(uint32_t first, uint32_t last) {
        for (uint32_t b = first; b <= last; ++b) Host().BlockEnableSet(BLOCK_PROGRAM, b, 0);
        Host().BlockEnableCommit();
    }
};

TEST_P(OtpTest, BlankCheckProgramVerifyAndReadCoverTheOtpArea) {
    StartJob(OtpImage());
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Alg().BlankCheck(), ALG_OK);
    EXPECT_TRUE(AnyContains(Kernel().DebugLines(), "StdNand::BlankCheck()  BlankCheck OTP pages finished"));
    ASSERT_EQ(Windows(Op::Program, 16), ALG_OK);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(OtpFlash(dut), OtpData()) << "DUT " << dut;
    EXPECT_TRUE(Prog().Device(0).PageErased(0, OTP_PAGE) == false);  // the main array holds image block 0
    EXPECT_EQ(FlashPage(0, 0, OTP_PAGE), ImagePage(0, OTP_PAGE));
    ASSERT_EQ(Windows(Op::Verify, 16), ALG_OK);
    ASSERT_EQ(Windows(Op::Read, 16), ALG_OK);
    EXPECT_EQ(ReadBackPage(OTP_SECTOR, 0), OtpData());
    EXPECT_TRUE(Host().SocketFailures().empty());
    for (const char* line :
         {"StdNand::ProgramOTP() sector #0", "StdNand_MT29FOTP::VerifyOTP() sector #0", "StdNand::ReadOTP() sector #0"})
        EXPECT_TRUE(AnyContains(Kernel().DebugLines(), line)) << line;
}

TEST_P(OtpTest, TheConfirmCommandsFollowTheRecordsFlags) {
    StartJob(OtpImage());
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    // Only the OTP access sends 0x10 after data outside the main pass: watch that one.
    DisableInProgramList(0, IMAGE_BLOCKS - 1);
    Prog().Device(0).SetLogMode(sim::NandDevice::LogMode::CommandsAndAddresses);
    ASSERT_EQ(Windows(Op::Program, 16), ALG_OK);
    EXPECT_TRUE(Sent(0, ENTRY_CMDS[0]));
    EXPECT_EQ(Sent(0, 0x10), (GetParam().otp_flags & NAND_OTP_Info::OTP_PROG_CONFIRM) != 0);
    EXPECT_EQ(OtpFlash(0), OtpData());
    Prog().Device(0).ClearCycleLog();
    ASSERT_EQ(Windows(Op::Verify, 16), ALG_OK);
    EXPECT_EQ(Sent(0, 0x30), (GetParam().otp_flags & NAND_OTP_Info::OTP_READ_CONFIRM) != 0);
}

TEST_P(OtpTest, AFailedOtpProgramShowsOnlyInTheLaterVerify) {
    StartJob(OtpImage());
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program, 16), ALG_OK);
    // One-time programmable: other data cannot be written over it, and the program says nothing.
    SetJobImage(OtpImage(11));
    ASSERT_EQ(Windows(Op::Program, 16), ALG_OK);
    EXPECT_TRUE(Host().SocketFailures().empty());
    EXPECT_EQ(Windows(Op::Verify, 16), ALG_VERIFY_FAIL);
    ASSERT_FALSE(Host().SocketFailures().empty());
    const sim::SocketFailure& f = Host().SocketFailures()[0];
    EXPECT_EQ(f.op, VERIFY);
    EXPECT_EQ(f.mask, 0xF);
    EXPECT_EQ(f.address >> 12, 0u);
    EXPECT_GE(f.address & 0xFFF, OTP_PAGE);
}

TEST_P(OtpTest, ForceOtpBlankCheckChecksTheAreaTheHostListLeavesOut) {
    StartJob(OtpImage());
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program, 16), ALG_OK);
    DisableInProgramList(0, OTP_SECTOR);
    EXPECT_EQ(Alg().BlankCheck(), ALG_OK);
    EXPECT_TRUE(Host().SocketFailures().empty());
    Host().SetSetting("Force OTP Blank Check", 1);
    InitOk();
    EXPECT_EQ(Alg().BlankCheck(), ALG_BLANKCHECK_FAIL);
    ASSERT_EQ(Host().SocketFailures().size(), 1u);
    EXPECT_EQ(Host().SocketFailures()[0].op, BLANKCHECK);
    EXPECT_EQ(Host().SocketFailures()[0].address & 0xFFF, OTP_PAGE);
}

TEST_P(OtpTest, AnOtpAreaOutsideTheWindowIsLeftAlone) {
    StartJob(OtpImage());
    ASSERT_EQ(Alg().Erase(), ALG_OK);
    ASSERT_EQ(Windows(Op::Program, 4), ALG_OK);  // windows 0-3, 4-7 and 8
    int lines = 0;
    for (const std::string& line : Kernel().DebugLines())
        lines += line.find("ProgramOTP() sector #0") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(OtpFlash(0), OtpData());
}

TEST_P(OtpTest, ASectorPastTheSectorTableIsRefused) {
    Host().SetSetting("Bad block handling type", test::PROBE_SCHEME_ID);
    test::ProbeScheme().preprog = {{12, {12, 12, 12, 12}}};
    StartJob(OtpImage());
    auto error = HostErrorOf([&] { Windows(Op::Program, 16); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, ERR_ADDR_RANGE);
    EXPECT_EQ(error->message, "sector 12 has no entry in the device's sector table");
}

INSTANTIATE_TEST_SUITE_P(Records, OtpTest,
                         ::testing::Values(OtpCase{"WithConfirmCommands",
                                                   NAND_OTP_Info::OTP_READ_CONFIRM | NAND_OTP_Info::OTP_PROG_CONFIRM},
                                           OtpCase{"WithoutConfirmCommands", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace stdnand_test
