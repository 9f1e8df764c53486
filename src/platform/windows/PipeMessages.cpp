/*
 * Turns instance commands and replies into byte frames and back, without touching the pipe itself.
 * Encoding appends fixed-width fields to a body that begins with Header, and Frame puts the length
 * in front. Decoding goes the other way: Body checks the size, length field and header, then a
 * CReader takes the fields in the same order and widths. Raw numbers become enum values only after
 * Complete and the range checks. An encoder and its decoder must therefore change together, and a
 * change of layout needs a new kVersion for the other side to tell.
 */
#include "PipeMessages.h"

#include "scheduler/CommandLine.h"

#include <cstdint>

namespace velquist {

namespace {

constexpr unsigned char kVersion = 1;
constexpr unsigned char kNoAction = 255;
constexpr std::size_t kLengthSize = 4;
constexpr std::size_t kHeaderSize = 3; // "VQ" and the version

// Writes the lowest byte first, whatever the machine's own order: 258 in four bytes becomes 2, 1,
// 0, 0. Bits above the given width are dropped.
void PutUnsigned(std::string& out, std::uint64_t value, std::size_t bytes)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
    }
}

// Reads the frame's fields in order; any read past the end marks the whole frame as refused.
class CReader {
public:
    explicit CReader(std::string_view body) : m_body(body) { }

    std::uint64_t Unsigned(std::size_t bytes)
    {
        // m_pos never passes the end, so the subtraction cannot wrap. A failed read returns 0 and
        // the mark stays set, so callers can read all fields in a row and ask Complete once.
        if (m_body.size() - m_pos < bytes) {
            m_bFailed = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            // Going through unsigned char keeps a byte such as 0xFF from being sign-extended over
            // the higher bytes.
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_body[m_pos + i])) << (8 * i);
        }
        m_pos += bytes;
        return value;
    }
    std::string_view Bytes(std::size_t count)
    {
        if (m_body.size() - m_pos < count) {
            m_bFailed = true;
            return {};
        }
        const std::string_view bytes = m_body.substr(m_pos, count);
        m_pos += count;
        return bytes;
    }
    // True when every read succeeded and nothing is left over.
    bool Complete() const { return !m_bFailed && m_pos == m_body.size(); }

private:
    std::string_view m_body;
    std::size_t m_pos = 0;
    bool m_bFailed = false;
};

std::string Frame(const std::string& body)
{
    std::string frame;
    PutUnsigned(frame, body.size(), kLengthSize);
    return frame + body;
}

// The body of a frame whose length field matches it and whose header is ours; none otherwise.
std::optional<std::string_view> Body(std::string_view frame, std::size_t maxFrame)
{
    // The lower bound of seven bytes also makes the three header bytes below valid to index.
    if (frame.size() > maxFrame || frame.size() < kLengthSize + kHeaderSize) {
        return std::nullopt;
    }
    CReader length(frame.substr(0, kLengthSize));
    // The length field does not count itself: a command has 3 header and 15 field bytes, so a
    // frame of 22 bytes carries 18.
    if (length.Unsigned(kLengthSize) != frame.size() - kLengthSize) {
        return std::nullopt;
    }
    const std::string_view body = frame.substr(kLengthSize);
    if (body[0] != 'V' || body[1] != 'Q' || static_cast<unsigned char>(body[2]) != kVersion) {
        return std::nullopt;
    }
    return body.substr(kHeaderSize);
}

std::string Header()
{
    return std::string("VQ") + static_cast<char>(kVersion);
}

// The length of the longest start of text, at most limit bytes, that ends before a character's start.
std::size_t CutAtCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text.size();
    }
    // text[cut] is the first byte left out, and it exists because the text is longer than limit.
    // Continuation bytes look like 10xxxxxx, so the cut moves back to a lead byte: with a limit of
    // 1024 and a three-byte character at 1022 to 1024, it stops at 1022 and drops the character
    // whole.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
        --cut;
    }
    return cut;
}

} // namespace

std::string EncodeCommand(const InstanceCommand& command)
{
    std::string body = Header();
    PutUnsigned(body, static_cast<std::uint64_t>(command.kind), 1);
    // The enum's number is sent, but DecodeCommand uses it as an index into kAllActions, so that
    // array must stay in the order of the enum.
    PutUnsigned(body, command.action ? static_cast<std::uint64_t>(*command.action) : kNoAction, 1);
    PutUnsigned(body, command.relative ? 1 : 0, 1);
    PutUnsigned(body, static_cast<std::uint32_t>(command.seconds), 4);
    // Widening through a signed 64-bit type keeps the field at eight bytes and preserves a
    // negative moment, whatever the width of time_t.
    PutUnsigned(body, static_cast<std::uint64_t>(static_cast<std::int64_t>(command.moment)), 8);
    return Frame(body);
}

std::optional<InstanceCommand> DecodeCommand(std::string_view frame)
{
    const auto body = Body(frame, kMaxCommandFrame);
    if (!body) {
        return std::nullopt;
    }
    CReader reader(*body);
    const std::uint64_t kind = reader.Unsigned(1);
    const std::uint64_t action = reader.Unsigned(1);
    const std::uint64_t relative = reader.Unsigned(1);
    const auto seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(reader.Unsigned(4)));
    const auto moment = static_cast<std::int64_t>(reader.Unsigned(8));
    // The ranges are checked on the raw numbers, before any cast or indexing. Complete matters as
    // well: a frame that is too short yields zeros, which would otherwise pass as a Show command
    // with the first action.
    if (!reader.Complete() || kind > static_cast<std::uint64_t>(InstanceCommand::Kind::Status)
        || (action >= kAllActions.size() && action != kNoAction) || relative > 1 || seconds < 0
        || seconds > kMaxDurationSeconds) {
        return std::nullopt;
    }
    InstanceCommand command;
    command.kind = static_cast<InstanceCommand::Kind>(kind);
    if (action != kNoAction) {
        command.action = kAllActions[action];
    }
    command.relative = relative == 1;
    command.seconds = seconds;
    command.moment = static_cast<std::time_t>(moment);
    // What the command line never sends: a postponement by nothing.
    if (command.kind == InstanceCommand::Kind::Postpone && seconds == 0) {
        return std::nullopt;
    }
    return command;
}

std::string EncodeReply(const InstanceReply& reply)
{
    std::string body = Header();
    PutUnsigned(body, static_cast<std::uint64_t>(reply.exitCode), 1);
    PutUnsigned(body, reply.scheduled ? 1 : 0, 1);
    PutUnsigned(body, static_cast<std::uint64_t>(reply.action), 1);
    PutUnsigned(body, static_cast<std::uint64_t>(static_cast<std::int64_t>(reply.moment)), 8);
    const std::size_t length = CutAtCharacter(reply.text, kMaxReplyText);
    PutUnsigned(body, length, 2);
    body.append(reply.text, 0, length);
    return Frame(body);
}

std::optional<InstanceReply> DecodeReply(std::string_view frame)
{
    const auto body = Body(frame, kMaxReplyFrame);
    if (!body) {
        return std::nullopt;
    }
    CReader reader(*body);
    const std::uint64_t exitCode = reader.Unsigned(1);
    const std::uint64_t scheduled = reader.Unsigned(1);
    const std::uint64_t action = reader.Unsigned(1);
    const auto moment = static_cast<std::int64_t>(reader.Unsigned(8));
    // The two-byte length can claim up to 65535 bytes. Bytes refuses more than the frame holds,
    // and Complete refuses a claim that leaves some over.
    const std::string_view text = reader.Bytes(static_cast<std::size_t>(reader.Unsigned(2)));
    if (!reader.Complete() || exitCode > 2 || scheduled > 1 || action >= kAllActions.size()
        || text.size() > kMaxReplyText) {
        return std::nullopt;
    }
    InstanceReply reply = ReplyLine(static_cast<int>(exitCode), std::string(text));
    reply.scheduled = scheduled == 1;
    reply.action = kAllActions[action];
    reply.moment = static_cast<std::time_t>(moment);
    return reply;
}

} // namespace velquist
