// Seams for window tests: captured message boxes and settings in memory.
#pragma once

#include <QPrinter>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "windows/app_context.h"
#include "platform/settings.h"
#include "platform/ui_services.h"
#include "loopback_server.h"
#include "test_util.h"

class CapturingUi final : public UiServices {
 public:
  QStringList warnings, infos, failures, urls;
  void Warn(QWidget*, const QString& text) override { warnings << text; }
  void Inform(QWidget*, const QString& caption, const QString& text) override { infos << caption + QLatin1Char('|') + text; }
  // Recorded with the other messages; `linked` tells which ones allow links.
  QStringList linked;
  void InformWithLinks(QWidget* parent, const QString& caption, const QString& text) override {
    Inform(parent, caption, text);
    linked << text;
  }
  void Fail(QWidget*, const QString& text) override { failures << text; }
  void OpenUrl(const QString& url) override { urls << url; }
  int printDialogs = 0;
  QString printToPdf;  // empty: the user cancels the print dialog
  std::unique_ptr<QPrinter> ChoosePrinter(QWidget*) override {
    ++printDialogs;
    if (printToPdf.isEmpty()) return nullptr;
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(printToPdf);
    return printer;
  }
  QString saveAs;  // what the save dialog answers; empty: cancelled
  QStringList saveDialogs;
  QString SaveFileName(QWidget*, const QString& filter, const QString& proposedName, const QString& suffix) override {
    saveDialogs << filter + QLatin1Char('|') + proposedName + QLatin1Char('|') + suffix;
    return saveAs;
  }
};

class MemorySettings final : public SettingsBackend {
 public:
  std::map<std::string, std::string, std::less<>> values;
  std::optional<std::string> Read(std::string_view name) override {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void Write(std::string_view name, std::string_view gbk) override { values[std::string(name)] = std::string(gbk); }
};

// The ticketing service, the vendor and the partner at a loopback port on
// which nothing listens.
inline void PointHostsNowhere(tt::OnlineHosts& hosts) {
  const std::string nowhere = loopback::ClosedAddress();
  hosts.ticketing = hosts.vendor = hosts.partner = nowhere;
}

// A context over a small timetable with captured dialogs and memory settings.
struct TestContext {
  explicit TestContext(std::string_view readable) {
    auto s = std::make_unique<MemorySettings>();
    settings = s.get();
    ctx.settings = std::move(s);
    auto u = std::make_unique<CapturingUi>();
    ui = u.get();
    ctx.ui = std::move(u);
    // The window tests do not start the browser engine.
    ctx.makeWebPane = &CreateRichTextPane;
    // Nor do they reach the real servers: a test that wants an answer starts
    // its own server on loopback and points the program at it.
    PointHostsNowhere(ctx.hosts);
    testutil::LoadReadable(readable, ctx.db);
  }
  AppContext ctx;
  MemorySettings* settings;
  CapturingUi* ui;
};
