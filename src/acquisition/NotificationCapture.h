#pragma once
// A capture of a Bluetooth session, one event a line:
//   <seconds since start> <characteristic UUID> <payload as hex>
//   <seconds> disconnect
//   <seconds> connect
// Fields are separated by spaces or tabs; seconds are a non-negative decimal with "."; the
// UUID is in its 36-character lower-case form; the payload has an even number of hex digits,
// either case, no separators. Blank lines and lines starting with "#" are comments. Lines are
// in time order. Replaying a capture records as a live strap would; the program also writes
// one of a live session, for a fault report.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TCaptureEvent {
  enum class TKind { Notification, Disconnect, Connect };
  TKind Kind = TKind::Notification;
  double Seconds = 0;
  std::string Uuid; // notifications only
  std::vector<std::uint8_t> Payload;
  int Line = 0; // 1-based line of the file
};

// One line: the event, nothing for a comment or blank line, or nothing with Error set.
std::optional<TCaptureEvent> ParseCaptureLine(std::string_view Line, std::string& Error);

struct TCapture {
  std::vector<TCaptureEvent> Events;
  // "строка N: …" for every line that was skipped (malformed, or out of time order).
  std::vector<std::string> Warnings;
};

// Reads a whole capture. Nothing, with Error, when the file cannot be read; malformed lines
// are skipped with a warning each.
std::optional<TCapture> ReadCapture(const std::filesystem::path& File, std::string& Error);
TCapture ParseCapture(std::istream& In);

// The line of an event as ReadCapture reads it back (no line end).
std::string CaptureLine(const TCaptureEvent& Event);
