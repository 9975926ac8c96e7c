// The program's browser pane: local pages (the tips page, the ticket pane's
// page, every fallback) as rich text, without the browser engine; a web page
// on an engine pane made only once `probe` found the page's server
// answering. Until then a web page whose server is silent ends like a page
// that failed to load (NavigateError, then DocumentComplete), so the windows
// put their local page in its place; the engine is never started offline.
#pragma once

#include <functional>

#include "online/fetch.h"
#include "web/web_pane.h"

class ServerProbe;

// `makeEnginePane` makes the engine pane on first need (the program passes
// CreateEngineWebPane; tests may count or replace it); `fetch` carries the
// certificates and scheme rule of the probe's requests.
WebPane* CreateOnDemandWebPane(QWidget* parent, ServerProbe& probe, const tt::FetchOptions& fetch,
                               std::function<WebPane*(QWidget* parent)> makeEnginePane);
