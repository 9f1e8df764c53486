#pragma once

#include "ports/IInstanceChannel.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velquist {

// The frames of the instance pipe, one pipe message each: a little-endian 32-bit length of what follows, then
// "VQ", the version 1, and the fields. A command:
//   kind (0 Show, 1 Start, 2 Cancel, 3 Postpone, 4 Status), action (0..5 as PowerAction, 255 none),
//   relative (0 or 1), seconds (int32, 0 to 366 days), moment (int64, seconds since 1970)
// A reply:
//   exit code (0, 1, 2), scheduled (0 or 1), action (0..5), moment (int64), text length (uint16), UTF-8 text
// Anything else, a frame longer than its bound included, is refused whole.
inline constexpr std::size_t kMaxCommandFrame = 22;
inline constexpr std::size_t kMaxReplyText = 1024;
inline constexpr std::size_t kMaxReplyFrame = 4 + 3 + 3 + 8 + 2 + kMaxReplyText;

std::string EncodeCommand(const InstanceCommand& command);
std::optional<InstanceCommand> DecodeCommand(std::string_view frame);

// A text longer than kMaxReplyText is cut at a character's start.
std::string EncodeReply(const InstanceReply& reply);
std::optional<InstanceReply> DecodeReply(std::string_view frame);

} // namespace velquist
