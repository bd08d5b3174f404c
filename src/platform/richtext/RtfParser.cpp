// RTF parser: bytes to the reader's intermediate document (RtfModel.h). Follows Microsoft's
// Rich Text Format 1.9.1 as word processors write it: Word (tables with \trowd/\cellx, \uN with
// fallback bytes, \shppict pictures, shapes), WordPad (\pn lists, \wmetafile pictures) and
// LibreOffice (wide cells for horizontal merges, \listtable lists). Anything unknown is
// skipped; nothing in the input can make the parser loop, recurse or allocate without
// bound.
//
// This file: groups, text and the dispatch of control words to the destination that reads
// them (RtfParser.h lists the other parts).
#include "platform/richtext/RtfParser.h"

#include "platform/richtext/RtfCodePage.h"
#include "platform/richtext/RtfFormatWords.h"
#include "platform/richtext/RtfVocabulary.h"

#include <algorithm>

namespace rtf {

namespace parser {

void TParser::PushGroup() {
  if (FOverflow > 0 || FStack.size() >= std::size_t(kMaxDepth)) {
    ++FOverflow;
    return;
  }
  TGroup G = Top();
  G.Starts = false;
  G.DestKw = TKw::Unknown;
  if (G.Dest == TDest::StyleSheet) {
    // every group of the style sheet is one style (Word leaves \s0 out of "Normal")
    G.Dest = TDest::StyleEntry;
    G.Char = TCharProps{};
    G.Para = TParaProps{};
    FStyle = TStyleEntry{};
  }
  FStack.push_back(std::move(G));
  FIgnorable = false;
  FSkipChars = 0;
}

void TParser::PopGroup() {
  FIgnorable = false;
  FSkipChars = 0;
  if (FOverflow > 0) {
    --FOverflow;
    return;
  }
  const TGroup G = std::move(Top());
  FStack.pop_back();
  if (FStack.empty()) {
    FEnded = true;
    return;
  }
  EndGroup(G);
}

int TParser::CodePage() const {
  const TGroup& G = FStack.back();
  if (G.Dest == TDest::FontTable) {
    // the name of the entry being read is in the entry's own charset
    return FDefaultCodePage;
  }
  const TFont* Font = FDoc.Font(G.Char.Font);
  if (!Font)
    Font = FDoc.Font(-1); // a font the table lacks: the default font
  if (!Font)
    return FDefaultCodePage;
  const int FontCodePage =
      Font->CodePage > 0 ? Font->CodePage : CodePageOfCharset(Font->Charset, FDefaultCodePage);
  // Field instructions and names are text even where the text around them is in a symbol
  // font (a link target must not turn into Greek letters).
  if (FontCodePage == SymbolCodePage && G.Dest != TDest::Body)
    return 1252;
  return FontCodePage;
}

void TParser::FlushText() {
  if (FPending.isEmpty())
    return;
  QString S;
  AppendDecoded(S, FPending.constData(), FPending.size(), CodePage());
  FPending.clear();
  Sink(S);
}

void TParser::Sink(const QString& S) {
  TGroup& G = Top();
  switch (G.Dest) {
  case TDest::Body: {
    if (G.Char.Hidden || G.Char.Deleted)
      return;
    std::vector<TRun>& Runs = FPara.Runs;
    if (!Runs.empty() && Runs.back().Image < 0 && Runs.back().Char == G.Char)
      Runs.back().Text += S;
    else
      Runs.push_back(TRun{S, G.Char, -1});
    return;
  }
  case TDest::StyleEntry:
    FStyle.Name += S;
    return;
  case TDest::ListLevelText:
    if (!FListLevels.empty())
      FListLevels.back().Text += S;
    return;
  case TDest::FieldInst:
    if (!FFields.empty())
      FFields.back().Instruction += S;
    return;
  case TDest::ShapeName:
    FPropName += S;
    return;
  case TDest::ShapeValue:
    FPropValue += S;
    return;
  case TDest::TableName:
    FRowDef.Name += NameText(S);
    return;
  case TDest::StyleName:
    FStyle.OwnName += S;
    return;
  case TDest::OldListText:
    if (FPnText.size() < 32)
      FPnText += NameText(S);
    return;
  default:
    return;
  }
}

void TParser::TextByte(char C, bool Hex) {
  if (FOverflow > 0)
    return;
  if (FSkipChars > 0) {
    --FSkipChars;
    return;
  }
  TGroup& G = Top();
  switch (G.Dest) {
  case TDest::Body:
    if (G.Char.Hidden || G.Char.Deleted)
      return;
    break;
  case TDest::Pict: {
    int V = -1;
    if (C >= '0' && C <= '9')
      V = C - '0';
    else if (C >= 'a' && C <= 'f')
      V = C - 'a' + 10;
    else if (C >= 'A' && C <= 'F')
      V = C - 'A' + 10;
    if (V < 0)
      return;
    if (FPict.Nibble < 0) {
      FPict.Nibble = V;
    } else {
      FPict.Data.append(char(FPict.Nibble * 16 + V));
      FPict.Nibble = -1;
    }
    return;
  }
  case TDest::ColorTable:
    if (C == ';') {
      FinishColor();
    }
    return;
  case TDest::FontTable:
    if (C == ';' && !Hex) {
      FinishFont();
      return;
    }
    if (FCurFont >= -1)
      FFontName.append(C);
    return;
  case TDest::StyleEntry:
    if (C == ';' && !Hex) {
      FlushText();
      return;
    }
    break;
  case TDest::ListLevelText:
    // The text starts with its length, a byte whatever the code page says of it.
    if (!FListLevels.empty() && FListLevels.back().Text.isEmpty() && FPending.isEmpty()) {
      FListLevels.back().Text += QChar(char16_t(static_cast<unsigned char>(C)));
      return;
    }
    break;
  case TDest::FieldInst:
  case TDest::ShapeName:
  case TDest::ShapeValue:
  case TDest::TableName:
  case TDest::StyleName:
  case TDest::OldListText:
    break;
  default:
    return;
  }
  FPending.append(C);
}

void TParser::Unicode(char32_t C) {
  FlushText();
  if (Top().Dest == TDest::FontTable) {
    if (FCurFont >= -1 && !FDoc.FontList.empty()) {
      const TFont& F = FDoc.FontList.back();
      AppendDecoded(FFontText, FFontName.constData(), FFontName.size(), FontNameCodePage(F));
      FFontName.clear();
      if (C <= 0xFFFF)
        FFontText += QChar(char16_t(C));
    }
    return;
  }
  QString S;
  if (C >= 0xD800 && C <= 0xDFFF)
    S = QChar(C); // surrogate halves arrive one \u at a time; the pair is checked later
  else if (C > 0xFFFF)
    S = QString::fromUcs4(&C, 1);
  else
    S = QChar(char16_t(C));
  Sink(S);
}

void TParser::SkipBinary(std::size_t Count) {
  const std::string_view Bytes = FTokens.Binary(Count);
  if (FOverflow == 0 && Top().Dest == TDest::Pict)
    FPict.Data.append(Bytes.data(), qsizetype(Bytes.size()));
}

void TParser::ControlSymbol(char C) {
  switch (C) {
  case '\\':
  case '{':
  case '}':
    FIgnorable = false;
    TextByte(C, true);
    return;
  case '*':
    FIgnorable = true;
    return;
  case '\n':
  case '\r':
    Dispatch("par", false, 0);
    return;
  case '\t':
    Dispatch("tab", false, 0);
    return;
  case '~':
    Dispatch("~", false, 0);
    return;
  case '-':
    Dispatch("-", false, 0);
    return;
  case '_':
    Dispatch("_", false, 0);
    return;
  default:
    FIgnorable = false;
    return;
  }
}

void TParser::Dispatch(std::string_view Word, bool HasParam, int Param) {
  if (FOverflow > 0) {
    if (Word == "bin" && HasParam && Param > 0)
      SkipBinary(std::size_t(Param));
    return;
  }
  FlushText();
  const bool Ignorable = FIgnorable;
  FIgnorable = false;
  if (Word == "~" || Word == "-" || Word == "_") {
    if (FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    Unicode(Word == "~" ? 0xA0 : Word == "-" ? 0xAD : 0x2011);
    return;
  }
  const TKw Kw = KeywordOf(Word);
  if (Kw == TKw::UlKept) {
    // which of the kept underlines, as the parameter (0: switched off)
    const auto Kept = std::find_if(std::begin(kKeptUnderlines), std::end(kKeptUnderlines),
                                   [&](const TKeptUnderline& K) { return Word == K.Word; });
    Param = HasParam && Param == 0 ? 0 : int(Kept - std::begin(kKeptUnderlines)) + 1;
    HasParam = true;
  }

  if (Kw == TKw::Bin) {
    SkipBinary(HasParam && Param > 0 ? std::size_t(Param) : 0);
    return;
  }
  if (Top().Dest == TDest::Skip)
    return;
  if (FSkipChars > 0 && Kw != TKw::Unknown) {
    // a control word in a \u fallback counts as one of its characters
    --FSkipChars;
    return;
  }
  if (Destination(Kw, HasParam, Param))
    return;
  if (Ignorable) {
    // \* marks a destination; one that is not read here is skipped whole
    Top().Dest = TDest::Skip;
    Top().Starts = true;
    Top().DestKw = TKw::Unknown;
    return;
  }
  if (Kw == TKw::Unknown)
    return;

  TGroup& G = Top();
  switch (G.Dest) {
  case TDest::Skip:
    return;
  case TDest::FontTable:
    if (Kw == TKw::U || Kw == TKw::Uc)
      break; // a character of the font's name
    FontTableWord(Kw, Param);
    return;
  case TDest::ColorTable:
    ColorTableWord(Kw, Param);
    return;
  case TDest::StyleEntry:
    if (Kw == TKw::U || Kw == TKw::Uc)
      break; // a character of the style's name
    StyleEntryWord(Kw, HasParam, Param);
    return;
  case TDest::Pict:
    PictWord(Kw, Param);
    return;
  case TDest::List:
  case TDest::ListLevel:
    ListWord(Kw, Param);
    return;
  case TDest::ListOverride:
    ListOverrideWord(Kw, Param);
    return;
  case TDest::OldList:
    OldListWord(Kw, Param);
    return;
  case TDest::Body:
    break;
  default:
    // other destinations hold only text and the keywords handled above
    if (Kw == TKw::U || Kw == TKw::Uc)
      break;
    if (G.Dest == TDest::ShapeValuePict || G.Dest == TDest::ShapeInst || G.Dest == TDest::ShapeProp)
      return;
    if (Kw != TKw::Tab && Kw != TKw::EmDash && Kw != TKw::EnDash && Kw != TKw::LQuote &&
        Kw != TKw::RQuote && Kw != TKw::LDblQuote && Kw != TKw::RDblQuote && Kw != TKw::Bullet)
      return;
    break;
  }

  BodyWord(Kw, HasParam, Param);
}

// A control word of the body (or a character of a text destination).
void TParser::BodyWord(TKw Kw, bool HasParam, int Param) {
  TGroup& G = Top();
  switch (Kw) {
  case TKw::Ansi:
    FDefaultCodePage = 1252;
    return;
  case TKw::Mac:
    FDefaultCodePage = 10000;
    return;
  case TKw::Pc:
    FDefaultCodePage = 437;
    return;
  case TKw::Pca:
    FDefaultCodePage = 850;
    return;
  case TKw::AnsiCpg:
    if (HasParam && Param > 0)
      FDefaultCodePage = Param;
    return;
  case TKw::Deff:
    FDoc.DefaultFontNumber = Param;
    return;
  case TKw::Uc:
    G.Uc = Clamp(Param, 0, 16);
    return;
  case TKw::U:
    Unicode(char32_t(Param < 0 ? Param + 65536 : Param) & 0xFFFF);
    FSkipChars = G.Uc;
    return;
  case TKw::Par:
    if (G.Dest == TDest::Body)
      EndParagraph(0);
    return;
  case TKw::Sect:
    // the end of a paragraph and of a section; the next section's \sbk words (read after
    // this) tell whether it starts on a new page
    if (G.Dest == TDest::Body) {
      if (!FPara.Runs.empty())
        EndParagraph(0);
      FSectionPending = true;
    }
    return;
  case TKw::Sectd:
  case TKw::SbkPage:
    FSectionNewPage = true;
    return;
  case TKw::SbkNone:
    FSectionNewPage = false;
    return;
  case TKw::Page:
    if (G.Dest == TDest::Body) {
      if (!FPara.Runs.empty())
        EndParagraph(0);
      FPendingPageBreak = true;
    }
    return;
  case TKw::Cell:
    if (G.Dest == TDest::Body)
      EndParagraph(1);
    return;
  case TKw::NestCell:
    if (G.Dest == TDest::Body)
      EndParagraph(2);
    return;
  case TKw::Row:
    if (G.Dest == TDest::Body)
      FinishRow();
    return;
  case TKw::NestRow:
    return;
  case TKw::Line:
    Unicode(0x2028);
    return;
  case TKw::Tab:
    Unicode('\t');
    return;
  case TKw::EmDash:
    Unicode(0x2014);
    return;
  case TKw::EnDash:
    Unicode(0x2013);
    return;
  case TKw::EmSpace:
    Unicode(0x2003);
    return;
  case TKw::EnSpace:
    Unicode(0x2002);
    return;
  case TKw::QmSpace:
    Unicode(0x2005);
    return;
  case TKw::Bullet:
    Unicode(0x2022);
    return;
  case TKw::LQuote:
    Unicode(0x2018);
    return;
  case TKw::RQuote:
    Unicode(0x2019);
    return;
  case TKw::LDblQuote:
    Unicode(0x201C);
    return;
  case TKw::RDblQuote:
    Unicode(0x201D);
    return;
  case TKw::Zwj:
    Unicode(0x200D);
    return;
  case TKw::Zwnj:
    Unicode(0x200C);
    return;
  case TKw::LtrMark:
  case TKw::RtlMark:
    return;
  case TKw::Pard:
    G.Para = TParaProps{};
    FBorder = nullptr;
    return;
  case TKw::S:
    ApplyStyle(Param, false);
    return;
  case TKw::Cs:
    ApplyStyle(Param, true);
    return;
  case TKw::InTbl:
    G.Para.InTable = !HasParam || Param != 0;
    return;
  case TKw::Itap:
    G.Para.Nesting = Clamp(Param, 0, 64);
    G.Para.InTable = G.Para.Nesting > 0;
    return;
  case TKw::Ls:
    G.Para.ListOverride = Clamp(Param, 0, 1 << 20);
    return;
  case TKw::Ilvl:
    G.Para.ListLevel = Clamp(Param, 0, 8);
    return;
  default:
    break;
  }
  if (TableDefinitionWord(Kw, Param))
    return;
  if (ApplyCharWord(G.Char, Kw, HasParam, Param))
    return;
  ApplyParaWord(G.Para, Kw, HasParam, Param);
}

void TParser::Finish() {
  FOverflow = 0;
  if (FStack.empty())
    FStack.push_back(TGroup{});
  while (FStack.size() > 1) {
    // a truncated file: close what is open so that pending pictures and tables end
    FlushText();
    PopGroup();
  }
  FStack.back().Dest = TDest::Body;
  FlushText();
  if (!FPara.Runs.empty())
    EndParagraph(0);
  CloseTable();
}

bool TParser::Run() {
  // An RTF document starts with "{\rtf" (whitespace and a byte-order mark may precede it).
  if (!FTokens.AtDocumentStart())
    return false;
  FStack.reserve(64);
  FStack.push_back(TGroup{}); // the document group
  FTokens.Next();             // its brace
  FStack.push_back(TGroup{});
  while (!FEnded) {
    const TToken T = FTokens.Next();
    switch (T.Kind) {
    case TToken::End:
      FEnded = true;
      break;
    case TToken::GroupStart:
      FlushText();
      PushGroup();
      break;
    case TToken::GroupEnd:
      FlushText();
      PopGroup();
      if (FStack.size() == 1)
        FEnded = true;
      break;
    case TToken::ControlWord:
      Dispatch(T.Word, T.HasParam, T.Param);
      break;
    case TToken::Symbol:
      ControlSymbol(T.Char);
      break;
    case TToken::Hex:
      FIgnorable = false;
      if (T.HasParam)
        TextByte(T.Char, true);
      break;
    case TToken::Text:
      FIgnorable = false;
      TextByte(T.Char, false);
      break;
    }
  }
  Finish();
  return true;
}

} // namespace parser

bool ParseRtf(const QByteArray& Rtf, TDocument& Doc, const TReadLimits& Limits) {
  Doc = TDocument{};
  parser::TParser Parser(Rtf, Doc, Limits);
  return Parser.Run();
}

QColor ShadingColor(const TDocument& Doc, int Back, int Fore, int Shading) {
  const QColor B = Doc.Color(Back);
  if (Shading <= 0)
    return B;
  const QColor F = Fore > 0 ? Doc.Color(Fore) : QColor(Qt::black);
  const QColor Under = B.isValid() ? B : QColor(Qt::white);
  const double P = std::clamp(Shading, 0, 10000) / 10000.0;
  const auto Mix = [P](int Fg, int Bg) { return int(std::lround(Fg * P + Bg * (1 - P))); };
  return QColor(Mix(F.red(), Under.red()), Mix(F.green(), Under.green()),
                Mix(F.blue(), Under.blue()));
}

} // namespace rtf
