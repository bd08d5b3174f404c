#include "results/Verdicts.h"

#include "base/NumberFormat.h"

#include <cmath>

namespace {

struct TBand {
  float Below; // the row applies to values strictly below this bound
  const char* Text;
};

// First row whose bound lies above the value; the last row takes the rest.
template <std::size_t N> std::string Classify(float Value, const TBand (&Rows)[N]) {
  for (std::size_t i = 0; i + 1 < N; ++i)
    if (Value < Rows[i].Below)
      return Rows[i].Text;
  return Rows[N - 1].Text;
}

template <std::size_t N>
std::string ClassifyNonZero(const TIndexRecord& Index, const char* Key, const TBand (&Rows)[N]) {
  const float Value = Index.Float(Key);
  return Value == 0 ? std::string() : Classify(Value, Rows);
}

std::string PotentialVerdict(const TIndexRecord& Index, const char* Key, const char* Tail) {
  const TBand Rows[] = {
      {300, "низким уровнем "}, {700, "умеренным уровнем "}, {0, "высоким уровнем "}};
  const float Value = Index.Float(Key);
  return Value == 0 ? std::string() : Classify(Value, Rows) + Tail;
}

} // namespace

std::string GetHeartRateVerdict(const TIndexRecord& Index) {
  static const TBand Rows[] = {
      {50, "значительное урежение сердечного ритма (выраженная брадикардия)"},
      {60, "умеренное урежение сердечного ритма (умеренная брадикардия)"},
      {80, "частота сердечного ритма в пределах условной нормы (нормакардия)"},
      {90, "умеренное учащение сердечного ритма (умеренная тахикардия)"},
      {0, "значительное учащение сердечного ритма (выраженная тахикардия)"}};
  return ClassifyNonZero(Index, "Pulse", Rows);
}

std::string GetAdaptationVerdict(const TIndexRecord& Index) {
  static const TBand Rows[] = {
      {300, "истощены (выраженное астеноневротическое состояние, требуется неотложное "
            "восстановление \"жизненных сил\", выбор оптимально режима труда и отдыха, "
            "компенсация течения основного заболевания)."},
      {700, "значительно снижены (астения, состояние сопровождается снижением творческого "
            "потенциала личности и трудоспособности; время и ресурсы, необходимые для "
            "восстановления при заболеваниях, значительно увеличиваются, характерны "
            "гипоэргические варианты реагирования). Состояние истощения регуляторных систем "
            "(срыв адаптации) со снижением функциональных возможностей организма в связи с "
            "нарушением механизмов компенсации. В данном состоянии наблюдаются, как правило, "
            "различные заболевания в стадии субкомпенсации или декомпенсации."},
      {1500, "снижены (тенденция к астении и снижению трудоспособности)."},
      {3000, "в пределах условной нормы (оптимальный режим функционирования), состояние "
             "удовлетворительной адаптации с достаточными резервами реагирования и "
             "компенсации)."},
      {4000, "повышены (хороший уровень тренированности, формирование резервов адаптации)."},
      {6000, "значительно повышены (состояние избыточного реагирования - гиперэргии, "
             "требующие восстановления баланса расхода энергии). Состояние повышенного "
             "функционального напряжения механизмов адаптации, оптимальные адаптационные "
             "возможности организма обеспечиваются более высоким, чем в норме, напряжением "
             "регуляторных систем, что приводит к избыточному расходу функциональных резервов "
             "организма."},
      {0, "избыточный (значительный дисбаланс расхода жизненных сил, состояния вегетативной "
          "дисфункции). Состояние перенапряжения (неудовлетворительной адаптации), "
          "сопровождаемое снижением функциональных возможностей организма с преобладанием "
          "неспецифических или специфических изменений со стороны определённых органов."}};
  return ClassifyNonZero(Index, "TP", Rows);
}

std::string GetLFVerdict(const TIndexRecord& Index) {
  return PotentialVerdict(Index, "LF", "мобилизирующего потенциала");
}

std::string GetHFVerdict(const TIndexRecord& Index) {
  return PotentialVerdict(Index, "HF", "восстановительного потенциала");
}

std::string GetVLFVerdict(const TIndexRecord& Index) {
  return PotentialVerdict(Index, "VLF", "гормональной модуляции регуляторных механизмов");
}

std::string GetBalanceVerdict(const TIndexRecord& Index) {
  return Index.Float("HF") > Index.Float("LF")
             ? "преобладанием процесса восстановления энергетического потенциала"
             : "преобладанием процесса истощения энергетического потенциала";
}

std::string GetICVerdict(const TIndexRecord& Index) {
  // Without a number (VLF was 0, or no analysis) the index is unknown; reading it as 0 would
  // state central regulation, the opposite of what a rising IC means.
  float IC = 0;
  if (!Index.TryFloat("IC", IC))
    return ICNotAvailableVerdict;
  return IC > 1 ? "процесс регуляции физиологических функций характеризуется преобладанием "
                  "автономных (сегментарных) влияний в управлении, отражая оптимальное "
                  "функционирование системы"
                : "процесс регуляции физиологических функций характеризуется преобладанием "
                  "центральных влияний в управлении, отражая напряжение функционирования "
                  "системы и тенденции к дублированию контроля над процессами";
}

std::string GetINVerdict(const TIndexRecord& Index) {
  static const TBand Rows[] = {
      {30, "состояние выраженного дисстреса с преобладанием активности стресс-лимитирующих "
           "систем"},
      {60, "состояние компенсированного дисстреса с тенденцией к преобладанию активности "
           "стресс-лимитирующих систем"},
      {120, "состояние эустресса (оптимум приспособления с позиции физиологической регуляции)"},
      {200, "состояние напряжения механизмов адаптации, с тенденцией к повышению активности "
            "стресс-реализующих систем"},
      {0, "состояние выраженного дисстреса с возможностью повреждающего действия на системы и "
          "органы избыточной активности стресс-реализующих систем"}};
  return ClassifyNonZero(Index, "IN", Rows);
}

std::string GetBMIText(int Weight, int Height) {
  if (Height <= 0)
    return {};
  const double Raw = static_cast<double>(Weight) * 10000.0 / (static_cast<double>(Height) * Height);
  if (!std::isfinite(Raw))
    return {};
  const float BMI = static_cast<float>(Raw);
  static const TBand Rows[] = {{16.5f, "Выраженный дефицит массы"},
                               {18.5f, "Недостаточная (дефицит) масса тела"},
                               {25, "Норма"},
                               {30, "Избыточная масса тела (предожирение)"},
                               {35, "Ожирение первой степени"},
                               {40, "Ожирение второй степени"},
                               {0, "Ожирение третьей степени (морбидное)"}};
  return FormatFixed(BMI, 1, 3) + " (" + Classify(BMI, Rows) + ")";
}

std::string GetDurationText(int RealSessionDuration) {
  const int D = RealSessionDuration;
  const int S = D % 60, M = D / 60;
  std::string Text;
  if (S != 0) {
    Text = S < 10 ? "0" : "";
    Text += std::to_string(S);
    Text += " сек.";
  }
  if (M != 0)
    Text = std::to_string(M) + " мин. " + Text;
  return Text + " (" + std::to_string(D) + " сек.)";
}

std::string FormatSeconds(double Milliseconds) {
  const double X = Milliseconds * 0.001;
  std::string S = FormatFixed(X, X > 1 ? 1 : 3, 6);
  const auto B = S.find_first_not_of(' ');
  return B == std::string::npos ? std::string() : S.substr(B);
}
