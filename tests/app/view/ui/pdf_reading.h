#pragma once
// Printed PDF files read back with poppler's tools (poppler-utils): the page count, the
// text of a page, the words with their boxes, and the page rendered as grey pixels.
// Without the tools installed each answers empty, and the tests that need them skip.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

namespace tavlin::test {

inline bool HasPoppler() {
  return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
         !QStandardPaths::findExecutable("pdftoppm").isEmpty();
}

// The tool's standard output; empty when it is not installed.
inline QString RunTool(const QString& program, const QStringList& arguments) {
  if (QStandardPaths::findExecutable(program).isEmpty()) return {};
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(30000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString PathArgument(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

inline int PdfPages(const std::filesystem::path& pdf) {
  const QString info = RunTool("pdfinfo", {PathArgument(pdf)});
  const qsizetype at = info.indexOf("Pages:");
  return at < 0 ? -1 : info.mid(at + 6).section('\n', 0, 0).trimmed().toInt();
}

inline QString PdfPageText(const std::filesystem::path& pdf, int page) {
  const QString n = QString::number(page);
  return RunTool("pdftotext", {"-f", n, "-l", n, PathArgument(pdf), "-"});
}

// A word of a page and its box in points from the page's top left corner.
struct PdfWord {
  double left = 0, top = 0, right = 0, bottom = 0;
  std::string text;
  bool Upright() const { return bottom - top > right - left; }
  bool Overlaps(const PdfWord& other, double tolerance) const {
    return left < other.right - tolerance && other.left < right - tolerance && top < other.bottom - tolerance &&
           other.top < bottom - tolerance;
  }
};

inline std::vector<PdfWord> PdfWords(const std::filesystem::path& pdf, int page) {
  const QString n = QString::number(page);
  const QString xml = RunTool("pdftotext", {"-f", n, "-l", n, "-bbox", PathArgument(pdf), "-"});
  static const QRegularExpression word(
      R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  std::vector<PdfWord> words;
  for (auto match = word.globalMatch(xml); match.hasNext();) {
    const QRegularExpressionMatch m = match.next();
    words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble(), m.captured(5).toStdString()});
  }
  return words;
}

// A page rendered in grey levels, a byte a pixel, rows from the top.
struct GreyPage {
  int width = 0, height = 0;
  double pointsPerPixel = 1;
  std::vector<unsigned char> pixels;
  bool Dark(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x] < 160; }
};

inline GreyPage RenderPdfPage(const std::filesystem::path& pdf, int page, int dpi, const std::filesystem::path& root) {
  const QString n = QString::number(page);
  RunTool("pdftoppm", {"-r", QString::number(dpi), "-gray", "-singlefile", "-f", n, "-l", n, PathArgument(pdf),
                       PathArgument(root)});
  QFile file(PathArgument(root) + ".pgm");
  GreyPage grey;
  if (!file.open(QIODevice::ReadOnly)) return grey;
  const QByteArray bytes = file.readAll();
  // "P5", width, height, the largest level, each followed by one white space; then the pixels.
  int fields[3] = {};
  qsizetype at = 2;
  for (int& field : fields) {
    while (at < bytes.size() && QChar(bytes[at]).isSpace()) ++at;
    while (at < bytes.size() && QChar(bytes[at]).isDigit()) field = field * 10 + (bytes[at++] - '0');
  }
  ++at;
  const qsizetype count = static_cast<qsizetype>(fields[0]) * fields[1];
  if (!bytes.startsWith("P5") || fields[2] != 255 || bytes.size() - at < count) return grey;
  grey.width = fields[0];
  grey.height = fields[1];
  grey.pointsPerPixel = 72.0 / dpi;
  grey.pixels.assign(bytes.begin() + at, bytes.begin() + at + count);
  return grey;
}

}  // namespace tavlin::test
