// The two local pages of the browser panes: the tips page of the lower pane,
// which names the timetable in use, and the ticket pane's page. Each run of
// the program writes them into a folder of its own that only this user may
// enter (made anew under the user's runtime folder, else the temporary
// folder), never through a link planted there, and removes the folder when
// it ends; two programs running side by side never share a page.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

class LocalPages {
 public:
  // Makes this run's folder under `base`; by default under the user's
  // runtime folder, else the temporary folder.
  explicit LocalPages(const QString& base = QString());
  ~LocalPages();
  LocalPages(const LocalPages&) = delete;
  LocalPages& operator=(const LocalPages&) = delete;

  // The folder with a trailing separator; empty when none could be made.
  const QString& Folder() const { return folder_; }

  // Writes both pages (from the loader thread); the tips page names the
  // timetable `versionGbk` (HTML-escaped), or says that none loaded. Empty
  // on success, else why not (naming the file).
  std::string Write(std::optional<std::string_view> versionGbk) const;

 private:
  std::string path_;  // the folder in the file system's encoding
  QString folder_;
};
