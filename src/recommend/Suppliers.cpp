#include "recommend/Suppliers.h"

#include "base/FileUtils.h"
#include "base/SharedRoutines.h"
#include "base/SystemErrors.h"
#include "recommend/WorkbookTables.h"

#include <cerrno>
#include <charconv>
#include <tuple>

namespace {

// A sheet position as written in the file (1..65535); 0 when it is not one.
int SheetNumber(const std::string& Text) {
  const std::string T = TrimText(Text);
  int V = 0;
  const auto R = std::from_chars(T.data(), T.data() + T.size(), V);
  if (T.empty() || R.ec != std::errc() || R.ptr != T.data() + T.size() || V < 1 || V > 65535)
    return 0;
  return V;
}

} // namespace

std::vector<TSupplier> DefaultSuppliers() {
  return {{"Кедровый лог", 6, 7}, {"Велесова пасека", 9, 10}, {"Северный берег", 11, 12}};
}

bool ReadSupplierFile(const std::filesystem::path& Path, std::vector<TSupplier>& List,
                      std::string& Error) {
  std::string Bytes;
  switch (ReadWholeFile(Path, Bytes)) {
  case TReadResult::Ok:
    break;
  case TReadResult::NotFound:
    Error = Path.string() + ": файл не найден";
    return false;
  case TReadResult::Failed:
    Error = "не удалось прочитать " + Path.string() + ": " + SystemErrorText(errno);
    return false;
  }
  std::vector<TSupplier> Read;
  int LineNo = 0;
  for (std::string Line : SplitText(Bytes, '\n')) {
    ++LineNo;
    if (!Line.empty() && Line.back() == '\r')
      Line.pop_back();
    if (TrimText(Line).empty() || Line[0] == '#')
      continue;
    const auto Fields = SplitText(Line, '\t');
    const std::string Where = Path.string() + ", строка " + std::to_string(LineNo) + ": ";
    if (Fields.size() != 3) {
      Error = Where + "нужны название, номер листа каталога и номер листа меридианов через "
                      "табуляцию";
      return false;
    }
    TSupplier S;
    S.Name = TrimText(Fields[0]);
    S.DataSheet = SheetNumber(Fields[1]) - 1;
    S.MeridianSheet = SheetNumber(Fields[2]) - 1;
    if (S.Name.empty()) {
      Error = Where + "нет названия поставщика";
      return false;
    }
    for (const auto& [Sheet, Text, What] :
         {std::tuple{S.DataSheet, Fields[1], "листа каталога"},
          std::tuple{S.MeridianSheet, Fields[2], "листа меридианов"}})
      if (Sheet < 0) {
        Error = Where + "«" + TrimText(Text) + "» — не номер " + What + " (от 1 до 65535)";
        return false;
      }
    Read.push_back(std::move(S));
  }
  if (Read.empty()) {
    Error = Path.string() + ": в файле нет ни одного поставщика";
    return false;
  }
  List = std::move(Read);
  return true;
}

std::filesystem::path SupplierFilePath() {
  return std::filesystem::path(AppPath()) / "Suppliers.txt";
}

std::vector<TSupplier> LoadSupplierList(std::string& Error) {
  Error.clear();
  std::vector<TSupplier> List;
  if (ReadSupplierFile(SupplierFilePath(), List, Error))
    return List;
  return DefaultSuppliers();
}
