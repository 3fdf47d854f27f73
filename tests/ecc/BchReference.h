// Plain references for the binary BCH encoders: the generator built from the
// minimal polynomials of the field, and bit-serial polynomial division.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace bchref {

using Poly = std::vector<uint8_t>;  // binary coefficients, index = degree

// g(x) = lcm of the minimal polynomials of alpha^1 .. alpha^(2t) in GF(2^m)
// with primitive polynomial poly (alpha = x).
inline Poly Generator(unsigned m, uint32_t poly, unsigned t) {
    const uint32_t n = (1u << m) - 1;
    std::vector<uint32_t> antilog(n), log(n + 1);
    uint32_t v = 1;
    for (uint32_t i = 0; i < n; ++i) {
        antilog[i] = v;
        log[v] = i;
        v <<= 1;
        if (v >> m) v ^= poly;
    }
    std::set<uint32_t> roots;
    for (uint32_t i = 1; i <= 2 * t; ++i) {
        for (uint32_t r = i; roots.insert(r).second; r = (2 * r) % n) {
        }
    }
    // Product of (x + alpha^r) over GF(2^m); coefficients as field elements.
    std::vector<uint32_t> g{1};
    for (uint32_t r : roots) {
        std::vector<uint32_t> next(g.size() + 1, 0);
        for (size_t i = 0; i < g.size(); ++i) {
            next[i + 1] ^= g[i];
            if (g[i] != 0) next[i] ^= antilog[(log[g[i]] + r) % n];
        }
        g = next;
    }
    Poly binary;
    for (uint32_t c : g) {
        if (c > 1) return {};  // not a binary polynomial: cannot happen for whole cosets
        binary.push_back(static_cast<uint8_t>(c));
    }
    return binary;
}

// Remainder of m(x) x^d by g (degree d), m's first bit the highest degree.
// Result index = degree (0 .. d - 1).
inline Poly Remainder(const std::vector<uint8_t>& messageBits, const Poly& g) {
    const size_t d = g.size() - 1;
    Poly r(d, 0);
    for (uint8_t b : messageBits) {
        const uint8_t fb = r[d - 1] ^ b;
        for (size_t i = d - 1; i > 0; --i) r[i] = r[i - 1] ^ (fb & g[i]);
        r[0] = fb & g[0];
    }
    return r;
}

// Coefficient bit mask of a polynomial of degree below 64.
inline uint64_t Mask(const Poly& p) {
    uint64_t mask = 0;
    for (size_t i = 0; i < p.size(); ++i) mask |= uint64_t{p[i]} << i;
    return mask;
}

inline void AppendMsbFirst(std::vector<uint8_t>& bits, uint8_t byte) {
    for (int k = 7; k >= 0; --k) bits.push_back((byte >> k) & 1);
}
inline void AppendLsbFirst(std::vector<uint8_t>& bits, uint8_t byte) {
    for (int k = 0; k < 8; ++k) bits.push_back((byte >> k) & 1);
}

inline std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

}  // namespace bchref
