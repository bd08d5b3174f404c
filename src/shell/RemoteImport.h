#pragma once
// The examination text pasted in "Ввод ВПК" (collected elsewhere, for example received by
// e-mail), checked and prepared to become the "REMOTE" participant's examination record as
// it stands: lines of key=value, Windows-1251, CR LF after each line, nothing escaped.
#include "store/RecordText.h"

#include <cstddef>
#include <string>
#include <string_view>

class TDBObject;

// Largest record the import stores, in bytes as written (Windows-1251, CR LF). A record
// file is a few hundred bytes; anything near this is not an examination text.
inline constexpr std::size_t RemoteTextLimit = 4 * 1024 * 1024;

enum class TRemoteTextCheck {
  Ok,
  TooLarge, // more than RemoteTextLimit bytes as stored
  NotAnsi,  // holds characters that Windows-1251 cannot store
};

struct TRemoteText {
  TRecordText Record; // the lines, split at CR LF, CR or LF; NULs dropped
  std::string Bytes;  // the file as it is stored

  // The value of Key as pasted (first line with that key, letter case of keys ignored).
  std::string Value(std::string_view Key) const { return Record.StoredValue(Key); }
  // Sex for the card: 'M' (male), 'W' (female) or 0 when the text says neither.
  char Sex() const;
};

// Checks the pasted text (UTF-8, as the clipboard or the memo gives it) and splits it.
TRemoteTextCheck ReadRemoteText(std::string_view Text, TRemoteText& Out);
// The message shown when the text is refused ("" for Ok); nothing has been changed then.
std::string RemoteTextMessage(TRemoteTextCheck Check);

// What the examination will get, for the practitioner to read before anything is stored: the
// keys found, whether the examination shows results (Status=1), and lines whose keys seem to
// have run together (as when the line breaks of an e-mail were lost). Russian, one statement a
// line.
std::string RemoteTextSummary(const TRemoteText& Text);

// The participant's first examination (in folder order); "" when it has none, so that an
// import would not overwrite anything.
std::string FirstExamination(TDBObject& Seance, const std::string& PatientID);

// The examination that receives the import: the participant's first (in folder order), or a
// new one dated Date ("dd-mm-yyyy hh:nn") when it has none. "" when it cannot be created.
std::string RemoteTargetExamination(TDBObject& Seance, const std::string& PatientID,
                                    const std::string& Date);
// Replaces the examination's Info.txt with the text's bytes (atomically). Throws on failure,
// leaving the old file intact.
void SaveRemoteText(const std::string& ExaminationID, const TRemoteText& Text);
