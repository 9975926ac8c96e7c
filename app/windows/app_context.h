// The program's single instances of the shared tables and platform seams,
// owned by main() (or a test) and handed to the windows that need them.
#pragma once

#include <functional>
#include <memory>

#include "online/fetch.h"
#include "online/signature.h"
#include "online/urls.h"
#include "platform/settings.h"
#include "platform/ui_services.h"
#include "query/planner.h"
#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"
#include "web/web_pane.h"

struct AppContext {
  AppContext()
      : settings(std::make_unique<QSettingsBackend>()), ui(std::make_unique<QtUiServices>()) {}

  tt::TimetableDb db;
  tt::ResultSet results;
  tt::StopTable stops;
  std::unique_ptr<SettingsBackend> settings;
  std::unique_ptr<UiServices> ui;
  // Where and how the online operations go; tests serve their own answers.
  tt::OnlineHosts hosts;
  tt::Fetcher fetch = tt::HttpFetcher(UserFetchOptions());
  // The browser panes of the build; tests make their own.
  std::function<WebPane*(QWidget* parent)> makeWebPane = &CreateWebPane;
  // Downloaded programs and timetables must be signed for this key.
  tt::PublicKey updateKey = tt::UpdatePublicKey();
  // The journey planner's view of the loaded timetable, built on first use
  // (ConnectJourneyPlanner).
  std::unique_ptr<tt::JourneyPlanner> planner;

  // A user waits at most this long for a connection.
  static tt::FetchOptions UserFetchOptions() {
    tt::FetchOptions o;
    o.connectSeconds = 10;
    return o;
  }
};
