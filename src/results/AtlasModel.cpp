#include "results/AtlasModel.h"

#include <algorithm>
#include <cmath>

const std::array<const char*, AtlasOrganCount> AtlasOrganCaptions = {
    "Бронхо-лёгочная система",
    "Толстый кишечник",
    "Желудок",
    "Селезёнка и поджелудочная железа",
    "Сердце",
    "Тонкий кишечник",
    "Мочевой пузырь",
    "Почки",
    "Сосуды",
    "Гипоталамус, щитовидная железа, надпочечники",
    "Желчный пузырь",
    "Печень",
};

// Vessels first and the liver next, so that the organs lying on them stay visible.
const std::array<int, AtlasOrganCount> AtlasDrawOrder = {9, 12, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11};

std::string AtlasSetName(std::string_view ASex, std::string_view AAge) {
  const int Age = StrToIntDef(AAge, 22);
  if (Age <= 16)
    return "Child";
  return ASex == "W" ? "Woman" : "Man";
}

TColor AtlasPanelColor(float V) {
  if (V < 15)
    return {255, 128, 128};
  if (V >= 75)
    return {255, 255, 128};
  return {128, 255, 128};
}

char AtlasOverlayState(float V) {
  if (V < 25)
    return 'R';
  if (V >= 50)
    return 'Y';
  return 'N';
}

bool TAtlasConfig::Load(const std::filesystem::path& Folder) {
  FFolder = Folder;
  FCfg.Clear();
  bool Failed = false;
  FLoaded = FCfg.LoadFromFile(Folder / "Atlas.cfg", &Failed) && !Failed;
  if (!FLoaded)
    FCfg.Clear();
  return FLoaded;
}

std::filesystem::path TAtlasConfig::PictureFile(std::string_view Key) const {
  std::string Name = FCfg.StoredValue(Key);
  // Files written on Windows name sub-folders with "\".
  std::replace(Name.begin(), Name.end(), '\\', '/');
  if (Name.empty())
    return {};
  const std::filesystem::path Rel(Name);
  if (Rel.is_absolute() || Rel.has_root_name() || Rel.has_root_directory())
    return {};
  for (const auto& Part : Rel)
    if (Part == "..")
      return {};
  return FFolder / Rel;
}

int TAtlasConfig::IntValue(std::string_view Key) const {
  return StrToIntDef(FCfg.StoredValue(Key), 0);
}

bool AtlasFindOverlay(const TAtlasConfig& Cfg, const std::string& Prefix, char State,
                      TAtlasOverlay& Overlay) {
  const std::string Key = Prefix + State;
  Overlay.File = Cfg.PictureFile(Key);
  Overlay.State = State;
  Overlay.X = Cfg.IntValue(Key + ".X");
  Overlay.Y = Cfg.IntValue(Key + ".Y");
  return !Overlay.File.empty();
}

TAtlasPlan AtlasPlan(const TAtlasConfig& Cfg, const std::string& SetName,
                     const std::array<bool, AtlasOrganCount>& Checked,
                     const TMeridians& Meridians) {
  TAtlasPlan Plan;
  Plan.Base = Cfg.PictureFile(SetName);
  if (Plan.Base.empty())
    return Plan;
  for (const int Organ : AtlasDrawOrder) {
    if (!Checked[Organ - 1])
      continue;
    const std::string Prefix = SetName + std::to_string(Organ) + ".";
    TAtlasOverlay O;
    O.Organ = Organ;
    if (AtlasFindOverlay(Cfg, Prefix, 'N', O))
      Plan.Normal.push_back(O);
    if (AtlasFindOverlay(Cfg, Prefix, AtlasOverlayState(Meridians[Organ - 1]), O))
      Plan.State.push_back(O);
  }
  return Plan;
}

void TAtlasBlink::Tick() {
  AtlasAlpha += AtlasAlphaInc;
  if (AtlasAlpha < 0) {
    AtlasAlpha = 0;
    AtlasAlphaInc = -AtlasAlphaInc;
  }
  if (AtlasAlpha > 100) {
    AtlasAlpha = 100;
    AtlasAlphaInc = -AtlasAlphaInc;
  }
}

TAtlasRect AtlasLayout(int PanelLeft, int PanelTop, int PanelWidth, int PageWidth, int PageHeight,
                       int PictureWidth, int PictureHeight) {
  const int X0 = 2 * PanelLeft + PanelWidth;
  const int A = std::max(1, PageWidth - X0 - PanelLeft);
  const int B = std::max(1, PageHeight - 2 * PanelTop);
  if (PictureWidth <= 0 || PictureHeight <= 0)
    return {X0, PanelTop, A, B};
  const double Ratio = double(PictureWidth) / PictureHeight;
  int W, H;
  if (double(A) / B > Ratio) {
    H = B;
    W = int(std::lround(B * Ratio));
  } else {
    W = A;
    H = int(std::lround(A / Ratio));
  }
  // Halves truncated toward zero.
  return {X0 + (A - W) / 2, PanelTop + (B - H) / 2, W, H};
}
