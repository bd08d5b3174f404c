// The readers of the program's own text and signal files and of the files beside the
// program: each reads any bytes without a crash, and what the program writes back of it
// reads the same again.
#include "FuzzTargets.h"

#include "acquisition/SignalFiles.h"
#include "acquisition/WfdbFiles.h"
#include "recommend/Suppliers.h"
#include "results/AtlasModel.h"
#include "results/MarkerEdits.h"
#include "shell/RemoteImport.h"
#include "store/RecordText.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The value after "Key=" on the first line that starts with it; "" when there is none.
std::string_view LineValue(std::string_view Text, std::string_view Key) {
  for (std::size_t Pos = 0; Pos < Text.size();) {
    std::size_t End = Text.find('\n', Pos);
    if (End == std::string_view::npos)
      End = Text.size();
    std::string_view Line = Text.substr(Pos, End - Pos);
    if (!Line.empty() && Line.back() == '\r')
      Line.remove_suffix(1);
    if (Line.size() > Key.size() && Line.substr(0, Key.size()) == Key && Line[Key.size()] == '=')
      return Line.substr(Key.size() + 1);
    Pos = End + 1;
  }
  return {};
}

// S in quotes, control characters by their codes.
std::string Quoted(std::string_view S) {
  std::string Out = "\"";
  for (const unsigned char C : S) {
    if (C < 0x20 || C == 0x7F) {
      char Hex[8];
      std::snprintf(Hex, sizeof Hex, "\\x%02x", C);
      Out += Hex;
    } else {
      Out += char(C);
    }
  }
  return Out + "\"";
}

} // namespace

std::string FuzzRecordText(std::string_view Input) {
  TRecordText Record;
  Record.SetFileBytes(Input);
  // Saved and read again, the record has the same lines...
  TRecordText Again;
  Again.SetFileBytes(Record.FileBytes());
  if (Again.Lines != Record.Lines) {
    for (std::size_t i = 0; i < std::max(Record.Lines.size(), Again.Lines.size()); ++i)
      if (i >= Record.Lines.size() || i >= Again.Lines.size() || Record.Lines[i] != Again.Lines[i])
        return "line " + std::to_string(i + 1) + " changed on saving: " +
               Quoted(i < Record.Lines.size() ? Record.Lines[i] : "<none>") + " became " +
               Quoted(i < Again.Lines.size() ? Again.Lines[i] : "<none>");
  }
  // ...and a value written back as it was read reads the same.
  for (const std::string& Line : Record.Lines) {
    const auto Eq = Line.find('=');
    if (Eq == std::string::npos || Eq == 0)
      continue;
    const std::string Key = Line.substr(0, Eq);
    const std::string Value = Record.Read(Key);
    TRecordText Copy;
    Copy.Write(Key, Value);
    if (Copy.Read(Key) != Value)
      return "the value of " + Quoted(Key) + " changed on writing: " + Quoted(Value) + " became " +
             Quoted(Copy.Read(Key));
  }
  return {};
}

std::string FuzzSignalFiles(std::string_view Input) {
  const std::string Path = WriteScratchFile("RR.bfd", Input);
  TECGChartData Points;
  LoadECGPoints(Path, Points);
  TRRList Markers;
  LoadRRMarkers(Path, Markers);
  std::vector<TSignalRecord> Records;
  {
    TSignalFileHolder View(OpenSignalFile(Path));
    if (!View)
      return {};
    ECGSamplesText(*View);
    for (std::int32_t i = 0; i < View->Count; ++i)
      Records.push_back(SignalRecordAt(*View, i));
  }
  // The records written again as a recording writes them read back bit for bit.
  const std::string Copy = FuzzScratchFolder() + "/copy.bfd";
  const int Fd = CreateSignalFileAt(Copy, "Участник");
  if (Fd == -1)
    return "the copy cannot be created";
  for (const TSignalRecord& R : Records)
    if (!WriteSignalRecord(Fd, R.First, R.Second)) {
      CloseSignalHandle(Fd);
      return "a record cannot be written";
    }
  CloseSignalHandle(Fd);
  TSignalFileHolder View(OpenSignalFile(Copy));
  if (!View || View->Count != std::int32_t(Records.size()))
    return "the copy does not hold the " + std::to_string(Records.size()) + " records written";
  for (std::int32_t i = 0; i < View->Count; ++i) {
    const TSignalRecord R = SignalRecordAt(*View, i);
    if (std::bit_cast<std::uint32_t>(R.First) != std::bit_cast<std::uint32_t>(Records[i].First) ||
        std::bit_cast<std::uint32_t>(R.Second) != std::bit_cast<std::uint32_t>(Records[i].Second))
      return "record " + std::to_string(i + 1) + " changed on writing";
  }
  return {};
}

std::string FuzzRREdits(std::string_view Input) {
  // The source as the file names it, so that the reader gets past its check of the source.
  TRRSource Source;
  Source.Size = 0;
  const std::string_view SizeText = LineValue(Input, "SourceSize");
  for (const char C : SizeText.substr(0, 18))
    if (C >= '0' && C <= '9')
      Source.Size = Source.Size * 10 + std::uint64_t(C - '0');
  Source.Sha256 = std::string(LineValue(Input, "SourceSHA256"));
  TRRList Markers;
  if (ParseMarkerEdits(Input, Source, Markers) != TEditsStatus::Loaded)
    return {};
  RRIntervalsText(Markers);
  TRRList Again;
  const TEditsStatus Status = ParseMarkerEdits(MarkerEditsText(Source, Markers), Source, Again);
  if (Status != TEditsStatus::Loaded)
    return "the saved edits do not read back (status " + std::to_string(int(Status)) + ")";
  if (!SameMarkers(Markers, Again))
    return "the markers changed on saving";
  return {};
}

std::string FuzzRemoteText(std::string_view Input) {
  TRemoteText Text;
  if (ReadRemoteText(Input, Text) != TRemoteTextCheck::Ok)
    return {};
  Text.Sex();
  // The record stored is the record shown.
  TRecordText Stored;
  Stored.SetFileBytes(Text.Bytes);
  if (Stored.Lines != Text.Record.Lines)
    return "the stored record reads back with other lines";
  return {};
}

std::string FuzzAtlas(std::string_view Input) {
  const fs::path Folder = fs::path(FuzzScratchFolder()) / "Atlas";
  fs::create_directories(Folder);
  WriteScratchFile("Atlas/Atlas.cfg", Input);
  TAtlasConfig Cfg;
  if (!Cfg.Load(Folder))
    return "Atlas.cfg cannot be read";
  std::array<bool, AtlasOrganCount> Checked;
  Checked.fill(true);
  // Every picture a plan names lies inside the atlas folder, whatever the file says.
  const auto Inside = [&](const fs::path& File) {
    const fs::path Rel = File.lexically_normal().lexically_relative(Folder);
    return !Rel.empty() && *Rel.begin() != "..";
  };
  for (const char* Set : {"Child", "Woman", "Man"})
    for (const float V : {0.0f, 30.0f, 60.0f}) {
      TMeridians Meridians;
      Meridians.fill(V);
      const TAtlasPlan Plan = AtlasPlan(Cfg, Set, Checked, Meridians);
      if (!Plan.Base.empty() && !Inside(Plan.Base))
        return "the base picture " + Plan.Base.string() + " lies outside the atlas folder";
      for (const auto* Layer : {&Plan.Normal, &Plan.State})
        for (const TAtlasOverlay& O : *Layer)
          if (!Inside(O.File))
            return "the picture " + O.File.string() + " lies outside the atlas folder";
    }
  return {};
}

std::string FuzzSuppliers(std::string_view Input) {
  const std::string Path = WriteScratchFile("Suppliers.txt", Input);
  std::vector<TSupplier> List;
  std::string Error;
  if (!ReadSupplierFile(Path, List, Error)) {
    if (Error.empty())
      return "a refused list gives no reason";
    return {};
  }
  if (List.empty())
    return "an accepted list holds no supplier";
  for (const TSupplier& S : List)
    if (S.Name.empty() || S.DataSheet < 0 || S.MeridianSheet < 0)
      return "a supplier without a name or a sheet was accepted";
  return {};
}

std::string FuzzWfdb(std::string_view Input) {
  // The bytes as a header (with a small signal file of both formats beside it) and as an
  // annotation file.
  const fs::path Header = WriteScratchFile("r.hea", Input);
  WriteScratchFile("r.dat", std::string(3000, '\x5a'));
  TECGFileInfo Info;
  std::string Error;
  if (ReadWfdbInfo(Header, Info, Error)) {
    if (Info.Channels.empty())
      return "a header read without channels";
    for (std::size_t K = 0; K < Info.Channels.size() && K < 4; ++K) {
      std::int64_t Read = 0;
      std::string ReadError;
      ReadWfdbChannel(
          Header, static_cast<int>(K), 10000,
          [&](const float*, std::size_t N) {
            Read += static_cast<std::int64_t>(N);
            return true;
          },
          ReadError);
      if (Read > 10000)
        return "more samples than asked for: " + std::to_string(Read);
    }
  } else if (Error.empty()) {
    return "a header refused without a reason";
  }
  std::vector<double> Beats;
  const fs::path Atr = WriteScratchFile("r.atr", Input);
  if (ReadWfdbBeats(Atr, 360, Beats, Error) && !std::is_sorted(Beats.begin(), Beats.end()))
    return "beat times out of order";
  return {};
}
