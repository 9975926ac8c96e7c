// A browser pane as the windows see it: navigate, the document's title,
// ready state and busy flag, element values by id, and the load events.
// Local pages show as rich text, web pages on the browser engine, which
// starts only for a web page whose server answered (on_demand_web_pane.h);
// builds without the engine show local pages only. No window includes an
// engine header.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class WebPane : public QWidget {
  Q_OBJECT
 public:
  enum class ReadyState { kUninitialized, kLoading, kInteractive, kComplete };

  using QWidget::QWidget;
  ~WebPane() override = default;

  // Starts loading a web address or a local file (a file URL or an absolute
  // path). Returns at once; the events below report the outcome.
  virtual void Navigate(const QString& address) = 0;
  // Whether the pane can show web pages at all; the rich-text pane cannot.
  virtual bool ShowsWebPages() const = 0;
  // Silent mode: no dialogs of the page's scripts (alerts, confirmations).
  virtual void SetSilent(bool silent) = 0;

  // The current document's title, its address, and the state of the load.
  virtual QString Title() const = 0;
  virtual QUrl Address() const = 0;
  virtual ReadyState State() const = 0;
  virtual bool Busy() const = 0;

  // The value of the element with the given id in the current document,
  // handed to `done` (later, on the GUI thread); nothing when the element is
  // missing or has no value. `done` is not called once the pane is gone.
  virtual void ElementValue(const QString& id, std::function<void(std::optional<QString>)> done) = 0;

 signals:
  // A document finished loading; `topLevel` is false for frames inside it.
  void DocumentComplete(bool topLevel);
  // A navigation failed (before its DocumentComplete, which still follows).
  void NavigateError(const QUrl& address);
  // The page asked for a new window showing `address`; the pane opens none.
  void NewWindowRequested(const QUrl& address);
};

class ServerProbe;
namespace tt {
struct FetchOptions;
}

// The pane of this build: local pages as rich text and, with the browser
// engine, web pages on the engine once `probe` found their server answering
// (`fetch`: certificates and scheme rule of its requests); without the
// engine, rich text only.
WebPane* CreateWebPane(QWidget* parent, ServerProbe& probe, const tt::FetchOptions& fetch);
// The rich-text pane, in every build.
WebPane* CreateRichTextPane(QWidget* parent);
// The pane on the browser engine itself; null in builds without it.
WebPane* CreateEngineWebPane(QWidget* parent);
// Whether this build has the browser engine (asking starts nothing).
bool BrowserEngineBuilt();
// How many engine panes this process has made: none until a web page's
// server answered.
int EnginePanesMade();
