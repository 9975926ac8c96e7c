// The program's single instances of the shared tables and platform seams,
// owned by main() (or a test) and handed to the windows that need them.
#pragma once

#include <functional>
#include <memory>

#include "online/fetch.h"
#include "online/signature.h"
#include "online/ticketing_session.h"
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
  // Where the online operations go (the settings "TicketingHost" and
  // "VendorHost" may point them elsewhere); tests serve their own answers.
  tt::OnlineHosts hosts;
  // What every fetch of the windows starts from; tests add the certificate
  // of their HTTPS server (caFile).
  tt::FetchOptions fetchOptions = UserFetchOptions();
  // The pauses and back-off of the session with the ticketing service;
  // tests shorten them. Its host and fetch options are those above.
  tt::TicketingSessionOptions ticketingOptions;
  // The browser panes of the build; tests make their own.
  std::function<WebPane*(QWidget* parent)> makeWebPane = &CreateWebPane;
  // Downloaded programs and timetables must be signed for this key.
  tt::PublicKey updateKey = tt::UpdatePublicKey();
  // The journey planner's view of the loaded timetable, built on first use
  // (ConnectJourneyPlanner).
  std::unique_ptr<tt::JourneyPlanner> planner;

  // A user waits at most 10 s for a connection and 30 s for a whole answer
  // (a server that trickles is cut off then); Escape ends a request sooner.
  static tt::FetchOptions UserFetchOptions() {
    tt::FetchOptions o;
    o.connectSeconds = 10;
    o.stallSeconds = 20;
    o.deadlineSeconds = 30;
    return o;
  }

  // The session with the ticketing service at hosts.ticketing, made on
  // first use and anew when the host changes; its cookies live as long as
  // it does, in memory only.
  tt::TicketingSession& Ticketing() {
    if (!ticketing_ || ticketingHost_ != hosts.ticketing) {
      tt::TicketingSessionOptions o = ticketingOptions;
      o.host = hosts.ticketing;
      o.fetch = fetchOptions;
      ticketing_ = std::make_unique<tt::TicketingSession>(std::move(o));
      ticketingHost_ = hosts.ticketing;
    }
    return *ticketing_;
  }

 private:
  std::unique_ptr<tt::TicketingSession> ticketing_;
  std::string ticketingHost_;
};
