#include "platform/charts/ChartFormat.h"

#include <cmath>
#include <cstdio>

QString FormatNumberPattern(double Value, const QString& Pattern, QChar DecimalSep,
                            QChar ThousandSep) {
  if (!std::isfinite(Value))
    return std::isnan(Value) ? QStringLiteral("NaN") : (Value < 0 ? "-INF" : "INF");
  // Split the pattern into a prefix, the digit part and a suffix.
  auto IsDigitChar = [](QChar C) { return C == '#' || C == '0' || C == ',' || C == '.'; };
  qsizetype First = 0;
  while (First < Pattern.size() && !IsDigitChar(Pattern[First]))
    ++First;
  qsizetype Last = First;
  while (Last < Pattern.size() && IsDigitChar(Pattern[Last]))
    ++Last;
  const QString Prefix = Pattern.left(First);
  const QString Suffix = Pattern.mid(Last);
  const QString Digits = Pattern.mid(First, Last - First);

  const qsizetype Dot = Digits.indexOf('.');
  const QString IntPart = Dot < 0 ? Digits : Digits.left(Dot);
  const QString FracPart = Dot < 0 ? QString() : Digits.mid(Dot + 1);
  const bool Group = IntPart.contains(',');
  const int MinInt = int(IntPart.count('0'));
  const int MinFrac = int(FracPart.count('0'));
  const int MaxFrac = int(FracPart.count('0') + FracPart.count('#'));

  // The C library rounds the exact binary value; the "C" locale is never assumed here, so
  // the point is found by position, not by character.
  char Buf[400];
  std::snprintf(Buf, sizeof Buf, "%.*f", MaxFrac, std::fabs(Value));
  QString Text = QString::fromLatin1(Buf);
  QString Int = Text, Frac;
  if (MaxFrac > 0) {
    Int = Text.left(Text.size() - MaxFrac - 1);
    Frac = Text.right(MaxFrac);
  }
  while (Frac.size() > MinFrac && Frac.endsWith('0'))
    Frac.chop(1);
  if (Int == "0" && MinInt == 0)
    Int.clear();
  while (Int.size() < MinInt)
    Int.prepend('0');
  if (Group && Int.size() > 3) {
    QString Grouped;
    const qsizetype Lead = Int.size() % 3;
    for (qsizetype i = 0; i < Int.size(); ++i) {
      if (i > 0 && (i - Lead) % 3 == 0)
        Grouped += ThousandSep;
      Grouped += Int[i];
    }
    Int = Grouped;
  }
  QString Body = Int;
  if (!Frac.isEmpty())
    Body += DecimalSep + Frac;
  if (Body.isEmpty())
    Body = QStringLiteral("0");
  // No "-0": a value that rounds to zero is written without a sign.
  bool AllZero = true;
  for (QChar C : Body)
    if (C.isDigit() && C != '0')
      AllZero = false;
  if (Value < 0 && !AllZero)
    Body.prepend('-');
  return Prefix + Body + Suffix;
}

QString FormatTimePattern(double Days, const QString& Pattern) {
  if (!std::isfinite(Days))
    return QString();
  const bool Negative = Days < 0;
  constexpr long long MsPerDay = static_cast<long long>(SecondsPerDay) * 1000;
  const long long TotalMs = std::llround(std::fabs(Days) * static_cast<double>(MsPerDay));
  const long long DayMs = TotalMs % MsPerDay;
  const int H = int(DayMs / 3600000), N = int(DayMs / 60000 % 60), S = int(DayMs / 1000 % 60),
            Z = int(DayMs % 1000);
  QString Out;
  if (Negative && TotalMs != 0)
    Out += '-';
  for (qsizetype i = 0; i < Pattern.size();) {
    const QChar C = Pattern[i].toLower();
    qsizetype Run = 1;
    while (i + Run < Pattern.size() && Pattern[i + Run].toLower() == C)
      ++Run;
    auto Put = [&](int V, int Width) { Out += QString::number(V).rightJustified(Width, '0'); };
    if (C == 'h')
      Put(H, Run >= 2 ? 2 : 1);
    else if (C == 'n')
      Put(N, Run >= 2 ? 2 : 1);
    else if (C == 's')
      Put(S, Run >= 2 ? 2 : 1);
    else if (C == 'z') // tenths, hundredths or thousandths, cut (the ms are already rounded)
      Put(Run >= 3 ? Z : Run == 2 ? Z / 10 : Z / 100, std::min<int>(int(Run), 3));
    else
      Out += Pattern.mid(i, Run);
    i += Run;
  }
  return Out;
}
