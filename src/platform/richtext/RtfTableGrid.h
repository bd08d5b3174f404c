#pragma once
// The column grid of an RTF table. Word processors describe each row by its own cell edges;
// a QTextTable has one grid of columns for all its rows, with cells spanning columns and
// rows. Lengths are twips.
#include "platform/richtext/RtfModel.h"

#include <vector>

namespace rtf {

// A cell of the table as it lands in the grid.
struct TGridCell {
  int Left = 0, Right = 0;
  const TCellDef* Def = nullptr; // null: taken by a vertical merge above it
  std::vector<const TParagraph*> Paras;
  int Col = 0, ColSpan = 1, RowSpan = 1;
  bool Placed = false; // it holds a place in the grid (PlaceCells)
};

struct TTableGrid {
  std::vector<int> Bounds; // column edges
  std::vector<std::vector<TGridCell>> Rows;
  int Columns() const { return int(Bounds.size()) - 1; }
};

// The cells of T's rows (a horizontally merged cell joined to the one before it), the grid
// of all their edges (edges closer than a pixel or so are one; at most MaxColumns columns),
// and each cell's columns and rows (a vertical merge joined to the cell above).
TTableGrid MakeTableGrid(const TTable& T, int MaxColumns);

// Gives each cell its place: where the cells of a damaged file overlap, the first one keeps
// the place (and takes the text of the others), and spans shrink to what is free.
void PlaceCells(TTableGrid& Grid);

// Joins each column edge that no placed cell starts or ends at to its neighbours: a saved
// table has no edge there, so it would not read back the same.
void JoinUnusedColumns(TTableGrid& Grid);

} // namespace rtf
