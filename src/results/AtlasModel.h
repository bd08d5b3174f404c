#pragma once
// The organ atlas without any window: which picture set a participant gets, which organ
// pictures are laid over it and where, the colours of the organ panels, the blinking of the
// state layer and the layout of the atlas page.
//
// The pictures and their positions come from Atlas.cfg (key=value lines) in the atlas folder:
//   Man=Man.svg              base picture of a set ("Child", "Woman", "Man")
//   Man5.R=Man5.R.svg        organ 5 of the set in look R (N normal, R risk, Y tension)
//   Man5.R.X=231             top-left corner of that picture on the base picture, px
//   Man5.R.Y=322
#include "results/ChartData.h"
#include "results/MeridianProfile.h"
#include "store/RecordText.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

constexpr int AtlasOrganCount = 12;

// Captions of the organ check boxes, organ 1..12 (organ n stands for meridian n - 1).
extern const std::array<const char*, AtlasOrganCount> AtlasOrganCaptions;
// Organ numbers in drawing order: later organs are drawn over earlier ones.
extern const std::array<int, AtlasOrganCount> AtlasDrawOrder;

// The picture set: "Child" up to age 16 (an age text that is not an integer counts as 22),
// otherwise "Woman" for sex "W" and "Man" for anything else.
std::string AtlasSetName(std::string_view ASex, std::string_view AAge);
// Colour of an organ's panel by its meridian value: below 15 light red, 75 and above light
// yellow, green in between.
TColor AtlasPanelColor(float V);
// Look of an organ on the state layer: 'R' below 25, 'Y' at 50 and above, 'N' otherwise.
char AtlasOverlayState(float V);

// Atlas.cfg of one atlas folder. A missing or unreadable file leaves it empty, and every
// lookup then finds nothing.
class TAtlasConfig {
public:
  // Reads Folder/Atlas.cfg; returns whether it could be read.
  bool Load(const std::filesystem::path& Folder);
  bool Loaded() const { return FLoaded; }
  const std::filesystem::path& Folder() const { return FFolder; }

  // The picture file named under Key, inside the atlas folder. Empty when the key is
  // missing or empty, or when the name leads out of the folder (absolute, "..").
  std::filesystem::path PictureFile(std::string_view Key) const;
  // An integer value (a position); 0 when the key is missing or not an integer.
  int IntValue(std::string_view Key) const;

private:
  std::filesystem::path FFolder;
  TRecordText FCfg;
  bool FLoaded = false;
};

struct TAtlasOverlay {
  int Organ = 0;    // 1..12
  char State = 'N'; // look: 'N', 'R' or 'Y'
  std::filesystem::path File;
  int X = 0, Y = 0; // top-left corner on the base picture, px
};

// The overlay of key Prefix + State (Prefix like "Man5."), with its position under the key
// followed by ".X" and ".Y". False when the key names no usable file.
bool AtlasFindOverlay(const TAtlasConfig& Cfg, const std::string& Prefix, char State,
                      TAtlasOverlay& Overlay);

// What the two composed pictures are made of.
struct TAtlasPlan {
  std::filesystem::path Base;        // base picture; empty when the set has none
  std::vector<TAtlasOverlay> Normal; // onto the first picture: the N look of every checked organ
  std::vector<TAtlasOverlay> State;  // onto the second: the look by the organ's meridian value
};
// Checked[n - 1] stands for organ n. Overlays whose key is missing are left out.
TAtlasPlan AtlasPlan(const TAtlasConfig& Cfg, const std::string& SetName,
                     const std::array<bool, AtlasOrganCount>& Checked, const TMeridians& Meridians);

// The fading of the state layer: every tick (100 ms) the opacity moves by the step and
// turns back at 0 and 100, giving 0, 11, ..., 99, 100, 89, ..., 1, 0, 11, ...
class TAtlasBlink {
public:
  int AtlasAlpha = 0;     // percent
  int AtlasAlphaInc = 11; // percent per tick
  void Tick();
  double Opacity() const { return AtlasAlpha / 100.0; }
};

struct TAtlasRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TAtlasRect&) const = default;
};
// Where the picture goes on the atlas page: the largest rectangle of the picture's aspect
// in the area right of the organ panels (first panel at PanelLeft, PanelTop, PanelWidth
// wide), centred in it. Sizes in px; without a picture the whole free area.
TAtlasRect AtlasLayout(int PanelLeft, int PanelTop, int PanelWidth, int PageWidth, int PageHeight,
                       int PictureWidth, int PictureHeight);
