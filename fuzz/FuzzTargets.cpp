#include "FuzzTargets.h"

#include "platform/richtext/RtfReader.h"

#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QTextDocument>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

const std::vector<TFuzzTarget>& FuzzTargets() {
  static const std::vector<TFuzzTarget> Targets = {
      {"rtf", "RTF documents (conclusion template, z.rvf, Anamnez.rvf)", FuzzRtf},
      {"record-text", "record text (Info.txt)", FuzzRecordText},
      {"signal-files", "signal files (ECG.bfd, RR.bfd)", FuzzSignalFiles},
      {"rr-edits", "corrected beat markers (RRedit.txt)", FuzzRREdits},
      {"remote-text", "pasted examination text", FuzzRemoteText},
      {"atlas", "atlas configuration (Atlas.cfg)", FuzzAtlas},
      {"suppliers", "supplier list (Suppliers.txt)", FuzzSuppliers},
      {"skins", "skin style sheets (Skins/*.qss)", FuzzSkins},
      {"wfdb", "WFDB record headers (.hea) and annotation files (.atr)", FuzzWfdb},
      {"strap-captures", "captures of Bluetooth strap sessions", FuzzStrapCaptures},
      {"rr-files", "RR-interval text and CSV files of other programs", FuzzRRFile},
      {"edf-files", "EDF, EDF+, BDF and BDF+ recordings (headers, annotations, samples)",
       FuzzEdfFiles},
  };
  return Targets;
}

const TFuzzTarget* FindFuzzTarget(std::string_view Name) {
  for (const TFuzzTarget& T : FuzzTargets())
    if (Name == T.Name)
      return &T;
  return nullptr;
}

void WarmUpFuzzTargets() {
  for (const char* Format : {"PNG", "JPEG", "BMP"}) {
    QImage Img(2, 2, QImage::Format_RGB32);
    Img.fill(Qt::red);
    QByteArray Bytes;
    QBuffer Buf(&Bytes);
    Buf.open(QIODevice::WriteOnly);
    Img.save(&Buf, Format);
    QImage Back;
    Back.loadFromData(Bytes, Format);
  }
  QTextDocument Doc;
  ReadRtf("{\\rtf1 {\\pict\\pngblip 00}}", Doc);
  // Every installed font face once: a style sheet may name any family or style, and the face
  // that Qt opens for it on first use stays cached for the process.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    for (const QString& Family : QFontDatabase::families())
      for (const QString& Style : QFontDatabase::styles(Family))
        for (const int Size : {8, 12})
          QFontMetrics(QFontDatabase::font(Family, Style, Size))
              .horizontalAdvance(QStringLiteral("Ag1Ж"));
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QPushButton Button;
    Button.setStyleSheet(QStringLiteral("QPushButton { color: red; }"));
    Button.ensurePolished();
  }
}

const std::string& FuzzScratchFolder() {
  static const std::string Folder = [] {
    std::string Pattern = (std::filesystem::temp_directory_path() / "kesan-fuzz-XXXXXX").string();
    if (!::mkdtemp(Pattern.data()))
      throw std::runtime_error("mkdtemp failed");
    // Removed when the process ends normally; a crash leaves it for the input's post-mortem.
    static const std::string Removed = Pattern;
    std::atexit([] {
      std::error_code Ec;
      std::filesystem::remove_all(Removed, Ec);
    });
    return Pattern;
  }();
  return Folder;
}

std::string WriteScratchFile(const std::string& Name, std::string_view Bytes) {
  const std::string Path = FuzzScratchFolder() + "/" + Name;
  // A plain write: no reader here looks at how the file came to be, and a flush to disk on
  // every input would slow the fuzzer down tenfold.
  std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
  Out.write(Bytes.data(), std::streamsize(Bytes.size()));
  if (!Out.flush())
    throw std::runtime_error("cannot write " + Path);
  return Path;
}
