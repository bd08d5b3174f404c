#pragma once
// The RTF parser's state, shared by its parts: the groups and their destinations, the
// control words of each destination, and the rows of the tables being read.
//   RtfParser.cpp        groups, text, dispatch of control words, body words
//   RtfDestinations.cpp  what opens each destination, its control words and its end
//   RtfTableRows.cpp     row definitions, paragraphs into cells, cells into rows and tables
#include "platform/richtext/PictureData.h"
#include "platform/richtext/RtfKeywords.h"
#include "platform/richtext/RtfModel.h"
#include "platform/richtext/RtfTokenizer.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace rtf::parser {

// Deeper groups than this are skipped (their braces are still counted).
inline constexpr int kMaxDepth = 400;
// Cells a row keeps; the text of more goes into the last one.
inline constexpr std::size_t kMaxCellsPerRow = 256;

enum class TDest : uint8_t {
  Body,
  Skip,
  FontTable,
  ColorTable,
  StyleSheet,
  StyleEntry,
  Pict,
  PicProp,
  FieldInst,
  ListTable,
  List,
  ListLevel,
  ListLevelText,
  ListOverrideTable,
  ListOverride,
  OldList,
  OldListText,
  ShapeInst,
  ShapeProp,
  ShapeName,
  ShapeValue,
  ShapeValuePict,
  TableName,
  StyleName,
};

struct TGroup {
  TDest Dest = TDest::Body;
  bool Starts = false; // this group opened its destination
  TKw DestKw = TKw::Unknown;
  TCharProps Char;
  TParaProps Para;
  int Uc = 1;
};

struct TField {
  QString Instruction;
};

struct TPict {
  TPictureKind Kind = TPictureKind::Unknown;
  int PicW = 0, PicH = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
  QByteArray Data;
  int Nibble = -1;
  QString Name;
  bool ToBody = false;
};

struct TStyleEntry {
  int Handle = 0;
  bool IsChar = false, Skip = false;
  int BasedOn = -1;
  QString Name, OwnName; // OwnName: our own name of a style renamed for uniqueness
  struct TWord {
    TKw Kw;
    bool HasParam;
    int Param;
  };
  std::vector<TWord> Words;
};

// A name (of a font, a style, a table, a picture) or a link target without the control
// characters and line and object marks that no document keeps in one.
QString NameText(const QString& S);
// Link target of a HYPERLINK field instruction; empty for other fields.
QString HyperlinkTarget(const QString& Instruction);

class TParser {
public:
  TParser(const QByteArray& In, TDocument& Doc, const TReadLimits& Limits)
      : FTokens(In.constData(), std::size_t(In.size())), FDoc(Doc), FRowsLeft(Limits.TableRows),
        FCellsLeft(Limits.TableCells), FParagraphsLeft(Limits.Paragraphs) {
    FPictures.PixelsLeft = std::min<std::int64_t>(
        Limits.PicturePixels,
        TReadLimits::PicturePixelsBase + TReadLimits::PicturePixelsPerByte * In.size());
  }

  bool Run();

private:
  TTokenizer FTokens;
  TDocument& FDoc;
  // What the document may still hold.
  TPictureBudget FPictures;
  std::size_t FRowsLeft, FCellsLeft, FParagraphsLeft;

  std::vector<TGroup> FStack;
  int FOverflow = 0; // groups opened beyond kMaxDepth
  bool FEnded = false;
  bool FIgnorable = false; // a \* precedes the next control word
  int FSkipChars = 0;      // fallback characters of a \uN still to skip
  int FDefaultCodePage = 1252;

  QByteArray FPending; // text bytes not yet decoded

  // Destinations' working state.
  int FCurFont = -1;    // \f number of the font table entry being read
  QByteArray FFontName; // its name's bytes not yet decoded
  QString FFontText;    // and what is decoded
  int FRed = 0, FGreen = 0, FBlue = 0;
  bool FColorSet = false;
  TStyleEntry FStyle;
  std::vector<TStyleEntry> FStyleEntries;
  std::vector<TListLevel> FListLevels;
  int FListId = 0;
  int FOverrideListId = 0, FOverrideLs = 0;
  std::vector<TField> FFields;
  TPict FPict;
  QString FPropName, FPropValue;
  bool FShapeHadContent = false;
  QString FPnText;                  // \pntxta or \pntxtb being read
  TDest FPropContext = TDest::Skip; // ShapeInst or PicProp for the \sp being read

  // Body state.
  TParagraph FPara;
  bool FPendingPageBreak = false;
  bool FSectionPending = false; // a section ended; its break goes before the next paragraph
  bool FSectionNewPage = true;  // the section starts on a new page (\sbk...)
  std::vector<TParagraph> FCellParas;
  std::vector<TCell> FRowCells;
  TTable FTable;
  TRowDef FRowDef;
  TCellDef FCellDef;
  bool FCellPadZero[4] = {false, false, false, false};
  bool FRowPadZero[4] = {false, false, false, false};
  TBorder* FBorder = nullptr; // border that \brdr* words describe

  TGroup& Top() { return FStack.back(); }

  // RtfParser.cpp: groups, text, control words.
  void PushGroup();
  void PopGroup();
  void ControlSymbol(char C);
  void Dispatch(std::string_view Word, bool HasParam, int Param);
  void BodyWord(TKw Kw, bool HasParam, int Param);
  void TextByte(char C, bool Hex);
  void Unicode(char32_t C);
  void FlushText();
  void Sink(const QString& S);
  int CodePage() const;
  void SkipBinary(std::size_t Count);
  void Finish();

  // RtfDestinations.cpp: opening and ending destinations, and the control words of each.
  bool Destination(TKw Kw, bool HasParam, int Param);
  void EndGroup(const TGroup& G);
  void FontTableWord(TKw Kw, int Param);
  void ColorTableWord(TKw Kw, int Param);
  void StyleEntryWord(TKw Kw, bool HasParam, int Param);
  void PictWord(TKw Kw, int Param);
  void ListWord(TKw Kw, int Param);
  void ListOverrideWord(TKw Kw, int Param);
  void OldListWord(TKw Kw, int Param);
  void FinishFont();
  int FontNameCodePage(const TFont& F) const;
  void FinishColor();
  void FinishStyle();
  void ResolveStyles();
  void ApplyStyle(int Handle, bool IsChar);
  void FinishPicture();

  // RtfTableRows.cpp: row definitions, cells, rows and tables.
  bool TableDefinitionWord(TKw Kw, int Param);
  void EndParagraph(int Mode); // 0 \par, 1 \cell, 2 \nestcell
  void FinishCell();
  void FinishRow();
  void AddRow();
  void CloseTable();
};

} // namespace rtf::parser
