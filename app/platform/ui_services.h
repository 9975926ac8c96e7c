// Message boxes and other platform dialogs behind one small interface, so
// that window tests can capture what would have been shown. Message texts
// are shown as plain text: a text from a file or an answer never turns into
// markup or links.
#pragma once

#include <QString>
#include <memory>

class QCoreApplication;
class QPrinter;
class QWidget;

// The program speaks Chinese whatever the system's language: Qt's own texts
// (the buttons of message boxes, the print and file dialogs) from Qt's
// Chinese translation, numbers and dates in the Chinese way.
void SpeakChinese(QCoreApplication& app);

class UiServices {
 public:
  virtual ~UiServices() = default;
  // An input error: caption "信息提示", warning icon, OK button.
  virtual void Warn(QWidget* parent, const QString& text) = 0;
  // A message with its own caption and the information icon.
  virtual void Inform(QWidget* parent, const QString& caption, const QString& text) = 0;
  // The same for a text from the network (the vendor's update news): plain
  // text in which only http and https addresses become links, opened with
  // OpenUrl. Without links by default.
  virtual void InformWithLinks(QWidget* parent, const QString& caption, const QString& text) {
    Inform(parent, caption, text);
  }
  // An unexpected failure of a handler.
  virtual void Fail(QWidget* parent, const QString& text) = 0;
  // Opens a web address in the user's browser: an http or https address in
  // fully encoded form (tt::OpenerAddress); anything else is not opened.
  virtual void OpenUrl(const QString& url) = 0;
  // The print dialog: a printer set up by the user, or nothing when cancelled.
  virtual std::unique_ptr<QPrinter> ChoosePrinter(QWidget* parent) = 0;
  // The file-save dialog: the chosen path, or an empty text when cancelled.
  virtual QString SaveFileName(QWidget* parent, const QString& filter, const QString& proposedName,
                               const QString& defaultSuffix) = 0;
};

class QtUiServices final : public UiServices {
 public:
  void Warn(QWidget* parent, const QString& text) override;
  void Inform(QWidget* parent, const QString& caption, const QString& text) override;
  void InformWithLinks(QWidget* parent, const QString& caption, const QString& text) override;
  void Fail(QWidget* parent, const QString& text) override;
  void OpenUrl(const QString& url) override;
  std::unique_ptr<QPrinter> ChoosePrinter(QWidget* parent) override;
  QString SaveFileName(QWidget* parent, const QString& filter, const QString& proposedName,
                       const QString& defaultSuffix) override;
};

// `text` as rich text for a message: every character escaped, line breaks
// kept, and each http or https address in it (up to a blank, a character
// outside ASCII or a quote, without punctuation that ends a sentence) a link
// whose target is the address in encoded form.
QString LinkedTextHtml(const QString& text);
