// The destinations of RTF that the parser reads besides the body: the font, colour and
// style tables, lists (\listtable and the older \pn), pictures, fields, shapes and our own
// marks. For each, the word that opens it, its control words and what its end leaves.
#include "platform/richtext/RtfParser.h"

#include "platform/richtext/RtfCodePage.h"
#include "platform/richtext/RtfFormatWords.h"

#include <algorithm>
#include <map>

namespace rtf::parser {

QString NameText(const QString& S) {
  QString Out;
  for (const QChar C : S)
    if (C.unicode() >= 0x20 && C != QChar::LineSeparator && C != QChar::ParagraphSeparator &&
        C != QChar::ObjectReplacementCharacter)
      Out += C;
  return Out;
}

QString HyperlinkTarget(const QString& Instruction) {
  QStringList Tokens;
  const QString S = Instruction.trimmed();
  qsizetype i = 0;
  while (i < S.size()) {
    if (S[i].isSpace()) {
      ++i;
      continue;
    }
    QString Tok;
    if (S[i] == u'"') {
      ++i;
      while (i < S.size() && S[i] != u'"') {
        if (S[i] == u'\\' && i + 1 < S.size() && (S[i + 1] == u'"' || S[i + 1] == u'\\'))
          ++i;
        Tok += S[i++];
      }
      ++i;
      Tokens.append(Tok.isEmpty() ? QStringLiteral("\"\"") : Tok);
      continue;
    }
    while (i < S.size() && !S[i].isSpace())
      Tok += S[i++];
    Tokens.append(Tok);
  }
  if (Tokens.isEmpty() || Tokens[0].compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
    return {};
  QString Url, Anchor;
  for (qsizetype k = 1; k < Tokens.size(); ++k) {
    const QString& T = Tokens[k];
    if (T.size() == 2 && T[0] == u'\\') {
      const QChar Sw = T[1].toLower();
      if (Sw == u'l' && k + 1 < Tokens.size())
        Anchor = Tokens[++k];
      else if ((Sw == u'o' || Sw == u't') && k + 1 < Tokens.size())
        ++k; // tooltip, target frame
      continue;
    }
    if (Url.isEmpty())
      Url = T == QLatin1String("\"\"") ? QString() : T;
  }
  if (!Anchor.isEmpty())
    Url += u'#' + Anchor;
  return Url;
}

// Keywords that open destinations. Returns true when Kw was one (handled here).
bool TParser::Destination(TKw Kw, bool HasParam, int Param) {
  TGroup& G = Top();
  const TDest Cur = G.Dest;
  if (Cur == TDest::Skip)
    return false;
  const auto Open = [&](TDest D) {
    G.Dest = D;
    G.Starts = true;
    G.DestKw = Kw;
  };
  switch (Kw) {
  case TKw::Rtf:
    return true;
  case TKw::SkipDest:
  case TKw::Info:
  case TKw::NonShpPict:
  case TKw::NestTableProps:
    Open(TDest::Skip);
    return true;
  case TKw::FontTbl:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::FontTable);
    FCurFont = -2;
    return true;
  case TKw::ColorTbl:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::ColorTable);
    FDoc.Colors.clear();
    FColorSet = false;
    FRed = FGreen = FBlue = 0;
    return true;
  case TKw::StyleSheet:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::StyleSheet);
    return true;
  case TKw::S:
  case TKw::Cs:
    if (Cur != TDest::StyleEntry)
      return false;
    FStyle.Handle = Param;
    FStyle.IsChar = Kw == TKw::Cs;
    return true;
  case TKw::ListTable:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::ListTable);
    return true;
  case TKw::List:
    if (Cur != TDest::ListTable)
      return false;
    Open(TDest::List);
    FListLevels.clear();
    FListId = 0;
    return true;
  case TKw::ListLevel:
    if (Cur != TDest::List)
      return false;
    Open(TDest::ListLevel);
    if (FListLevels.size() < 9)
      FListLevels.push_back(TListLevel{});
    return true;
  case TKw::LevelText:
    if (Cur != TDest::ListLevel)
      return false;
    Open(TDest::ListLevelText);
    return true;
  case TKw::ListOverrideTable:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::ListOverrideTable);
    return true;
  case TKw::ListOverride:
    if (Cur != TDest::ListOverrideTable)
      return false;
    Open(TDest::ListOverride);
    FOverrideListId = FOverrideLs = 0;
    return true;
  case TKw::Pict:
    if (Cur == TDest::Pict)
      return false;
    FPict = TPict{};
    FPict.ToBody = Cur == TDest::Body || Cur == TDest::ShapeValuePict;
    if (Cur == TDest::ShapeValuePict)
      FShapeHadContent = true;
    Open(TDest::Pict);
    return true;
  case TKw::PicProp:
    if (Cur != TDest::Pict)
      return false;
    Open(TDest::PicProp);
    return true;
  case TKw::ShpPict:
  case TKw::Object:
  case TKw::Result:
    return Cur == TDest::Body; // transparent
  case TKw::Field:
    if (Cur != TDest::Body) {
      if (Cur == TDest::FieldInst)
        Open(TDest::Skip);
      return Cur == TDest::FieldInst;
    }
    if (FFields.size() < 64) {
      FFields.push_back(TField{});
      G.Starts = true;
      G.DestKw = Kw;
    }
    return true;
  case TKw::FldInst:
    if (Cur != TDest::Body || FFields.empty())
      return false;
    Open(TDest::FieldInst);
    return true;
  case TKw::FldRslt:
    if (Cur != TDest::Body)
      return false;
    if (!FFields.empty()) {
      const QString Href = HyperlinkTarget(FFields.back().Instruction);
      if (!Href.isEmpty())
        G.Char.Href = NameText(Href);
    }
    return true;
  case TKw::Shp:
    if (Cur != TDest::Body)
      return false;
    FShapeHadContent = false;
    return true;
  case TKw::ShpInst:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::ShapeInst);
    return true;
  case TKw::ShpTxt:
    if (Cur != TDest::ShapeInst)
      return false;
    Open(TDest::Body);
    FShapeHadContent = true;
    return true;
  case TKw::ShpRslt:
    if (Cur != TDest::Body)
      return false;
    if (FShapeHadContent)
      Open(TDest::Skip);
    return true;
  case TKw::Sp:
    if (Cur != TDest::ShapeInst && Cur != TDest::PicProp)
      return false;
    FPropContext = Cur;
    FPropName.clear();
    FPropValue.clear();
    Open(TDest::ShapeProp);
    return true;
  case TKw::Sn:
    if (Cur != TDest::ShapeProp)
      return false;
    Open(TDest::ShapeName);
    return true;
  case TKw::Sv:
    if (Cur != TDest::ShapeProp)
      return false;
    if (FPropContext == TDest::ShapeInst &&
        FPropName.compare(QLatin1String("pib"), Qt::CaseInsensitive) == 0)
      Open(TDest::ShapeValuePict);
    else
      Open(TDest::ShapeValue);
    return true;
  case TKw::Pn:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::OldList);
    return true;
  case TKw::PnTxtA:
  case TKw::PnTxtB:
    // the text after and before the number; elsewhere (in \pntext) nothing to keep
    Open(Cur == TDest::OldList ? TDest::OldListText : TDest::Skip);
    FPnText.clear();
    return true;
  case TKw::KesanNoWrap:
    // our own paragraph flag (no wrapping), in a group that other readers skip
    if (Cur == TDest::Body && FStack.size() >= 2)
      FStack[FStack.size() - 2].Para.NoWrap = true;
    else if (Cur == TDest::StyleEntry)
      FStyle.Words.push_back({Kw, false, 0});
    Open(TDest::Skip);
    return true;
  case TKw::KesanTblSep:
    if (Cur == TDest::Body && FStack.size() >= 2)
      FStack[FStack.size() - 2].Para.TableSeparator = true;
    Open(TDest::Skip);
    return true;
  case TKw::KesanName:
    if (Cur != TDest::StyleEntry)
      return false;
    FStyle.OwnName.clear();
    Open(TDest::StyleName);
    return true;
  case TKw::KesanTblName:
    if (Cur != TDest::Body)
      return false;
    FRowDef.Name.clear();
    Open(TDest::TableName);
    return true;
  default:
    (void)HasParam;
    return false;
  }
}

// What a group that was just closed (G) leaves to the group around it, now Top(): a style of
// the style sheet, or what the destination it opened has read.
void TParser::EndGroup(const TGroup& G) {
  if (G.Dest == TDest::StyleEntry && Top().Dest == TDest::StyleSheet) {
    FinishStyle();
    return;
  }
  if (!G.Starts)
    return;
  switch (G.DestKw) {
  case TKw::FontTbl:
    FinishFont();
    break;
  case TKw::ColorTbl:
    break;
  case TKw::StyleSheet:
    ResolveStyles();
    break;
  case TKw::Unknown:
    break;
  case TKw::Pict:
    FinishPicture();
    break;
  case TKw::Field:
    if (!FFields.empty())
      FFields.pop_back();
    break;
  case TKw::List:
    if (FListId != 0 || !FListLevels.empty())
      FDoc.Lists[FListId] = std::move(FListLevels);
    FListLevels.clear();
    FListId = 0;
    break;
  case TKw::ListOverride:
    if (FOverrideLs != 0)
      FDoc.ListOverrides[FOverrideLs] = FOverrideListId;
    break;
  case TKw::Pn:
    Top().Para.OldListKind = G.Para.OldListKind;
    Top().Para.OldListLevel = G.Para.OldListLevel;
    Top().Para.OldListStart = G.Para.OldListStart;
    Top().Para.OldListBefore = G.Para.OldListBefore;
    Top().Para.OldListAfter = G.Para.OldListAfter;
    break;
  case TKw::PnTxtA:
  case TKw::PnTxtB:
    if (G.Dest == TDest::OldListText)
      (G.DestKw == TKw::PnTxtA ? Top().Para.OldListAfter : Top().Para.OldListBefore) = FPnText;
    break;
  case TKw::Sp:
    if (FPropContext == TDest::PicProp &&
        FPropName.compare(QLatin1String("wzName"), Qt::CaseInsensitive) == 0)
      FPict.Name = FPropValue;
    break;
  default:
    break;
  }
}

// A control word of the font table.
void TParser::FontTableWord(TKw Kw, int Param) {
  switch (Kw) {
  case TKw::F:
    if (FCurFont >= -1 && (!FFontName.isEmpty() || !FFontText.isEmpty()))
      FinishFont();
    FCurFont = std::max(0, Param);
    FFontName.clear();
    FFontText.clear();
    FDoc.FontIndex[FCurFont] = int(FDoc.FontList.size());
    FDoc.FontList.push_back(TFont{});
    return;
  case TKw::FCharset:
    if (FCurFont >= -1 && !FDoc.FontList.empty())
      FDoc.FontList.back().Charset = Param;
    return;
  case TKw::Cpg:
    if (FCurFont >= -1 && !FDoc.FontList.empty())
      FDoc.FontList.back().CodePage = Param;
    return;
  default:
    return;
  }
}

// A control word of the colour table.
void TParser::ColorTableWord(TKw Kw, int Param) {
  if (Kw == TKw::Red)
    FRed = Clamp(Param, 0, 255);
  else if (Kw == TKw::Green)
    FGreen = Clamp(Param, 0, 255);
  else if (Kw == TKw::Blue)
    FBlue = Clamp(Param, 0, 255);
  else
    return;
  FColorSet = true;
}

// A control word of a style sheet entry: kept to be applied when the sheet is complete.
void TParser::StyleEntryWord(TKw Kw, bool HasParam, int Param) {
  if (Kw == TKw::SBasedOn)
    FStyle.BasedOn = Param;
  else if (Kw == TKw::Ds)
    FStyle.Skip = true; // section and table styles are not kept
  else if (FStyle.Words.size() < 1000)
    FStyle.Words.push_back({Kw, HasParam, Param});
}

// A control word of a picture.
void TParser::PictWord(TKw Kw, int Param) {
  switch (Kw) {
  case TKw::PngBlip:
    FPict.Kind = TPictureKind::Png;
    return;
  case TKw::JpegBlip:
    FPict.Kind = TPictureKind::Jpeg;
    return;
  case TKw::EmfBlip:
    FPict.Kind = TPictureKind::Emf;
    return;
  case TKw::WMetafile:
    FPict.Kind = TPictureKind::Wmf;
    return;
  case TKw::DiBitmap:
    FPict.Kind = TPictureKind::Dib;
    return;
  case TKw::WBitmap:
  case TKw::MacPict:
    FPict.Kind = TPictureKind::Other;
    return;
  case TKw::PicW:
    FPict.PicW = Clamp(Param, 0, 1000000);
    return;
  case TKw::PicH:
    FPict.PicH = Clamp(Param, 0, 1000000);
    return;
  case TKw::PicWGoal:
    FPict.GoalW = Clamp(Param, 0, 1000000);
    return;
  case TKw::PicHGoal:
    FPict.GoalH = Clamp(Param, 0, 1000000);
    return;
  case TKw::PicScaleX:
    FPict.ScaleX = Clamp(Param, 1, 10000);
    return;
  case TKw::PicScaleY:
    FPict.ScaleY = Clamp(Param, 1, 10000);
    return;
  default:
    return;
  }
}

// A control word of a list definition or one of its levels.
void TParser::ListWord(TKw Kw, int Param) {
  const TDest Dest = Top().Dest;
  if (Kw == TKw::ListId)
    FListId = Param;
  else if (Kw == TKw::LevelNfc && Dest == TDest::ListLevel && !FListLevels.empty())
    FListLevels.back().Nfc = Param;
  else if (Kw == TKw::LevelStartAt && Dest == TDest::ListLevel && !FListLevels.empty())
    FListLevels.back().StartAt = Clamp(Param, 0, 32767);
  return;
}

// A control word of a list override.
void TParser::ListOverrideWord(TKw Kw, int Param) {
  if (Kw == TKw::ListId)
    FOverrideListId = Param;
  else if (Kw == TKw::Ls)
    FOverrideLs = Param;
}

// A control word of an older paragraph numbering (\\pn).
void TParser::OldListWord(TKw Kw, int Param) {
  TGroup& G = Top();
  switch (Kw) {
  case TKw::PnLvlBlt:
    G.Para.OldListKind = 1;
    G.Para.OldListLevel = 0;
    return;
  case TKw::PnLvlBody:
    if (G.Para.OldListKind < 2)
      G.Para.OldListKind = 2;
    return;
  case TKw::PnLvl:
    G.Para.OldListLevel = Clamp((long long)Param - 1, 0, 8);
    if (G.Para.OldListKind < 2)
      G.Para.OldListKind = 2;
    return;
  case TKw::PnDec:
    G.Para.OldListKind = 2;
    return;
  case TKw::PnUcLtr:
    G.Para.OldListKind = 3;
    return;
  case TKw::PnLcLtr:
    G.Para.OldListKind = 4;
    return;
  case TKw::PnUcRm:
    G.Para.OldListKind = 5;
    return;
  case TKw::PnLcRm:
    G.Para.OldListKind = 6;
    return;
  case TKw::PnStart:
    G.Para.OldListStart = Clamp(Param, 0, 32767);
    return;
  default:
    return;
  }
}

int TParser::FontNameCodePage(const TFont& F) const {
  const int CodePage = F.CodePage > 0 ? F.CodePage : CodePageOfCharset(F.Charset, FDefaultCodePage);
  return CodePage == SymbolCodePage ? 1252 : CodePage; // names are text even in symbol fonts
}

void TParser::FinishFont() {
  if (FCurFont >= -1 && !FDoc.FontList.empty()) {
    TFont& F = FDoc.FontList.back();
    QString Name = FFontText;
    AppendDecoded(Name, FFontName.constData(), FFontName.size(), FontNameCodePage(F));
    // The name as it is written back (no control characters, no blanks around it), then
    // without Windows' old aliases of the Cyrillic faces ("Arial Cyr"), however many.
    Name = NameText(Name).trimmed();
    while (Name.endsWith(QLatin1String(" Cyr"), Qt::CaseInsensitive))
      Name = Name.chopped(4).trimmed();
    if (F.Name.isEmpty())
      F.Name = Name;
  }
  FFontName.clear();
  FFontText.clear();
  FCurFont = -2;
}

void TParser::FinishColor() {
  FDoc.Colors.push_back(FColorSet ? QColor(FRed, FGreen, FBlue) : QColor());
  FRed = FGreen = FBlue = 0;
  FColorSet = false;
}

void TParser::FinishStyle() {
  FlushText();
  if (!FStyle.Skip && FStyleEntries.size() < 4096) {
    FStyle.Name =
        FStyle.OwnName.isEmpty() ? NameText(FStyle.Name).trimmed() : NameText(FStyle.OwnName);
    FStyleEntries.push_back(std::move(FStyle));
  }
  FStyle = TStyleEntry{};
}

void TParser::ResolveStyles() {
  std::map<int, const TStyleEntry*> ByHandle;
  for (const TStyleEntry& E : FStyleEntries)
    ByHandle.emplace(StyleKey(E.IsChar, E.Handle), &E);
  for (const TStyleEntry& E : FStyleEntries) {
    // the chain of bases, nearest last; a cycle or a missing base ends it
    std::vector<const TStyleEntry*> Chain{&E};
    while (Chain.size() < 20 && Chain.back()->BasedOn >= 0) {
      const auto It = ByHandle.find(StyleKey(E.IsChar, Chain.back()->BasedOn));
      if (It == ByHandle.end() || std::find(Chain.begin(), Chain.end(), It->second) != Chain.end())
        break;
      Chain.push_back(It->second);
    }
    TStyle S;
    S.IsChar = E.IsChar;
    S.BasedOn = E.BasedOn;
    S.Name = E.Name;
    for (auto C = Chain.rbegin(); C != Chain.rend(); ++C)
      for (const TStyleEntry::TWord& W : (*C)->Words) {
        if (ApplyCharWord(S.Char, W.Kw, W.HasParam, W.Param))
          S.CharMask = W.Kw == TKw::Plain ? 0 : S.CharMask | CharWordMask(W.Kw);
        else
          ApplyParaWord(S.Para, W.Kw, W.HasParam, W.Param);
      }
    const int Key = StyleKey(E.IsChar, E.Handle);
    if (FDoc.Styles.emplace(Key, std::move(S)).second)
      FDoc.StyleOrder.push_back(Key);
  }
  FStyleEntries.clear();
}

// RTF wants a paragraph's and a run's properties stated with them, so a style reference only
// names the style; its formats are not applied again.
void TParser::ApplyStyle(int Handle, bool IsChar) {
  TGroup& G = Top();
  const int Key = StyleKey(IsChar, Handle);
  if (IsChar)
    G.Char.TextStyle = Key;
  else
    G.Para.ParaStyle = Key;
}

void TParser::FinishPicture() {
  FPict.Nibble = -1;
  if (!FPict.ToBody || Top().Char.Hidden || Top().Char.Deleted)
    return;
  TImage Img = MakePicture(FPict.Kind, FPict.Data, FPict.PicW, FPict.PicH, FPict.GoalW, FPict.GoalH,
                           FPict.ScaleX, FPict.ScaleY, FPictures);
  Img.Name = NameText(FPict.Name);
  FPict.Data.clear();
  FDoc.Images.push_back(std::move(Img));
  TRun Run;
  Run.Char = Top().Char;
  Run.Image = int(FDoc.Images.size() - 1);
  FPara.Runs.push_back(std::move(Run));
}

} // namespace rtf::parser
