// The main window as a person drives it, offscreen (QT_QPA_PLATFORM=offscreen
// unless another platform is set): from the key or the click that runs a
// query or a sort to the result grid painted. Each iteration delivers the
// real key (Enter in the box, as typed) or mouse click to the widget, then
// lets the event loop do what it does before the person sees the answer
// (the pending paints of the window, the grid's among them); an iteration in
// which the grid was not painted is counted as "unpainted" (the figure then
// misses the paint).
//
// The window is the program's own, with the build's browser pane; the
// vendor's address points at a closed port on this machine, so a page the
// window asks for fails at once and no figure waits for the network.
// Figures: wall time per iteration (what a person waits for), the CPU time
// of the GUI thread, and x_reference, that CPU time in reference passes
// (one byte-substitution pass over all stop lists, as BM_ReferencePass).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bench_util.h"
#include "platform/program_font.h"
#include "platform/settings.h"
#include "platform/timetable_loader.h"
#include "web/web_pane.h"
#include "widgets/flat_button.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "windows/app_context.h"
#include "windows/main_window.h"
#include "windows/query_panel.h"
#include "windows/result_view.h"

namespace {

// Settings in memory: the benchmark neither reads nor changes the user's.
class MemorySettings final : public SettingsBackend {
 public:
  std::optional<std::string> Read(std::string_view name) override {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void Write(std::string_view name, std::string_view gbk) override { values_[std::string(name)] = std::string(gbk); }

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The offscreen platform with a screen of 1280 x 1024 (its own default, 800
// x 600, would give the window its small-screen size).
void UseOffscreenScreen() {
  static QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screen.json"));
  QFile f(config);
  if (dir.isValid() && f.open(QIODevice::WriteOnly)) {
    f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1280, "height": 1024,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
}

// The application, the program's context and its main window, shown and
// loaded once for all window benchmarks; taken down when the run ends.
class WindowRig {
 public:
  static WindowRig& Get() {
    static WindowRig* rig = [] {
      auto* r = new WindowRig;
      benchutil::AtEndOfRun([r] { delete r; });
      return r;
    }();
    return *rig;
  }

  MainWindow& Window() { return *window_; }
  QueryPanel& Panel() { return *window_->Panel(); }
  ResultGrid& Grid() { return *window_->Results()->Grid(); }
  int GridPaints() const { return paints_.paints; }
  bool Loaded() const { return loaded_; }

 private:
  WindowRig() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) UseOffscreenScreen();
    app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setFont(ProgramFont());

    ctx_ = std::make_unique<AppContext>();
    ctx_->settings = std::make_unique<MemorySettings>();
    const std::string closedPort = "http://127.0.0.1:9";
    ctx_->hosts.vendor = ctx_->hosts.partner = ctx_->hosts.ticketing = closedPort;
    // WEXUR_BENCH_WEB_PANE=rich: the rich-text pane instead of the build's
    // (to tell the browser engine's share).
    if (qEnvironmentVariable("WEXUR_BENCH_WEB_PANE") == QLatin1String("rich")) ctx_->makeWebPane = &CreateRichTextPane;

    window_ = std::make_unique<MainWindow>(*ctx_);
    window_->show();
    loaded_ = QTest::qWaitForWindowExposed(window_.get());
    // The program's loader thread, on the timetable the other benchmarks use.
    auto* loader = new TimetableLoader(ctx_->db, window_->VersionLabel());
    if (const char* file = std::getenv("WEXUR_BENCH_TIMETABLE"); file && *file)
      loader->SetTimetableFile(QString::fromLocal8Bit(file));
    loader->start();
    loaded_ = loaded_ && QTest::qWaitFor([this] { return ctx_->db.Ready(); }, 30000) && ctx_->db.TrainCount() > 0;
    // Let the start-up timers (local pages, the price-mode animation) run out.
    QTest::qWait(1500);
    Grid().viewport()->installEventFilter(&paints_);
  }

  ~WindowRig() {
    window_.reset();
    ctx_.reset();
    app_.reset();
  }

  int argc_ = 1;
  char name_[12] = "wexur-bench";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<AppContext> ctx_;
  std::unique_ptr<MainWindow> window_;
  PaintCounter paints_;
  bool loaded_ = false;
};

// Runs `act` (the person's key or click) and the event loop's pending work
// once per iteration; `prepare` (untimed) sets the boxes up before it.
template <class Prepare, class Act>
void MeasureWindow(benchmark::State& state, Prepare prepare, Act act) {
  WindowRig& rig = WindowRig::Get();
  if (!rig.Loaded()) {
    state.SkipWithError("the main window did not show or the timetable did not load");
    return;
  }
  benchutil::ReferencePassSeconds();
  double cpu = 0;
  int unpainted = 0;
  for (auto _ : state) {
    prepare(rig);
    QCoreApplication::processEvents();
    const int paintsBefore = rig.GridPaints();
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = benchutil::CpuSeconds();
    act(rig);
    QCoreApplication::processEvents();
    const double c1 = benchutil::CpuSeconds();
    const auto t1 = std::chrono::steady_clock::now();
    if (rig.GridPaints() == paintsBefore) ++unpainted;
    cpu += c1 - c0;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const auto n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["cpu_ms"] = cpu / n * 1e3;
    state.counters["x_reference"] = cpu / n / benchutil::ReferencePassSeconds();
  }
  state.counters["unpainted"] = unpainted;
  state.counters["rows"] = rig.Grid().RowCount();
  state.counters["window_width"] = rig.Window().width();
}

void TypeInto(StationBox& box, const char* name) {
  box.setEditText(QString::fromUtf8(name));
  box.setFocus();
  box.lineEdit()->end(false);
}

// 车站所有车次: the station box holds the name; Enter runs the query.
void BM_WindowStation(benchmark::State& state, const char* station) {
  MeasureWindow(
      state,
      [station](WindowRig& rig) {
        rig.Panel().StationRadio()->setChecked(true);
        TypeInto(*rig.Panel().StationQueryBox(), station);
      },
      [](WindowRig& rig) { QTest::keyClick(rig.Panel().StationQueryBox()->lineEdit(), Qt::Key_Return); });
}
BENCHMARK_CAPTURE(BM_WindowStation, Beijing, "北京")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowStation, Guangzhou, "广州")->UseManualTime()->Unit(benchmark::kMillisecond);

// 站站查询: both boxes hold their names; Enter in the to-station box runs it.
void BM_WindowBetweenStations(benchmark::State& state, const char* from, const char* to) {
  MeasureWindow(
      state,
      [from, to](WindowRig& rig) {
        rig.Panel().BetweenStationsRadio()->setChecked(true);
        TypeInto(*rig.Panel().FromStationBox(), from);
        TypeInto(*rig.Panel().ToStationBox(), to);
      },
      [](WindowRig& rig) { QTest::keyClick(rig.Panel().ToStationBox()->lineEdit(), Qt::Key_Return); });
}
BENCHMARK_CAPTURE(BM_WindowBetweenStations, BeijingShanghai, "北京", "上海")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A click on the 里程 header sorts the rows of 广州 (each click the other way).
void BM_WindowSortByDistance(benchmark::State& state) {
  bool queried = false;
  MeasureWindow(
      state,
      [&queried](WindowRig& rig) {
        if (queried) return;
        rig.Panel().StationRadio()->setChecked(true);
        TypeInto(*rig.Panel().StationQueryBox(), "广州");
        QTest::keyClick(rig.Panel().StationQueryBox()->lineEdit(), Qt::Key_Return);
        queried = true;
      },
      [](WindowRig& rig) {
        FlatButton* header = rig.Window().Results()->ColumnHeader(ResultGridModel::kDistanceColumn);
        QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, header->rect().center());
      });
}
BENCHMARK(BM_WindowSortByDistance)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
