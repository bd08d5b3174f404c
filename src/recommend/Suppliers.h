#pragma once
// The suppliers of food supplements offered on the supplement page: each a display name and
// the positions of its catalogue sheet and its meridian sheet in the recommendation workbook.
// The list ships beside the program as Suppliers.txt.
#include <filesystem>
#include <string>
#include <vector>

struct TSupplier {
  std::string Name;
  int DataSheet = 0;     // 0-based position of the catalogue sheet
  int MeridianSheet = 0; // 0-based position of its meridian sheet
};

// The suppliers of the program's own workbook.
std::vector<TSupplier> DefaultSuppliers();

// Reads a supplier list: one supplier a line, name TAB catalogue sheet TAB meridian sheet,
// sheets counted from 1; "#" lines and blank lines are ignored. Returns false (List
// untouched) when the file cannot be read, a line is malformed or there is no supplier.
bool ReadSupplierFile(const std::filesystem::path& Path, std::vector<TSupplier>& List,
                      std::string& Error);

// AppPath() + "Suppliers.txt".
std::filesystem::path SupplierFilePath();

// The suppliers to offer: the program folder's list, or DefaultSuppliers() when that list is
// missing or malformed (Error then says why; empty when the file was used).
std::vector<TSupplier> LoadSupplierList(std::string& Error);
