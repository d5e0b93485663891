/*
 * Fixed wording for the ways a microphone recording can fail, one constant per failing step, so
 * the run only has to wrap the right one in a `Sentence`.
 */
#pragma once

namespace voxlet::audio::messages {

// The sentences a capture run sends as `Failed`.
inline constexpr const char* no_microphone =
    "No microphone found. Connect a microphone and select it in settings.";
inline constexpr const char* cannot_open =
    "Could not open the microphone. Check its system permission.";
// Also used for a device that reports a sample rate of zero.
inline constexpr const char* unsupported_format =
    "This microphone uses an unsupported audio format. Choose a different input device.";
inline constexpr const char* access_failed =
    "Microphone access failed. Check your system microphone permission and input device.";
inline constexpr const char* cannot_start = "Could not start microphone recording.";
inline constexpr const char* upload_fell_behind = "Audio upload fell behind. Please try again.";
inline constexpr const char* recording_not_submitted =
    "Audio upload fell behind. This recording was not submitted. Please try again.";
// Sent from the stream's error callback whatever the error was, by a try-send, so it is lost when
// the queue is full.
inline constexpr const char* disconnected =
    "Microphone disconnected. Check your input device and permissions.";

} // namespace voxlet::audio::messages
