/*
 * Turns bytes into Base64 text and back, three bytes to four characters, by way of a 24-bit group.
 * The decoding table is built from the encoder's alphabet at compile time, so the two cannot drift
 * apart. The decoder repairs nothing: it accepts just the texts that the encoder would produce.
 */
#include "Base64.h"

#include <array>
#include <cstdint>

namespace velquist {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int, 256> MakeDecodeTable()
{
    std::array<int, 256> table {};
    for (auto& entry : table) {
        // Zero is the value of 'A', so -1 marks the characters outside the alphabet, '=' among
        // them.
        entry = -1;
    }
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return table;
}

constexpr std::array<int, 256> kDecode = MakeDecodeTable();

} // namespace

std::string EncodeBase64(std::string_view bytes)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Without the casts to unsigned char, a byte from 0x80 up could be sign-extended and
        // overwrite its neighbours' bits.
        const std::uint32_t group = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16U)
            | (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8U)
            | static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(group >> 18U) & 63U]);
        out.push_back(kAlphabet[(group >> 12U) & 63U]);
        out.push_back(kAlphabet[(group >> 6U) & 63U]);
        out.push_back(kAlphabet[group & 63U]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16U;
        if (rest == 2) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8U;
        }
        out.push_back(kAlphabet[(group >> 18U) & 63U]);
        out.push_back(kAlphabet[(group >> 12U) & 63U]);
        // Two left-over bytes fill three characters, one fills two: "Ma" gives "TWE=" and "M"
        // gives "TQ==".
        out.push_back(rest == 2 ? kAlphabet[(group >> 6U) & 63U] : '=');
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> DecodeBase64(std::string_view text)
{
    // An empty text passes and decodes to an empty string, not to nullopt.
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4] = {};
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            // Anywhere else '=' falls through to the table and is refused there.
            if (c == '=' && last && k >= 2) {
                ++padding;
                values[k] = 0;
                continue;
            }
            if (padding > 0) {
                return std::nullopt; // data after padding
            }
            values[k] = kDecode[static_cast<unsigned char>(c)];
            if (values[k] < 0) {
                return std::nullopt;
            }
        }
        const std::uint32_t group = (static_cast<std::uint32_t>(values[0]) << 18U)
            | (static_cast<std::uint32_t>(values[1]) << 12U) | (static_cast<std::uint32_t>(values[2]) << 6U)
            | static_cast<std::uint32_t>(values[3]);
        // The bits that padding discards must be zero, or several texts would decode to the same
        // bytes: "TQ==" is "M", while "TR==" leaves 0x1000 and is refused.
        if ((padding == 1 && (group & 0xFFU) != 0) || (padding == 2 && (group & 0xFFFFU) != 0)) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>((group >> 16U) & 0xFFU));
        if (padding < 2) {
            out.push_back(static_cast<char>((group >> 8U) & 0xFFU));
        }
        if (padding < 1) {
            out.push_back(static_cast<char>(group & 0xFFU));
        }
    }
    return out;
}

} // namespace velquist
