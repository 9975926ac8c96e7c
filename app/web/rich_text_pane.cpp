// The pane without a browser engine: local pages shown as rich text; web
// addresses are not loaded (the windows send them to the user's browser).
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/text_codec.h"
#include "web/web_pane.h"

namespace {

constexpr qint64 kMaxPageBytes = 1 << 20;

QString Unescape(QString s) {
  s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return s;
}

class RichTextPane final : public WebPane {
 public:
  explicit RichTextPane(QWidget* parent) : WebPane(parent), view_(new QTextBrowser(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setOpenLinks(false);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    connect(view_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
      if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) emit NewWindowRequested(url);
    });
  }

  void Navigate(const QString& address) override {
    const QUrl url = address.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(address) : QUrl(address);
    if (!url.isLocalFile()) return;  // web pages are not shown here
    state_ = ReadyState::kLoading;
    const QFileInfo file(url.toLocalFile());
    // The page shown, unchanged since (the fallback after each query while
    // offline), is not read and laid out again.
    const bool shown = loaded_ && url == address_ && file.size() == loadedSize_ && file.lastModified() == loadedTime_;
    address_ = url;
    const bool ok = shown || Load(file);
    // A browser reports a load after the call that started it.
    QTimer::singleShot(0, this, [this, ok, url] {
      state_ = ReadyState::kComplete;
      if (!ok) emit NavigateError(url);
      emit DocumentComplete(true);
    });
  }

  bool ShowsWebPages() const override { return false; }
  void SetSilent(bool) override {}
  QString Title() const override { return title_; }
  QUrl Address() const override { return address_; }
  ReadyState State() const override { return state_; }
  bool Busy() const override { return state_ == ReadyState::kLoading; }

  void ElementValue(const QString& id, std::function<void(std::optional<QString>)> done) override {
    std::optional<QString> value;
    const QRegularExpression tag(QStringLiteral("<[a-zA-Z]+[^>]*[\\s\"']id\\s*=\\s*[\"']?") +
                                 QRegularExpression::escape(id) + QStringLiteral("(?=[\"'\\s/>])[^>]*>"));
    const QRegularExpressionMatch m = tag.match(source_);
    if (m.hasMatch()) {
      static const QRegularExpression attr(QStringLiteral("\\bvalue\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
      const QRegularExpressionMatch v = attr.match(m.captured(0));
      value = QString();
      if (v.hasMatch()) value = Unescape(v.capturedStart(1) >= 0 ? v.captured(1) : v.captured(2));
    }
    QTimer::singleShot(0, this, [done = std::move(done), value] { done(value); });
  }

 private:
  // Reads and shows the page; false when it cannot be read or is empty.
  bool Load(const QFileInfo& file) {
    QFile f(file.filePath());
    bool ok = f.open(QIODevice::ReadOnly);
    QByteArray bytes;
    if (ok) bytes = f.read(kMaxPageBytes);
    ok = ok && !bytes.isEmpty();
    // The program's pages and the vendor's are GBK; anything declaring UTF-8
    // is read as such.
    const bool utf8 = bytes.left(1024).toLower().contains("charset=utf-8");
    source_ = utf8 ? QString::fromUtf8(bytes)
                   : FromGbk(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    view_->setHtml(source_);
    title_ = ok ? view_->document()->metaInformation(QTextDocument::DocumentTitle) : QString();
    loaded_ = ok;
    loadedSize_ = file.size();
    loadedTime_ = file.lastModified();
    return ok;
  }

  QTextBrowser* view_;
  QString source_;
  QString title_;
  QUrl address_;
  ReadyState state_ = ReadyState::kUninitialized;
  // The file behind the page shown, when it loaded.
  bool loaded_ = false;
  qint64 loadedSize_ = 0;
  QDateTime loadedTime_;
};

}  // namespace

WebPane* CreateRichTextPane(QWidget* parent) { return new RichTextPane(parent); }

#ifndef WEXUR_WEBENGINE
WebPane* CreateWebPane(QWidget* parent, ServerProbe&, const tt::FetchOptions&) { return CreateRichTextPane(parent); }
WebPane* CreateEngineWebPane(QWidget*) { return nullptr; }
int EnginePanesMade() { return 0; }
bool BrowserEngineBuilt() { return false; }
#endif
