/*
 * Builds the driver's configuration from HRVLINK_ environment variables. ReadDriverConfig starts
 * from a default TDriverConfig and replaces a field only when its variable holds an acceptable
 * value. Anything else is reported on stderr and the default stays, so reading the configuration
 * does not fail as a whole. The parsers support this by writing their result only on success.
 * Faults have a small comma-separated language of their own, in which each item is accepted or
 * dropped by itself.
 */
#include "DriverConfig.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "Prng.h"

namespace hrvlink {
namespace {

// The result is a view into the caller's text, not a copy, so it is valid only as long as that
// text. A text of blanks alone gives an empty view.
std::string_view Trim(std::string_view Text) {
  const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; };
  while (!Text.empty() && Blank(Text.front()))
    Text.remove_prefix(1);
  while (!Text.empty() && Blank(Text.back()))
    Text.remove_suffix(1);
  return Text;
}

// A whole text as a finite number with "." (from_chars ignores the process locale).
bool ParseNumber(std::string_view Text, double& Value) {
  Text = Trim(Text);
  // from_chars does not accept a leading plus sign, so it is removed here.
  if (!Text.empty() && Text.front() == '+')
    Text.remove_prefix(1);
  double V = 0;
  const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  // The end test refuses trailing text: "72bpm" parses as 72 but stops at the b. The finiteness
  // test is needed because from_chars accepts "inf" and "nan". Value is untouched on failure.
  if (Text.empty() || Ec != std::errc() || End != Text.data() + Text.size() || !std::isfinite(V))
    return false;
  Value = V;
  return true;
}

// The type of Value sets the upper limit, since from_chars reports a number too large for T as an
// error. A sign is refused, so neither "-1" nor "+1" passes.
template <class T> bool ParseUnsigned(std::string_view Text, T& Value) {
  Text = Trim(Text);
  T V = 0;
  const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  if (Text.empty() || Ec != std::errc() || End != Text.data() + Text.size())
    return false;
  Value = V;
  return true;
}

void Warn(const char* Name, std::string_view Value, const char* What) {
  // The length is passed explicitly because a view need not end in a null character; a fault item
  // is a slice of a longer text.
  std::fprintf(stderr, "hrvlink: %s=\"%.*s\" %s\n", Name, static_cast<int>(Value.size()),
               Value.data(), What);
}

// A variable that is set but empty counts as not set, so it gives the default without a warning.
const char* Env(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value && *Value ? Value : nullptr;
}

// Sets Value from the variable when it holds a number in [Low, High]; otherwise keeps the
// default (with a warning when the variable was set).
void ReadNumber(const char* Name, double& Value, double Low, double High) {
  const char* Text = Env(Name);
  if (!Text)
    return;
  double V = 0;
  // Both limits belong to the range: a heart rate of exactly 30 or 200 is taken, 29.9 gives the
  // warning.
  if (ParseNumber(Text, V) && V >= Low && V <= High)
    Value = V;
  else
    Warn(Name, Text, "is not a number in range; the default is used");
}

// "gap:AT:LEN", "stall:AT:LEN" (seconds), "nan[:PER_MIN]", "open", "start", comma-separated.
void ReadFaults(TDriverConfig& Config) {
  const char* Text = Env("HRVLINK_FAULT");
  if (!Text)
    return;
  std::string_view Rest = Text;
  while (!Rest.empty()) {
    const std::size_t Comma = Rest.find(',');
    // Without a comma, find returns npos and substr takes the whole rest, so the last item needs
    // no special case. Empty items, as in "open,,start", are skipped without a warning.
    const std::string_view Item = Trim(Rest.substr(0, Comma));
    Rest = Comma == std::string_view::npos ? std::string_view() : Rest.substr(Comma + 1);
    if (Item.empty())
      continue;

    std::vector<std::string_view> Fields;
    // Splits the item at its colons: "gap:60:5" gives "gap", "60" and "5". At least one field is
    // always added, which makes Fields[0] valid below. "gap:60:" has an empty third field, which
    // ParseNumber refuses.
    for (std::string_view Part = Item;;) {
      const std::size_t Colon = Part.find(':');
      Fields.push_back(Trim(Part.substr(0, Colon)));
      if (Colon == std::string_view::npos)
        break;
      Part = Part.substr(Colon + 1);
    }
    const std::string_view Kind = Fields[0];
    bool Ok = false;
    if ((Kind == "open" || Kind == "start") && Fields.size() == 1) {
      (Kind == "open" ? Config.FailOpen : Config.FailStart) = true;
      Ok = true;
    } else if ((Kind == "gap" || Kind == "stall") && Fields.size() == 3) {
      // Gaps and stalls add up, one span for each item, in the order written. The start may be 0
      // but the length must be above 0, so "gap:0:5" is taken and "gap:5:0" is not.
      TFaultSpan Span;
      Ok = ParseNumber(Fields[1], Span.AtSec) && ParseNumber(Fields[2], Span.LengthSec) &&
           Span.AtSec >= 0 && Span.AtSec <= 1e6 && Span.LengthSec > 0 && Span.LengthSec <= 1e5;
      if (Ok)
        (Kind == "gap" ? Config.Gaps : Config.Stalls).push_back(Span);
    } else if (Kind == "nan" && Fields.size() <= 2) {
      // A bare "nan" means 10 per minute. Unlike the spans, a later "nan" item replaces the rate
      // of an earlier one.
      double PerMin = 10;
      Ok = Fields.size() == 1 || (ParseNumber(Fields[1], PerMin) && PerMin > 0 && PerMin <= 30720);
      if (Ok)
        Config.NonFinitePerMin = PerMin;
    }
    // Only the faulty item is dropped; the items before and after it still take effect.
    if (!Ok)
      Warn("HRVLINK_FAULT", Item, "is not a known fault; ignored");
  }
}

// Mixes two clocks with the process number, so that two processes started at the same moment still
// get different seeds. The shift moves the process number into the upper bits, away from the
// fast-changing low bits of the clocks.
std::uint64_t ClockSeed() {
  std::uint64_t State =
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
      (static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
       << 1) ^
      (static_cast<std::uint64_t>(::getpid()) << 40);
  return SplitMix64(State);
}

bool HasFloat32Extension(std::string_view Path) {
  const std::size_t Dot = Path.rfind('.');
  const std::size_t Slash = Path.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: "runs.bin/ecg" has no extension and is
  // not taken as float data.
  if (Dot == std::string_view::npos || (Slash != std::string_view::npos && Dot < Slash))
    return false;
  std::string Ext(Path.substr(Dot + 1));
  // Lowers ASCII letters only, independent of the locale, so "ECG.F32" matches "f32".
  for (char& C : Ext)
    if (C >= 'A' && C <= 'Z')
      C = static_cast<char>(C - 'A' + 'a');
  return Ext == "f32" || Ext == "bin" || Ext == "raw";
}

} // namespace

TDriverConfig ReadDriverConfig() {
  TDriverConfig Config;

  // The clock seed is set first because ParseUnsigned leaves it alone when HRVLINK_SEED is
  // unreadable. With a valid HRVLINK_SEED it is overwritten.
  Config.Seed = ClockSeed();
  if (const char* Text = Env("HRVLINK_SEED"); Text && !ParseUnsigned(Text, Config.Seed))
    Warn("HRVLINK_SEED", Text, "is not an unsigned integer; a seed from the clock is used");

  ReadNumber("HRVLINK_HR", Config.HeartRate, 30, 200);
  ReadNumber("HRVLINK_HRV", Config.RRSdMs, 0, 300);
  ReadNumber("HRVLINK_LFHF", Config.LfHf, 0.01, 100);
  ReadNumber("HRVLINK_VLF", Config.VlfShare, 0, 0.9);
  ReadNumber("HRVLINK_RESP_RATE", Config.RespRate, 6, 40);
  ReadNumber("HRVLINK_ECTOPIC", Config.EctopicPerMin, 0, 30);
  ReadNumber("HRVLINK_R_AMP", Config.RAmplitudeUv, 50, 5000);
  ReadNumber("HRVLINK_NOISE", Config.NoiseUv, 0, 5000);
  ReadNumber("HRVLINK_MAINS", Config.MainsUv, 0, 5000);
  ReadNumber("HRVLINK_MAINS_HZ", Config.MainsHz, 40, 70);
  ReadNumber("HRVLINK_WANDER", Config.WanderUv, 0, 5000);
  ReadNumber("HRVLINK_RESP_MOD", Config.RespModulation, 0, 0.5);
  ReadNumber("HRVLINK_T_AMP", Config.TAmplitude, 0, 5);
  ReadNumber("HRVLINK_T_WIDTH", Config.TWidth, 0.3, 3);
  ReadNumber("HRVLINK_T_DELAY", Config.TDelay, 0.7, 2);
  ReadNumber("HRVLINK_ECTOPIC_WIDTH", Config.EctopicWidth, 0.5, 3);
  ReadNumber("HRVLINK_BURSTS", Config.BurstsPerMin, 0, 30);
  ReadNumber("HRVLINK_BURST_UV", Config.BurstUv, 0, 5000);
  ReadNumber("HRVLINK_P_AMP", Config.PAmplitude, 0, 10);
  ReadNumber("HRVLINK_QRS_INVERT", Config.InvertedShare, 0, 1);

  // 0 is "always due"; otherwise at least a hundredth of real time.
  if (const char* Text = Env("HRVLINK_SPEED")) {
    // ReadNumber cannot be used here, as the accepted values are not one range: 0 passes and 0.005
    // does not.
    double V = 0;
    if (ParseNumber(Text, V) && (V == 0 || (V >= 0.01 && V <= 1000)))
      Config.Speed = V;
    else
      Warn("HRVLINK_SPEED", Text, "is not 0 or a number from 0.01 to 1000; 1 is used");
  }
  if (const char* Text = Env("HRVLINK_COUNTER"); Text && !ParseUnsigned(Text, Config.CounterStart))
    Warn("HRVLINK_COUNTER", Text, "is not a 32-bit unsigned integer; 0 is used");

  if (const char* Text = Env("HRVLINK_REPLAY")) {
    Config.ReplayPath = Text;
    // The extension gives the first choice, and any name not known as float data is read as text.
    // HRVLINK_REPLAY_FORMAT overrides it, but is looked at only when a replay file is named.
    Config.ReplayFormat = HasFloat32Extension(Text) ? TReplayFormat::Float32 : TReplayFormat::Text;
    if (const char* Format = Env("HRVLINK_REPLAY_FORMAT")) {
      const std::string_view F = Trim(Format);
      if (F == "text")
        Config.ReplayFormat = TReplayFormat::Text;
      else if (F == "f32")
        Config.ReplayFormat = TReplayFormat::Float32;
      else
        Warn("HRVLINK_REPLAY_FORMAT", Format, "is neither text nor f32; chosen by extension");
    }
  }
  if (const char* Text = Env("HRVLINK_REPLAY_LOOP")) {
    const std::string_view V = Trim(Text);
    if (V == "0" || V == "1")
      Config.ReplayLoop = V == "1";
    else
      Warn("HRVLINK_REPLAY_LOOP", Text, "is neither 0 nor 1; 1 is used");
  }
  // Taken as it stands, like the replay path: blanks are not trimmed, since they may be part of a
  // file name.
  if (const char* Text = Env("HRVLINK_TRUTH"))
    Config.TruthPath = Text;

  ReadFaults(Config);
  return Config;
}

} // namespace hrvlink
