// The tables of RTF as the parser reads them: a row definition (\trowd ... \cellx) with
// its cells' formats, paragraphs collected into cells, cells into rows and rows into tables,
// within the document's budget of rows and cells. The column grid is made later, by the
// builder (RtfTableGrid.h).
#include "platform/richtext/RtfParser.h"

#include "platform/richtext/RtfFormatWords.h"
#include "platform/richtext/RtfVocabulary.h"

#include <algorithm>

namespace rtf::parser {

// A control word of a table row definition (\\trowd ... \\cellx); false for other words.
bool TParser::TableDefinitionWord(TKw Kw, int Param) {
  switch (Kw) {
  case TKw::TRowD:
    FRowDef = TRowDef{};
    FCellDef = TCellDef{};
    std::fill(std::begin(FCellPadZero), std::end(FCellPadZero), false);
    std::fill(std::begin(FRowPadZero), std::end(FRowPadZero), false);
    FBorder = nullptr;
    return true;
  case TKw::CellX:
    FCellDef.Right = Clamp(Param, -kMaxCellEdge, kMaxCellEdge);
    for (int k = 0; k < 4; ++k)
      if (FCellPadZero[k])
        FCellDef.Padding[k] = -1;
    if (FRowDef.Cells.size() < kMaxCellsPerRow)
      FRowDef.Cells.push_back(FCellDef);
    FCellDef = TCellDef{};
    std::fill(std::begin(FCellPadZero), std::end(FCellPadZero), false);
    FBorder = nullptr;
    return true;
  case TKw::ClMgf:
    FCellDef.MergeFirst = true;
    return true;
  case TKw::ClMrg:
    FCellDef.Merged = true;
    return true;
  case TKw::ClVmgf:
    FCellDef.VMergeFirst = true;
    return true;
  case TKw::ClVmrg:
    FCellDef.VMerged = true;
    return true;
  case TKw::ClCbPat:
    FCellDef.ShadeBack = Param;
    return true;
  case TKw::ClCfPat:
    FCellDef.ShadeFore = Param;
    return true;
  case TKw::ClShdng:
    FCellDef.Shading = Clamp(Param, 0, 10000);
    return true;
  case TKw::ClVertAlT:
  case TKw::ClVertAlC:
  case TKw::ClVertAlB:
    FCellDef.VAlign = ValueOfWord(kCellVAlignWords, Kw, QTextCharFormat::AlignTop);
    return true;
  case TKw::ClBrdrT:
  case TKw::ClBrdrL:
  case TKw::ClBrdrB:
  case TKw::ClBrdrR:
    FBorder = &FCellDef.Borders[CellSideOf(Kw, &TCellSideWords::Border)];
    *FBorder = TBorder{};
    FBorder->Defined = true;
    return true;
  case TKw::TrBrdrT:
  case TKw::TrBrdrL:
  case TKw::TrBrdrB:
  case TKw::TrBrdrR:
  case TKw::TrBrdrH:
  case TKw::TrBrdrV: {
    const int Index = Kw == TKw::TrBrdrT   ? 0
                      : Kw == TKw::TrBrdrL ? 1
                      : Kw == TKw::TrBrdrB ? 2
                      : Kw == TKw::TrBrdrR ? 3
                      : Kw == TKw::TrBrdrH ? 4
                                           : 5;
    FBorder = &FRowDef.Borders[Index];
    *FBorder = TBorder{};
    FBorder->Defined = true;
    return true;
  }
  case TKw::ParaBrdr:
    FBorder = nullptr; // paragraph borders are not kept
    return true;
  case TKw::BrdrS:
  case TKw::BrdrTh:
  case TKw::BrdrDb:
  case TKw::BrdrDot:
  case TKw::BrdrDash:
  case TKw::BrdrDashD:
  case TKw::BrdrDashDD:
  case TKw::BrdrEngrave:
  case TKw::BrdrEmboss:
  case TKw::BrdrInset:
  case TKw::BrdrOutset:
  case TKw::BrdrNone:
    if (FBorder) {
      FBorder->Style = ValueOfWord(kBorderWords, Kw, QTextFrameFormat::BorderStyle_None);
      if (Kw == TKw::BrdrTh && FBorder->Width == 0)
        FBorder->Width = 30;
    }
    return true;
  case TKw::BrdrW:
    if (FBorder)
      FBorder->Width = Clamp(Param, 0, 1000);
    return true;
  case TKw::BrdrCf:
    if (FBorder)
      FBorder->Color = std::max(0, Param);
    return true;
  case TKw::ClwWidth:
    FCellDef.Width = Clamp(Param, 0, 1000000);
    return true;
  case TKw::ClftsWidth:
    FCellDef.WidthType = Clamp(Param, 0, 3);
    return true;
  case TKw::ClPadL:
  case TKw::ClPadT:
  case TKw::ClPadB:
  case TKw::ClPadR:
    FCellDef.Padding[CellSideOf(Kw, &TCellSideWords::Padding)] = Clamp(Param, 0, 100000);
    return true;
  case TKw::ClPadFL:
  case TKw::ClPadFT:
  case TKw::ClPadFB:
  case TKw::ClPadFR:
    FCellPadZero[CellSideOf(Kw, &TCellSideWords::PaddingUnit)] = Param == 0;
    return true;
  case TKw::TrGaph:
    FRowDef.Gap = Clamp(Param, 0, 100000);
    return true;
  case TKw::TrLeft:
    FRowDef.Left = Clamp(Param, -kMaxCellEdge, kMaxCellEdge);
    return true;
  case TKw::TrQl:
  case TKw::TrQc:
  case TKw::TrQr:
    FRowDef.Align = ValueOfWord(kRowAlignWords, Kw, Qt::AlignLeft);
    return true;
  case TKw::TrHdr:
    FRowDef.Header = true;
    return true;
  case TKw::TrPaddL:
  case TKw::TrPaddT:
  case TKw::TrPaddB:
  case TKw::TrPaddR: {
    const int Side = Kw == TKw::TrPaddL   ? SideLeft
                     : Kw == TKw::TrPaddT ? SideTop
                     : Kw == TKw::TrPaddB ? SideBottom
                                          : SideRight;
    FRowDef.Padding[Side] = FRowPadZero[Side] ? -1 : Clamp(Param, 0, 100000);
    return true;
  }
  case TKw::TrPaddFL:
  case TKw::TrPaddFT:
  case TKw::TrPaddFB:
  case TKw::TrPaddFR: {
    const int Side = Kw == TKw::TrPaddFL   ? SideLeft
                     : Kw == TKw::TrPaddFT ? SideTop
                     : Kw == TKw::TrPaddFB ? SideBottom
                                           : SideRight;
    FRowPadZero[Side] = Param == 0;
    if (Param == 0)
      FRowDef.Padding[Side] = -1;
    return true;
  }
  case TKw::TrwWidth:
    FRowDef.Width = Clamp(Param, 0, 1000000);
    return true;
  case TKw::TrftsWidth:
    FRowDef.WidthType = Clamp(Param, 0, 3);
    return true;
  default:
    return false;
  }
}

void TParser::EndParagraph(int Mode) {
  FlushText();
  if (FParagraphsLeft == 0) {
    FDoc.TooManyParagraphs = true;
    FEnded = true;
    return;
  }
  --FParagraphsLeft;
  TParagraph P = std::move(FPara);
  FPara = TParagraph{};
  P.Para = Top().Para;
  P.MarkChar = Top().Char;
  P.MarkChar.Href.clear();
  if (FPendingPageBreak || (FSectionPending && FSectionNewPage)) {
    P.Para.PageBreakBefore = true;
    FPendingPageBreak = false;
  }
  FSectionPending = false;
  if (Mode != 0 || P.Para.InTable) {
    FCellParas.push_back(std::move(P));
    if (Mode == 1)
      FinishCell();
    return;
  }
  CloseTable();
  FDoc.Body.push_back(TBodyItem{false, FDoc.Paragraphs.size()});
  FDoc.Paragraphs.push_back(std::move(P));
}

void TParser::FinishCell() {
  if (FRowCells.size() < kMaxCellsPerRow)
    FRowCells.push_back(TCell{std::move(FCellParas)});
  else if (!FRowCells.empty()) // keep the text of surplus cells in the last one
    for (TParagraph& P : FCellParas)
      FRowCells.back().Paras.push_back(std::move(P));
  FCellParas.clear();
}

void TParser::FinishRow() {
  FlushText();
  if (!FPara.Runs.empty())
    EndParagraph(1);
  if (!FCellParas.empty())
    FinishCell();
  AddRow();
}

// The cells read so far as a row of the table. A row without cells holds nothing (a \row
// repeated on its own would copy the row definition again and again) and is dropped; a row
// beyond the document's budget gives its text as paragraphs.
void TParser::AddRow() {
  if (FRowCells.empty())
    return;
  const std::size_t Cells = std::max(FRowDef.Cells.size(), FRowCells.size());
  if (FRowsLeft == 0 || Cells > FCellsLeft) {
    FRowsLeft = FCellsLeft = 0;
    const std::vector<TCell> Row = std::move(FRowCells);
    FRowCells.clear();
    CloseTable();
    for (const TCell& Cell : Row)
      for (const TParagraph& P : Cell.Paras) {
        FDoc.Body.push_back(TBodyItem{false, FDoc.Paragraphs.size()});
        FDoc.Paragraphs.push_back(P);
        FDoc.Paragraphs.back().Para.InTable = false;
      }
    return;
  }
  --FRowsLeft;
  FCellsLeft -= Cells;
  FTable.Rows.push_back(TRow{FRowDef, std::move(FRowCells)});
  FRowCells.clear();
}

void TParser::CloseTable() {
  if (!FCellParas.empty())
    FinishCell();
  AddRow();
  if (FTable.Rows.empty())
    return;
  FDoc.Body.push_back(TBodyItem{true, FDoc.Tables.size()});
  FDoc.Tables.push_back(std::move(FTable));
  FTable = TTable{};
}

} // namespace rtf::parser
