#include "analysis/IntervalClassification.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

using TSeries = std::vector<double>;

// The values of a window sliding along a series, kept sorted: each step inserts one value
// and removes one, so a fixed window costs a fixed amount per step.
class TSortedWindow {
public:
  void Add(double V) { FValues.insert(std::upper_bound(FValues.begin(), FValues.end(), V), V); }
  void Remove(double V) {
    const auto It = std::lower_bound(FValues.begin(), FValues.end(), V);
    if (It != FValues.end())
      FValues.erase(It);
  }
  // Quantile Q (0..1) with linear interpolation between the order statistics.
  double Quantile(double Q) const {
    const double Pos = Q * double(FValues.size() - 1);
    const auto Lo = std::size_t(Pos);
    const double Frac = Pos - double(Lo);
    if (Lo + 1 >= FValues.size())
      return FValues[Lo];
    return FValues[Lo] + Frac * (FValues[Lo + 1] - FValues[Lo]);
  }

private:
  TSeries FValues;
};

// Calls Use(i, Window) for every i with the window of Width values centred on i (cut at
// the ends of the series).
template <class TUse> void SlideCentred(const TSeries& V, int Width, TUse Use) {
  const auto N = std::ptrdiff_t(V.size());
  const std::ptrdiff_t Half = Width / 2;
  TSortedWindow W;
  for (std::ptrdiff_t k = 0; k <= Half && k < N; ++k)
    W.Add(V[std::size_t(k)]);
  for (std::ptrdiff_t i = 0; i < N; ++i) {
    Use(std::size_t(i), W);
    if (i + 1 + Half < N)
      W.Add(V[std::size_t(i + 1 + Half)]);
    if (i - Half >= 0)
      W.Remove(V[std::size_t(i - Half)]);
  }
}

TSeries RollingMedian(const TSeries& V, int Width) {
  TSeries Out(V.size());
  SlideCentred(V, Width, [&](std::size_t i, const TSortedWindow& W) { Out[i] = W.Quantile(0.5); });
  return Out;
}

// Alpha x the quartile deviation of |V| around each value, within Floor and Ceiling.
TSeries Thresholds(const TSeries& V, const TSeries& Floor, const TSeries& Ceiling,
                   const TClassificationRules& R) {
  TSeries Abs(V.size());
  std::transform(V.begin(), V.end(), Abs.begin(), [](double X) { return std::fabs(X); });
  TSeries Out(V.size());
  SlideCentred(Abs, R.ThresholdWindow, [&](std::size_t i, const TSortedWindow& W) {
    Out[i] = std::clamp(R.Alpha * (W.Quantile(0.75) - W.Quantile(0.25)) / 2, Floor[i],
                        std::max(Floor[i], Ceiling[i]));
  });
  return Out;
}

bool Usable(float RR) {
  return std::isfinite(RR) && RR > 0;
}

} // namespace

std::vector<TIntervalClass> ClassifyIntervals(std::span<const float> In,
                                              const TClassificationRules& R) {
  const std::size_t N = In.size();
  std::vector<TIntervalClass> Class(N, TIntervalClass::Normal);
  // An interval that is no length at all is set aside and the rhythm is read around it.
  const auto FirstUsable = std::find_if(In.begin(), In.end(), Usable);
  TSeries RR(N);
  double Last = FirstUsable != In.end() ? *FirstUsable : 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (Usable(In[i]))
      Last = In[i];
    else
      Class[i] = In[i] > 0 ? TIntervalClass::Long : TIntervalClass::Short;
    RR[i] = Last;
  }
  if (N < 3 || FirstUsable == In.end())
    return Class;

  const TSeries Median = RollingMedian(RR, R.MedianWindow);
  TSeries Floor(N), Ceiling(N);
  for (std::size_t i = 0; i < N; ++i) {
    Floor[i] = R.MinThresholdShare * Median[i];
    Ceiling[i] = R.MaxThresholdShare * Median[i];
  }

  TSeries D(N); // dRR, then divided by its threshold
  for (std::size_t i = 1; i < N; ++i)
    D[i] = RR[i] - RR[i - 1];
  // The first interval has no predecessor: it is set against the rhythm around it.
  D[0] = RR[0] - Median[0];
  const TSeries Th1 = Thresholds(D, Floor, Ceiling, R);
  for (std::size_t i = 0; i < N; ++i)
    D[i] /= Th1[i];

  TSeries M(N); // mRR, then divided by its threshold
  for (std::size_t i = 0; i < N; ++i) {
    M[i] = RR[i] - Median[i];
    if (M[i] < 0)
      M[i] *= 2;
  }
  const TSeries Th2 = Thresholds(M, Floor, Ceiling, R);
  for (std::size_t i = 0; i < N; ++i)
    M[i] /= Th2[i];

  // Beyond the ends nothing changes: a difference there would invent a neighbour.
  const auto SN = std::ptrdiff_t(N);
  auto DAt = [&](std::ptrdiff_t k) { return k < 0 || k >= SN ? 0.0 : D[std::size_t(k)]; };
  auto S12 = [&](std::ptrdiff_t i) {
    const double A = DAt(i - 1), B = DAt(i + 1);
    return D[std::size_t(i)] > 0 ? std::max(A, B) : std::min(A, B);
  };
  auto S22 = [&](std::ptrdiff_t i) {
    const double A = DAt(i + 1), B = DAt(i + 2);
    return D[std::size_t(i)] >= 0 ? std::min(A, B) : std::max(A, B);
  };
  // One ordinary interval made of RR[j] and RR[j + 1].
  auto MakeOne = [&](std::size_t j) {
    return j + 1 < N && std::fabs(RR[j] + RR[j + 1] - Median[j]) < Th2[j];
  };
  auto SetExtra = [&](std::size_t j) {
    Class[j] = TIntervalClass::Extra;
    if (Class[j + 1] == TIntervalClass::Normal)
      Class[j + 1] = TIntervalClass::Extra;
  };

  // An ectopic beat shows as an interval whose dRR has the other sign than both its
  // neighbours' (short-long-short differences around a premature beat and its pause): the
  // interval at i and the one before it are the ectopic pair. They are found first, so the
  // pair is not read as two unrelated long or short intervals.
  for (std::ptrdiff_t i = 0; i < SN; ++i) {
    const double S11 = D[std::size_t(i)], S12i = S12(i);
    if (!((S11 > 1 && S12i < -R.C1 * S11 - R.C2) || (S11 < -1 && S12i > -R.C1 * S11 + R.C2)))
      continue;
    for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(i - 1, 0); k <= i; ++k) {
      const auto u = std::size_t(k);
      if (Class[u] == TIntervalClass::Normal)
        Class[u] = RR[u] < Median[u] ? TIntervalClass::Premature : TIntervalClass::Compensatory;
    }
  }
  for (std::ptrdiff_t i = 0; i < SN; ++i) {
    const auto u = std::size_t(i);
    // Far from the local median counts on its own: the second of two ectopic beats in a row
    // differs little from the first, but both are far from the rhythm.
    if (Class[u] != TIntervalClass::Normal || (std::fabs(D[u]) <= 1 && std::fabs(M[u]) <= 3))
      continue;
    std::ptrdiff_t Candidates[2] = {i, -1};
    if (i + 1 < SN && std::fabs(DAt(i + 1)) < std::fabs(DAt(i + 2)))
      Candidates[1] = i + 1;
    for (const std::ptrdiff_t j : Candidates) {
      if (j < 0)
        continue;
      const auto v = std::size_t(j);
      if (Class[v] != TIntervalClass::Normal)
        continue;
      const bool LongBeat = D[v] > 1 && S22(j) < -1;
      const bool Far = std::fabs(M[v]) > 3;
      const bool ShortBeat = D[v] < -1 && S22(j) > 1;
      if (!LongBeat && !Far && !ShortBeat)
        continue;
      if (ShortBeat && MakeOne(v))
        SetExtra(v);
      else if (LongBeat && std::fabs(RR[v] / 2 - Median[v]) < Th2[v])
        Class[v] = TIntervalClass::Missed;
      else
        Class[v] = RR[v] > Median[v] ? TIntervalClass::Long : TIntervalClass::Short;
    }
  }
  // A premature interval ends at an ectopic beat, so the interval after it starts at one: in
  // a run of ectopic beats (a couplet, a triplet) every interval up to the pause that ends
  // the run belongs to it, however close to its neighbours. The run's ends may have been
  // read as short and long (or missed-beat) intervals, as the run's inner differences hide
  // the pattern.
  auto Early = [](TIntervalClass C) {
    return C == TIntervalClass::Premature || C == TIntervalClass::Short;
  };
  auto Pause = [](TIntervalClass C) {
    return C == TIntervalClass::Compensatory || C == TIntervalClass::Long ||
           C == TIntervalClass::Missed;
  };
  for (std::size_t i = 0; i < N; ++i) {
    if (!Early(Class[i]))
      continue;
    std::size_t End = i + 1;
    while (End < N && End <= i + std::size_t(R.MaxEctopicRun) + 1 &&
           (Class[End] == TIntervalClass::Normal || Early(Class[End])))
      ++End;
    if (End >= N || !Pause(Class[End]))
      continue;
    Class[i] = TIntervalClass::Premature;
    Class[End] = TIntervalClass::Compensatory;
    for (std::size_t k = i + 1; k < End; ++k)
      Class[k] = TIntervalClass::Premature;
    i = End;
  }
  return Class;
}

void ClassifyMarkers(TRRList& Markers, bool AutoExclude) {
  const std::size_t Intervals = Markers.size() > 1 ? Markers.size() - 1 : 0;
  std::vector<TIntervalClass> Class(Intervals, TIntervalClass::Normal);
  if (AutoExclude) {
    std::vector<float> RR(Intervals);
    for (std::size_t i = 0; i < Intervals; ++i)
      RR[i] = float(MarkerTime(Markers[i + 1]) - MarkerTime(Markers[i]));
    Class = ClassifyIntervals(RR);
  }
  for (std::size_t i = 0; i < Markers.size(); ++i) {
    TRRData& M = Markers[i];
    const TIntervalClass New = i < Intervals ? Class[i] : TIntervalClass::Normal;
    const bool ByPractitioner = M.IsBad && !M.AutoBad;
    const bool Accepted = !M.IsBad && M.Class != TIntervalClass::Normal;
    if (!ByPractitioner && !(Accepted && New != TIntervalClass::Normal)) {
      M.IsBad = New != TIntervalClass::Normal;
      M.AutoBad = M.IsBad;
    }
    M.Class = New;
  }
}

TAutoExclusionCount CountAutoExclusions(const TRRList& Markers) {
  TAutoExclusionCount C;
  C.Intervals = Markers.size() > 1 ? int(Markers.size()) - 1 : 0;
  for (int i = 0; i < C.Intervals; ++i)
    C.Excluded += Markers[std::size_t(i)].IsBad && Markers[std::size_t(i)].AutoBad ? 1 : 0;
  return C;
}

std::string AutoExclusionText(const TAutoExclusionCount& C) {
  return "Исключено автоматически: " + std::to_string(C.Excluded) + " из " +
         std::to_string(C.Intervals) + " интервалов";
}

std::vector<TOfferedCorrection> OfferedCorrections(const TRRList& Markers) {
  std::vector<TOfferedCorrection> Out;
  const int Intervals = Markers.size() > 1 ? int(Markers.size()) - 1 : 0;
  for (int i = 0; i < Intervals; ++i) {
    const TRRData& M = Markers[std::size_t(i)];
    TOfferedCorrection C;
    C.Interval = i;
    if (M.Class == TIntervalClass::Missed) {
      C.Insert = true;
      C.Rtime = float((MarkerTime(M) + MarkerTime(Markers[std::size_t(i) + 1])) / 2);
      Out.push_back(C);
    } else if (M.Class == TIntervalClass::Extra && i + 1 < Intervals &&
               Markers[std::size_t(i) + 1].Class == TIntervalClass::Extra) {
      C.Marker = i + 1;
      Out.push_back(C);
      ++i; // the pair's second interval goes with the same marker
    }
  }
  return Out;
}

std::optional<TOfferedCorrection> OfferedCorrectionFor(const TRRList& Markers, int Interval) {
  for (const TOfferedCorrection& C : OfferedCorrections(Markers))
    if (C.Interval == Interval || (!C.Insert && C.Interval + 1 == Interval))
      return C;
  return std::nullopt;
}

int CompensatoryIntervalOf(const TRRList& Markers, int Interval) {
  if (Interval < 0 || std::size_t(Interval) + 2 >= Markers.size())
    return -1;
  return Markers[std::size_t(Interval)].Class == TIntervalClass::Premature &&
                 Markers[std::size_t(Interval) + 1].Class == TIntervalClass::Compensatory
             ? Interval + 1
             : -1;
}

std::string IntervalClassText(TIntervalClass Class) {
  switch (Class) {
  case TIntervalClass::Normal:
    return "нормальный интервал";
  case TIntervalClass::Premature:
    return "экстрасистола: преждевременный интервал";
  case TIntervalClass::Compensatory:
    return "экстрасистола: компенсаторная пауза";
  case TIntervalClass::Missed:
    return "пропущенный R-зубец: интервал из двух";
  case TIntervalClass::Extra:
    return "лишний маркер: часть разбитого интервала";
  case TIntervalClass::Long:
    return "артефакт: слишком длинный интервал";
  case TIntervalClass::Short:
    return "артефакт: слишком короткий интервал";
  }
  return {};
}

std::string IntervalExplanation(const TRRList& Markers, int Interval) {
  if (Interval < 0 || std::size_t(Interval) + 1 >= Markers.size())
    return {};
  const TRRData& M = Markers[std::size_t(Interval)];
  if (M.Class == TIntervalClass::Normal && !M.IsBad)
    return {};
  const long long Ms = std::llround(MarkerTime(Markers[std::size_t(Interval) + 1]) - MarkerTime(M));
  std::string Text =
      "Интервал " + std::to_string(Interval + 1) + " (" + std::to_string(Ms) + " мс)";
  if (M.Class != TIntervalClass::Normal)
    Text += ": " + IntervalClassText(M.Class);
  Text += !M.IsBad    ? ". Принят как есть: входит в обработку."
          : M.AutoBad ? ". Исключён из обработки автоматически."
                      : ". Исключён из обработки вручную.";
  for (const TOfferedCorrection& C : OfferedCorrections(Markers))
    if (C.Interval == Interval || (!C.Insert && C.Interval + 1 == Interval))
      Text += C.Insert
                  ? " Предлагается вставить пропущенный маркер R-зубца."
                  : " Предлагается удалить лишний маркер " + std::to_string(C.Marker + 1) + ".";
  return Text;
}
