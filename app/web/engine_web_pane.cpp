// The pane on the browser engine: the WebPane the windows see, over a view
// of the engine module (engine_view.h), which is loaded on the first call.
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QVBoxLayout>
#include <QtGui/qtguiglobal.h>
#include <memory>
#if QT_CONFIG(opengl)
#include <QOpenGLContext>

// Qt's own modules set the context the browser engine shares its pictures
// through with these (Qt GUI exports them).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE
#endif

#include "web/engine_view.h"
#include "web/on_demand_web_pane.h"
#include "web/web_pane.h"

namespace {

constexpr char kModuleName[] = "wexur-browser-engine.so";

// Engine panes made so far (on the GUI thread).
int enginePanesMade = 0;

// Where the module is: installed beside the program's libraries, or (in the
// build folder) beside the program itself. Empty when it is nowhere.
QString EngineModulePath() {
  static const QString path = [] {
    const QString dir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const QString name = QLatin1String(kModuleName);
    for (const QString& candidate : QStringList{dir + QStringLiteral(WEXUR_ENGINE_MODULE_DIR_FROM_BINDIR "/") + name, dir + name}) {
      const QFileInfo file(candidate);
      if (file.isFile()) return file.canonicalFilePath();
    }
    return QString();
  }();
  return path;
}

void SetEngineEnvironment() {
  // The engine's helper processes refuse to run as root inside their
  // sandbox; root is what containers and CI run as.
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Nothing goes to the network that a page did not ask for: no background
  // updates, reports or pings.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  for (const char* flag : {"--disable-background-networking", "--disable-component-update",
                           "--disable-domain-reliability", "--no-pings", "--disable-breakpad"}) {
    if (!flags.contains(flag)) {
      if (!flags.isEmpty()) flags += ' ';
      flags += flag;
    }
  }
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

#if QT_CONFIG(opengl)
QOpenGLContext* shareContext = nullptr;

void DeleteShareContext() {
  if (qt_gl_global_share_context() == shareContext) qt_gl_set_global_share_context(nullptr);
  delete shareContext;
  shareContext = nullptr;
}
#endif

// The OpenGL context the engine shares its pictures through. Linked into a
// program, the engine makes it when the application starts, which loads the
// graphics driver into every run; here it is made just before the engine.
void ShareOpenGLContext() {
#if QT_CONFIG(opengl)
  if (qt_gl_global_share_context()) return;
  shareContext = new QOpenGLContext;
  shareContext->create();
  // Runs before the application object goes, after the engine's own end
  // (which was registered later).
  qAddPostRoutine(DeleteShareContext);
  qt_gl_set_global_share_context(shareContext);
#endif
}

// The module's entry point, the module loaded (once) on the first call;
// null when it is missing, does not load or is of another build.
MakeEngineViewFunction EngineModule() {
  static const MakeEngineViewFunction make = []() -> MakeEngineViewFunction {
    const QString path = EngineModulePath();
    if (path.isEmpty()) return nullptr;
    SetEngineEnvironment();
    ShareOpenGLContext();
    // Stays loaded for the rest of the run.
    static QLibrary module(path);
    const auto form = reinterpret_cast<EngineViewFormFunction>(module.resolve(kEngineViewFormSymbol));
    if (!form || form() != kEngineViewForm) return nullptr;
    return reinterpret_cast<MakeEngineViewFunction>(module.resolve(kMakeEngineViewSymbol));
  }();
  return make;
}

QString JsString(const QString& s) {
  QString out = QStringLiteral("\"");
  for (QChar c : s) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
    if (c.unicode() < 0x20) {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
      continue;
    }
    out += c;
  }
  return out + QLatin1Char('"');
}

class EngineWebPane final : public WebPane {
 public:
  EngineWebPane(QWidget* parent, MakeEngineViewFunction make) : WebPane(parent) {
    EngineViewEvents events;
    events.loadStarted = [this] {
      state_ = ReadyState::kLoading;
      busy_ = true;
      failed_ = false;
    };
    events.loadFinished = [this](bool ok) {
      state_ = ReadyState::kComplete;
      busy_ = false;
      failed_ = !ok;
      if (!ok) emit NavigateError(view_->RequestedUrl());
      emit DocumentComplete(true);
    };
    events.newWindowRequested = [this](const QUrl& address) { emit NewWindowRequested(address); };
    view_.reset(make(this, std::move(events)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_->Widget());
    ++enginePanesMade;
  }

  // The view goes first: it tells nothing more to this pane.
  ~EngineWebPane() override { view_.reset(); }

  void Navigate(const QString& address) override {
    const QUrl url = address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address) : QUrl(address);
    state_ = ReadyState::kLoading;
    busy_ = true;
    failed_ = false;
    view_->Load(url);
  }

  bool ShowsWebPages() const override { return true; }
  void SetSilent(bool silent) override { view_->SetSilent(silent); }
  QString Title() const override {
    // A failed load has no document of its own (the engine may still show
    // the one before), so no title.
    if (failed_) return QString();
    // The engine shows the address while a page has no title of its own.
    const QString t = view_->Title();
    return t == view_->Url().toString() || t == view_->RequestedUrl().toString() ? QString() : t;
  }
  QUrl Address() const override { return view_->Url().isEmpty() ? view_->RequestedUrl() : view_->Url(); }
  ReadyState State() const override { return state_; }
  bool Busy() const override { return busy_; }

  void ElementValue(const QString& id, std::function<void(std::optional<QString>)> done) override {
    const QString script = QStringLiteral(
                               "(function(){var e=document.getElementById(%1);"
                               "if(!e||!('value' in e))return null;return String(e.value);})()")
                               .arg(JsString(id));
    view_->RunScript(script, [done = std::move(done)](const QVariant& v) {
      if (!v.isValid() || v.isNull()) done(std::nullopt);
      else done(v.toString());
    });
  }

 private:
  std::unique_ptr<EngineView> view_;
  ReadyState state_ = ReadyState::kUninitialized;
  bool busy_ = false;
  bool failed_ = false;
};

}  // namespace

WebPane* CreateEngineWebPane(QWidget* parent) {
  const MakeEngineViewFunction make = EngineModule();
  return make ? new EngineWebPane(parent, make) : nullptr;
}

int EnginePanesMade() { return enginePanesMade; }
bool BrowserEngineBuilt() { return true; }

WebPane* CreateWebPane(QWidget* parent, ServerProbe& probe, const tt::FetchOptions& fetch) {
  // Without its module (an incomplete installation) the program is one
  // without the engine: local pages only, web pages in the user's browser.
  if (EngineModulePath().isEmpty()) return CreateRichTextPane(parent);
  return CreateOnDemandWebPane(parent, probe, fetch, &CreateEngineWebPane);
}
