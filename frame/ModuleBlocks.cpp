// Module data blocks read by the loader: the configuration section and the signature block.
//
// Identity: the eight hexadecimal digits of the ASCII codes of "NAND"
// (4E414E44); every build of this module carries the same identity.
//
// Signature: 29 bytes (58 digits) that check the block's text for the host's
// loader: 64-bit FNV-1a over the text lines before "Signature=" (their LFs
// included) gives the first 8 bytes; each further 8 bytes are FNV-1a of the 8
// before them; the first 29 bytes are written most significant digit first.
#include "frame/ModuleBlocks.h"

#include "base/ByteOrder.h"

#include <cstdio>
#include <cstring>
#include <string>

const char LM_IDENTITY[9] = "4E414E44";

__attribute__((section(".lmcon"))) uint8_t lm_configuration[LM_CONFIGURATION_SIZE];
__attribute__((section(".algo_sig"))) uint8_t algo_sig[ALGO_SIG_SIZE];

namespace {

constexpr const char* TITLE = "Veltrix Corporation Algorithm";
constexpr const char* MODULE_NAME = "OSE load module";
constexpr size_t SIGNATURE_BYTES = ALGO_SIG_DIGITS / 2;

std::string SettingsText() {
    std::string id = LM_IDENTITY;
    return "OSE_LM_IDENTITY=" + id + "\n" +
           "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
           "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
           "OSE_LM_POOL_SIZE=0x8000\n"
           "OSE_LM_SUPERVISOR_MODE=YES\n"
           "OSE_LM_MAIN_NAME=" + id + "\n" +
           "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
           "OSE_LM_MAIN_PRIORITY=20\n";
}

void BuildConfiguration() {
    std::string text = SettingsText();
    uint8_t* b = lm_configuration;
    std::memset(b, 0, LM_CONFIGURATION_SIZE);
    StoreBE32(b + LMCON_MAGIC, LMCON_MAGIC_VALUE);
    StoreBE32(b + LMCON_TEXT_CAPACITY, LMCON_TEXT_SIZE);
    StoreBE32(b + LMCON_TEXT_LENGTH, static_cast<uint32_t>(text.size()));
    // The block's own address, as the 32-bit target's loader sees it.
    StoreBE32(b + LMCON_SELF_ADDRESS, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b)));
    std::memcpy(b + LMCON_NAME, MODULE_NAME, std::strlen(MODULE_NAME));
    std::memcpy(b + LMCON_TEXT, text.data(), text.size());
}

uint64_t Fnv1a64(const uint8_t* p, size_t n) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

std::string CompilerName() {
#if defined(__clang__)
    return std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
    return std::string("GCC ") + __VERSION__;
#else
    return "unknown";
#endif
}

// "May 20 2013 00:27:55": the compiler pads a day below 10 with a space, the form has none.
std::string BuildDate() {
    std::string date = __DATE__;
    if (date.size() > 4 && date[4] == ' ') date.erase(4, 1);
    return date + " " + __TIME__;
}

std::string SignatureDigits(const std::string& checked) {
    uint8_t bytes[32];
    uint64_t h = Fnv1a64(reinterpret_cast<const uint8_t*>(checked.data()), checked.size());
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 8; ++i) bytes[8 * k + i] = static_cast<uint8_t>(h >> (56 - 8 * i));
        h = Fnv1a64(bytes + 8 * k, 8);
    }
    std::string digits;
    char hex[3];
    for (size_t i = 0; i < SIGNATURE_BYTES; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        digits += hex;
    }
    return digits;
}

void BuildSignature() {
    std::string checked = "OS=OSE 4.3.1\nCompiler=" + CompilerName() + "\nBuilddate=" + BuildDate() +
                          "\nEncryption=1\n";
    std::string text = checked + "Signature=" + SignatureDigits(checked);
    if (text.size() > ALGO_SIG_SIZE - ALGO_SIG_TEXT) text.resize(ALGO_SIG_SIZE - ALGO_SIG_TEXT);
    std::memset(algo_sig, 0, ALGO_SIG_SIZE);
    std::memcpy(algo_sig, TITLE, std::strlen(TITLE));
    std::memcpy(algo_sig + ALGO_SIG_TEXT, text.data(), text.size());
}

struct BuildBlocks {
    BuildBlocks() {
        BuildConfiguration();
        BuildSignature();
    }
} s_build_blocks;

}  // namespace
