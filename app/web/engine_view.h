// What the browser-engine module offers the program: one view on Qt
// WebEngine and its load events. The module (wexur-browser-engine.so) is
// loaded on the first web page whose server answered, so the engine's
// libraries, its OpenGL context and its processes stay out of memory until
// then. Only Qt and standard types cross between the two: the module needs
// none of the program's code, and the program includes no engine header.
#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWidget;

// Told on the GUI thread; never after the view is gone.
struct EngineViewEvents {
  std::function<void()> loadStarted;
  std::function<void(bool ok)> loadFinished;
  // The page asked for a new window showing the address; none is opened.
  std::function<void(const QUrl&)> newWindowRequested;
};

class EngineView {
 public:
  virtual ~EngineView() = default;
  // The view's widget, a child of the parent it was made for; it goes with
  // this object.
  virtual QWidget* Widget() = 0;
  virtual void Load(const QUrl& url) = 0;
  // No dialogs of the page's scripts (alerts, confirmations, prompts).
  virtual void SetSilent(bool silent) = 0;
  virtual QString Title() const = 0;
  virtual QUrl Url() const = 0;
  virtual QUrl RequestedUrl() const = 0;
  // Runs a script in a world of its own beside the page's scripts; `done`
  // gets its value, and is not called once the view is gone.
  virtual void RunScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// The module's entry point, by this name: a new view in `parent`.
using MakeEngineViewFunction = EngineView* (*)(QWidget* parent, EngineViewEvents events);
inline constexpr char kMakeEngineViewSymbol[] = "wexur_make_engine_view";

// Which form of the classes above the module was built with; a program
// updated on its own (its module left from before) uses no module of
// another form. Raise it with every change above.
inline constexpr int kEngineViewForm = 1;
using EngineViewFormFunction = int (*)();
inline constexpr char kEngineViewFormSymbol[] = "wexur_engine_view_form";
