// An encoder beside its independent reference, for the cross-check and
// linearity cases that every codec of this folder runs.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace ecctest {

using Bytes = std::vector<uint8_t>;

struct Codec {
    std::string name;
    size_t messageBytes;
    std::function<Bytes(const Bytes&)> encode;
    std::function<Bytes(const Bytes&)> reference;
};

inline void PrintTo(const Codec& c, std::ostream* os) { *os << c.name; }

inline Bytes RandomBytes(std::mt19937& rng, size_t n) {
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

// The binary BCH encoders against bit-serial division (BchTest.cpp).
std::vector<Codec> BchCodecs();
// The Reed-Solomon encoders against libfec (ReedSolomonTest.cpp).
std::vector<Codec> ReedSolomonCodecs();

}  // namespace ecctest
