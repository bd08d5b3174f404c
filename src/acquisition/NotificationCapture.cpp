/*
 * Turns the text form of a Bluetooth session into events and back. ReadCapture opens the file and
 * hands the stream to ParseCapture, which numbers the lines, passes each to ParseCaptureLine and
 * keeps the events whose time does not run backwards. A bad line costs only itself and leaves a
 * warning, while a file that cannot be read gives no capture at all. CaptureLine goes the other
 * way, from one event to its line.
 */
#include "acquisition/NotificationCapture.h"

#include "acquisition/StrapProtocol.h"
#include "base/NumberFormat.h"
#include "base/SystemErrors.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>

namespace {

// The views point into Line's text, so they are valid only as long as it is. No field is ever
// empty, which lets ParseCaptureLine call front() on the first one.
std::vector<std::string_view> Fields(std::string_view Line) {
  std::vector<std::string_view> F;
  std::size_t At = 0;
  while (At < Line.size()) {
    while (At < Line.size() && (Line[At] == ' ' || Line[At] == '\t'))
      ++At;
    const std::size_t Start = At;
    while (At < Line.size() && Line[At] != ' ' && Line[At] != '\t')
      ++At;
    if (At > Start)
      F.push_back(Line.substr(Start, At - Start));
  }
  return F;
}

// A non-negative decimal with "." and digits only (no sign, exponent, inf or nan).
std::optional<double> SecondsOf(std::string_view S) {
  // from_chars alone would also take "-1", "1e5" or "inf"; "5." and ".5" pass this check.
  if (S.empty() || S.find_first_not_of("0123456789.") != std::string_view::npos ||
      S.find('.') != S.rfind('.') || S == ".")
    return std::nullopt;
  double V = 0;
  const auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), V);
  if (Ec != std::errc() || End != S.data() + S.size() || !std::isfinite(V))
    return std::nullopt;
  return V;
}

bool IsUuid(std::string_view S) {
  if (S.size() != 36)
    return false;
  for (std::size_t i = 0; i < S.size(); ++i) {
    const bool Dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char C = S[i];
    if (Dash ? C != '-' : !((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f')))
      return false;
  }
  return true;
}

} // namespace

std::optional<TCaptureEvent> ParseCaptureLine(std::string_view Line, std::string& Error) {
  Error.clear();
  // ReadCapture opens the file in binary mode, so a CRLF line still ends in '\r' here.
  if (!Line.empty() && Line.back() == '\r')
    Line.remove_suffix(1);
  const auto F = Fields(Line);
  // Error stays empty here, which is how ParseCapture tells a comment from a malformed line.
  if (F.empty() || F[0].front() == '#')
    return std::nullopt;
  TCaptureEvent E;
  const auto Seconds = SecondsOf(F[0]);
  if (!Seconds) {
    Error = "время «" + std::string(F[0]) + "» не является неотрицательным числом секунд";
    return std::nullopt;
  }
  E.Seconds = *Seconds;
  if (F.size() == 2 && (F[1] == "disconnect" || F[1] == "connect")) {
    E.Kind =
        F[1] == "disconnect" ? TCaptureEvent::TKind::Disconnect : TCaptureEvent::TKind::Connect;
    return E;
  }
  if (F.size() != 3) {
    Error = "ожидались время, UUID характеристики и данные в шестнадцатеричном виде";
    return std::nullopt;
  }
  if (!IsUuid(F[1])) {
    Error = "«" + std::string(F[1]) + "» не UUID в 36-символьной записи строчными буквами";
    return std::nullopt;
  }
  auto Payload = BytesOfHex(F[2]);
  if (!Payload) {
    Error = "данные «" + std::string(F[2]) + "» не шестнадцатеричные байты";
    return std::nullopt;
  }
  E.Uuid = std::string(F[1]);
  E.Payload = std::move(*Payload);
  return E;
}

TCapture ParseCapture(std::istream& In) {
  TCapture C;
  std::string Line;
  double Last = 0;
  for (int N = 1; std::getline(In, Line); ++N) {
    std::string Error;
    auto E = ParseCaptureLine(Line, Error);
    if (!E) {
      if (!Error.empty())
        C.Warnings.push_back("строка " + std::to_string(N) + ": " + Error);
      continue;
    }
    // Equal times pass. Last moves only with kept events: after times 1, 100, 2 the third line is
    // skipped and the next is still measured against 100.
    if (E->Seconds < Last) {
      C.Warnings.push_back("строка " + std::to_string(N) + ": время идёт назад");
      continue;
    }
    Last = E->Seconds;
    E->Line = N;
    C.Events.push_back(std::move(*E));
  }
  return C;
}

std::optional<TCapture> ReadCapture(const std::filesystem::path& File, std::string& Error) {
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(File, Ec)) {
    Error = "не файл записи сеанса: " + File.string();
    return std::nullopt;
  }
  std::ifstream In(File, std::ios::binary);
  if (!In) {
    Error = "не удалось открыть " + File.string() + ": " + SystemErrorText(errno);
    return std::nullopt;
  }
  TCapture C = ParseCapture(In);
  // getline stops alike at the end of the file and at a read error; only bad() tells them apart,
  // and a partly read capture is dropped.
  if (In.bad()) {
    Error = "не удалось прочитать " + File.string() + ": " + SystemErrorText(errno);
    return std::nullopt;
  }
  return C;
}

std::string CaptureLine(const TCaptureEvent& Event) {
  const std::string Seconds = FormatFixed(Event.Seconds, 3);
  switch (Event.Kind) {
  case TCaptureEvent::TKind::Disconnect:
    return Seconds + " disconnect";
  case TCaptureEvent::TKind::Connect:
    return Seconds + " connect";
  case TCaptureEvent::TKind::Notification:
    break;
  }
  return Seconds + ' ' + Event.Uuid + ' ' + HexText(Event.Payload);
}
