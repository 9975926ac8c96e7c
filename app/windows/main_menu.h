// The popup menu of the main window's "高 级.." button, with its own item
// painter.
#pragma once

#include <QMenu>
#include <QProxyStyle>

// Paints menu items: a light background, an icon gutter 30 px wide, a
// selection frame, separators as a grey and a white line.
class MenuItemStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;
};

struct MainMenuActions {
  QAction* print = nullptr;
  QAction* exportInfo = nullptr;  // the submenu's action
  QAction* exportTxt = nullptr;
  QAction* exportCsv = nullptr;
  QAction* exportHtml = nullptr;
  QAction* desktopShortcut = nullptr;
  QAction* startMenuShortcut = nullptr;
  QAction* singleClick = nullptr;
  QAction* doubleClick = nullptr;
  QAction* softKeyboardOn = nullptr;
  QAction* softKeyboardOff = nullptr;
  QAction* agents = nullptr;
  QAction* errorReport = nullptr;
  QAction* records = nullptr;
  QAction* history = nullptr;
  QAction* clearHistory = nullptr;
};

// Builds the menu with every item in order; returns the actions to wire.
QMenu* BuildMainMenu(QWidget* parent, MainMenuActions& actions);

// Draws one item into `rect` as the menu shows it.
void PaintMenuItem(QPainter* p, const QRect& rect, const QString& caption, const QIcon& icon, bool checked,
                   bool selected, bool enabled, bool isDefault);
