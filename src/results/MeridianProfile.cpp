#include "results/MeridianProfile.h"

#include <string>

const std::array<TMeridianZone, 5> MeridiansZone = {{
    {"Значительное истощение", {252, 15, 32, 170}, 0, 15},
    {"Незначительное истощение", {252, 15, 192, 170}, 15, 25},
    {"Норма", {0, 252, 0, 170}, 25, 50},
    {"Незначительное напряжение", {255, 255, 0, 170}, 50, 75},
    {"Значительное напряжение", {192, 192, 0, 170}, 75, 100},
}};

const std::array<const char*, 12> MeridianNames = {
    "Лёгкого (I, P)",
    "Толстой кишки (II, GI)",
    "Желудка (III, E)",
    "Селезёнки и \r\nподжелудочной железы (IV, RP)",
    "Сердца (V, C)",
    "Тонкой кишки (VI, IG)",
    "Мочевого пузыря (VII, V)",
    "Почек (VIII, R)",
    "Перикарда (IX, MC)",
    "Трёх обогревателей (X, TR)",
    "Желчного пузыря (XI, VB)",
    "Печени (XII, F)",
};

const std::array<const char*, 12> MeridianPhrases = {
    "функций бронхо-лёгочной системы",
    "процессов пищеварения в толстом кишечнике",
    "процессов пищеварения в желудке",
    "процессов усвоения продуктов гидролиза белков, жиров и углеводов",
    "функции сердца",
    "процессов пищеварения в тонком кишечнике",
    "мочевыделения",
    "процессов мочеообразования и водносолевого-обмена",
    "нервной регуляции висцеральных функций и процессов анаболизма, регуляции тонуса сосудов",
    "эндокринной регуляции висцеральных функций и процессов катаболизма",
    "функции желчного пузыря",
    "в гепатобиллиарной системе",
};

void CalcBandQuarters(const TIndexRecord& Index, TMeridians& Meridians, int M1, int M2, int M3,
                      int M4, float High, float Low) {
  const int M[4] = {M1, M2, M3, M4};
  for (int m : M)
    Meridians[m] = 0;
  float Total = 0;
  // Quarter edges, each the previous plus the width, in single precision.
  const float W = (High - Low) / 4;
  float E[5];
  E[0] = Low;
  for (int k = 1; k <= 4; ++k)
    E[k] = E[k - 1] + W;
  auto Normalise = [&] {
    if (Total > 0)
      for (int m : M)
        Meridians[m] = static_cast<float>(static_cast<long double>(Meridians[m]) / Total * 100);
  };
  for (int i = 0;; ++i) {
    const std::string N = std::to_string(i);
    float F = 0, A = 0;
    if (!Index.TryFloat("FF" + N, F) || !Index.TryFloat("FA" + N, A)) {
      // The spectrum ended below the band's upper edge: the sums are still powers, so
      // they are made shares here, like every other band's.
      Normalise();
      return;
    }
    if (F >= High) {
      Normalise();
      return;
    }
    if (F < Low)
      continue;
    Total += A;
    for (int q = 0; q < 4; ++q) {
      if (E[q] <= F && F < E[q + 1]) {
        Meridians[M[q]] += A;
        break;
      }
    }
  }
}

TMeridians CalcMeridians(const TIndexRecord& Index) {
  TMeridians Meridians{};
  CalcBandQuarters(Index, Meridians, 0, 1, 6, 7, 0.04f, 0.003f);
  CalcBandQuarters(Index, Meridians, 4, 5, 10, 11, 0.15f, 0.04f);
  CalcBandQuarters(Index, Meridians, 2, 3, 8, 9, 0.4f, 0.15f);
  return Meridians;
}

TMeridianParams GetMeridiansParams(float V) {
  TColor C;
  if (V < 15)
    C = {252, 15, 32};
  else if (V < 25)
    C = {252, 15, 192};
  else if (V < 50)
    C = {0, 252, 0};
  else if (V < 75)
    C = {255, 255, 0};
  else
    C = {192, 192, 0};
  TColor Gp = C;
  Gp.A = 170;
  return {C, Gp};
}

int MeridianZoneOf(float V) {
  for (std::size_t z = 0; z < MeridiansZone.size(); ++z)
    if (MeridiansZone[z].Lower <= V && V < MeridiansZone[z].Upper)
      return static_cast<int>(z);
  return -1;
}

std::string GetMeridiansStr(const TMeridians& Meridians) {
  std::string S;
  for (int i = 0; i < 12; ++i)
    if (Meridians[i] > 50 || Meridians[i] < 25) {
      S += ';';
      S += std::to_string(i + 101);
      S += "=25";
    }
  return S;
}
