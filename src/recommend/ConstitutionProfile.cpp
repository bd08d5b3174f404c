/*
 * Turns the questionnaire sums of an examination and the participant's measurements into a
 * three-value profile, and averages it with the spectral factors when these are given. GetVPK
 * collects points in sums and totals and divides only at the end. BlendProfile stores its result
 * first, because the order text and the dominant letter are derived from the stored profile. The
 * other functions turn a profile or its dominant letter into texts.
 */
#include "recommend/ConstitutionProfile.h"

#include "base/NumberFormat.h"
#include "base/SharedRoutines.h"
#include "results/ExaminationAnalysis.h"
#include "store/Data.h"

#include <algorithm>
#include <cmath>

namespace {

// A card value as an integer, a decimal one rounded as the card shows it; empty, unparsable
// and "-1" count as absent.
std::optional<int> CardInt(const std::string& Text) {
  const int Missing = -1;
  const int V = StrToIntDef(WholeMeasurement(Text), Missing);
  if (V == Missing)
    return std::nullopt;
  return V;
}

// Parses the text twice with different defaults, so a failed parse shows as a mismatch: "abc"
// gives 0 and 1 and is absent, while "0" gives 0 both times and is kept.
std::optional<int> RecordInt(const TDBObject& Cursor, const char* Key) {
  const std::string Text = Cursor.GetValue(Key);
  // Any integer is a value here, -1 included; only non-integers are absent.
  const int A = StrToIntDef(Text, 0), B = StrToIntDef(Text, 1);
  if (A != B)
    return std::nullopt;
  return A;
}

// Both ends of a row belong to it: 165 gives 46, 166 gives 48. A height outside 155 to 185 gives
// no size, and GetVPK then applies no clothing rule.
std::optional<int> ExpectedClothingSize(int Height) {
  static const struct {
    int From, To, Size;
  } Rows[] = {{155, 160, 44}, {161, 165, 46}, {166, 170, 48},
              {171, 175, 50}, {176, 180, 52}, {181, 185, 54}};
  for (const auto& R : Rows)
    if (Height >= R.From && Height <= R.To)
      return R.Size;
  return std::nullopt;
}

// 30 of 50 gives 6. Widening Sum before the multiplication keeps the fraction and avoids int
// overflow.
float SafeRatio(int Sum, int Total) {
  if (Total == 0)
    return 0;
  return static_cast<float>(static_cast<long double>(Sum) * 10 / Total);
}

} // namespace

TVPK GetVPK(TDB& Database, const std::string& ID, const TAnthropometry& Body,
            const std::string& Sex, const std::optional<TVPK>& Frame, TMessageSink& Messages) {
  TDBObject& Seance = *Database.Seance;
  Seance.SetParentID(TDB::GetParentIDFromID(ID));
  if (ID.empty() || !Seance.Find(ID)) {
    Messages.ShowMessage(TMessageKind::Error, TMessageButtons::Ok,
                         "GetVPK - Сеанс не найден: \r\n" + ID);
    return {};
  }
  const auto Vs0 = RecordInt(Seance, "VataSum"), Ps0 = RecordInt(Seance, "PitaSum"),
             Ks0 = RecordInt(Seance, "KaphaSum"), Vt0 = RecordInt(Seance, "VataTotalSum"),
             Pt0 = RecordInt(Seance, "PitaTotalSum"), Kt0 = RecordInt(Seance, "KaphaTotalSum");
  // A single missing sum drops the body rules as well: the spectral factors come back unaveraged,
  // or zeros when there are none.
  if (!Vs0 || !Ps0 || !Ks0 || !Vt0 || !Pt0 || !Kt0)
    return Frame.value_or(TVPK{});

  int Vs = *Vs0, Ps = *Ps0, Ks = *Ks0, Vt = *Vt0, Pt = *Pt0, Kt = *Kt0;
  // Every rule that fires raises all three totals, whichever sums it credits. From sums of 20 and
  // totals of 50, Rule(5, 0, 0) turns 4, 4, 4 into about 4.55, 3.64, 3.64.
  auto Rule = [&](int DV, int DP, int DK) {
    Vs += DV;
    Ps += DP;
    Ks += DK;
    Vt += 5;
    Pt += 5;
    Kt += 5;
  };
  const auto Height = CardInt(Body.Height), ArmSpan = CardInt(Body.ArmSpan),
             Shoulder = CardInt(Body.ShoulderWidth), Size = CardInt(Body.ClothingSize),
             Pupils = CardInt(Body.PupilDistance), Weight = CardInt(Body.Weight);

  if (Height && ArmSpan) {
    if (*Height < *ArmSpan)
      Rule(5, 0, 0);
    else if (*Height > *ArmSpan)
      Rule(0, 0, 5);
    else
      Rule(0, 5, 0);
  }
  if (Sex == "W") {
    if (Height && Size) {
      if (const auto Expected = ExpectedClothingSize(*Height)) {
        if (*Expected > *Size)
          Rule(5, 0, 0);
        else if (*Expected < *Size)
          Rule(0, 0, 5);
        else
          Rule(0, 5, 0);
      }
    }
  } else if (Height && Shoulder) {
    // Height 170 gives 42.5, above shoulder 42 and below 43, so only a height divisible by 4 can
    // reach the equal case.
    const double Quarter = *Height / 4.0; // exact, not rounded
    if (Quarter > *Shoulder)
      Rule(5, 0, 0);
    else if (Quarter == *Shoulder)
      Rule(0, 5, 0);
    else
      Rule(0, 0, 5);
  }
  if (Height && Weight) {
    // For a man of 170 the ideal is 70 * 0.9 = 63: weight 58 is 5 under and credits V, while 59 or
    // more credits P.
    const long long Ideal = RoundHalfEven((*Height - 100) * (Sex == "W" ? 0.85L : 0.9L));
    if (Ideal - *Weight >= 5)
      Rule(5, 0, 0);
    else
      Rule(0, 5, 0);
  }
  if (Pupils) {
    if (*Pupils < 62 || *Pupils > 66)
      Rule(5, 0, 0);
    else
      Rule(0, 5, 5);
  }

  TVPK R{SafeRatio(Vs, Vt), SafeRatio(Ps, Pt), SafeRatio(Ks, Kt)};
  if (Frame) {
    R.V = static_cast<float>((static_cast<long double>(R.V) + Frame->V) * 0.5L);
    R.P = static_cast<float>((static_cast<long double>(R.P) + Frame->P) * 0.5L);
    R.K = static_cast<float>((static_cast<long double>(R.K) + Frame->K) * 0.5L);
  }
  return R;
}

// Starts from Factors, not from the previous Profile, so a repeated run does not average the
// spectral part in twice.
void BlendProfile(TExaminationResult& R, TMessageSink& Messages) {
  TDB Db;
  R.Profile =
      GetVPK(Db, R.ExamID, R.Body, R.Sex, TVPK{R.Factors.V, R.Factors.P, R.Factors.K}, Messages);
  R.FactorOrder = FactorOrder(R.Profile);
  R.Dominant = DominantFactor(R.Profile);
}

std::string FactorOrder(const TVPK& Profile) {
  // Start from the tie order К, П, В and sort stably by value, largest first.
  std::array<std::pair<float, const char*>, 3> F = {
      {{Profile.K, "К"}, {Profile.P, "П"}, {Profile.V, "В"}}};
  std::stable_sort(F.begin(), F.end(),
                   [](const auto& A, const auto& B) { return A.first > B.first; });
  return std::string(F[0].second) + F[1].second + F[2].second;
}

// Ties resolve differently from FactorOrder: three equal values give "V" here but an order text
// starting with "К", so neither result can be derived from the other.
std::string DominantFactor(const TVPK& Profile) {
  if (Profile.V >= Profile.P)
    return Profile.V >= Profile.K ? "V" : "K";
  return Profile.P >= Profile.K ? "P" : "K";
}

std::array<std::string, 3> ConstitutionPointTexts(const TVPK& Profile) {
  return {"Вата (астения),\r" + FloatToFixed2(Profile.V),
          "Питта (нормостения),\r" + FloatToFixed2(Profile.P),
          "Капха (гиперстения),\r" + FloatToFixed2(Profile.K)};
}

// Anything other than "P" or "K", an empty string included, selects resource 3.
std::string LifestyleDocument(const std::string& Dominant) {
  const int Number = Dominant == "P" ? 4 : Dominant == "K" ? 5 : 3;
  std::vector<std::uint8_t> Bytes;
  LoadPackedResource(Number, Bytes);
  return std::string(Bytes.begin(), Bytes.end());
}
