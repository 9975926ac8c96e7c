// A browser pane the test drives: it records where it was sent and reports
// the page loads the test makes up (title, field values, failures).
#pragma once

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QTimer>
#include <map>
#include <optional>
#include <vector>

#include "web/web_pane.h"

class FakeWebPane final : public WebPane {
 public:
  explicit FakeWebPane(QWidget* parent) : WebPane(parent) { setFocusPolicy(Qt::StrongFocus); }

  QStringList navigations;
  QString title;
  QUrl address;
  ReadyState state = ReadyState::kUninitialized;
  bool busy = false;
  bool silent = false;
  bool web = true;
  std::map<QString, std::optional<QString>> fields;  // id -> value; absent ids are missing elements
  int mousePresses = 0, keyPresses = 0, contextMenus = 0;

  void Navigate(const QString& a) override {
    navigations << a;
    address = a.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(a) : QUrl(a);
    state = ReadyState::kLoading;
    busy = true;
  }
  bool ShowsWebPages() const override { return web; }
  void SetSilent(bool s) override { silent = s; }
  QString Title() const override { return title; }
  QUrl Address() const override { return address; }
  ReadyState State() const override { return state; }
  bool Busy() const override { return busy; }
  void ElementValue(const QString& id, std::function<void(std::optional<QString>)> done) override {
    std::optional<QString> v;
    if (auto it = fields.find(id); it != fields.end()) v = it->second;
    QTimer::singleShot(0, this, [done = std::move(done), v] { done(v); });
  }

  // The current page finished loading with this title and these fields.
  void Finish(const QString& pageTitle, std::map<QString, std::optional<QString>> pageFields = {}) {
    title = pageTitle;
    fields = std::move(pageFields);
    state = ReadyState::kComplete;
    busy = false;
    emit DocumentComplete(true);
  }
  // The current navigation failed: an error, then the error page completes.
  void Fail() {
    title.clear();
    fields.clear();
    state = ReadyState::kComplete;
    busy = false;
    emit NavigateError(address);
    emit DocumentComplete(true);
  }
  void AskForWindow(const QUrl& url) { emit NewWindowRequested(url); }
  QString Last() const { return navigations.isEmpty() ? QString() : navigations.last(); }

 protected:
  void mousePressEvent(QMouseEvent*) override { ++mousePresses; }
  // Presses of the modifier keys themselves are not counted.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() != Qt::Key_Control && e->key() != Qt::Key_Shift && e->key() != Qt::Key_Alt) ++keyPresses;
  }
  void contextMenuEvent(QContextMenuEvent*) override { ++contextMenus; }
};

// Makes fake panes for an AppContext and keeps them in creation order: the
// main window's lower pane first, then the side pane.
struct FakePanes {
  std::vector<FakeWebPane*> panes;
  std::function<WebPane*(QWidget*)> Factory() {
    return [this](QWidget* parent) {
      auto* p = new FakeWebPane(parent);
      panes.push_back(p);
      return p;
    };
  }
  FakeWebPane& LowerPane() const { return *panes.at(0); }
  FakeWebPane& SidePane() const { return *panes.at(1); }
};
