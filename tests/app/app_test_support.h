// What the window tests share: a Qt application on the offscreen platform, picture files in a
// temporary folder, and dialogs that answer without a user.
#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/dialogs.h"
#include "gif/gif_image.h"
#include "platform/bitmap.h"
#include "platform/jpeg.h"
#include "support/pictures.h"

namespace zazav {

// How long a window test waits for what it needs (a composition, a batch of pictures, a window):
// the wait ends as soon as it is there, so only a stuck test takes this long.
inline constexpr int kPatience = 120000;

// Answers of the replaced dialogs and what they were asked.
struct TDialogScript {
  QStringList Messages;
  int OpenCalls = 0;
  QStringList OpenAnswers;  // one file per call, taken in order; empty answer when none are left
  QString OpenFolder;       // the folder the last open dialog started in
  QString OpenFilter;
  int SaveCalls = 0;
  QString SaveFilter;
  QString SaveSuffix;
  QString SaveAnswer;
  QStringList Questions;
  bool AskAnswer = false;
  QStringList SaveQuestions;  // whether to save unsaved work first
  TSaveAnswer SaveQuestionAnswer = TSaveAnswer::DontSave;
  QStringList Reports;  // "title\nreport" of each check shown before saving
  bool ReportAnswer = true;

  static TDialogScript& Current() {
    static TDialogScript script;
    return script;
  }
  // Installs the scripted dialogs and forgets earlier answers.
  static void Install() {
    Current() = TDialogScript();
    Dialogs().ShowMessage = [](QWidget*, const QString& text) { Current().Messages << text; };
    Dialogs().OpenFileNames = [](QWidget*, const QString& filter, const QString& folder) {
      TDialogScript& s = Current();
      ++s.OpenCalls;
      s.OpenFolder = folder;
      s.OpenFilter = filter;
      return s.OpenAnswers.isEmpty() ? QStringList() : QStringList{s.OpenAnswers.takeFirst()};
    };
    Dialogs().Ask = [](QWidget*, const QString& text) {
      Current().Questions << text;
      return Current().AskAnswer;
    };
    Dialogs().AskSave = [](QWidget*, const QString& text) {
      Current().SaveQuestions << text;
      return Current().SaveQuestionAnswer;
    };
    Dialogs().ConfirmReport = [](QWidget*, const QString& title, const QString& report) {
      Current().Reports << title + QLatin1Char('\n') + report;
      return Current().ReportAnswer;
    };
    Dialogs().SaveFileName = [](QWidget*, const QString& filter, const QString& suffix) {
      TDialogScript& s = Current();
      ++s.SaveCalls;
      s.SaveFilter = filter;
      s.SaveSuffix = suffix;
      return s.SaveAnswer;
    };
  }
};

// A 24-bit picture with gradients and bands, different for each seed.
inline void WriteTestBitmap(const QString& path, int width, int height, int seed) {
  BandedPicture(width, height, seed)->SaveToFile(path.toStdString());
}

// count small BMP files named 00.bmp, 01.bmp, ... in dir.
inline QStringList WriteTestBitmaps(const QTemporaryDir& dir, int count, int side = 24) {
  QStringList files;
  for (int i = 0; i < count; ++i) {
    const QString path = dir.filePath(QStringLiteral("%1.bmp").arg(i, 2, 10, QLatin1Char('0')));
    WriteTestBitmap(path, side + i % 5, side, i);
    files << path;
  }
  return files;
}

inline std::vector<uint8_t> FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The sample pictures of the project.
inline QStringList SamplePictures() {
  QDir dir(QStringLiteral(ZAZAV_SOURCE_DIR "/examples/pictures"));
  QStringList files;
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) files << dir.filePath(name);
  return files;
}

}  // namespace zazav

// main() of a window test: the application object of the program, on the offscreen platform
// unless another is asked for, with the picture formats registered.
#define ZAZAV_WINDOW_TEST_MAIN(TestClass)                 \
  int main(int argc, char** argv) {                       \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) { \
      qputenv("QT_QPA_PLATFORM", "offscreen");            \
    }                                                     \
    zazav::RegisterGIFFormat();                           \
    zazav::RegisterJPEGFormat();                          \
    zazav::TZazavApplication app(argc, argv);             \
    zazav::InstallEventLoopHooks();                       \
    TestClass test;                                       \
    return QTest::qExec(&test, argc, argv);               \
  }
