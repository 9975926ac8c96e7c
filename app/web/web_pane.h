// A browser pane as the windows see it: navigate, the document's title,
// ready state and busy flag, element values by id, and the load events.
// One implementation runs the browser engine (WebPaneEngine), one shows
// local pages as rich text (WebPaneRich) in builds without the engine; no
// window includes an engine header.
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

// The pane of this build: the browser engine, or rich text without it.
WebPane* CreateWebPane(QWidget* parent);
// The rich-text pane, in every build.
WebPane* CreateRichTextPane(QWidget* parent);

// Before the application object exists: sets up the browser engine's
// process (its sandbox, switched off for root, which it refuses otherwise;
// no background networking). Does nothing in builds without the engine.
void PrepareWebEngine();
