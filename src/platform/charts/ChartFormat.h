#pragma once
// Label texts of the chart component: number patterns ("0.####", "#,##0.#") and time
// patterns ("nn:ss", "nn:ss.zzz") as the program's charts write them.
#include <QString>

// The separators the charts use: the program's "." for decimals and a no-break space
// between thousands.
inline constexpr QChar ChartDecimalSeparator = u'.';
inline constexpr QChar ChartThousandSeparator = QChar(0x00A0);

// A number after a pattern of '#' and '0' digits: "0" places are always written, "#" places
// only when needed; a ',' in the integer part groups thousands. "0.####" gives 0.0035 as
// "0.0035" and 2 as "2"; "#,##0.#" gives 12345.67 as "12 345.7". Text other than digits,
// ',' and '.' before or after the digits is copied as it stands.
QString FormatNumberPattern(double Value, const QString& Pattern,
                            QChar DecimalSep = ChartDecimalSeparator,
                            QChar ThousandSep = ChartThousandSeparator);

// Time axes count in days, as the program's date-time values do.
inline constexpr double SecondsPerDay = 86400;
inline constexpr double SecondsToDays(double Seconds) {
  return Seconds / SecondsPerDay;
}

// A time given in days (SecondsToDays) after a pattern of hh, nn, ss (hours, minutes, seconds,
// with leading zeros; h, n, s without) and z, zz, zzz (tenths, hundredths, milliseconds of the
// second), other characters copied.
// The time is that of the day: it is rounded to whole ms and wraps after 24 hours; a
// negative time is written with a leading "-".
QString FormatTimePattern(double Days, const QString& Pattern);
