#include "engine/base/DecimalFloat.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace stage {

namespace {

// A non-negative integer of any size, little-endian 32-bit limbs: just enough to compare a decimal with
// the point halfway between two floats exactly.
class BigInt {
public:
    void mulSmall(uint32_t m) {
        uint64_t carry = 0;
        for (uint32_t& limb : limbs_) {
            uint64_t x = static_cast<uint64_t>(limb) * m + carry;
            limb = static_cast<uint32_t>(x);
            carry = x >> 32;
        }
        if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
    }
    void add(uint64_t a) {
        for (size_t i = 0; a; ++i) {
            if (i == limbs_.size()) limbs_.push_back(0);
            uint64_t x = static_cast<uint64_t>(limbs_[i]) + (a & 0xFFFFFFFFu);
            limbs_[i] = static_cast<uint32_t>(x);
            a = (a >> 32) + (x >> 32);
        }
    }
    void mulPow5(long long k) {
        for (; k >= 13; k -= 13) mulSmall(1220703125u);  // 5^13, the largest power of five below 2^32
        uint32_t rest = 1;
        for (; k > 0; --k) rest *= 5;
        mulSmall(rest);
    }
    void shiftLeft(long long bits) {
        if (limbs_.empty() || bits <= 0) return;
        limbs_.insert(limbs_.begin(), static_cast<size_t>(bits / 32), 0u);
        const int b = static_cast<int>(bits % 32);
        if (b == 0) return;
        uint32_t carry = 0;
        for (uint32_t& limb : limbs_) {
            uint32_t next = limb >> (32 - b);
            limb = (limb << b) | carry;
            carry = next;
        }
        if (carry) limbs_.push_back(carry);
    }
    int compare(const BigInt& o) const {
        size_t n = used(), m = o.used();
        if (n != m) return n < m ? -1 : 1;
        for (size_t i = n; i-- > 0;)
            if (limbs_[i] != o.limbs_[i]) return limbs_[i] < o.limbs_[i] ? -1 : 1;
        return 0;
    }

private:
    size_t used() const {
        size_t n = limbs_.size();
        while (n > 0 && limbs_[n - 1] == 0) --n;
        return n;
    }
    std::vector<uint32_t> limbs_;
};

// Significant digits kept. A point halfway between two floats has no decimal digit below 10^-150, and the
// smallest value that does not round to zero starts at 10^-46; from the 106th significant digit on, only
// whether anything non-zero follows can change a comparison with such a point.
constexpr size_t kKeptDigits = 120;
// Beyond this an exponent is out of every float's reach anyway.
constexpr long long kExponentCap = 100000;

// A positive float (or 2^128 standing for infinity) by its bits: significand and binary exponent.
struct Binary {
    uint64_t m;
    long long e;
};
Binary binaryOf(uint32_t bits) {
    const uint32_t biased = bits >> 23, fraction = bits & 0x7FFFFFu;
    if (biased == 0) return {fraction, -149};
    return {fraction | 0x800000u, static_cast<long long>(biased) - 150};
}

constexpr uint32_t kInfinityBits = 0x7F800000u;

// Compares digits x 10^exp10 (digits as an integer) with p x 2^exp2.
int compareWith(const BigInt& digits, long long exp10, uint64_t p, long long exp2) {
    BigInt left = digits, right;
    right.add(p);
    if (exp10 >= 0) left.mulPow5(exp10);
    else right.mulPow5(-exp10);
    // Both sides now carry only a power of two: 2^exp10 on the left, 2^exp2 on the right.
    if (exp10 > exp2) left.shiftLeft(exp10 - exp2);
    else right.shiftLeft(exp2 - exp10);
    return left.compare(right);
}

}  // namespace

bool parseDecimalFloat(std::string_view text, float& out) {
    const size_t n = text.size();
    size_t i = 0;
    const bool negative = i < n && text[i] == '-';
    if (negative) ++i;

    // The value is 0.DIGITS x 10^point, DIGITS without leading zeros.
    std::string digits;
    bool dropped = false;  // a non-zero digit beyond the kept ones
    long long point = 0;
    size_t mantissaDigits = 0;
    auto take = [&](char c) {
        if (digits.size() < kKeptDigits) digits += c;
        else if (c != '0') dropped = true;
    };
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++mantissaDigits) {
        if (digits.empty() && text[i] == '0') continue;
        take(text[i]);
        ++point;
    }
    if (i < n && text[i] == '.') {
        for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++mantissaDigits) {
            if (digits.empty() && text[i] == '0') {
                --point;
                continue;
            }
            take(text[i]);
        }
    }
    if (mantissaDigits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (i == n || text[i] < '0' || text[i] > '9') return false;
        long long exponent = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(kExponentCap, exponent * 10 + (text[i] - '0'));
        point += negativeExponent ? -exponent : exponent;
    }
    if (i != n) return false;

    if (digits.empty()) {
        out = negative ? -0.0f : 0.0f;
        return true;
    }
    // At 10^39 and above every value rounds to infinity; below 10^-46 every one rounds to zero.
    if (point > 39 || point < -45) return false;

    // A first guess from the leading digits in double precision, a float step or so off at most...
    const size_t guessDigits = std::min<size_t>(digits.size(), 19);
    uint64_t lead = 0;
    for (size_t k = 0; k < guessDigits; ++k) lead = lead * 10 + static_cast<uint64_t>(digits[k] - '0');
    const double guess = static_cast<double>(lead) *
                         std::pow(10.0, static_cast<double>(point - static_cast<long long>(guessDigits)));
    uint32_t bits = kInfinityBits;
    if (guess <= static_cast<double>(FLT_MAX)) {
        const float f = static_cast<float>(guess);
        std::memcpy(&bits, &f, sizeof bits);
    }

    // ...then moved to the nearest float by exact comparisons with the points halfway to its neighbours.
    if (dropped) digits += '1';
    BigInt whole;
    for (char c : digits) {
        whole.mulSmall(10);
        whole.add(static_cast<uint64_t>(c - '0'));
    }
    const long long exp10 = point - static_cast<long long>(digits.size());
    // Halfway between the floats of bits b and b + 1 (the lower one's exponent is never the larger).
    auto aboveHalfway = [&](uint32_t b) {
        const Binary lo = binaryOf(b), hi = binaryOf(b + 1);
        const uint64_t sum = lo.m + (hi.m << (hi.e - lo.e));
        int c = compareWith(whole, exp10, sum, lo.e - 1);
        // A tie goes to the even significand.
        return c > 0 || (c == 0 && (b & 1u) != 0);
    };
    auto belowHalfway = [&](uint32_t b) {  // halfway between b - 1 and b
        const Binary lo = binaryOf(b - 1), hi = binaryOf(b);
        const uint64_t sum = lo.m + (hi.m << (hi.e - lo.e));
        int c = compareWith(whole, exp10, sum, lo.e - 1);
        return c < 0 || (c == 0 && (b & 1u) != 0);
    };
    for (;;) {
        if (bits < kInfinityBits && aboveHalfway(bits)) {
            ++bits;
        } else if (bits > 0 && belowHalfway(bits)) {
            --bits;
        } else {
            break;
        }
    }
    if (bits == kInfinityBits || bits == 0) return false;  // overflow, or a non-zero value lost to zero
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    out = negative ? -f : f;
    return true;
}

}  // namespace stage
