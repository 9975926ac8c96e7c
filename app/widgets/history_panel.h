// The side panel over the price columns: the seven train records or the
// recent queries, each a label that runs its query on a click.
#pragma once

#include <QFrame>
#include <functional>
#include <string>

class QLabel;

class HistoryPanel final : public QFrame {
  Q_OBJECT
 public:
  explicit HistoryPanel(QWidget* parent = nullptr);

  // Builds the record labels or the history labels (the three histories as
  // stored); the widths are those of the three price-mode headers.
  void BuildRecords();
  void BuildHistory(const std::string& stationPairs, const std::string& trainNumbers, const std::string& stations,
                    int offlineWidth, int ticketsWidth, int faresWidth);

  // Slides open to `target` pixels wide, or shut and hides.
  void SlideOpen(int target);
  void SlideShut(int headerWidths);
  // Tests switch the animation off.
  static inline bool animate = true;

  QLabel* Header() const { return header_; }
  // The clickable labels in the order they were made.
  QList<QLabel*> Labels() const;
  void ClickLabel(QLabel* label);

  std::function<void(char mode)> onRecord;
  std::function<void(const std::string& from, const std::string& to)> onStationPair;
  std::function<void(const std::string& number)> onTrainNumber;
  std::function<void(const std::string& station)> onStation;
  std::function<void()> onPanelClick;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  enum class Kind { kRecord, kPair, kNumber, kStation };
  // The line a label stands on, in order from the top; the pair lines may
  // be left out when the panel is too low for all of them.
  struct Line {
    QList<QLabel*> labels;
    int designedTop = 0;
    bool heading = false;
    bool pair = false;
  };
  QLabel* AddLabel(const QString& text, int left, int top, Kind kind);
  void AddHeading(const QString& text, int left, int top);
  void ClearLabels();
  // Places the lines in the panel's height: where they were designed when
  // they fit, closer together when not, the last station pairs left out
  // when even that is too tall.
  void FitLines();

  QList<Line> lines_;

  QLabel* header_;
};
