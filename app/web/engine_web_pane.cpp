// The pane on the browser engine (Qt WebEngine).
#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "web/web_pane.h"

namespace {

// One profile for both panes, kept in memory only: no cache, cookies or
// history on disk, like the program's own fetches.
QWebEngineProfile* SharedProfile() {
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    profile = new QWebEngineProfile(QCoreApplication::instance());  // off the record
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
  }
  return profile;
}

class SilentPage final : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  bool silent = false;

 protected:
  void javaScriptAlert(const QUrl& origin, const QString& msg) override {
    if (!silent) QWebEnginePage::javaScriptAlert(origin, msg);
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& msg) override {
    return silent ? false : QWebEnginePage::javaScriptConfirm(origin, msg);
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def, QString* result) override {
    return silent ? false : QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
  }
  // Script errors and logging go nowhere.
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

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
  explicit EngineWebPane(QWidget* parent)
      : WebPane(parent), view_(new QWebEngineView(this)), page_(new SilentPage(SharedProfile(), view_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setPage(page_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    QWebEngineSettings* s = page_->settings();
    // Local pages reach nothing but themselves.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    // A page that fails shows nothing of the engine's own; the windows put
    // their local page in its place.
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);

    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
      state_ = ReadyState::kLoading;
      busy_ = true;
      failed_ = false;
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
      state_ = ReadyState::kComplete;
      busy_ = false;
      failed_ = !ok;
      if (!ok) emit NavigateError(page_->requestedUrl());
      emit DocumentComplete(true);
    });
    connect(page_, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { emit NewWindowRequested(request.requestedUrl()); });
  }

  ~EngineWebPane() override {
    // The page goes before its view and the shared profile.
    view_->setPage(nullptr);
    delete page_;
  }

  void Navigate(const QString& address) override {
    const QUrl url = address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address) : QUrl(address);
    state_ = ReadyState::kLoading;
    busy_ = true;
    failed_ = false;
    page_->load(url);
  }

  bool ShowsWebPages() const override { return true; }
  void SetSilent(bool silent) override { page_->silent = silent; }
  QString Title() const override {
    // A failed load has no document of its own (the engine may still show
    // the one before), so no title.
    if (failed_) return QString();
    // The engine shows the address while a page has no title of its own.
    const QString t = page_->title();
    return t == page_->url().toString() || t == page_->requestedUrl().toString() ? QString() : t;
  }
  QUrl Address() const override { return page_->url().isEmpty() ? page_->requestedUrl() : page_->url(); }
  ReadyState State() const override { return state_; }
  bool Busy() const override { return busy_; }

  void ElementValue(const QString& id, std::function<void(std::optional<QString>)> done) override {
    const QString script = QStringLiteral(
                               "(function(){var e=document.getElementById(%1);"
                               "if(!e||!('value' in e))return null;return String(e.value);})()")
                               .arg(JsString(id));
    QPointer<EngineWebPane> self(this);
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                         [self, done = std::move(done)](const QVariant& v) {
                           if (!self) return;
                           if (!v.isValid() || v.isNull()) done(std::nullopt);
                           else done(v.toString());
                         });
  }

 private:
  QWebEngineView* view_;
  SilentPage* page_;
  ReadyState state_ = ReadyState::kUninitialized;
  bool busy_ = false;
  bool failed_ = false;
};

}  // namespace

WebPane* CreateWebPane(QWidget* parent) { return new EngineWebPane(parent); }

namespace {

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

}  // namespace

void PrepareWebEngine() {
  SetEngineEnvironment();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Every program that links the panes (the window tests too) gets the same
// set-up, also without PrepareWebEngine: the engine reads it when the first
// pane is made.
Q_COREAPP_STARTUP_FUNCTION(SetEngineEnvironment)
