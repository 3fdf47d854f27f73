// The loader's data blocks: configuration section and signature block.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "base/ByteOrder.h"
#include "frame/ModuleBlocks.h"

namespace {

// A length of zero gives true, which lets callers check padding that may be empty, as when a text
// fills its field exactly.
bool AllZero(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Lower-case digits are refused, and an empty string passes, so callers check the length
// separately. The cast is needed because isdigit is undefined for negative char values.
bool IsUpperHex(const std::string& s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) return false;
    return true;
}

TEST(ModuleBlocksTest, ConfigurationSectionLayout) {
    const uint8_t* b = lm_configuration;
    EXPECT_EQ(LoadBE32(b + 0), 0x2BAD4ADAu);
    EXPECT_EQ(LoadBE32(b + 4), 4096u);
    EXPECT_EQ(LoadBE32(b + 8), 270u);
    EXPECT_TRUE(AllZero(b + 12, 8));
    // The section holds its own address at offset 20. On a 64-bit host only the low 32 bits fit,
    // hence the narrowing cast.
    EXPECT_EQ(LoadBE32(b + 20), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b)));
    EXPECT_TRUE(AllZero(b + 24, 12));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 36)), "OSE load module");
    // The name takes 15 of its 32 bytes, so the 17 bytes up to offset 67 must be zero; the text
    // starts at 68.
    EXPECT_TRUE(AllZero(b + 36 + 15, 32 - 15));
    std::string id = LM_IDENTITY;
    ASSERT_EQ(id.size(), 8u);
    EXPECT_TRUE(IsUpperHex(id));
    std::string expected = "OSE_LM_IDENTITY=" + id +
                           "\nOSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
                           "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
                           "OSE_LM_POOL_SIZE=0x8000\nOSE_LM_SUPERVISOR_MODE=YES\nOSE_LM_MAIN_NAME=" +
                           id + "\nOSE_LM_MAIN_STACK_SIZE=0x1000\nOSE_LM_MAIN_PRIORITY=20\n";
    // The explicit length of 270, the number also stored at offset 8, keeps the comparison from
    // stopping early at a zero byte inside the text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 68), 270), expected);
    EXPECT_TRUE(AllZero(b + 68 + 270, LM_CONFIGURATION_SIZE - 68 - 270));
}

TEST(ModuleBlocksTest, SignatureBlockLayout) {
    const uint8_t* b = algo_sig;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b)), "Veltrix Corporation Algorithm");
    EXPECT_TRUE(AllZero(b + 29, 40 - 29));
    std::string text(reinterpret_cast<const char*>(b + 40));
    // The assertion also protects the next line, where the unsigned subtraction would wrap to a
    // huge length if the text were longer than its field.
    ASSERT_LE(text.size(), ALGO_SIG_SIZE - 40);
    EXPECT_TRUE(AllZero(b + 40 + text.size(), ALGO_SIG_SIZE - 40 - text.size()));

    const char* keys[] = {"OS=", "Compiler=", "Builddate=", "Encryption=", "Signature="};
    std::string lines[5];
    size_t pos = 0;
    for (int i = 0; i < 5; ++i) {
        size_t end = text.find('\n', pos);
        lines[i] = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(lines[i].rfind(keys[i], 0), 0u) << lines[i];
        EXPECT_EQ(end == std::string::npos, i == 4) << "the last line has no LF";
        // After the last line, npos + 1 wraps to 0, which does no harm because the loop ends
        // there. If a line feed is missing earlier, the search restarts at the top and the next
        // key check fails.
        pos = end + 1;
    }
    EXPECT_EQ(lines[0], "OS=OSE 4.3.1");
    EXPECT_EQ(lines[3], "Encryption=1");
    // "Builddate=" has 10 characters, as has "Signature=" below, so substr(10) leaves only the
    // value. The time takes the last 8 characters, which puts the space before it at size - 9 and
    // its second colon at size - 3.
    std::string date = lines[2].substr(10);  // "May 20 2013 00:27:55"
    EXPECT_EQ(date[3], ' ');
    EXPECT_EQ(date.substr(date.size() - 9, 1), " ");
    EXPECT_EQ(date[date.size() - 3], ':');
    // The compiler's __DATE__ pads a one-digit day with a second space; the date in this block
    // must not have one.
    EXPECT_EQ(date.find("  "), std::string::npos);
    std::string digits = lines[4].substr(10);
    EXPECT_EQ(digits.size(), 58u);
    EXPECT_TRUE(IsUpperHex(digits));
}

}  // namespace
