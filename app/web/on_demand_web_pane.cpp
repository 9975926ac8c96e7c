#include "web/on_demand_web_pane.h"

#include <QStackedLayout>
#include <QTimer>
#include <utility>

#include "web/server_probe.h"

namespace {

bool IsWebAddress(const QUrl& url) {
  return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

class OnDemandWebPane final : public WebPane {
 public:
  OnDemandWebPane(QWidget* parent, ServerProbe& probe, const tt::FetchOptions& fetch,
                  std::function<WebPane*(QWidget*)> makeEnginePane)
      : WebPane(parent),
        probe_(probe),
        fetch_(fetch),
        makeEnginePane_(std::move(makeEnginePane)),
        stack_(new QStackedLayout(this)),
        local_(CreateRichTextPane(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    local_->setObjectName(QStringLiteral("localPagePane"));
    stack_->addWidget(local_);
    connect(local_, &WebPane::DocumentComplete, this, [this](bool topLevel) {
      if (showing_ == Showing::kLocalPage) emit DocumentComplete(topLevel);
    });
    connect(local_, &WebPane::NavigateError, this, [this](const QUrl& address) {
      if (showing_ == Showing::kLocalPage) emit NavigateError(address);
    });
    connect(local_, &WebPane::NewWindowRequested, this, &WebPane::NewWindowRequested);
  }

  void Navigate(const QString& address) override {
    const QUrl url = address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address) : QUrl(address);
    const quint64 navigation = ++navigations_;
    if (!IsWebAddress(url)) {
      showing_ = Showing::kLocalPage;
      stack_->setCurrentWidget(local_);
      local_->Navigate(address);
      return;
    }
    webAddress_ = url;
    if (engine_) {
      // Shown once the page has loaded; the page before stays until then.
      showing_ = Showing::kEngine;
      engineFailed_ = false;
      engine_->Navigate(address);
      return;
    }
    showing_ = Showing::kAskingServer;
    probe_.Ask(url, fetch_, this, [this, navigation, address](bool answered) {
      // A later navigation took this one's place.
      if (navigation != navigations_) return;
      if (answered && StartEngine()) {
        engine_->Navigate(address);
        return;
      }
      // Reported as the engine reports a page that did not load.
      showing_ = Showing::kSilentServer;
      emit NavigateError(webAddress_);
      emit DocumentComplete(true);
    });
  }

  bool ShowsWebPages() const override { return true; }
  void SetSilent(bool silent) override {
    silent_ = silent;
    if (engine_) engine_->SetSilent(silent);
  }

  QString Title() const override {
    const WebPane* shown = Shown();
    return shown ? shown->Title() : QString();
  }
  QUrl Address() const override {
    const WebPane* shown = Shown();
    return shown ? shown->Address() : webAddress_;
  }
  ReadyState State() const override {
    if (const WebPane* shown = Shown()) return shown->State();
    return showing_ == Showing::kAskingServer ? ReadyState::kLoading : ReadyState::kComplete;
  }
  bool Busy() const override {
    const WebPane* shown = Shown();
    return shown ? shown->Busy() : showing_ == Showing::kAskingServer;
  }

  void ElementValue(const QString& id, std::function<void(std::optional<QString>)> done) override {
    if (WebPane* shown = Shown()) return shown->ElementValue(id, std::move(done));
    QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
  }

 private:
  // What the last navigation went to.
  enum class Showing {
    kLocalPage,     // a local page, in the rich-text pane
    kAskingServer,  // a web page whose server is being asked
    kSilentServer,  // a web page whose server did not answer
    kEngine,        // a web page in the engine pane
  };

  // The pane whose document the last navigation went to; none while its
  // server is asked or after it stayed silent.
  WebPane* Shown() const {
    switch (showing_) {
      case Showing::kLocalPage: return local_;
      case Showing::kEngine: return engine_;
      case Showing::kAskingServer:
      case Showing::kSilentServer: break;
    }
    return nullptr;
  }

  // Makes the engine pane, the one showing web pages from now on; false
  // when there is none to be had.
  bool StartEngine() {
    engine_ = makeEnginePane_ ? makeEnginePane_(this) : nullptr;
    if (!engine_) return false;
    engine_->setObjectName(QStringLiteral("enginePane"));
    engine_->SetSilent(silent_);
    stack_->addWidget(engine_);
    connect(engine_, &WebPane::NavigateError, this, [this](const QUrl& failed) {
      if (showing_ != Showing::kEngine) return;
      engineFailed_ = true;
      emit NavigateError(failed);
    });
    connect(engine_, &WebPane::DocumentComplete, this, [this](bool topLevel) {
      if (showing_ != Showing::kEngine) return;
      // A page that failed shows nothing: the windows send the pane to their
      // local page.
      if (topLevel && !engineFailed_) stack_->setCurrentWidget(engine_);
      emit DocumentComplete(topLevel);
    });
    connect(engine_, &WebPane::NewWindowRequested, this, &WebPane::NewWindowRequested);
    showing_ = Showing::kEngine;
    engineFailed_ = false;
    return true;
  }

  ServerProbe& probe_;
  const tt::FetchOptions fetch_;
  const std::function<WebPane*(QWidget*)> makeEnginePane_;
  QStackedLayout* stack_;
  WebPane* local_;
  WebPane* engine_ = nullptr;
  Showing showing_ = Showing::kLocalPage;
  QUrl webAddress_;
  quint64 navigations_ = 0;
  bool engineFailed_ = false;
  bool silent_ = false;
};

}  // namespace

WebPane* CreateOnDemandWebPane(QWidget* parent, ServerProbe& probe, const tt::FetchOptions& fetch,
                               std::function<WebPane*(QWidget* parent)> makeEnginePane) {
  return new OnDemandWebPane(parent, probe, fetch, std::move(makeEnginePane));
}
