/*
 * Opens a file with BioSig, copies the rates, the first channel and the events into plain types
 * and frees the header; a failed open yields only an error text.
 */
#include "EDFBioSigReader.h"

#include <biosig.h>

bool ReadWithBioSig(const std::filesystem::path& File, TEDFContent& Out) {
  HDRTYPE* Hdr = sopen(File.c_str(), "r", nullptr);
  if (!Hdr || biosig_check_error(Hdr)) {
    Out.Error = Hdr ? biosig_get_errormsg(Hdr) : "sopen failed";
    if (Hdr)
      destructHDR(Hdr);
    return false;
  }
  Out.Rate = biosig_get_samplerate(Hdr);
  Out.EventRate = biosig_get_eventtable_samplerate(Hdr);
  // Must come before the block is fetched: with the flag set the channels would be interleaved in
  // Data.
  biosig_reset_flag(Hdr, BIOSIG_FLAG_ROW_BASED_CHANNELS);
  sread(nullptr, 0, biosig_get_number_of_records(Hdr), Hdr);
  biosig_data_type* Data = nullptr;
  size_t Rows = 0, Columns = 0;
  biosig_get_datablock(Hdr, &Data, &Rows, &Columns);
  // One column per channel: the first channel's samples are the first Rows values.
  if (Data)
    Out.Samples.assign(Data, Data + Rows);
  for (size_t n = 0; n < biosig_get_number_of_events(Hdr); ++n) {
    uint16_t Typ = 0, Chn = 0;
    uint32_t Pos = 0, Dur = 0;
    const char* Desc = nullptr;
    biosig_get_nth_event(Hdr, n, &Typ, &Pos, &Chn, &Dur, nullptr, &Desc);
    // EventRate is a double, so fractions survive: position 256 at 512 per second is 0.5 s.
    Out.Events.push_back({Pos / Out.EventRate, Dur / Out.EventRate, Desc ? Desc : ""});
  }
  sclose(Hdr);
  destructHDR(Hdr);
  return true;
}
