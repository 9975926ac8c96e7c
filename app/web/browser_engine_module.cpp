// The browser-engine module: views on Qt WebEngine for the program's panes,
// loaded by the program on first need (engine_view.h).
#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "web/engine_view.h"

namespace {

// One profile for every view, kept in memory only: no cache, cookies or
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

class WebEngineView final : public EngineView {
 public:
  WebEngineView(QWidget* parent, EngineViewEvents events)
      : view_(new QWebEngineView(parent)), page_(new SilentPage(SharedProfile(), view_)), events_(std::move(events)) {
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

    QObject::connect(page_, &QWebEnginePage::loadStarted, view_, [this] {
      if (events_.loadStarted) events_.loadStarted();
    });
    QObject::connect(page_, &QWebEnginePage::loadFinished, view_, [this](bool ok) {
      if (events_.loadFinished) events_.loadFinished(ok);
    });
    QObject::connect(page_, &QWebEnginePage::newWindowRequested, view_, [this](QWebEngineNewWindowRequest& request) {
      if (events_.newWindowRequested) events_.newWindowRequested(request.requestedUrl());
    });
  }

  ~WebEngineView() override {
    // The page goes before its view and the shared profile; no event and no
    // script's value is told on the way.
    alive_.reset();
    events_ = {};
    view_->setPage(nullptr);
    delete page_;
    delete view_;
  }

  QWidget* Widget() override { return view_; }
  void Load(const QUrl& url) override { page_->load(url); }
  void SetSilent(bool silent) override { page_->silent = silent; }
  QString Title() const override { return page_->title(); }
  QUrl Url() const override { return page_->url(); }
  QUrl RequestedUrl() const override { return page_->requestedUrl(); }

  void RunScript(const QString& script, std::function<void(const QVariant&)> done) override {
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                         [alive = std::weak_ptr<bool>(alive_), done = std::move(done)](const QVariant& v) {
                           if (!alive.expired()) done(v);
                         });
  }

 private:
  QWebEngineView* view_;
  SilentPage* page_;
  EngineViewEvents events_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

extern "C" Q_DECL_EXPORT EngineView* wexur_make_engine_view(QWidget* parent, EngineViewEvents events) {
  return new WebEngineView(parent, std::move(events));
}

extern "C" Q_DECL_EXPORT int wexur_engine_view_form() { return kEngineViewForm; }
