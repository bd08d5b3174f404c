#include "platform/richtext/RtfTableGrid.h"

#include <algorithm>

namespace rtf {

TTableGrid MakeTableGrid(const TTable& T, int MaxColumns) {
  // Each row's cells as spans between boundaries; horizontally merged cells (\clmrg) join
  // the cell before them.
  static const TCellDef EmptyDef;
  TTableGrid Grid;
  auto& Rows = Grid.Rows;
  Rows.resize(T.Rows.size());
  // No edge beyond what the reader takes, or a saved table would not read back the same; a
  // table that starts left of the margin is saved starting at it, so its edges move right.
  int MinLeft = 0;
  for (const TRow& Row : T.Rows)
    MinLeft = std::min(MinLeft, Row.Def.Left);
  const int MaxEdge = kMaxCellEdge + MinLeft;
  std::vector<std::pair<int, int>> Edges; // cell edge, row
  for (std::size_t r = 0; r < T.Rows.size(); ++r) {
    const TRow& Row = T.Rows[r];
    const std::size_t N = std::max(Row.Def.Cells.size(), Row.Cells.size());
    int X = std::min(Row.Def.Left, MaxEdge);
    for (std::size_t c = 0; c < N; ++c) {
      const TCellDef* Def = c < Row.Def.Cells.size() ? &Row.Def.Cells[c] : &EmptyDef;
      const int Right =
          std::min(MaxEdge, c < Row.Def.Cells.size() ? std::max(Def->Right, X + 15) : X + 1440);
      std::vector<const TParagraph*> Paras;
      if (c < Row.Cells.size())
        for (const TParagraph& P : Row.Cells[c].Paras)
          Paras.push_back(&P);
      if (Def->Merged && !Def->MergeFirst && !Rows[r].empty()) {
        TGridCell& Prev = Rows[r].back();
        Prev.Right = Right;
        for (const TParagraph* P : Paras)
          if (!P->Runs.empty())
            Prev.Paras.push_back(P);
      } else {
        Rows[r].push_back(TGridCell{X, Right, Def, std::move(Paras)});
      }
      X = Right;
    }
    for (const TGridCell& S : Rows[r]) {
      Edges.emplace_back(S.Left, int(r));
      Edges.emplace_back(S.Right, int(r));
    }
  }
  // The column grid: every edge of every row. Edges closer than a pixel or so are one (word
  // processors round them differently from row to row), standing where the first row that
  // has it puts it; a damaged file with too many edges gets a coarser grid.
  std::sort(Edges.begin(), Edges.end());
  std::vector<int> Bounds;
  for (int Tolerance = 20;; Tolerance *= 2) {
    Bounds.clear();
    std::size_t i = 0;
    while (i < Edges.size()) {
      std::size_t j = i;
      std::pair<int, int> Best = Edges[i];
      while (j + 1 < Edges.size() && Edges[j + 1].first - Edges[i].first <= Tolerance) {
        ++j;
        if (Edges[j].second < Best.second)
          Best = Edges[j];
      }
      // (a column no wider than the tolerance would be one edge when the table is read again)
      if (Bounds.empty() || Best.first > Bounds.back() + Tolerance)
        Bounds.push_back(Best.first);
      i = j + 1;
    }
    if (Bounds.size() <= std::size_t(MaxColumns) + 1)
      break;
  }
  if (Bounds.size() < 2)
    Bounds = {0, 1440};
  const int Cols = int(Bounds.size()) - 1;
  const int NRows = int(Rows.size());
  const auto Nearest = [&](int X) {
    const auto It = std::lower_bound(Bounds.begin(), Bounds.end(), X);
    if (It == Bounds.end())
      return int(Bounds.size()) - 1;
    if (It != Bounds.begin() && X - *(It - 1) < *It - X)
      return int(It - Bounds.begin()) - 1;
    return int(It - Bounds.begin());
  };
  for (auto& Row : Rows)
    for (TGridCell& S : Row) {
      S.Col = std::min(Nearest(S.Left), Cols - 1);
      S.ColSpan = std::max(1, std::min(Nearest(S.Right), Cols) - S.Col);
    }
  // Vertical merges: a \clvmgf cell takes the \clvmrg cells below it in its column.
  for (int r = 0; r < NRows; ++r)
    for (TGridCell& S : Rows[std::size_t(r)]) {
      if (!S.Def || !S.Def->VMergeFirst)
        continue;
      for (int k = r + 1; k < NRows; ++k) {
        auto& Below = Rows[std::size_t(k)];
        auto It = std::find_if(Below.begin(), Below.end(),
                               [&](const TGridCell& B) { return B.Def && B.Col == S.Col; });
        if (It == Below.end() || !It->Def->VMerged || It->Def->VMergeFirst)
          break;
        for (const TParagraph* P : It->Paras)
          if (!P->Runs.empty())
            S.Paras.push_back(P);
        It->Def = nullptr; // taken
        ++S.RowSpan;
      }
    }
  Grid.Bounds = std::move(Bounds);
  return Grid;
}

void PlaceCells(TTableGrid& Grid) {
  auto& Rows = Grid.Rows;
  const int NRows = int(Rows.size()), Cols = Grid.Columns();
  // Which span holds each grid cell. Overlapping spans of a damaged file: the first one wins
  // and takes the text of the others.
  std::vector<TGridCell*> Used(std::size_t(NRows) * std::size_t(Cols), nullptr);
  for (int r = 0; r < NRows; ++r)
    for (TGridCell& S : Rows[std::size_t(r)]) {
      if (!S.Def)
        continue;
      if (TGridCell* Owner = Used[std::size_t(r) * std::size_t(Cols) + std::size_t(S.Col)]) {
        Owner->Paras.insert(Owner->Paras.end(), S.Paras.begin(), S.Paras.end());
        continue;
      }
      int RowSpan = 1, ColSpan = 1;
      while (ColSpan < S.ColSpan && !Used[std::size_t(r) * Cols + std::size_t(S.Col + ColSpan)])
        ++ColSpan;
      for (bool Free = true; Free && RowSpan < S.RowSpan && r + RowSpan < NRows;) {
        for (int c = S.Col; c < S.Col + ColSpan; ++c)
          Free = Free && !Used[std::size_t(r + RowSpan) * Cols + std::size_t(c)];
        if (Free)
          ++RowSpan;
      }
      for (int rr = r; rr < r + RowSpan; ++rr)
        for (int c = S.Col; c < S.Col + ColSpan; ++c)
          Used[std::size_t(rr) * Cols + std::size_t(c)] = &S;
      S.RowSpan = RowSpan;
      S.ColSpan = ColSpan;
      S.Placed = true;
    }
}

void JoinUnusedColumns(TTableGrid& Grid) {
  const int Cols = Grid.Columns();
  if (Cols <= 0)
    return;
  std::vector<bool> Used(std::size_t(Cols) + 1, false);
  Used.front() = Used.back() = true;
  for (const auto& Row : Grid.Rows)
    for (const TGridCell& S : Row)
      if (S.Placed)
        Used[std::size_t(S.Col)] = Used[std::size_t(S.Col + S.ColSpan)] = true;
  std::vector<int> Bounds, NewIndex(std::size_t(Cols) + 1);
  for (int b = 0; b <= Cols; ++b) {
    if (Used[std::size_t(b)])
      Bounds.push_back(Grid.Bounds[std::size_t(b)]);
    NewIndex[std::size_t(b)] = int(Bounds.size()) - 1;
  }
  for (auto& Row : Grid.Rows)
    for (TGridCell& S : Row) {
      const int Left = NewIndex[std::size_t(S.Col)];
      const int Right = NewIndex[std::size_t(std::min(Cols, S.Col + S.ColSpan))];
      S.Col = Left;
      S.ColSpan = std::max(1, Right - Left);
    }
  Grid.Bounds = std::move(Bounds);
}

} // namespace rtf
