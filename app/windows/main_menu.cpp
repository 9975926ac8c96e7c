/*
 * Builds the popup menu behind the "高 级.." button and paints its items with a custom proxy style.
 * BuildMainMenu creates the menu and its two submenus, gives all three the one shared
 * MenuItemStyle, and stores each QAction it creates in the caller's MainMenuActions for wiring.
 * When Qt draws an item, MenuItemStyle::drawControl unpacks the style option and hands it to
 * PaintMenuItem; it drops the text after a tab and passes separators as the caption "-".
 * sizeFromContents enlarges items to match that painting. Every icon is painted from a text glyph
 * at run time by GlyphIcon.
 */
#include "windows/main_menu.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

// Colours shared by PaintMenuItem and the empty-area fill: item background, icon gutter, selection
// fill, separator line and disabled caption.
const QColor kItemBack(255, 251, 247);
const QColor kGutter(223, 215, 207);
const QColor kSelection(175, 183, 207);
const QColor kSeparator(216, 216, 216);
const QColor kDisabledText(128, 128, 128);

// A 16 x 16 icon painted from a glyph; the program carries no bitmaps.
QIcon GlyphIcon(const QString& glyph, const QColor& colour) {
  // The pixmap starts transparent, so only the glyph's strokes cover the gutter or selection
  // behind it; the 13 px bold font leaves a small margin inside the 16 px square.
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  QFont f;
  f.setPixelSize(13);
  f.setBold(true);
  p.setFont(f);
  p.setPen(colour);
  p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
  return QIcon(pm);
}

// The tick that PaintMenuItem shows for a checked item that has no icon of its own.
QIcon CheckIcon() { return GlyphIcon(QStringLiteral("✓"), Qt::black); }

// Adds an action with the caption and an optional icon, and gives it an object name so it can be
// found with findChild.
QAction* Item(QMenu* m, const char* name, const QString& caption, const QIcon& icon = QIcon()) {
  QAction* a = m->addAction(icon, caption);
  a->setObjectName(QString::fromLatin1(name));
  return a;
}

}  // namespace

// The gutter's right edge (x 30) and the icon's left edge (x 2) are fixed coordinates, not offsets
// from r.left(), while the caption starts 40 px past r.left(); save and restore keep the pen,
// brush and font changes from leaking to the caller.
void PaintMenuItem(QPainter* p, const QRect& r, const QString& caption, const QIcon& icon, bool checked,
                   bool selected, bool enabled, bool isDefault) {
  p->save();
  p->fillRect(r, kItemBack);
  p->fillRect(QRect(QPoint(r.left(), r.top()), QPoint(30, r.bottom())), kGutter);
  // A separator is a grey line with a white line under it, starting 35 px in, past the gutter; for
  // a 6 px item at top 0, y = 0 + 3 - 1 = 2, so the lines fall on rows 2 and 3.
  if (caption == QLatin1String("-")) {
    const int y = r.top() + r.height() / 2 - 1;
    p->setPen(kSeparator);
    p->drawLine(r.left() + 35, y, r.right(), y);
    p->setPen(Qt::white);
    p->drawLine(r.left() + 35, y + 1, r.right(), y + 1);
    p->restore();
    return;
  }
  // A checked item with its own icon gets a framed highlight in the gutter behind the icon; a
  // checked item without one shows the tick instead.
  QIcon shown = icon;
  if (!icon.isNull() && checked) {
    p->setPen(Qt::black);
    p->setBrush(kSelection);
    p->drawRect(QRect(QPoint(r.left() + 1, r.top() + 2), QPoint(28, r.bottom() - 2)));
  } else if (icon.isNull() && checked) {
    shown = CheckIcon();
  }
  // The selection frame spans the whole item, gutter included, and is drawn after the checked
  // frame so it covers it; the -1 adjustment keeps the pen's right and bottom edges inside r.
  if (selected) {
    p->setPen(Qt::black);
    p->setBrush(kSelection);
    p->drawRect(r.adjusted(0, 0, -1, -1));
  }
  // The icon is painted after both frames, so a selected or checked item still shows it.
  if (!shown.isNull()) shown.paint(p, QRect(2, r.top() + 2, 16, 16));
  QFont f = p->font();
  // Only the default item is bold; the restore below undoes the font change.
  f.setBold(isDefault);
  p->setFont(f);
  p->setPen(enabled ? QColor(Qt::black) : kDisabledText);
  p->drawText(QRect(QPoint(r.left() + 40, r.top()), r.bottomRight()), Qt::AlignVCenter | Qt::TextSingleLine,
              caption);
  p->restore();
}

void MenuItemStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  // Only CE_MenuItem with a QStyleOptionMenuItem is painted here; any other element, or an option
  // of another type, falls through to QProxyStyle at the end.
  if (element == CE_MenuItem) {
    if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
      const bool separator = mi->menuItemType == QStyleOptionMenuItem::Separator;
      QString text = mi->text;
      // Qt puts a shortcut after a tab in the item text; cutting the text there means shortcuts
      // are never drawn.
      const int tab = text.indexOf(QLatin1Char('\t'));
      if (tab >= 0) text.truncate(tab);
      // Separators reach PaintMenuItem as the caption "-" and are never drawn as selected.
      PaintMenuItem(painter, mi->rect, separator ? QStringLiteral("-") : text, mi->icon,
                    mi->checked, (mi->state & State_Selected) && !separator,
                    (mi->state & State_Enabled) != 0, mi->menuItemType == QStyleOptionMenuItem::DefaultItem);
      // A submenu item gets a chevron pointing right, 10 px in from its right edge and reaching 4
      // px above and below its vertical centre.
      if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
        painter->save();
        painter->setPen(Qt::black);
        const int y = mi->rect.center().y();
        const int x = mi->rect.right() - 10;
        painter->drawLine(x, y - 4, x + 4, y);
        painter->drawLine(x + 4, y, x, y + 4);
        painter->restore();
      }
      return;
    }
  }
  // The space around the items takes the item background, so the menu shows no other colour
  // between or below them.
  if (element == CE_MenuEmptyArea) {
    painter->fillRect(option->rect, kItemBack);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

QSize MenuItemStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                      const QWidget* widget) const {
  // Separators are 6 px high; other items get 40 px more width for the gutter and caption offset
  // and are at least 22 px high, so a base size of 100 x 18 becomes 140 x 22.
  QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
  if (type == CT_MenuItem) {
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (mi && mi->menuItemType == QStyleOptionMenuItem::Separator) return QSize(s.width(), 6);
    return QSize(s.width() + 40, std::max(s.height(), 22));
  }
  return s;
}

QMenu* BuildMainMenu(QWidget* parent, MainMenuActions& a) {
  // One style instance serves every menu and submenu; it is created once per process and never
  // deleted, because QWidget::setStyle does not take ownership.
  static MenuItemStyle* style = new MenuItemStyle();
  auto* pm = new QMenu(parent);
  pm->setObjectName(QStringLiteral("advancedMenu"));
  pm->setStyle(style);
  // Adjacent separators, or separators at a menu's edge, are all kept rather than collapsed.
  pm->setSeparatorsCollapsible(false);

  QMenu* shortcuts = pm->addMenu(GlyphIcon(QStringLiteral("↗"), QColor(0, 90, 160)), QStringLiteral("创建快捷方式"));
  shortcuts->setObjectName(QStringLiteral("shortcutMenu"));
  shortcuts->setStyle(style);
  shortcuts->setSeparatorsCollapsible(false);
  a.desktopShortcut = Item(shortcuts, "desktopShortcutItem", QStringLiteral("桌面快捷方式"),
                           GlyphIcon(QStringLiteral("桌"), QColor(0, 120, 0)));
  shortcuts->addSeparator();
  a.startMenuShortcut = Item(shortcuts, "startMenuShortcutItem", QStringLiteral("开始菜单快捷方式"),
                             GlyphIcon(QStringLiteral("始"), QColor(0, 90, 160)));
  pm->addSeparator();
  a.print = Item(pm, "printItem", QStringLiteral("打印查询结果"), GlyphIcon(QStringLiteral("印"), Qt::black));
  pm->addSeparator();
  // The trailing spaces are part of the caption text, so they add to the item's width.
  QMenu* exportInfo = pm->addMenu(QStringLiteral("导出查询结果               "));
  exportInfo->setObjectName(QStringLiteral("exportMenu"));
  exportInfo->setStyle(style);
  exportInfo->setSeparatorsCollapsible(false);
  // The submenu's own action is kept so the main window can enable or disable the whole export
  // submenu at once.
  a.exportInfo = exportInfo->menuAction();
  a.exportTxt = Item(exportInfo, "exportTxtItem", QStringLiteral("导出为文本文件(.TXT)"),
                     GlyphIcon(QStringLiteral("T"), QColor(60, 60, 60)));
  exportInfo->addSeparator();
  a.exportCsv = Item(exportInfo, "exportCsvItem", QStringLiteral("导出为EXCEL文件(.CSV)"),
                     GlyphIcon(QStringLiteral("X"), QColor(0, 120, 0)));
  exportInfo->addSeparator();
  a.exportHtml = Item(exportInfo, "exportHtmlItem", QStringLiteral("导出为网页文件(.HTML)"),
                      GlyphIcon(QStringLiteral("e"), QColor(0, 90, 200)));
  pm->addSeparator();
  a.singleClick = Item(pm, "singleClickItem", QStringLiteral("鼠标单击查看[列车详细信息]"));
  a.doubleClick = Item(pm, "doubleClickItem", QStringLiteral("鼠标双击查看[列车详细信息]"));
  pm->addSeparator();
  a.softKeyboardOn = Item(pm, "keyboardOnItem", QStringLiteral("启用快捷软键盘"));
  a.softKeyboardOff = Item(pm, "keyboardOffItem", QStringLiteral("禁用快捷软键盘"));
  pm->addSeparator();
  a.agents = Item(pm, "ticketAgentsItem", QStringLiteral("订票点"));
  a.errorReport = Item(pm, "errorReportItem", QStringLiteral("纠错"));
  a.records = Item(pm, "recordsItem", QStringLiteral("趣味列车之最"));
  a.history = Item(pm, "historyItem", QStringLiteral("查询记录"));
  a.clearHistory = Item(pm, "clearHistoryItem", QStringLiteral("清空查询记录"));
  // Qt toggles a checkable action when it is chosen; the main window's handlers then set the
  // checks of each pair again from the settings.
  for (QAction* c : {a.singleClick, a.doubleClick, a.softKeyboardOn, a.softKeyboardOff}) c->setCheckable(true);
  return pm;
}
