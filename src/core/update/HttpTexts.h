#pragma once

namespace velquist {

// The update's HTTP failures as the user reads them, the same from every HTTP client.
inline constexpr const char* kHttpBadHostText = "The update server's name is not valid.";
inline constexpr const char* kHttpBadObjectNameText = "The address of the file on the update server is not valid.";
inline constexpr const char* kHttpCancelledText = "The transfer was cancelled.";
inline constexpr const char* kHttpTooLateText = "The update server did not answer in time.";
inline constexpr const char* kHttpTooLargeText = "The server sent more data than any update can have.";

} // namespace velquist
