/*
 * Checks SHA-256 along two paths: the static Sha256::Hex, which takes the whole input at once, and
 * a Sha256 object fed by Add and closed by Finish. The first test holds Hex against known digests;
 * the second uses Hex as the yardstick for the piecewise path.
 */
#include "system/Sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The view borrows the string's memory: the temporary that substr makes below lives just until its
// Add call returns.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
}  // namespace

// The published test vectors, including the lengths either side of a block's
// padding boundary.
TEST(Sha256, MatchesThePublishedVectors) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Sha256::Hex(Bytes(c.text)), c.digest) << c.text.size();
}

// Bytes added in pieces give the digest of the whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    std::string text;
    // 300 bytes fill four 64-byte blocks and leave 44 over; the cast keeps the low eight bits, so
    // 37 * 7 = 259 is stored as 3.
    for (int i = 0; i < 300; ++i) text += static_cast<char>(i * 7);
    const std::string whole = Sha256::Hex(Bytes(text));
    for (std::size_t piece : {1u, 3u, 55u, 64u, 65u}) {
        Sha256 hash;
        for (std::size_t at = 0; at < text.size(); at += piece) {
            hash.Add(Bytes(text.substr(at, piece)));
        }
        std::string hex;
        for (std::uint8_t byte : hash.Finish()) {
            static constexpr char kDigits[] = "0123456789abcdef";
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 15];
        }
        EXPECT_EQ(hex, whole) << piece;
    }
}
