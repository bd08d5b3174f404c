// import-ecg: an ECG file of another device or program as a new examination.
#include "CliSupport.h"
#include "Commands.h"

#include "acquisition/ECGFiles.h"
#include "base/SystemErrors.h"
#include "shell/ECGImport.h"
#include "store/Data.h"
#include "store/DatabaseLock.h"

#include <cerrno>
#include <charconv>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// "--channel": 1-based number or an exact label; -1 with Error set when it names none.
int ChannelOption(const TECGFileInfo& Info, const std::string& Text, std::string& Error) {
  // A number must take up the whole text: "2" gives index 1, while "2a" is only partly parsed and
  // so is looked up as a label. A number too large for int also falls through to the labels.
  int N = 0;
  const auto R = std::from_chars(Text.data(), Text.data() + Text.size(), N);
  if (R.ec == std::errc() && R.ptr == Text.data() + Text.size()) {
    // N >= 1 is tested before the cast, since a negative N would turn into a huge unsigned value.
    if (N >= 1 && static_cast<std::size_t>(N) <= Info.Channels.size())
      return N - 1;
    // Text that parses as a number is not tried as a label afterwards, so a channel labelled "7"
    // in a file of three channels can only be picked by its position.
    Error = "в файле " + std::to_string(Info.Channels.size()) + " каналов, канала " + Text + " нет";
    return -1;
  }
  // Labels must match exactly, case and spaces included; of duplicate labels the first one wins.
  for (std::size_t K = 0; K < Info.Channels.size(); ++K)
    if (Info.Channels[K].Label == Text)
      return static_cast<int>(K);
  Error = "в файле нет канала «" + Text + "»";
  return -1;
}

} // namespace

int CmdImportEcg(const TArgs& Args) {
  const char* Cmd = "import-ecg";
  TOptions O;
  if (!O.Parse(Args, {"db", "participant", "channel", "annotations"}))
    return CliError(Cmd, O.Error);
  if (O.Positional.size() != 1 || !O.Value("db") || !O.Value("participant"))
    return CliError(Cmd, "usage: kesan-ritm-cli import-ecg FILE --db DB_DIR --participant NAME "
                         "[--channel N|LABEL] [--annotations use|ignore]");
  const fs::path File = O.Positional[0];
  const std::string DBDir = *O.Value("db"), Participant = *O.Value("participant");
  // The arguments and the file are checked before the database is locked or opened, so a mistake
  // in either adds no participant.
  if (const std::string Problem = NewExaminationProblem(DBDir, Participant); !Problem.empty())
    return CliError(Cmd, Problem);
  const auto Annotations = O.Value("annotations");
  if (Annotations && *Annotations != "use" && *Annotations != "ignore")
    return CliError(Cmd, "--annotations must be use or ignore: " + *Annotations);

  TECGFileInfo Info;
  std::string Error;
  if (!ReadECGFileInfo(File, Info, Error))
    return CliError(Cmd, File.string() + ": " + Error);
  TECGImportOptions Options;
  if (const auto Channel = O.Value("channel")) {
    // -1 is the failure value here and for PreferredECGChannel below, so Options.Channel is a
    // usable index once this if/else has passed.
    Options.Channel = ChannelOption(Info, *Channel, Error);
    if (Options.Channel < 0)
      return CliError(Cmd, Error);
  } else if ((Options.Channel = PreferredECGChannel(Info)) < 0) {
    return CliError(Cmd, "в файле нет канала, пригодного для ЭКГ: " +
                             ECGChannelProblem(Info.Channels.front()));
  }
  // Needed for a channel named by the user too: ChannelOption only finds it and does not ask
  // whether it can serve as ECG.
  if (const std::string Problem = ECGChannelProblem(Info.Channels[Options.Channel]);
      !Problem.empty())
    return CliError(Cmd, Problem);
  // Only an explicit "use" insists on annotations. Without the option a file that has none is
  // still imported, although UseAnnotations is then true.
  if (Annotations && *Annotations == "use" && Info.BeatTimes.empty())
    return CliError(Cmd, "в файле нет аннотаций сокращений");
  Options.UseAnnotations = !Annotations || *Annotations == "use";

  // Lock is declared before Db, so Db is destroyed first and the lock is held until the database
  // object is gone.
  TDatabaseLock Lock;
  TCliMessages Messages;
  TDB Db;
  bool Added = false;
  if (!OpenImportParticipant(Cmd, DBDir, Participant, Lock, Db, Messages, Added))
    return 1;
  // Kept as a copy because the clean-up below needs the ID after the import has worked with Db.
  const std::string PatientID = Db.Patient->ID();
  TECGImportResult Result;
  if (ImportECGFile(Db, PatientID, File, Info, Options, nullptr, Result, Error) !=
      TECGReadResult::Done) {
    // A participant made for this import goes with it.
    if (Added)
      DropAddedParticipant(Db, PatientID);
    // Error still holds the import's reason here, because DropAddedParticipant is not given it.
    return CliError(Cmd, File.filename().string() + ": " + Error);
  }
  Messages.ShowMessage(TMessageKind::Information, TMessageButtons::Ok,
                       ECGImportSummary(Info, Result));
  // The new ID is printed alone on its line, for a script to pick up.
  std::cout << Result.ExamID << '\n';
  return 0;
}
