/*
 * Makes this run's private folder when constructed, trying the given base, else the runtime folder
 * and then the temporary folder. Write fills that folder with both pages, and the destructor
 * removes it. When no folder could be made, path_ stays empty: Write then only returns an error,
 * and the destructor does nothing.
 */
#include "platform/local_pages.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "online/pages.h"
#include "output/export.h"
#include "platform/text_codec.h"
#include "timetable/embedded.h"

namespace {

// This run's folder under `base`, after the folders of runs that ended
// without removing theirs have gone.
std::optional<std::string> MakeFolder(const QString& base) {
  if (base.isEmpty()) return std::nullopt;
  const std::string path = QFile::encodeName(base).toStdString();
  tt::RemoveAbandonedRunFolders(path);
  std::optional<std::string> made = tt::MakeRunFolder(path);
  // A folder that was made but could not be claimed is removed again, so the caller gets no folder
  // at all.
  if (made && !tt::ClaimRunFolder(*made).ok) {
    tt::RemoveRunFolder(*made);
    made.reset();
  }
  return made;
}

}  // namespace

LocalPages::LocalPages(const QString& base) {
  std::optional<std::string> made;
  if (!base.isEmpty()) {
    made = MakeFolder(base);
  } else {
    made = MakeFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (!made) made = MakeFolder(QDir::tempPath());
  }
  // With no folder, path_ and folder_ stay empty.
  if (!made) return;
  path_ = *made;
  folder_ = QFile::decodeName(QByteArray::fromStdString(path_)) + QLatin1Char('/');
}

LocalPages::~LocalPages() {
  if (!path_.empty()) tt::RemoveRunFolder(path_);
}

std::string LocalPages::Write(std::optional<std::string_view> versionGbk) const {
  if (path_.empty()) return "no private folder for the local pages";
  std::string tips(tt::EmbeddedResource("TXT", "HTML"));
  const std::string ticket(tt::EmbeddedResource("TXT", "HTML2"));
  if (tips.empty() || ticket.empty()) return "the local pages are missing from the program";
  // The version comes from a timetable file: text, never markup.
  const std::string named = versionGbk ? tt::HtmlEscape(*versionGbk) : ToGbk(QStringLiteral("未能载入"));
  // Only the first marker is replaced; 7 is the length of "%TTVER%". A page without the marker is
  // written unchanged.
  if (const auto at = tips.find("%TTVER%"); at != std::string::npos) tips.replace(at, 7, named);
  for (const auto& [name, bytes] : {std::pair<std::string_view, const std::string&>{"wexurhtm.htm", tips},
                                    std::pair<std::string_view, const std::string&>{"vtpiao.htm", ticket}}) {
    const tt::PageWrite w = tt::WritePrivateFile(path_, name, bytes);
    // The first failed write ends the loop: when wexurhtm.htm fails, vtpiao.htm is not tried.
    if (!w.ok) return w.error;
  }
  return {};
}
